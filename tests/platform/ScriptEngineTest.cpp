/*
 * Drives the script engine through ScriptTestHost. The host is built with a step budget, runs a
 * Pascal-like script through Run, gathers each Emit line in emitted, and exposes engine for direct
 * Compile, Execute and CallFunction calls. A table of ProgramCase rows checks the lines each
 * script emits and the tail of any runtime error. A table of CompileCase rows checks the exact
 * first compiler message, with its line and column. The standalone tests cover state that lasts
 * between calls: globals and host variables across runs and CallFunction, events after a
 * recompile, objects freed by the host, and a failed compile dropping the old program. They also
 * cover the step, memory and nesting budgets, and routines registered from declaration strings.
 */
#include "ScriptTestHost.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using Lines = std::vector<std::string>;

// The size check runs first, so text.size() - tail.size() never underflows when the tail is
// longer. An empty tail matches any text. Example: EndsWith("abc", "bc") compares from offset 1
// and returns true.
bool EndsWith(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// One row of the program table: the script, the lines it must emit in order, the expected error
// suffix, and the budget passed to ScriptTestHost. Rows that leave budget out get 100000, which is
// the count the "Script stopped after 100000 steps" rows expect.
struct ProgramCase {
    const char *name;
    std::string script;
    Lines emitted;
    std::string error; // the end of the runtime message, "" for none
    int64_t budget = 100000;
};

// gtest calls this overload to print a parameter in failure output, so a failing row shows its
// name instead of a byte dump of the struct.
void PrintTo(const ProgramCase &c, std::ostream *os)
{
    *os << c.name;
}

class ScriptPrograms : public testing::TestWithParam<ProgramCase> {};

// Emitted lines are compared even when an error is expected, so each row also fixes how far the
// script got before it stopped. FinallyThenError, for example, must emit "a" and "f" but never
// "never".
TEST_P(ScriptPrograms, EmitLinesAndReportErrors)
{
    const ProgramCase &c = GetParam();
    // Each row gets a fresh host, so lines and created objects from one row never reach the next.
    ScriptTestHost host(c.budget);
    std::string error = host.Run(c.script);
    EXPECT_EQ(host.emitted, c.emitted);
    if (c.error.empty()) {
        EXPECT_EQ(error, "");
    } else {
        // An expected error must start with the runtime prefix and end with the row's text, and
        // the line and column between them are left free. rfind with position 0 is a prefix test
        // that looks only at the start of the string.
        EXPECT_TRUE(error.rfind("Runtime error in line ", 0) == 0 && EndsWith(error, c.error)) << error;
    }
}

// The loop doubles s 23 times from one character, so s holds 2^23 = 8388608 characters before the
// caller's statement runs on it.
std::string LongString(const char *statementOnS)
{
    return std::string("var s, t: String; i: Integer; begin s := 'x'; for i := 1 to 23 do s := s + s; ") +
           statementOnS + " end.";
}

// The expected lines pin down the semantics. ForBoundsOnce gives three passes even though n
// changes inside the loop, so the bound is read once. ForUpToHighest stops after two passes at
// 2147483647 instead of wrapping. IntegerWraps and WrapEdges expect 32-bit wraparound, so 65536 *
// 65536 gives 0. DivMod truncates toward zero: -7 div 2 is -3 and -7 mod 2 is -1. Round(2.5) gives
// 2 but Round(3.5) gives 4. Length('é') in Literals counts 2, so lengths count bytes.
// PropertyChains emits three lines before Items[9] fails.
const ProgramCase Programs[] = {
    {"ForSum", "var i, s: Integer; begin for i := 1 to 10 do s := s + i; Emit(IntToStr(s)); end.", {"55"}, ""},
    {"ForDownToAndEmpty",
     "var i: Integer; begin for i := 3 downto 1 do Emit(IntToStr(i)); for i := 1 to 0 do Emit('x'); end.",
     {"3", "2", "1"},
     ""},
    {"ForBoundsOnce",
     "var i, n: Integer; begin n := 3; for i := 1 to n do begin n := 10; Emit(IntToStr(i)) end; end.",
     {"1", "2", "3"},
     ""},
    {"ForUpToHighest",
     "var i, k: Integer; begin for i := 2147483646 to 2147483647 do Inc(k); Emit(IntToStr(k)); end.",
     {"2"},
     ""},
    {"WhileBreakContinue",
     "var i: Integer; begin i := 0; while True do begin Inc(i); if i mod 2 = 0 then Continue; if i > 7 then Break; "
     "Emit(IntToStr(i)) end; end.",
     {"1", "3", "5", "7"},
     ""},
    {"Repeat", "var i: Integer; begin i := 5; repeat Inc(i) until i > 0; Emit(IntToStr(i)); end.", {"6"}, ""},
    {"CaseRange", "begin case 5 of 1, 3: Emit('a'); 4..6: Emit('b') else Emit('c') end; end.", {"b"}, ""},
    {"CaseCharAndElse",
     "var c: Char; begin c := 'q'; case c of 'a'..'f': Emit('low'); 'x': Emit('x') else Emit('other'); Emit('more') "
     "end; end.",
     {"other", "more"},
     ""},
    {"DivMod",
     "begin Emit(IntToStr(7 div 2)); Emit(IntToStr(-7 div 2)); Emit(IntToStr(-7 mod 2)); Emit(IntToStr(7 mod -2)); "
     "end.",
     {"3", "-3", "-1", "1"},
     ""},
    {"IntegerWraps",
     "var i: Integer; begin i := 2147483647; Inc(i); Emit(IntToStr(i)); i := -2147483647 - 1; i := i div -1; "
     "Emit(IntToStr(i)); end.",
     {"-2147483648", "-2147483648"},
     ""},
    {"WrapEdges",
     "var i: Integer; begin i := -2147483647 - 1; Emit(IntToStr(Abs(i))); Emit(IntToStr(-i)); i := 65536; "
     "Emit(IntToStr(i * i)); i := -2147483647 - 1; Emit(IntToStr(i mod -1)); Dec(i, 1); Emit(IntToStr(i)); end.",
     {"-2147483648", "-2147483648", "0", "0", "2147483647"},
     ""},
    {"Reals",
     "begin Emit(FloatToStr(10 / 4)); Emit(FloatToStr(0.1 + 0.2)); Emit(IntToStr(Round(2.5))); "
     "Emit(IntToStr(Round(3.5))); Emit(IntToStr(Trunc(-2.7))); Emit(FloatToStr(1.5e3 + 1)); end.",
     {"2.5", "0.3", "2", "4", "-2", "1501"},
     ""},
    {"Strings",
     "var s: String; begin s := 'Hello'; Emit(Copy(s, 2, 3)); Emit(IntToStr(Pos('lo', s))); "
     "Emit(IntToStr(Length(s))); Emit(UpperCase(s)); Emit(s[1]); Emit(Copy(s, 4, 100)); Emit(LowerCase('ÄB')); "
     "Emit('[' + Trim('  a b  ') + ']'); end.",
     {"ell", "4", "5", "HELLO", "H", "lo", "Äb", "[a b]"},
     ""},
    {"StringEdges",
     "var s: String; begin s := 'abc'; Emit(Copy(s, 2, 2147483647)); Emit(Copy(s, -5, 2)); Insert('x', s, "
     "2147483647); Emit(s); Insert('y', s, -3); Emit(s); Delete(s, 2, 2147483647); Emit(s); s := 'abc'; Delete(s, 0, "
     "1); Emit(s); s[2] := 'Z'; Emit(s); end.",
     {"bc", "ab", "abcx", "yabcx", "y", "bc", "bZ"},
     ""},
    {"Literals",
     "begin Emit('it''s' + #65#$42); Emit(IntToStr(Length('é'))); Emit('a'#13#10'b'); Emit(IntToStr($FF)); end.",
     {"it'sAB", "2", "a\r\nb", "255"},
     ""},
    {"Functions",
     "function Fact(n: Integer): Integer; begin if n <= 1 then Result := 1 else Result := n * Fact(n - 1) end; "
     "function Two: Integer; begin Two := 2 end; "
     "function Seven: Integer; begin Result := 7; Exit; Result := 8 end; "
     "begin Emit(IntToStr(Fact(10))); Emit(IntToStr(Two)); Emit(IntToStr(Seven())); end.",
     {"3628800", "2", "7"},
     ""},
    {"Parameters",
     "var a, b: Integer; procedure Swap(var x, y: Integer); var t: Integer; begin t := x; x := y; y := t end; "
     "procedure Keep(const c: Integer; v: Integer); begin v := v + c; Emit(IntToStr(v)) end; "
     "begin a := 1; b := 2; Swap(a, b); Emit(IntToStr(a) + ',' + IntToStr(b)); Keep(a, b); "
     "Emit(IntToStr(a) + ',' + IntToStr(b)); end.",
     {"2,1", "3", "2,1"},
     ""},
    {"ShortCircuit",
     "var o: TFake; begin o := nil; if Assigned(o) and (o.Value = 1) then Emit('x') else Emit('ok'); "
     "if (o = nil) or (o.Value = 1) then Emit('or'); end.",
     {"ok", "or"},
     ""},
    {"BitwiseIntegers", "begin Emit(IntToStr((12 and 10) + (12 or 3) + (6 xor 3) + not 0)); end.", {"27"}, ""},
    {"FinallyThenError",
     "var i, z: Integer; begin try Emit('a'); i := 1 div z; finally Emit('f') end; Emit('never'); end.",
     {"a", "f"},
     "Division by zero"},
    {"ExceptCatches",
     "var i: Integer; begin try i := StrToInt('12x') except Emit('caught') end; Emit('after'); end.",
     {"caught", "after"},
     ""},
    {"HostErrorCaughtThenReported",
     "begin try Fail('boom') except Emit('caught') end; Fail('again'); end.",
     {"caught"},
     "again"},
    {"EndlessLoop", "begin while True do ; end.", {}, "Script stopped after 100000 steps"},
    {"StopNotCaught", "begin try while True do ; except Emit('no') end; end.", {}, "Script stopped after 100000 steps"},
    {"StopRunsNoFinally",
     "begin try repeat until False; finally Emit('no') end; end.",
     {},
     "Script stopped after 100000 steps"},
    {"Recursion", "procedure R; begin R end; begin R; end.", {}, "Calls nested too deeply"},
    {"StringTooLong",
     "var s: String; begin s := 'x'; while True do s := s + s; end.",
     {},
     "String too long",
     TScriptEngine::DefaultStepBudget},
    {"FreedObject", "var o: TFake; begin o := TFake.Create; o.Free; o.Value := 1; end.", {}, "Object was freed"},
    {"NilObject", "var o: TFake; begin o.Value := 1; end.", {}, "Object is nil"},
    {"InvalidCast", "var o: TFake; p: TOther; begin o := TFake.Create; p := TOther(o); end.", {}, "Invalid type cast"},
    {"IsAndCast",
     "var o: TFake; x: TObject; begin o := TFake.Create; x := o; if x is TFake then Emit('yes'); "
     "if not (x is TOther) then Emit('no'); TFake(x).Value := 4; Emit(IntToStr(o.Value)); x := nil; "
     "if not (x is TFake) then Emit('nil'); end.",
     {"yes", "no", "4", "nil"},
     ""},
    {"PropertyChains",
     "var o: TFake; begin o := TFake.Create(); o.Items.Add('x'); o.Items.Add('y'); Emit(o.Items[1]); "
     "Emit(IntToStr(o.Items.Count)); o.Items[0] := 'z'; Emit(o.Items.Strings[0]); Emit(o.Items[9]); end.",
     {"y", "2", "z"},
     "Index 9 out of range"},
    {"StrToIntMessage", "var i: Integer; begin i := StrToInt('12x'); end.", {}, "Invalid integer \"12x\""},
    {"ChrRange", "begin Emit(Chr(65)); Emit(Chr(256)); end.", {"A"}, "Value out of range"},
    {"RoundRange", "begin Emit(IntToStr(Round(1e10))); end.", {}, "Value out of range"},
    {"TruncNaN",
     "var d: Double; begin d := 1e308 * 10; d := d - d; Emit(IntToStr(Trunc(d))); end.",
     {},
     "Value out of range"},
    {"RealDivisionByZero", "var d: Double; begin d := 1 / (d * 2); end.", {}, "Division by zero"},
    {"ModByZero", "var i: Integer; begin i := 5 mod i; end.", {}, "Division by zero"},
    {"TypeRules",
     "var o: TFake; begin o := TFake.Create(); TakeObject(o); TakeObject(nil); o.OnClick := nil; o.Letter := '*'; "
     "Emit(o.Letter); Emit(Greeting()); Emit(Greeting); end.",
     {"object", "nil", "*", "hello", "hello"},
     ""},
    {"Shadowing",
     "var Value: Integer; procedure P(Emit: Integer); var Text, Default: String; begin Text := 'a'; Default := 'b'; "
     "Value := Emit; end; function Q(Value: Integer): Integer; begin Result := Value * 2 end; "
     "begin P(3); Emit(IntToStr(Value)); Emit(IntToStr(Q(5))); end.",
     {"3", "10"},
     ""},
    {"ConstantsAndDefaults",
     "const Limit = 2 * 3; Greet: String = 'hi'; Letter = 'q'; var i: Integer; b: Boolean; s: String; d: Double; "
     "begin Emit(IntToStr(Limit)); Emit(Greet + Letter); if not b and (s = '') and (d = 0) and (i = 0) then "
     "Emit('zero'); end.",
     {"6", "hiq", "zero"},
     ""},
    {"CommentsAndCase",
     "// line\n{ brace } (* paren *) BEGIN emit('A'); EMIT('b') END. trailing text is ignored ( ' {",
     {"A", "b"},
     ""},
    {"NestedEventDuringEntry",
     "var o: TFake; procedure Changed(Sender: TObject); begin Emit('changed ' + TFake(Sender).Text) end; "
     "begin o := TFake.Create; o.OnChange := @Changed; o.Text := 'x'; Emit('done'); end.",
     {"changed x", "done"},
     ""},
    {"NestedEventErrorEndsEntry",
     "var o: TFake; procedure Changed(Sender: TObject); var i: Integer; begin i := 1 div i end; "
     "begin o := TFake.Create; o.OnChange := @Changed; try o.Text := 'x'; except Emit('caught') end; "
     "o.Text := 'y'; Emit('never'); end.",
     {"caught"},
     "Division by zero"},
    {"Reentry", "begin Reenter; end.", {"Script is busy", "Script is busy", "Script is busy"}, ""},
    {"HostVariable", "begin Emit(Path); Path := Path + '/new'; Emit(Path); end.", {"/old/path", "/old/path/new"}, ""},
};

// The name generator turns each row's name into the test name, so names must be unique and valid
// gtest identifiers. A filter can then pick one row, such as Table/ScriptPrograms.ForSum.
INSTANTIATE_TEST_SUITE_P(Table, ScriptPrograms, testing::ValuesIn(Programs),
                         [](const testing::TestParamInfo<ProgramCase> &info) { return info.param.name; });

TEST(ScriptEngine, RuntimeErrorNamesTheFailingOperator)
{
    ScriptTestHost host;
    std::string script = "var i, z: Integer; begin\n  try Emit('a'); i := 1 div z; finally Emit('f') end;\nend.";
    EXPECT_EQ(host.Run(script), "Runtime error in line 2, column 25: Division by zero");
}

// The host variable Path is bound to host.path in both directions. The script's assignment lands
// in host.path, and a change the host makes before the next Run is what the script reads.
TEST(ScriptEngine, HostVariableAssignmentChangesProgramData)
{
    ScriptTestHost host;
    EXPECT_EQ(host.Run("begin Path := 'changed by script'; end."), "");
    EXPECT_EQ(host.path, "changed by script");
    host.path = "changed by host";
    EXPECT_EQ(host.Run("begin Emit(Path); end."), "");
    EXPECT_EQ(host.emitted, Lines{"changed by host"});
}

TEST(ScriptEngine, EventFiredByHostSeesItsSender)
{
    ScriptTestHost host;
    ASSERT_EQ(host.Run("var o: TFake; procedure Clicked(Sender: TObject); begin if Sender = o then Emit('me') else "
                       "Emit('other') end; begin o := TFake.Create; o.OnClick := @Clicked; end."),
              "");
    // The script's TFake.Create is recorded in host.created, which gives the host the object to
    // fire Click on.
    ASSERT_EQ(host.created.size(), 1u);
    // Click runs the handler stored in OnClick with the object as Sender. Its comparison with the
    // global o therefore takes the "me" branch.
    EXPECT_EQ(host.Click(host.created[0]), "");
    EXPECT_EQ(host.emitted, Lines{"me"});

    // An event of a program compiled before does nothing.
    ASSERT_EQ(host.Run("begin end."), "");
    // Click still returns an empty error after the recompile, so a handler left over from the
    // earlier program is ignored rather than reported.
    EXPECT_EQ(host.Click(host.created[0]), "");
    EXPECT_EQ(host.emitted, Lines{"me"});
}

TEST(ScriptEngine, ObjectFreedByHostReadsAsFreed)
{
    ScriptTestHost host;
    ASSERT_EQ(host.Run("var o: TFake; procedure Touch; begin o.Value := 2 end; begin o := TFake.Create; end."), "");
    // The host deletes the object itself while the script's global o still refers to it. The later
    // call through CallFunction returns false and reports the freed state through LastError.
    delete host.created[0];
    EXPECT_FALSE(host.engine.CallFunction("Touch"));
    EXPECT_TRUE(EndsWith(host.engine.LastError(), "Object was freed")) << host.engine.LastError();
}

// CallFunction matches names without regard to case, so PLUGIN_SHOWABOUT finds plugin_ShowAbout.
// It sees globals set by the main block, so g still holds 'kept'. It accepts a function without
// arguments and drops the result. It refuses a routine that needs arguments. The unknown-name
// message quotes the name as passed, while the argument message quotes the declared spelling.
TEST(ScriptEngine, CallsRoutinesByNameWithGlobalsKept)
{
    ScriptTestHost host;
    ASSERT_EQ(host.Run("var g: String; procedure plugin_ShowAbout; begin Emit('about ' + g) end; "
                       "function WithArgs(a: Integer): Integer; begin Result := a end; "
                       "function Answer: Integer; begin Emit('answer'); Result := 42 end; "
                       "begin g := 'kept'; end."),
              "");
    EXPECT_TRUE(host.engine.CallFunction("PLUGIN_SHOWABOUT"));
    EXPECT_TRUE(host.engine.CallFunction("answer"));
    EXPECT_EQ(host.emitted, (Lines{"about kept", "answer"}));
    EXPECT_FALSE(host.engine.CallFunction("plugin_Missing"));
    EXPECT_EQ(host.engine.LastError(), "Unknown function \"plugin_Missing\"");
    EXPECT_FALSE(host.engine.CallFunction("withargs"));
    EXPECT_EQ(host.engine.LastError(), "\"WithArgs\" needs arguments");
}

TEST(ScriptEngine, StaysUsableAfterAStop)
{
    ScriptTestHost host;
    // The main block never ends, so Run returns the step-budget message while keeping the compiled
    // program.
    ASSERT_TRUE(EndsWith(host.Run("procedure Fine; begin Emit('fine') end; begin while True do ; end."),
                         "Script stopped after 100000 steps"));
    // Fine then runs to completion, so the budget spent by the stopped run does not carry over
    // into the call.
    EXPECT_TRUE(host.engine.CallFunction("Fine"));
    EXPECT_EQ(host.emitted, Lines{"fine"});
}

TEST(ScriptEngine, FailedCompileLeavesNoProgram)
{
    ScriptTestHost host;
    ASSERT_EQ(host.Run("procedure plugin_SetSettings; begin Emit('old') end; begin end."), "");
    // The script is valid Pascal-like syntax except for the unknown x, so compiling fails.
    EXPECT_NE(host.Run("begin x end."), "");
    // A failed compile drops the program compiled before it. IsCompiled turns false, and a routine
    // from the earlier program is reported as unknown.
    EXPECT_FALSE(host.engine.IsCompiled());
    EXPECT_FALSE(host.engine.CallFunction("plugin_SetSettings"));
    EXPECT_EQ(host.engine.LastError(), "Unknown function \"plugin_SetSettings\"");
    EXPECT_TRUE(host.emitted.empty());
}

TEST(ScriptEngine, StringWorkIsChargedToTheDefaultBudget)
{
    // The expected message shows DefaultStepBudget as 10000000 steps.
    ScriptTestHost host(TScriptEngine::DefaultStepBudget);
    // The step budget must end the run, not the clock of a slow or loaded machine.
    host.engine.SetTimeLimit(std::chrono::hours(1));
    // Each pass builds a 16777216-character string from the 8388608-character s. With a one-hour
    // time limit, the test expects the endless loop to end on the step budget rather than on the
    // clock.
    std::string error = host.Run(LongString("while True do t := s + s;"));
    EXPECT_TRUE(EndsWith(error, "Script stopped after 10000000 steps")) << error;
}

// Constants C0 to C`last`, one a line: C0 is 64 bytes, each next one the one before twice over, so Ck holds
// 64 x 2^k bytes and building it costs 2^k steps.
std::string DoublingConstants(int last)
{
    std::string text = "const C0 = '" + std::string(64, 'a') + "';\n";
    for (int k = 1; k <= last; ++k) {
        text += "C" + std::to_string(k) + " = C" + std::to_string(k - 1) + " + C" + std::to_string(k - 1) + ";\n";
    }
    return text;
}

// A script paired with the exact compiler message it must produce, line and column included.
struct CompileCase {
    std::string script;
    std::string message;
};

void PrintTo(const CompileCase &c, std::ostream *os)
{
    *os << c.script;
}

class ScriptCompilerMessages : public testing::TestWithParam<CompileCase> {};

// CompilerMessage is compared whole, so the column must point at the offending token. In "begin x
// := 1; end." the x starts at column 7, so the message gives column 7.
TEST_P(ScriptCompilerMessages, FirstMessageAtTheOffendingToken)
{
    ScriptTestHost host;
    host.engine.SetScript(GetParam().script);
    EXPECT_FALSE(host.engine.Compile());
    EXPECT_EQ(host.engine.CompilerMessage(), GetParam().message);
}

// Columns count characters, not bytes. Two tabs put x at column 3, and the two-byte é still takes
// one column, so y lands at column 33. An unterminated string is reported at its opening quote,
// column 27. A script cut off after "begin" reports column 6, one past its last character. Input
// of 1024 * 1024 + 1 bytes is refused at column 1 before anything else. The last row shows
// constant folding runs against the step budget during Compile.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptCompilerMessages,
    testing::Values(
        CompileCase{"begin x := 1; end.", "Line 1, column 7: Unknown identifier \"x\""},
        CompileCase{"var i: Integer; begin i := 'a'; end.", "Line 1, column 28: Type mismatch"},
        CompileCase{"begin Emit('a') Emit('b'); end.", "Line 1, column 17: \";\" expected"},
        CompileCase{"var s: String; begin s := 'abc; end.", "Line 1, column 27: Unterminated string"},
        CompileCase{"var a: Integer; a: String; begin end.", "Line 1, column 17: Duplicate identifier \"a\""},
        CompileCase{"procedure emit(const S: string); begin end; begin end.",
                    "Line 1, column 11: Duplicate identifier \"emit\""},
        CompileCase{"begin Emit('a', 'b'); end.", "Line 1, column 7: Wrong number of arguments for \"Emit\""},
        CompileCase{"procedure P(var x: Integer); begin end; begin P(1); end.", "Line 1, column 49: Variable expected"},
        CompileCase{"begin Break; end.", "Line 1, column 7: \"Break\" outside a loop"},
        CompileCase{"{$I other.inc} begin end.", "Line 1, column 1: Directives are not supported"},
        CompileCase{"begin", "Line 1, column 6: Unexpected end of script"},
        CompileCase{"var i: Integer;\nbegin\n  i := 1 +;\nend.", "Line 3, column 11: Expression expected"},
        CompileCase{"begin\n\t\tx := 1; end.", "Line 2, column 3: Unknown identifier \"x\""},
        CompileCase{"var s: String; begin s := 'é' + y; end.", "Line 1, column 33: Unknown identifier \"y\""},
        CompileCase{"uses Classes; begin end.", "Line 1, column 1: \"uses\" is not supported"},
        CompileCase{"var o: TFake; begin with o do Value := 1; end.", "Line 1, column 21: \"with\" is not supported"},
        CompileCase{"type T = Integer; begin end.", "Line 1, column 1: \"type\" is not supported"},
        CompileCase{"var a: array of Integer; begin end.", "Line 1, column 8: \"array\" is not supported"},
        CompileCase{"procedure P; procedure Q; begin end; begin end; begin end.",
                    "Line 1, column 14: \"procedure\" is not supported"},
        CompileCase{"procedure P; forward; begin end.", "Line 1, column 14: \"forward\" is not supported"},
        CompileCase{"begin { open end.", "Line 1, column 7: Unterminated comment"},
        CompileCase{"var i: Integer; begin for i := 1 to 2 do i := 5; end.", "Line 1, column 42: \"i\" is read-only"},
        CompileCase{"procedure P(const c: Integer); begin c := 1 end; begin end.",
                    "Line 1, column 38: \"c\" is read-only"},
        CompileCase{"var i: Integer; begin i := 2147483648; end.", "Line 1, column 28: Value out of range"},
        CompileCase{"procedure P; begin end; var i: Integer; begin i := P; end.",
                    "Line 1, column 52: \"P\" has no value"},
        CompileCase{"var o: TFake; begin o := TOther.Create; end.", "Line 1, column 33: \"TOther\" cannot be created"},
        CompileCase{"var o: TFake; begin o.OnClick := @Emit; end.", "Line 1, column 35: Unknown identifier \"Emit\""},
        CompileCase{"var o: TOther; begin o := TFake.Create; end.", "Line 1, column 27: Type mismatch"},
        CompileCase{"var c: Char; begin c := 'ab'; end.", "Line 1, column 25: Type mismatch"},
        CompileCase{"var i: Integer; begin i := 1.5; end.", "Line 1, column 28: Type mismatch"},
        CompileCase{std::string(1024 * 1024 + 1, ' '), "Line 1, column 1: Script too large"},
        // Building C1 to C16 takes 2^17 - 2 steps, past the budget of 100000.
        CompileCase{DoublingConstants(16) + "begin end.", "Line 17, column 11: Script stopped after 100000 steps"}));

// reserve sizes the buffer once, so building the megabyte inputs below does not reallocate on
// every append. A count of 0 yields an empty string.
std::string Repeated(const std::string &piece, size_t count)
{
    std::string text;
    text.reserve(piece.size() * count);
    for (size_t i = 0; i < count; ++i) {
        text += piece;
    }
    return text;
}

// Each of these would exhaust the stack of a parser or tree walker that recursed without a bound.
TEST(ScriptEngine, HostileNestingEndsWithAMessage)
{
    // Subtracting 100 keeps each input under the 1 MiB script limit, so the refusal comes from
    // nesting and not from size. For example, (1048576 - 100) / 4 = 262119 copies of "not " make
    // 1048476 bytes, plus 37 bytes of wrapper.
    const size_t megabyte = 1024 * 1024;
    // The "+1" script is a flat chain of additions, not parentheses, and it is still refused as
    // nesting. LongButShallowExpressionsRun shows that a 900-term chain passes, so the limit lies
    // between the two.
    const std::vector<std::string> scripts = {
        "var i: Integer; begin i := " + Repeated("(", 500000) + "1; end.",
        Repeated("begin ", 100000) + "end.",
        "var b: Boolean; begin b := " + Repeated("not ", (megabyte - 100) / 4) + "True; end.",
        "var i: Integer; begin i := " + Repeated("-", megabyte - 100) + "1; end.",
        "var i: Integer; begin i := 1" + Repeated("+1", (megabyte - 100) / 2) + "; end.",
        "var i: Integer; begin i := " + Repeated("Abs(", 100000) + "1; end.",
    };
    for (const std::string &script : scripts) {
        ScriptTestHost host;
        host.engine.SetScript(script);
        EXPECT_FALSE(host.engine.Compile());
        // Only the tail is checked, because the position varies by script. Failure output is cut
        // to 200 characters so a megabyte-long message is not printed.
        EXPECT_TRUE(EndsWith(host.engine.CompilerMessage(), ": Nesting too deep"))
            << host.engine.CompilerMessage().substr(0, 200);
    }
}

// A compile pays for its constant expressions from the budgets of a run; references to a constant share its
// value, so they cost neither steps nor bytes however large it is.
TEST(ScriptEngine, ConstantsArePaidOnceWhateverTheirReferences)
{
    // Steps after Compile must be the same for 1 and for 1000 references to C18. This shows that
    // referencing a folded constant costs nothing beyond building it once.
    for (size_t references : {1, 1000}) {
        ScriptTestHost host(TScriptEngine::DefaultStepBudget);
        // C0 to C18 hold 64 * (2^19 - 1) bytes, which is 32 MiB less 64. That is under this 40 MiB
        // limit, so a successful compile shows references add no memory.
        host.engine.SetMemoryLimit(int64_t{40} << 20);
        host.engine.SetScript(DoublingConstants(18) + "var n: Integer; begin" +
                              Repeated(" n := n + Length(C18);", references) + " end.");
        // ASSERT stops this iteration on a failed compile, because StepsTaken and Execute would
        // mean nothing without a program.
        ASSERT_TRUE(host.engine.Compile()) << host.engine.CompilerMessage();
        // Building C1 to C18 costs 2^19 - 2 steps.
        EXPECT_EQ(host.engine.StepsTaken(), (int64_t{1} << 19) - 2) << references;
        // Execute runs the main block of the program just compiled. That adds Length(C18), which
        // is 64 * 2^18 = 16777216, to n once per reference.
        EXPECT_TRUE(host.engine.Execute()) << host.engine.LastError();
    }
    // C0 to C18 hold 32 MiB less 64 bytes.
    ScriptTestHost host(TScriptEngine::DefaultStepBudget);
    host.engine.SetMemoryLimit(int64_t{24} << 20);
    EXPECT_EQ(host.Run(DoublingConstants(18) + "begin end."),
              "Line 19, column 11: Script stopped: it holds more than 24 MiB");
}

TEST(ScriptEngine, DeepNestingInsideRecursionStopsBeforeTheStackRunsOut)
{
    // Each call nests 190 begin blocks and 190 parentheses around the argument of the next call.
    // One level compiles and runs, but the recursion repeats that depth with every call. The run
    // must end with the call-depth message before the native stack runs out.
    const std::string body = Repeated("begin ", 190) + "R(" + Repeated("(", 190) + "n + 1" + Repeated(")", 190) + ")" +
                             Repeated(" end", 190);
    ScriptTestHost host(TScriptEngine::DefaultStepBudget);
    std::string error = host.Run("procedure R(n: Integer); begin " + body + " end; begin R(0); end.");
    EXPECT_TRUE(EndsWith(error, "Calls nested too deeply")) << error;
}

TEST(ScriptEngine, LongButShallowExpressionsRun)
{
    ScriptTestHost host;
    // A chain of 900 additions compiles and runs, and 1 plus 900 ones gives 901.
    EXPECT_EQ(host.Run("var i: Integer; begin i := 1" + Repeated("+1", 900) + "; Emit(IntToStr(i)); end."), "");
    EXPECT_EQ(host.emitted, Lines{"901"});
}

// The routine declarations plugin scripts are offered, exactly as they are written.
const char *const PluginDeclarations[] = {
    "procedure ShowMessage(const aMsg:string);",
    "function StrReplace(const S:string; Const OldPattern:string; const NewPattern:string) :string;",
    "function AnsiContainsStr(const AText: string;const ASubText: string ):Boolean;",
    "procedure FLP_SetTitle(ACaption: string);",
    "function FLP_CreateGroupBox(ACaption, AName: string; ATop, ALeft, AWidth, AHeight: Integer; AParent: "
    "TWinControl):TWinControl",
    "function FLP_CreateLabel(ACaption: string; ATop, ALeft: Integer; AParent: TWinControl):TLabel;",
    "procedure FLP_CreateButton(ACaption: string;AId: Integer;  AFlat: Boolean; ATop, ALeft, AWidth, AHeight: "
    "Integer; AParent: TWinControl);",
    "function GetIniString(const Section, Key, Default, Filename: String): String;",
    "procedure SetIniString(const Section, Key, Value, Filename: String);",
    "function GetIniInt(const Section, Key: String; const Default: Integer; const Filename: String): Integer;",
    "procedure SetIniInt(const Section, Key: String; const Value: Integer; const Filename: String);",
    "function GetIniBool(const Section, Key: string; const Default: boolean; const Filename: String): boolean;",
    "function FileExists(const FileName: string):boolean;",
    "function ExtractFilePath ( const FullFileName : String ) : String;",
    "function GetAppDirectory():String;",
    "function TranslatePluginUI(const default_text:string;const id: string;const TranslateFile: String):string;",
    "function SetScaledSize(AValue:integer):integer;",
};

// Each call builds a fresh engine. Its import module declares TWinControl and TLabel as
// descendants of TControl, and TScrollBox as a descendant of TWinControl. Its compile handler
// registers every plugin declaration with a callback returning an empty ScriptValue, plus CfgPanel
// of type TScrollBox. Only Compile is called, so the callbacks never run. The result is an empty
// string on success or the compiler message.
std::string CompileAgainstPluginDeclarations(const std::string &mainBlock)
{
    TScriptEngine engine;
    engine.AddImportModule([](TScriptRegistry &registry) {
        registry.AddClass("TControl");
        registry.AddClass("TWinControl", "TControl");
        registry.AddClass("TScrollBox", "TWinControl");
        registry.AddClass("TLabel", "TControl");
    });
    engine.SetCompileHandler([](TScriptRegistry &registry) {
        for (const char *declaration : PluginDeclarations) {
            registry.AddRoutine(declaration, [](ScriptArgs &) { return ScriptValue(); });
        }
        registry.AddVariable("CfgPanel", "TScrollBox");
    });
    // The main block is wrapped with one global of each type the declarations use, so every call
    // can be checked through the variable it is assigned to.
    engine.SetScript("var s: String; i: Integer; b: Boolean; p: TWinControl; l: TLabel; begin " + mainBlock + " end.");
    return engine.Compile() ? std::string() : engine.CompilerMessage();
}

TEST(ScriptEngine, PluginDeclarationsRegisterAsWritten)
{
    // CfgPanel, a TScrollBox, is accepted where TWinControl is declared, so a descendant class
    // passes as an argument. GetAppDirectory works both with and without empty parentheses.
    EXPECT_EQ(
        CompileAgainstPluginDeclarations(
            "ShowMessage('m'); s := StrReplace('aXa', 'x', 'b'); b := AnsiContainsStr('abc', 'b'); "
            "FLP_SetTitle('t'); p := FLP_CreateGroupBox('c', 'n', 1, 2, 3, 4, CfgPanel); "
            "l := FLP_CreateLabel('c', 1, 2, p); FLP_CreateButton('c', 3, True, 1, 2, 3, 4, p); "
            "s := GetIniString('s', 'k', 'd', 'f'); SetIniString('s', 'k', 'v', 'f'); "
            "i := GetIniInt('s', 'k', 5, 'f'); SetIniInt('s', 'k', 5, 'f'); b := GetIniBool('s', 'k', True, 'f'); "
            "b := FileExists('f'); s := ExtractFilePath('/a/b'); s := GetAppDirectory(); s := GetAppDirectory; "
            "s := TranslatePluginUI('d', 'id', 'f'); i := SetScaledSize(10);"),
        "");
    // Each call breaks one type rule. A string is passed where Integer is declared, and an Integer
    // where string or Boolean is declared. A TWinControl result is assigned to the TLabel l, and a
    // TLabel result to the TWinControl p. TLabel descends from TControl, not from TWinControl, so
    // the second assignment fails as well.
    for (const char *wrong : {"i := SetScaledSize('a');", "FLP_SetTitle(1);",
                              "l := FLP_CreateGroupBox('c', 'n', 1, "
                              "2, 3, 4, CfgPanel);",
                              "p := FLP_CreateLabel('c', 1, 2, p);", "b := GetIniBool('s', 'k', 1, 'f');",
                              "FLP_CreateButton('c', 3, 1, 1, 2, 3, 4, p);"}) {
        EXPECT_TRUE(EndsWith(CompileAgainstPluginDeclarations(wrong), "Type mismatch")) << wrong;
    }
}

TEST(ScriptEngine, BadDeclarationFailsTheCompile)
{
    TScriptEngine engine;
    // The declaration names a type that no module registers. The error surfaces from Compile
    // rather than from AddRoutine.
    engine.SetCompileHandler([](TScriptRegistry &registry) {
        registry.AddRoutine("function Broken(a: Unknown): Integer;", [](ScriptArgs &) { return ScriptValue(); });
    });
    engine.SetScript("begin end.");
    EXPECT_FALSE(engine.Compile());
    // Only part of the message is searched, since its position prefix is not fixed here.
    EXPECT_NE(engine.CompilerMessage().find("Unknown identifier \"Unknown\""), std::string::npos)
        << engine.CompilerMessage();
}

TEST(ScriptEngine, InvalidUtf8IsReadAsWindows1252)
{
    ScriptTestHost host;
    // The bytes before begin are skipped. The lone byte inside the literal is not valid UTF-8 on
    // its own, yet Emit receives it as the two-byte UTF-8 sequence checked below.
    EXPECT_EQ(host.Run("\xEF\xBB\xBF"
                       "begin Emit('caf\xE9'); end."),
              "");
    EXPECT_EQ(host.emitted, Lines{"caf\xC3\xA9"});
}

} // namespace
