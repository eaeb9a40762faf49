/*
 * Drives TagDispatcher::Click with a sender kind and a tag number against spy window actions and
 * entry points that append each call to a shared CallLog, then compares the log. The parameterised
 * table covers speed-button and label numbers, including ones that do nothing. The separate tests
 * cover a listing that fails to start, and the open-file command with a chosen and with a
 * cancelled file, where FakePrompts supplies the answers and records each request.
 */
#include "TagDispatcher.h"
#include "FakePrompts.h"
#include "MainWindowSpies.h"
#include "ProductLinks.h"

#include <gtest/gtest.h>

namespace {

// One row of the table: which kind of control was clicked, its tag, and the calls expected in the
// log.
struct TagCase {
    ClickSender sender;
    int tag;
    CallLog expected; // after the status text is cleared
};

// Lets gtest name a failing row by sender kind and tag, for example "button 104", instead of
// dumping its bytes.
void PrintTo(const TagCase &c, std::ostream *out)
{
    *out << (c.sender == ClickSender::SpeedButton ? "button "
             : c.sender == ClickSender::Label     ? "label "
                                                  : "other ")
         << c.tag;
}

// Builds the entry the spy logs for opening a link: Open(ProductLinks::HomePage) gives "open "
// followed by that link.
std::string Open(const char *url)
{
    return std::string("open ") + url;
}

class TagTable : public testing::TestWithParam<TagCase> {};

TEST_P(TagTable, ActsOnTheTag)
{
    const TagCase &c = GetParam();
    CallLog log;
    SpyWindowActions window(log);
    const MainWindowEntryPoints entryPoints = SpyEntryPoints(log);
    FakePrompts prompts;
    TagDispatcher(window, entryPoints).Click(c.sender, c.tag);

    // Every click first clears the status text, so that entry is put in front of each row's
    // expectation; an empty row therefore means the click did nothing else.
    CallLog expected{"clear status"};
    expected.insert(expected.end(), c.expected.begin(), c.expected.end());
    EXPECT_EQ(log, expected);
}

constexpr auto Button = ClickSender::SpeedButton;
constexpr auto Label = ClickSender::Label;

// Empty rows such as 101, 203, 0, 290 and 313 check numbers that only clear the status. In 291 to
// 309 the file panel is hidden even where nothing else happens, as with 294, 299, 304 and 309.
INSTANTIATE_TEST_SUITE_P(
    SpeedButtons, TagTable,
    testing::Values(
        TagCase{Button, 1, {"view style icons"}}, TagCase{Button, 2, {"view style small icons"}},
        TagCase{Button, 3, {"view style list"}}, TagCase{Button, 4, {"view style report"}},
        TagCase{Button, 100, {"explorer open"}}, TagCase{Button, 101, {}}, TagCase{Button, 102, {"explorer delete"}},
        TagCase{Button, 103, {"explorer rename"}}, TagCase{Button, 104, {"list metadata", "page exif"}},
        TagCase{Button, 105, {"list media info", "page exif"}}, TagCase{Button, 200, {"page image view"}},
        TagCase{Button, 201, {"page explorer"}}, TagCase{Button, 202, {"show qr window"}}, TagCase{Button, 203, {}},
        TagCase{Button, 204, {"page player"}}, TagCase{Button, 291, {"page settings", "hide file panel"}},
        TagCase{Button, 292, {"update check", "hide file panel"}},
        TagCase{Button, 293, {"show batch window", "hide file panel"}}, TagCase{Button, 294, {"hide file panel"}},
        TagCase{Button, 299, {"hide file panel"}},
        TagCase{Button, 300, {Open(ProductLinks::HomePage), "hide file panel"}},
        TagCase{Button, 301, {Open(ProductLinks::HelpAndSupport), "hide file panel"}},
        TagCase{Button, 302, {Open(ProductLinks::Documentation), "hide file panel"}},
        TagCase{Button, 303, {Open(ProductLinks::RevisionHistory), "hide file panel"}},
        TagCase{Button, 304, {"hide file panel"}}, TagCase{Button, 309, {"hide file panel"}},
        TagCase{Button, 310, {"close window"}}, TagCase{Button, 311, {"file panel help"}},
        TagCase{Button, 350, {"script plugin_SetSettings"}}, TagCase{Button, 351, {"script plugin_GetSettings"}},
        TagCase{Button, 352, {"script plugin_ShowAbout"}}, TagCase{Button, 400, {"settings page start"}},
        TagCase{Button, 401, {"settings page paths"}}, TagCase{Button, 402, {"settings page plugin list"}},
        TagCase{Button, 500, {"hide open-with"}}, TagCase{Button, 501, {"show open-with"}}, TagCase{Button, 0, {}},
        TagCase{Button, 290, {}}, TagCase{Button, 313, {}}));

// Labels know only the two maker links; the same numbers on a button mean view styles.
INSTANTIATE_TEST_SUITE_P(Labels, TagTable,
                         testing::Values(TagCase{Label, 1, {Open(ProductLinks::MakerWebPage), "hide file panel"}},
                                         TagCase{Label, 2, {Open(ProductLinks::MakerMail), "hide file panel"}},
                                         TagCase{Label, 3, {}}, TagCase{Label, 300, {}}, TagCase{Label, 312, {}},
                                         TagCase{ClickSender::Other, 1, {}}, TagCase{ClickSender::Other, 310, {}}));

TEST(TagDispatcher, MakerMailIsAMailLink)
{
    EXPECT_TRUE(QString(ProductLinks::MakerMail).startsWith("mailto:"));
}

TEST(TagDispatcher, ListingThatDidNotStartLeavesThePage)
{
    CallLog log;
    SpyWindowActions window(log);
    // The false makes the spy listing entry points report that the listing did not start.
    const MainWindowEntryPoints entryPoints = SpyEntryPoints(log, false);
    TagDispatcher dispatcher(window, entryPoints);
    dispatcher.Click(ClickSender::SpeedButton, 104);
    dispatcher.Click(ClickSender::SpeedButton, 105);
    // Unlike tags 104 and 105 in the table, "page exif" is missing: the page changes only when the
    // listing starts.
    EXPECT_EQ(log, (CallLog{"clear status", "list metadata", "clear status", "list media info"}));
}

TEST(TagDispatcher, OpenShowsTheChosenFileInTheImageView)
{
    CallLog log;
    SpyWindowActions window(log);
    const MainWindowEntryPoints entryPoints = SpyEntryPoints(log);
    FakePrompts prompts;
    // Queues the answer to the next file request, so the open dialog yields this path.
    prompts.fileAnswers.push_back({"/pics/a.jpg"});
    TagDispatcher(window, entryPoints).Click(ClickSender::SpeedButton, 312);

    // The chosen file is shown in the image view, then the panel is hidden and the print preview
    // refreshed, in that order.
    EXPECT_EQ(log, (CallLog{"clear status", "show file /pics/a.jpg in 1", "hide file panel", "refresh print preview"}));
    ASSERT_EQ(prompts.fileRequests.size(), 1u);
    const QStringList filters = prompts.fileRequests[0].filter.split(";;");
    ASSERT_EQ(filters.size(), 12);
    EXPECT_EQ(filters.first(), "All Files (*)");
    EXPECT_EQ(filters[3], "JPEG (*.jpeg *.jpg)");
    EXPECT_TRUE(filters[5].startsWith("RAW (*.dng *.cr2 ")) << filters[5].toStdString();
    EXPECT_EQ(filters.last(), "Truevision Targa files (*.tga *.targa *.tpic)");
}

TEST(TagDispatcher, OpenCancelledLoadsNothingButStillClosesThePanel)
{
    CallLog log;
    SpyWindowActions window(log);
    const MainWindowEntryPoints entryPoints = SpyEntryPoints(log);
    FakePrompts prompts;
    TagDispatcher(window, entryPoints).Click(ClickSender::SpeedButton, 312);

    EXPECT_EQ(prompts.fileRequests.size(), 1u);
    // With no queued answer the request yields no file, so nothing is shown, yet the panel is
    // still hidden and the preview refreshed.
    EXPECT_EQ(log, (CallLog{"clear status", "hide file panel", "refresh print preview"}));
}

} // namespace
