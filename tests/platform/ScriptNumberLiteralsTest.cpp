#include "PerLocale.h"
#include "ScriptTestHost.h"

#include <gtest/gtest.h>

namespace {

// The program sets the C library to the user's locale, whose number reading takes "1,5" in German,
// French and Turkish; a script's literals must read alike in each.
class ScriptNumberLiterals : public PerLocale {};

TEST_P(ScriptNumberLiterals, ReadAlikeInEveryLocale)
{
    const std::string tiny = "0." + std::string(400, '0') + "1";
    ScriptTestHost host;
    EXPECT_EQ(host.Run("var x: Double; begin x := 1.5; Emit(FloatToStr(x)); Emit(IntToStr(Round(2.75 * 4))); "
                       "Emit(FloatToStr(2.5e3)); Emit(FloatToStr(1E-2)); Emit(FloatToStr(1e-400 + " +
                       tiny + " + 1e-99999999999999999999)); end."),
              "");
    EXPECT_EQ(host.emitted, (std::vector<std::string>{"1.5", "11", "2500", "0.01", "0"}));
}

TEST_P(ScriptNumberLiterals, RealsTooLargeForADoubleAreRefused)
{
    for (const std::string &literal : {std::string("1e400"), std::string("0.001e312"),
                                       "1" + std::string(309, '0') + ".5", std::string("1e+99999999999999999999")}) {
        ScriptTestHost host;
        host.engine.SetScript("var d: Double; begin d := " + literal + "; end.");
        EXPECT_FALSE(host.engine.Compile()) << literal;
        EXPECT_EQ(host.engine.CompilerMessage(), "Line 1, column 27: Value out of range") << literal;
    }
}

INSTANTIATE_TEST_SUITE_P(Locales, ScriptNumberLiterals,
                         testing::Values("C.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", "tr_TR.UTF-8"), LocaleTestName);

} // namespace
