#pragma once

#include "ScriptLexer.h"
#include "ScriptRegistry.h"

#include <memory>
#include <string>
#include <vector>

// A compiled script: every name resolved and every type checked, ready for the runtime.

enum class ScriptExprKind : uint8_t {
    Literal,
    Local,    // slot of the running routine's frame
    VarParam, // reference held in the frame
    Global,   // slot of the program's globals
    HostVariable,
    Unary,
    Binary,
    CallScript,
    CallHost,
    CallBuiltin,
    PropertyGet,
    IndexedGet,
    MethodCall,
    Construct,
    Cast,
    Is,
    StringIndex,
    IntegerToDouble,
    CharToString,
    EventOf,
};

enum class ScriptOperator : uint8_t {
    Add,
    Subtract,
    Multiply,
    Divide,
    IntegerDivide,
    Modulo,
    And,
    Or,
    Xor,
    Equal,
    NotEqual,
    Less,
    Greater,
    LessOrEqual,
    GreaterOrEqual,
    Negate,
    Not,
};

enum class ScriptBuiltin : uint8_t {
    Length,
    Copy,
    Pos,
    Delete,
    Insert,
    UpperCase,
    LowerCase,
    Trim,
    IntToStr,
    StrToInt,
    StrToIntDef,
    FloatToStr,
    Round,
    Trunc,
    Abs,
    Chr,
    Ord,
    Inc,
    Dec,
    Assigned,
    Now,
    Date,
    FormatDateTime,
};

struct ScriptRoutine;

struct ScriptExpr {
    ScriptExprKind kind = ScriptExprKind::Literal;
    ScriptOperator op = ScriptOperator::Add;
    ScriptBuiltin builtin = ScriptBuiltin::Length;
    // The kind both operands of a binary operator were brought to.
    ScriptKind operandKind = ScriptKind::Void;
    ScriptType type;
    ScriptPosition position;
    int height = 1; // of the tree below, bounded so evaluating and freeing it cannot exhaust the stack
    int32_t slot = 0;
    bool singleCharacter = false; // a one-byte string literal, usable as a Char
    bool constant = false;        // a const parameter: read like a local, never assigned
    std::string name;             // of a variable, for messages
    // Of a literal; every reference to a constant shares the constant's one value.
    std::shared_ptr<const ScriptValue> value;
    const ScriptRoutine *routine = nullptr;
    const ScriptHostRoutine *hostRoutine = nullptr;
    ScriptHostVariable *hostVariable = nullptr;
    const ScriptProperty *property = nullptr;
    const ScriptMethod *method = nullptr;
    const ScriptClass *objectClass = nullptr;
    std::unique_ptr<ScriptExpr> left;  // operand, object of a member, string of an index
    std::unique_ptr<ScriptExpr> right; // second operand, index
    std::vector<std::unique_ptr<ScriptExpr>> args;
    std::vector<ScriptParameterMode> argModes;
};

enum class ScriptStmtKind : uint8_t {
    Empty,
    Assign,
    Call,
    Compound,
    If,
    Case,
    For,
    While,
    Repeat,
    Break,
    Continue,
    Exit,
    TryFinally,
    TryExcept,
};

struct ScriptStmt;

struct ScriptCaseBranch {
    std::vector<std::pair<int32_t, int32_t>> ranges;
    std::unique_ptr<ScriptStmt> body;
};

struct ScriptStmt {
    ScriptStmtKind kind = ScriptStmtKind::Empty;
    ScriptPosition position;
    bool downTo = false;
    std::unique_ptr<ScriptExpr> target;               // assignment target, loop variable
    std::unique_ptr<ScriptExpr> expr;                 // assigned value, call, condition, selector, loop start
    std::unique_ptr<ScriptExpr> limit;                // loop end
    std::vector<std::unique_ptr<ScriptStmt>> body;    // compound, repeat, guarded part of try
    std::vector<std::unique_ptr<ScriptStmt>> handler; // finally or except part, else part of case
    std::unique_ptr<ScriptStmt> then;                 // if, while and for body
    std::unique_ptr<ScriptStmt> otherwise;
    std::vector<ScriptCaseBranch> branches;
};

struct ScriptRoutine {
    ScriptSignature signature;
    std::vector<ScriptValue> initialSlots; // parameters, Result, locals
    int resultSlot = -1;
    std::unique_ptr<ScriptStmt> body;
};

struct ScriptProgram {
    std::shared_ptr<TScriptRegistry> registry; // first member: the last to go
    std::vector<std::unique_ptr<ScriptRoutine>> routines;
    std::vector<ScriptValue> initialGlobals;
    std::vector<ScriptValue> globals;
    std::unique_ptr<ScriptStmt> mainBlock;

    const ScriptRoutine *FindRoutine(std::string_view name) const;
};

// The value a variable of this type starts with.
ScriptValue DefaultScriptValue(const ScriptType &type);

class ScriptRuntime;

// Compiles a script against the host's names. Its constant expressions are evaluated by `constants`, a
// runtime without a program: the whole compile spends its steps, clock and memory. Raises ScriptCompileError
// with the first message, a limit passed included.
std::shared_ptr<ScriptProgram> CompileScript(std::string_view text, std::shared_ptr<TScriptRegistry> registry,
                                             ScriptRuntime &constants);
