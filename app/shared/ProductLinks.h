#pragma once

// The addresses the program points its users to; every link of the windows comes from here.
namespace ProductLinks {
inline constexpr const char *MakerWebPage = "https://qor.dev/";
inline constexpr const char *MakerMail = "mailto:ferolux@qor.dev";
inline constexpr const char *HomePage = "https://qor.dev/ferolux2/";
inline constexpr const char *HelpAndSupport = "https://qor.dev/ferolux2/support/";
inline constexpr const char *Documentation = "https://qor.dev/ferolux2/docs/";
inline constexpr const char *RevisionHistory = "https://qor.dev/ferolux2/history/";
} // namespace ProductLinks
