/*
 * Checks how the FreeImage and LibRaw wrappers are found at run time from a list of library names.
 * A failed load reports through the message callback and returns false, and every attempt raises
 * ReferenceCount by one, whether it loads or not.
 */
#include "FreeImageLoader.h"
#include "parser_libraw.h"

#include <gtest/gtest.h>
#include <sstream>

// The user hears about a missing library on every attempt, and every attempt counts.
TEST(RuntimeLibrary, AnUnknownLibraryIsReportedMissingOnEveryAttempt)
{
    TFreeImageLibrary freeImage({"libferolux-no-such-freeimage.so"});
    TLibRaw libRaw({"libferolux-no-such-raw.so.1"});
    std::vector<std::string> messages;
    const TShowMessage record = [&](const std::string &message) { messages.push_back(message); };
    std::ostringstream debug;
    // There are two rounds, so the doubled messages and a count of 2 show that a failed load is
    // reported again each time rather than remembered and skipped.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_FALSE(LoadFreeImageBitmap("picture.tga", record, freeImage));
        EXPECT_FALSE(LoadRAW("picture.dng", record, &debug, libRaw));
    }
    EXPECT_EQ(messages, (std::vector<std::string>{"FreeImage library not found", "LibRaw not found",
                                                  "FreeImage library not found", "LibRaw not found"}));
    EXPECT_EQ(freeImage.ReferenceCount(), 2);
    EXPECT_EQ(libRaw.ReferenceCount(), 2);
    // A missing LibRaw writes nothing to the debug stream; only the message callback hears of it.
    EXPECT_EQ(debug.str(), "");
}

// The names are tried in order; a library that lacks the calls counts as missing.
TEST(RuntimeLibrary, TheFirstNameThatLoadsWithAllEntryPointsIsUsed)
{
    struct Case {
        std::vector<std::string> names;
        bool loads;
    };
    // libz.so.1 loads but lacks LibRaw's calls. On its own it fails with one message. Placed
    // before libraw.so.20, it is passed over without a message.
    const Case cases[] = {
        {{"libferolux-no-such-raw.so.1", "libraw.so.20"}, true},
        {{"libz.so.1"}, false},
        {{"libz.so.1", "libraw.so.20"}, true},
    };
    for (const Case &c : cases) {
        TLibRaw library(c.names);
        int shown = 0;
        EXPECT_EQ(LoadLibRaw([&](const std::string &) { ++shown; }, library), c.loads) << c.names.front();
        EXPECT_EQ(library.Loaded(), c.loads);
        EXPECT_EQ(shown, c.loads ? 0 : 1);
        EXPECT_EQ(library.ReferenceCount(), 1);
    }
}
