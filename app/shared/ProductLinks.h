#pragma once

// The addresses the program points its users to; every link of the windows comes from here.
namespace ProductLinks {
inline constexpr const char *MakerWebPage = "https://qor.dev/";
inline constexpr const char *MakerMail = "mailto:ferolux@qor.dev";
inline constexpr const char *HomePage = "https://qor.dev/ferolux2/";
inline constexpr const char *HelpAndSupport = "https://qor.dev/ferolux2/support/";
inline constexpr const char *Documentation = "https://qor.dev/ferolux2/docs/";
inline constexpr const char *RevisionHistory = "https://qor.dev/ferolux2/history/";
// Scheme, host and optional port of the server the update check asks; a setting of the build.
inline constexpr const char *UpdateServer = FEROLUX_UPDATE_SERVER;
} // namespace ProductLinks
