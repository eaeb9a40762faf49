#pragma once

#include "ScopedLocale.h"

#include <clocale>
#include <gtest/gtest.h>

// Runs a suite once in the C locale and once in a German one, whose C library
// writes "1,5" for one and a half: the metadata texts must not change.
class LocaleIndependent : public ::testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        // A missing locale must fail the run, never skip it (scripts/deps.sh generates it).
        ASSERT_NE(std::setlocale(LC_ALL, GetParam()), nullptr) << "locale " << GetParam() << " is not available";
    }

private:
    ScopedLocale locale_;
};

#define RUN_IN_EVERY_LOCALE(Suite)                                                                                     \
    INSTANTIATE_TEST_SUITE_P(Locales, Suite, ::testing::Values("C", "de_DE.UTF-8"),                                    \
                             [](const ::testing::TestParamInfo<const char *> &info) {                                  \
                                 return std::string(info.param[0] == 'C' ? "C" : "German");                            \
                             })
