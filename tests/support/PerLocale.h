#pragma once

#include "ScopedLocale.h"

#include <clocale>
#include <gtest/gtest.h>
#include <string>

// A suite run once in each locale its parameter names, the C library switched to it for the test and put back
// after it. Where the system lacks a locale, its tests are skipped with a message; scripts/deps.sh generates
// the locales the tests name.
class PerLocale : public testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        if (std::setlocale(LC_ALL, GetParam()) == nullptr)
            GTEST_SKIP() << "the locale " << GetParam() << " is not installed here";
    }

private:
    const ScopedLocale locale_;
};

// The same, for locales the tests cannot do without: a missing one fails the run (scripts/deps.sh generates it).
class LocaleIndependent : public PerLocale {
protected:
    void SetUp() override
    {
        ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr) << "locale " << GetParam() << " is not available";
    }
};

// Runs a suite once in the C locale and once in a German one, whose C library writes "1,5" for one and a
// half: the texts must not change.
#define RUN_IN_EVERY_LOCALE(Suite)                                                                                     \
    INSTANTIATE_TEST_SUITE_P(Locales, Suite, ::testing::Values("C", "de_DE.UTF-8"),                                    \
                             [](const ::testing::TestParamInfo<const char *> &info) {                                  \
                                 return std::string(info.param[0] == 'C' ? "C" : "German");                            \
                             })

// "tr_TR.UTF-8" is named "tr_TR".
inline std::string LocaleTestName(const testing::TestParamInfo<const char *> &info)
{
    std::string name = info.param;
    name = name.substr(0, name.find('.'));
    return std::string(info.param).find("8859") == std::string::npos ? name : name + "_Iso8859";
}

// Turkish lower-cases "I" to a dotless i: in UTF-8, and in ISO-8859-9 to the byte 0xFD.
#define RUN_IN_TURKISH_LOCALES(Suite)                                                                                  \
    INSTANTIATE_TEST_SUITE_P(Turkish, Suite, testing::Values("tr_TR.UTF-8", "tr_TR.ISO-8859-9"), LocaleTestName)
