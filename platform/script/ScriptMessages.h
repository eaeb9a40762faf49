/*
 * Each constant is both the English text and the key its translation is looked up by, so rewording
 * one drops its existing translations. The Text overloads translate a key and put their arguments
 * into its placeholders.
 */
#pragma once

#include <string>
#include <string_view>

// Every text the script interpreter reports, in English and translatable (context "TScriptEngine").
// A "%1" in a text is replaced by its argument.
namespace ScriptMessages {

// Compile-time texts, raised with a position by the lexer and compiler, or as plain exceptions by
// the registry; a %1 takes the offending name.
inline constexpr const char *UnknownIdentifier = "Unknown identifier \"%1\"";
inline constexpr const char *TypeMismatch = "Type mismatch";
inline constexpr const char *Expected = "\"%1\" expected";
inline constexpr const char *ExpressionExpected = "Expression expected";
inline constexpr const char *IdentifierExpected = "Identifier expected";
inline constexpr const char *StatementExpected = "Statement expected";
inline constexpr const char *UnexpectedEnd = "Unexpected end of script";
inline constexpr const char *UnterminatedString = "Unterminated string";
inline constexpr const char *UnterminatedComment = "Unterminated comment";
inline constexpr const char *InvalidCharacter = "Invalid character";
inline constexpr const char *InvalidNumber = "Invalid number";
inline constexpr const char *DuplicateIdentifier = "Duplicate identifier \"%1\"";
inline constexpr const char *WrongArgumentCount = "Wrong number of arguments for \"%1\"";
inline constexpr const char *VariableExpected = "Variable expected";
inline constexpr const char *ReadOnly = "\"%1\" is read-only";
inline constexpr const char *OutsideLoop = "\"%1\" outside a loop";
inline constexpr const char *DirectivesNotSupported = "Directives are not supported";
inline constexpr const char *NotSupported = "\"%1\" is not supported";
inline constexpr const char *NestingTooDeep = "Nesting too deep";
inline constexpr const char *ScriptTooLarge = "Script too large";
inline constexpr const char *ConstantExpected = "Constant expected";
inline constexpr const char *NoResult = "\"%1\" has no value";
inline constexpr const char *UnknownMember = "Unknown member \"%1\"";
inline constexpr const char *NoDefaultProperty = "No default property";
inline constexpr const char *NoConstructor = "\"%1\" cannot be created";
inline constexpr const char *BadEventHandler = "\"%1\" cannot handle events";

// The three placeholders take line, column and message in that order, so these two are meant for
// the three-argument Text.
inline constexpr const char *CompilerMessage = "Line %1, column %2: %3";
inline constexpr const char *RuntimeMessage = "Runtime error in line %1, column %2: %3";

// Runtime texts; in StepsExhausted, TimeExhausted, MemoryExhausted and TooManyPrompts, %1 is the
// limit passed, in steps, seconds, MiB and messages.
inline constexpr const char *DivisionByZero = "Division by zero";
inline constexpr const char *IndexOutOfRange = "Index %1 out of range";
inline constexpr const char *ObjectIsNil = "Object is nil";
inline constexpr const char *ObjectWasFreed = "Object was freed";
inline constexpr const char *InvalidTypeCast = "Invalid type cast";
inline constexpr const char *InvalidInteger = "Invalid integer \"%1\"";
inline constexpr const char *ValueOutOfRange = "Value out of range";
inline constexpr const char *UnknownFunction = "Unknown function \"%1\"";
inline constexpr const char *NeedsArguments = "\"%1\" needs arguments";
inline constexpr const char *ScriptIsBusy = "Script is busy";
inline constexpr const char *NotCompiled = "No script compiled";
inline constexpr const char *VariableNotBound = "Variable \"%1\" is not bound";
inline constexpr const char *StepsExhausted = "Script stopped after %1 steps";
inline constexpr const char *CallsTooDeep = "Calls nested too deeply";
inline constexpr const char *StringTooLong = "String too long";
inline constexpr const char *TimeExhausted = "Script stopped after running for %1 seconds";
inline constexpr const char *MemoryExhausted = "Script stopped: it holds more than %1 MiB";
inline constexpr const char *TooManyPrompts = "Script stopped after showing %1 messages";

// The text in the interface language, with its arguments put in.
std::string Text(const char *text);
// For a text with a single %1.
std::string Text(const char *text, std::string_view argument);
// Fills %1, %2 and %3 in one pass, so a "%2" occurring inside the first argument is left as
// written.
std::string Text(const char *text, std::string_view first, std::string_view second, std::string_view third);

} // namespace ScriptMessages
