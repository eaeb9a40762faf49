/*
 * Compiles the text of a Pascal-like script into a ScriptProgram by recursive descent: tokens are
 * read on demand, each name is resolved against the current routine's locals, the script's
 * globals, the host registry and finally true, false and the builtins, and typed statement and
 * expression trees are built with conversion nodes wherever a place expects another type. Constant
 * declarations and case labels are evaluated during compilation through a ScriptRuntime. Every
 * error is thrown as a ScriptCompileError with a position, and parse depth and expression height
 * are capped. CompileScript compiles a whole program; ParseScriptDeclaration reads a single
 * routine header.
 */
#include "Exceptions.h"
#include "ScriptMessages.h"
#include "ScriptProgram.h"
#include "ScriptRuntime.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>

namespace {

// Recursion of the parser: parentheses and nested unary operators in an expression, and
// statements inside statements. Beyond these a message, never an exhausted stack.
constexpr int MaxNesting = 200;
// Height of one expression tree: left-deep chains such as 1+1+…+1 are parsed in a loop but
// evaluated and freed recursively, so their length is bounded as well.
constexpr int MaxExpressionHeight = 1000;
// Text longer than this is refused by CompileScript before a single token is read; that error
// carries a default position.
constexpr size_t MaxScriptBytes = 1024 * 1024;

using ExprPtr = std::unique_ptr<ScriptExpr>;
using StmtPtr = std::unique_ptr<ScriptStmt>;

// One builtin routine: its name, matched against the ScriptNameKey of an identifier, and the id
// the call node records.
struct BuiltinInfo {
    const char *name;
    ScriptBuiltin id;
};

// Searched linearly by FindBuiltin. A global may not take one of these names, but a local may, and
// inside its routine the local then hides the builtin.
constexpr BuiltinInfo Builtins[] = {
    {"length", ScriptBuiltin::Length},
    {"copy", ScriptBuiltin::Copy},
    {"pos", ScriptBuiltin::Pos},
    {"delete", ScriptBuiltin::Delete},
    {"insert", ScriptBuiltin::Insert},
    {"uppercase", ScriptBuiltin::UpperCase},
    {"lowercase", ScriptBuiltin::LowerCase},
    {"trim", ScriptBuiltin::Trim},
    {"inttostr", ScriptBuiltin::IntToStr},
    {"strtoint", ScriptBuiltin::StrToInt},
    {"strtointdef", ScriptBuiltin::StrToIntDef},
    {"floattostr", ScriptBuiltin::FloatToStr},
    {"round", ScriptBuiltin::Round},
    {"trunc", ScriptBuiltin::Trunc},
    {"abs", ScriptBuiltin::Abs},
    {"chr", ScriptBuiltin::Chr},
    {"ord", ScriptBuiltin::Ord},
    {"inc", ScriptBuiltin::Inc},
    {"dec", ScriptBuiltin::Dec},
    {"assigned", ScriptBuiltin::Assigned},
    {"now", ScriptBuiltin::Now},
    {"date", ScriptBuiltin::Date},
    {"formatdatetime", ScriptBuiltin::FormatDateTime},
};

const BuiltinInfo *FindBuiltin(const std::string &key)
{
    for (const BuiltinInfo &info : Builtins) {
        if (key == info.name) {
            return &info;
        }
    }
    return nullptr;
}

// Kinds with whole-number values: accepted for for-loop variables and by Ord, and all but Boolean
// as case selectors.
bool IsOrdinal(ScriptKind kind)
{
    return kind == ScriptKind::Integer || kind == ScriptKind::Char || kind == ScriptKind::Enum ||
           kind == ScriptKind::Boolean;
}

// The kinds that arithmetic, unary minus and Abs accept.
bool IsNumeric(ScriptKind kind)
{
    return kind == ScriptKind::Integer || kind == ScriptKind::Double;
}

// A name visible inside the routine being compiled: a parameter, the function result, a variable,
// or a constant, which has slot -1 and keeps its value in localConstants_.
struct LocalSymbol {
    int32_t slot = 0;
    ScriptType type;
    ScriptParameterMode mode = ScriptParameterMode::Value;
};

// A name declared at script level. A Variable uses slot and type, a Constant uses type, value and
// singleCharacter, and a Routine uses routine only.
struct GlobalSymbol {
    enum Kind { Variable, Constant, Routine } kind = Variable;
    int32_t slot = 0;
    ScriptType type;
    std::shared_ptr<const ScriptValue> value;
    bool singleCharacter = false;
    const ScriptRoutine *routine = nullptr;
};

// One object per text: the token cursor, scopes and depth counters below serve a single pass and
// are never reset for another text.
class Compiler {
public:
    // `constants` evaluates the constant expressions; null for a routine header alone, which has none.
    Compiler(std::string_view text, std::shared_ptr<TScriptRegistry> registry, ScriptRuntime *constants)
        : tokenizer_(text), registry_(*registry), constants_(constants)
    {
        // The program exists from the start because var sections append to its globals and each
        // routine is moved into it when its body ends.
        program_ = std::make_shared<ScriptProgram>();
        program_->registry = std::move(registry);
    }

    std::shared_ptr<ScriptProgram> CompileProgram()
    {
        // An optional "program Name;" heading; the name is read and dropped.
        if (IsKeyword("program")) {
            Next();
            ExpectIdentifier();
            Expect(";");
        }
        // Const, var and routine sections may come in any order and any number until the main
        // block's begin.
        for (;;) {
            if (IsKeyword("const")) {
                ParseConstSection(nullptr);
            } else if (IsKeyword("var")) {
                ParseVarSection(nullptr);
            } else if (IsKeyword("procedure") || IsKeyword("function")) {
                ParseRoutine();
            } else if (IsKeyword("begin")) {
                break;
            } else {
                // A keyword outside the supported list is reported as not supported before the
                // more general "begin expected".
                RefuseUnsupported();
                Fail(Peek().position, ScriptMessages::Text(ScriptMessages::Expected, "begin"));
            }
        }
        program_->mainBlock = ParseCompound();
        Expect(".");
        // Taken after every script-level var section has been read, so it holds the default value
        // of each global variable.
        program_->initialGlobals = program_->globals;
        return program_;
    }

    // A routine header alone, as host declarations are written.
    ScriptSignature CompileDeclaration()
    {
        ScriptSignature signature = ParseHeader();
        // The closing semicolon is optional, but nothing else may follow the header.
        if (IsSymbol(";")) {
            Next();
        }
        if (Peek().kind != ScriptTokenKind::End) {
            Fail(Peek().position, ScriptMessages::Text(ScriptMessages::Expected, ";"));
        }
        return signature;
    }

private:
    // ---- tokens

    // Tokens are read as the parser reaches them and kept, so references to them stay valid.
    const ScriptToken &Peek(size_t ahead = 0) const
    {
        // Tokens are pulled from the tokenizer until the asked position exists or the End token is
        // stored; asking beyond End yields that End token again.
        while (tokens_.size() <= pos_ + ahead && (tokens_.empty() || tokens_.back().kind != ScriptTokenKind::End)) {
            tokens_.push_back(tokenizer_.Next());
        }
        return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)];
    }
    const ScriptToken &Next()
    {
        const ScriptToken &token = Peek();
        // Next never moves past End, so every later Peek at the end still sees End and a loop that
        // fails on it stops there.
        if (token.kind != ScriptTokenKind::End) {
            ++pos_;
        }
        return token;
    }
    bool IsKeyword(const char *word, size_t ahead = 0) const
    {
        return Peek(ahead).kind == ScriptTokenKind::Keyword && Peek(ahead).text == word;
    }
    bool IsSymbol(const char *symbol, size_t ahead = 0) const
    {
        return Peek(ahead).kind == ScriptTokenKind::Symbol && Peek(ahead).text == symbol;
    }
    bool IsIdentifier(const char *lowerName) const
    {
        return Peek().kind == ScriptTokenKind::Identifier && ScriptNameKey(Peek().text) == lowerName;
    }

    [[noreturn]] void Fail(ScriptPosition at, std::string message) const
    {
        throw ScriptCompileError{at, std::move(message)};
    }
    // The message for a token that is not the one expected; at the end of the text, that the text ended.
    [[noreturn]] void FailAtToken(const std::string &message) const
    {
        if (Peek().kind == ScriptTokenKind::End) {
            Fail(Peek().position, ScriptMessages::Text(ScriptMessages::UnexpectedEnd));
        }
        Fail(Peek().position, message);
    }
    void RefuseUnsupported() const
    {
        const ScriptToken &token = Peek();
        // Only keywords and the "^" symbol are checked; "^" is not in the list, so it is always
        // refused as not supported.
        if (token.kind == ScriptTokenKind::Keyword || (token.kind == ScriptTokenKind::Symbol && token.text == "^")) {
            // The keywords the parser handles; any other keyword the tokenizer yields is named in
            // a not-supported message.
            static const std::set<std::string> supported{
                "and",       "begin",   "case",     "const", "div", "do",  "downto", "else", "end",   "except",
                "finally",   "for",     "function", "if",    "is",  "mod", "nil",    "not",  "of",    "or",
                "procedure", "program", "repeat",   "then",  "to",  "try", "until",  "var",  "while", "xor"};
            if (!supported.count(token.text)) {
                Fail(token.position, ScriptMessages::Text(ScriptMessages::NotSupported, token.text));
            }
        }
    }
    void Expect(const char *symbol)
    {
        if (!IsSymbol(symbol)) {
            FailAtToken(ScriptMessages::Text(ScriptMessages::Expected, symbol));
        }
        Next();
    }
    void ExpectKeyword(const char *word)
    {
        if (!IsKeyword(word)) {
            RefuseUnsupported();
            FailAtToken(ScriptMessages::Text(ScriptMessages::Expected, word));
        }
        Next();
    }
    const ScriptToken &ExpectIdentifier()
    {
        if (Peek().kind != ScriptTokenKind::Identifier) {
            RefuseUnsupported();
            FailAtToken(ScriptMessages::Text(ScriptMessages::IdentifierExpected));
        }
        return Next();
    }

    // Counts one level of parse recursion on the counter it is given for as long as it lives;
    // statements and expressions keep separate counters, each capped at MaxNesting. Past the cap
    // the constructor throws NestingTooDeep and compilation ends.
    class NestingGuard {
    public:
        NestingGuard(const Compiler &compiler, int &depth, ScriptPosition at) : depth_(depth)
        {
            if (++depth_ > MaxNesting) {
                compiler.Fail(at, ScriptMessages::Text(ScriptMessages::NestingTooDeep));
            }
        }
        ~NestingGuard() { --depth_; }
        NestingGuard(const NestingGuard &) = delete;
        NestingGuard &operator=(const NestingGuard &) = delete;

    private:
        int &depth_;
    };

    // ---- declarations

    void CheckNewGlobalName(const ScriptToken &name)
    {
        // A script-level name may not repeat an earlier global variable, constant or routine, a
        // host registry symbol of any kind, a builtin, or true or false.
        std::string key = ScriptNameKey(name.text);
        if (globals_.count(key) || registry_.Find(key).kind != TScriptRegistry::SymbolKind::None || FindBuiltin(key) ||
            key == "true" || key == "false") {
            Fail(name.position, ScriptMessages::Text(ScriptMessages::DuplicateIdentifier, name.text));
        }
    }

    void CheckNewLocalName(const ScriptToken &name)
    {
        // A local name is checked only against the routine's other locals, parameters and Result,
        // so it may hide globals, host names and builtins.
        std::string key = ScriptNameKey(name.text);
        if (locals_.count(key)) {
            Fail(name.position, ScriptMessages::Text(ScriptMessages::DuplicateIdentifier, name.text));
        }
    }

    ScriptType ParseType()
    {
        // A keyword where a type name belongs is refused as not supported; only named types the
        // registry knows are accepted.
        RefuseUnsupported();
        const ScriptToken &name = ExpectIdentifier();
        ScriptType type;
        if (!registry_.TryType(name.text, type)) {
            Fail(name.position, ScriptMessages::Text(ScriptMessages::UnknownIdentifier, name.text));
        }
        return type;
    }

    void ParseConstSection(ScriptRoutine *routine)
    {
        // Skips "const"; declarations are then taken while the next token is an identifier.
        Next();
        do {
            const ScriptToken &name = ExpectIdentifier();
            if (routine) {
                CheckNewLocalName(name);
            } else {
                CheckNewGlobalName(name);
            }
            ScriptType declared;
            bool typed = false;
            if (IsSymbol(":")) {
                Next();
                declared = ParseType();
                typed = true;
            }
            Expect("=");
            ExprPtr expr = ParseExpression();
            // A declared type converts the value before it is evaluated: in "const X: Double = 1;"
            // the literal is wrapped in IntegerToDouble, so X holds a Double.
            if (typed) {
                expr = Coerce(std::move(expr), declared);
            }
            GlobalSymbol symbol;
            symbol.kind = GlobalSymbol::Constant;
            symbol.type = expr->type;
            symbol.singleCharacter = expr->singleCharacter;
            // Refused unless the expression is built from constants only; see Constant.
            symbol.value = Constant(*expr);
            Expect(";");
            if (routine) {
                // A local constant is recorded twice: its value in localConstants_, and a locals_
                // entry with slot -1 and Const mode, so the name counts among the locals and
                // ParseName turns it into a literal.
                localConstants_[ScriptNameKey(name.text)] = symbol;
                locals_[ScriptNameKey(name.text)] = LocalSymbol{-1, symbol.type, ScriptParameterMode::Const};
            } else {
                globals_[ScriptNameKey(name.text)] = symbol;
            }
        } while (Peek().kind == ScriptTokenKind::Identifier);
    }

    // A literal or a constant's name gives the value it already has, shared.
    std::shared_ptr<const ScriptValue> Constant(const ScriptExpr &expr) const
    {
        // Without a runtime, as when only a header is compiled, every constant is refused.
        if (!IsConstantTree(expr) || !constants_) {
            Fail(expr.position, ScriptMessages::Text(ScriptMessages::ConstantExpected));
        }
        if (expr.kind == ScriptExprKind::Literal) {
            return expr.value;
        }
        try {
            // Other constant trees are evaluated now; a runtime error there becomes a compile
            // error at the position the runtime reports.
            return std::make_shared<const ScriptValue>(constants_->EvaluateConstant(expr));
        } catch (const ScriptRuntimeError &error) {
            Fail(error.position, error.message);
        }
    }

    static bool IsConstantTree(const ScriptExpr &expr)
    {
        // Constant trees are literals, named constants included because ParseName turns them into
        // literals, and operators, conversions and builtin calls over them; variables, script and
        // host calls, properties, casts and the rest are not.
        switch (expr.kind) {
        case ScriptExprKind::Literal:
            return true;
        case ScriptExprKind::Unary:
        case ScriptExprKind::IntegerToDouble:
        case ScriptExprKind::CharToString:
            return IsConstantTree(*expr.left);
        case ScriptExprKind::Binary:
            return IsConstantTree(*expr.left) && IsConstantTree(*expr.right);
        case ScriptExprKind::CallBuiltin:
            // Now and Date never count as constant, though they take no arguments.
            if (expr.builtin == ScriptBuiltin::Now || expr.builtin == ScriptBuiltin::Date) {
                return false;
            }
            return std::all_of(expr.args.begin(), expr.args.end(),
                               [](const ExprPtr &arg) { return IsConstantTree(*arg); });
        default:
            return false;
        }
    }

    void ParseVarSection(ScriptRoutine *routine)
    {
        // Skips "var"; each declaration is a name list, a colon, one type and a semicolon,
        // repeated while an identifier follows.
        Next();
        do {
            std::vector<ScriptToken> names{ExpectIdentifier()};
            while (IsSymbol(",")) {
                Next();
                names.push_back(ExpectIdentifier());
            }
            for (size_t i = 0; i < names.size(); ++i) {
                if (routine) {
                    CheckNewLocalName(names[i]);
                } else {
                    CheckNewGlobalName(names[i]);
                }
                // Names are registered only once the type is read, so repeats within one list are
                // caught here: "var a, A: Integer;" fails at the second name.
                for (size_t j = 0; j < i; ++j) {
                    if (ScriptNameKey(names[j].text) == ScriptNameKey(names[i].text)) {
                        Fail(names[i].position,
                             ScriptMessages::Text(ScriptMessages::DuplicateIdentifier, names[i].text));
                    }
                }
            }
            Expect(":");
            ScriptType type = ParseType();
            Expect(";");
            for (const ScriptToken &name : names) {
                if (routine) {
                    // A local's slot is its index in the routine's initialSlots, after parameters
                    // and result: in function F(a, b: Integer): Integer with var c, a and b take 0
                    // and 1, Result 2 and c 3.
                    auto slot = static_cast<int32_t>(routine->initialSlots.size());
                    routine->initialSlots.push_back(DefaultScriptValue(type));
                    locals_[ScriptNameKey(name.text)] = LocalSymbol{slot, type, ScriptParameterMode::Value};
                } else {
                    GlobalSymbol symbol;
                    // A global's slot is its index in the program's globals, where its default
                    // value is stored.
                    symbol.slot = static_cast<int32_t>(program_->globals.size());
                    symbol.type = type;
                    program_->globals.push_back(DefaultScriptValue(type));
                    globals_[ScriptNameKey(name.text)] = symbol;
                }
            }
        } while (Peek().kind == ScriptTokenKind::Identifier);
    }

    ScriptSignature ParseHeader()
    {
        // A header is "procedure Name" or "function Name" with an optional, possibly empty
        // parameter list in parentheses; a function then needs ": Type", while a procedure's
        // result stays as the signature has it by default.
        bool isFunction = IsKeyword("function");
        if (!isFunction && !IsKeyword("procedure")) {
            FailAtToken(ScriptMessages::Text(ScriptMessages::Expected, "procedure"));
        }
        Next();
        ScriptSignature signature;
        const ScriptToken &name = ExpectIdentifier();
        signature.name = name.text;
        if (IsSymbol("(")) {
            Next();
            if (!IsSymbol(")")) {
                for (;;) {
                    // Groups are separated by semicolons, as in (a, b: Integer; var s: String).
                    ParseParameterGroup(signature);
                    if (!IsSymbol(";")) {
                        break;
                    }
                    Next();
                }
            }
            Expect(")");
        }
        if (isFunction) {
            Expect(":");
            signature.result = ParseType();
        }
        return signature;
    }

    void ParseParameterGroup(ScriptSignature &signature)
    {
        // One mode and one type cover every name in the group; the type is read after the names
        // and filled into all of them.
        ScriptParameterMode mode = ScriptParameterMode::Value;
        if (IsKeyword("const")) {
            mode = ScriptParameterMode::Const;
            Next();
        } else if (IsKeyword("var")) {
            mode = ScriptParameterMode::Var;
            Next();
        }
        size_t first = signature.parameters.size();
        for (;;) {
            const ScriptToken &name = ExpectIdentifier();
            // Duplicates are checked against every parameter of the signature, earlier groups
            // included.
            for (const ScriptParameter &other : signature.parameters) {
                if (ScriptNameKey(other.name) == ScriptNameKey(name.text)) {
                    Fail(name.position, ScriptMessages::Text(ScriptMessages::DuplicateIdentifier, name.text));
                }
            }
            signature.parameters.push_back(ScriptParameter{name.text, {}, mode});
            if (!IsSymbol(",")) {
                break;
            }
            Next();
        }
        Expect(":");
        ScriptType type = ParseType();
        for (size_t i = first; i < signature.parameters.size(); ++i) {
            signature.parameters[i].type = type;
        }
    }

    void ParseRoutine()
    {
        // The token after procedure or function is the name; its position is kept for messages
        // raised once the header has been read.
        ScriptPosition at = Peek(1).position;
        auto routine = std::make_unique<ScriptRoutine>();
        routine->signature = ParseHeader();
        // The name is checked only after the header is read, through a token made from the saved
        // position and the name.
        CheckNewGlobalName(ScriptToken{ScriptTokenKind::Identifier, at, routine->signature.name});
        Expect(";");
        // These directives are identifiers, not keywords, so they are recognised here by key.
        if (IsIdentifier("overload") || IsIdentifier("forward")) {
            Fail(Peek().position, ScriptMessages::Text(ScriptMessages::NotSupported, ScriptNameKey(Peek().text)));
        }
        // Routines don't nest, so each routine's scope starts empty and is emptied again after its
        // body.
        locals_.clear();
        localConstants_.clear();
        const ScriptSignature &signature = routine->signature;
        // Parameters take slots 0 to n-1 in declaration order, each starting from its type's
        // default value.
        for (size_t i = 0; i < signature.parameters.size(); ++i) {
            const ScriptParameter &parameter = signature.parameters[i];
            routine->initialSlots.push_back(DefaultScriptValue(parameter.type));
            locals_[ScriptNameKey(parameter.name)] =
                LocalSymbol{static_cast<int32_t>(i), parameter.type, parameter.mode};
        }
        if (signature.IsFunction()) {
            // The result slot follows the parameters; a parameter named Result would collide with
            // it and is refused.
            routine->resultSlot = static_cast<int32_t>(routine->initialSlots.size());
            routine->initialSlots.push_back(DefaultScriptValue(signature.result));
            if (locals_.count("result")) {
                Fail(at, ScriptMessages::Text(ScriptMessages::DuplicateIdentifier, "Result"));
            }
            locals_["result"] = LocalSymbol{routine->resultSlot, signature.result, ScriptParameterMode::Value};
        }
        // Registered before the body so that it can call itself.
        GlobalSymbol symbol;
        symbol.kind = GlobalSymbol::Routine;
        symbol.routine = routine.get();
        globals_[ScriptNameKey(signature.name)] = symbol;
        // Lets ParseStatement read an assignment to the function's own name as one to its result.
        current_ = routine.get();
        for (;;) {
            if (IsKeyword("var")) {
                ParseVarSection(routine.get());
            } else if (IsKeyword("const")) {
                ParseConstSection(routine.get());
            } else if (IsKeyword("procedure") || IsKeyword("function")) {
                // A routine inside a routine is refused.
                Fail(Peek().position, ScriptMessages::Text(ScriptMessages::NotSupported, Peek().text));
            } else {
                break;
            }
        }
        if (!IsKeyword("begin")) {
            RefuseUnsupported();
            FailAtToken(ScriptMessages::Text(ScriptMessages::Expected, "begin"));
        }
        routine->body = ParseCompound();
        Expect(";");
        current_ = nullptr;
        locals_.clear();
        localConstants_.clear();
        // The program takes ownership; the routine object itself does not move, so the pointers in
        // globals_ and in call nodes stay valid.
        program_->routines.push_back(std::move(routine));
    }

    // ---- statements

    StmtPtr NewStmt(ScriptStmtKind kind, ScriptPosition at)
    {
        auto stmt = std::make_unique<ScriptStmt>();
        stmt->kind = kind;
        stmt->position = at;
        return stmt;
    }

    StmtPtr ParseCompound()
    {
        ScriptPosition at = Peek().position;
        // Guarded here rather than in ParseStatement, which hands begin straight over, so a nested
        // block counts once.
        NestingGuard guard(*this, statementDepth_, at);
        ExpectKeyword("begin");
        auto stmt = NewStmt(ScriptStmtKind::Compound, at);
        stmt->body = ParseStatementList();
        ExpectKeyword("end");
        return stmt;
    }

    std::vector<StmtPtr> ParseStatementList()
    {
        std::vector<StmtPtr> list;
        for (;;) {
            // Each statement is followed by ";" or a closing keyword. After a ";", ParseStatement
            // sees the closing keyword and returns an empty statement without taking it, so "begin
            // a := 1; end" gives two statements and the loop ends on end.
            list.push_back(ParseStatement());
            if (IsSymbol(";")) {
                Next();
                continue;
            }
            if (IsKeyword("end") || IsKeyword("until") || IsKeyword("except") || IsKeyword("finally")) {
                return list;
            }
            FailAtToken(ScriptMessages::Text(ScriptMessages::Expected, ";"));
        }
    }

    StmtPtr ParseStatement()
    {
        const ScriptToken &token = Peek();
        ScriptPosition at = token.position;
        if (token.kind == ScriptTokenKind::Keyword) {
            if (token.text == "begin") {
                return ParseCompound();
            }
            // Every other structured statement adds one level while it is parsed.
            NestingGuard guard(*this, statementDepth_, at);
            if (token.text == "if") {
                return ParseIf();
            }
            if (token.text == "case") {
                return ParseCase();
            }
            if (token.text == "for") {
                return ParseFor();
            }
            if (token.text == "while") {
                return ParseWhile();
            }
            if (token.text == "repeat") {
                return ParseRepeat();
            }
            if (token.text == "try") {
                return ParseTry();
            }
            // Before a closing keyword the statement is empty and the keyword is left unread,
            // which allows "if c then else x := 1" and a ";" before end.
            if (token.text == "end" || token.text == "until" || token.text == "else" || token.text == "except" ||
                token.text == "finally") {
                return NewStmt(ScriptStmtKind::Empty, at);
            }
            RefuseUnsupported();
            FailAtToken(ScriptMessages::Text(ScriptMessages::StatementExpected));
        }
        // A lone ";" is likewise an empty statement, left for the caller to take.
        if (IsSymbol(";")) {
            return NewStmt(ScriptStmtKind::Empty, at);
        }
        if (token.kind == ScriptTokenKind::Identifier) {
            std::string key = ScriptNameKey(token.text);
            // Break and Continue are plain identifiers, taken as such only when no local or global
            // has that name, and accepted only inside a loop.
            if ((key == "break" || key == "continue") && !locals_.count(key) && !globals_.count(key)) {
                if (loopDepth_ == 0) {
                    Fail(at, ScriptMessages::Text(ScriptMessages::OutsideLoop, key == "break" ? "Break" : "Continue"));
                }
                Next();
                return NewStmt(key == "break" ? ScriptStmtKind::Break : ScriptStmtKind::Continue, at);
            }
            // Exit follows the same naming rule but is allowed anywhere.
            if (key == "exit" && !locals_.count(key) && !globals_.count(key)) {
                Next();
                return NewStmt(ScriptStmtKind::Exit, at);
            }
            // Inside a function, "Name := value" writes the result slot, as Result does; only with
            // ":=" next and no local of that name. Otherwise the name is parsed below as a call,
            // which is how a function recurses.
            if (current_ && current_->signature.IsFunction() && key == ScriptNameKey(current_->signature.name) &&
                IsSymbol(":=", 1) && !locals_.count(key)) {
                Next();
                auto target = NewExpr(ScriptExprKind::Local, at);
                target->slot = current_->resultSlot;
                target->type = current_->signature.result;
                target->name = token.text;
                return ParseAssignment(std::move(target), at);
            }
        }
        RefuseUnsupported();
        // Only an identifier can start an assignment or a call.
        if (token.kind != ScriptTokenKind::Identifier) {
            FailAtToken(ScriptMessages::Text(ScriptMessages::StatementExpected));
        }
        // With statement true, calls that give no result are allowed here.
        ExprPtr expr = ParseFactor(true);
        if (IsSymbol(":=")) {
            return ParseAssignment(std::move(expr), at);
        }
        // A bare expression is kept only when it is a call or a construction; a lone variable or
        // value asks for ":=".
        switch (expr->kind) {
        case ScriptExprKind::CallScript:
        case ScriptExprKind::CallHost:
        case ScriptExprKind::CallBuiltin:
        case ScriptExprKind::MethodCall:
        case ScriptExprKind::Construct:
            break;
        default:
            FailAtToken(ScriptMessages::Text(ScriptMessages::Expected, ":="));
        }
        auto stmt = NewStmt(ScriptStmtKind::Call, at);
        stmt->expr = std::move(expr);
        return stmt;
    }

    StmtPtr ParseAssignment(ExprPtr target, ScriptPosition at)
    {
        // The target is checked before its value is parsed, so the error points at the target; the
        // value is then converted to the target's type.
        CheckAssignable(*target);
        Next(); // :=
        auto stmt = NewStmt(ScriptStmtKind::Assign, at);
        stmt->expr = Coerce(ParseExpression(), target->type);
        stmt->target = std::move(target);
        return stmt;
    }

    void CheckAssignable(const ScriptExpr &target) const
    {
        switch (target.kind) {
        case ScriptExprKind::Local:
        case ScriptExprKind::Global:
            // Const parameters arrive here flagged constant; a for loop's variable is locked while
            // its body is parsed.
            if (target.constant || IsLockedLoopVariable(target)) {
                Fail(target.position, ScriptMessages::Text(ScriptMessages::ReadOnly, target.name));
            }
            return;
        // Var parameters and host variables are always writable.
        case ScriptExprKind::VarParam:
        case ScriptExprKind::HostVariable:
            return;
        case ScriptExprKind::PropertyGet:
        case ScriptExprKind::IndexedGet:
            // Properties, indexed or not, are writable unless read-only.
            if (target.property->IsReadOnly()) {
                Fail(target.position, ScriptMessages::Text(ScriptMessages::ReadOnly, target.property->name));
            }
            return;
        case ScriptExprKind::StringIndex:
            // s[i] := c needs s to be a writable script variable; a string held in a property or
            // host variable cannot be written one character at a time.
            CheckVariable(*target.left);
            return;
        default:
            // Named values that are not variables, such as constants turned into literals, are
            // refused by name; anything else as not a variable.
            if (!target.name.empty()) {
                Fail(target.position, ScriptMessages::Text(ScriptMessages::ReadOnly, target.name));
            }
            Fail(target.position, ScriptMessages::Text(ScriptMessages::VariableExpected));
        }
    }

    // Something a `var` parameter can refer to: a variable of the script.
    void CheckVariable(const ScriptExpr &expr) const
    {
        // Used for var arguments and string-index targets: only locals, globals and var parameters
        // qualify, and none may be constant or a locked loop variable.
        if (expr.kind == ScriptExprKind::Local || expr.kind == ScriptExprKind::Global ||
            expr.kind == ScriptExprKind::VarParam) {
            if (expr.constant || IsLockedLoopVariable(expr)) {
                Fail(expr.position, ScriptMessages::Text(ScriptMessages::ReadOnly, expr.name));
            }
            return;
        }
        // A named literal is a constant, so the message names it as read-only.
        if (expr.kind == ScriptExprKind::Literal && !expr.name.empty()) {
            Fail(expr.position, ScriptMessages::Text(ScriptMessages::ReadOnly, expr.name));
        }
        Fail(expr.position, ScriptMessages::Text(ScriptMessages::VariableExpected));
    }

    bool IsLockedLoopVariable(const ScriptExpr &expr) const
    {
        // Keyed by whether the variable is global together with its slot, because local and global
        // slots are numbered separately and overlap.
        return lockedLoopVariables_.count({expr.kind == ScriptExprKind::Global, expr.slot}) > 0;
    }

    ExprPtr ParseCondition()
    {
        ExprPtr condition = ParseExpression();
        // The condition is converted to Boolean, so an Integer or String condition is a type
        // mismatch.
        return Coerce(std::move(condition), ScriptType::Of(ScriptKind::Boolean));
    }

    StmtPtr ParseIf()
    {
        auto stmt = NewStmt(ScriptStmtKind::If, Next().position);
        stmt->expr = ParseCondition();
        ExpectKeyword("then");
        // The inner if takes an else before the outer one can, so an else belongs to the nearest
        // if.
        stmt->then = ParseStatement();
        if (IsKeyword("else")) {
            Next();
            stmt->otherwise = ParseStatement();
        }
        return stmt;
    }

    StmtPtr ParseCase()
    {
        auto stmt = NewStmt(ScriptStmtKind::Case, Next().position);
        stmt->expr = ParseExpression();
        ScriptType selector = stmt->expr->type;
        // Selectors must be Integer, Char or an enumeration; Boolean is refused though it is
        // ordinal.
        if (!IsOrdinal(selector.kind) || selector.kind == ScriptKind::Boolean) {
            Fail(stmt->expr->position, ScriptMessages::Text(ScriptMessages::TypeMismatch));
        }
        ExpectKeyword("of");
        // Branches run until else or end; a ";" after the last branch is allowed because the loop
        // checks again.
        while (!IsKeyword("else") && !IsKeyword("end")) {
            ScriptCaseBranch branch;
            for (;;) {
                int32_t low = CaseLabel(selector);
                int32_t high = low;
                if (IsSymbol("..")) {
                    Next();
                    high = CaseLabel(selector);
                }
                // Each label is stored as a range, a single value with low equal to high, so "1,
                // 3..5:" gives (1,1) and (3,5).
                branch.ranges.emplace_back(low, high);
                if (!IsSymbol(",")) {
                    break;
                }
                Next();
            }
            Expect(":");
            branch.body = ParseStatement();
            stmt->branches.push_back(std::move(branch));
            if (!IsSymbol(";")) {
                break;
            }
            Next();
        }
        if (IsKeyword("else")) {
            Next();
            // The else part takes a whole statement list, unlike a branch.
            stmt->handler = ParseStatementList();
        }
        ExpectKeyword("end");
        return stmt;
    }

    int32_t CaseLabel(const ScriptType &selector)
    {
        // A label is a simple expression converted to the selector's type and evaluated now: with
        // a Char selector, 'x' becomes a Char literal through Coerce and is then read as an
        // integer.
        ExprPtr label = Coerce(ParseSimpleExpression(), selector);
        return Constant(*label)->AsInteger();
    }

    StmtPtr ParseFor()
    {
        auto stmt = NewStmt(ScriptStmtKind::For, Next().position);
        // Kept for the error position, since ParseFactor consumes the name.
        const ScriptToken &name = Peek();
        ExprPtr variable = ParseFactor(false);
        // The loop variable must be a plain local or global of ordinal type; a var parameter,
        // property or call is refused.
        if ((variable->kind != ScriptExprKind::Local && variable->kind != ScriptExprKind::Global) ||
            !IsOrdinal(variable->type.kind)) {
            Fail(name.position, ScriptMessages::Text(ScriptMessages::VariableExpected));
        }
        // Refuses const parameters and the variable of an enclosing for loop.
        CheckAssignable(*variable);
        Expect(":=");
        stmt->expr = Coerce(ParseExpression(), variable->type);
        if (IsKeyword("downto")) {
            stmt->downTo = true;
            Next();
        } else {
            ExpectKeyword("to");
        }
        stmt->limit = Coerce(ParseExpression(), variable->type);
        ExpectKeyword("do");
        // Locked only while the body is parsed: inside it, assigning the variable, passing it as a
        // var argument or applying Inc to it is refused; after the loop it is free again.
        std::pair<bool, int32_t> key{variable->kind == ScriptExprKind::Global, variable->slot};
        lockedLoopVariables_.insert(key);
        // Counts enclosing loops so that Break and Continue are accepted only within one.
        ++loopDepth_;
        stmt->then = ParseStatement();
        --loopDepth_;
        lockedLoopVariables_.erase(key);
        stmt->target = std::move(variable);
        return stmt;
    }

    StmtPtr ParseWhile()
    {
        auto stmt = NewStmt(ScriptStmtKind::While, Next().position);
        stmt->expr = ParseCondition();
        ExpectKeyword("do");
        ++loopDepth_;
        stmt->then = ParseStatement();
        --loopDepth_;
        return stmt;
    }

    StmtPtr ParseRepeat()
    {
        auto stmt = NewStmt(ScriptStmtKind::Repeat, Next().position);
        ++loopDepth_;
        // A repeat body is a statement list needing no begin; the until condition is parsed
        // outside the loop count.
        stmt->body = ParseStatementList();
        --loopDepth_;
        ExpectKeyword("until");
        stmt->expr = ParseCondition();
        return stmt;
    }

    StmtPtr ParseTry()
    {
        // Starts as try..finally and becomes try..except when except follows; a try has only one
        // of the two parts.
        auto stmt = NewStmt(ScriptStmtKind::TryFinally, Next().position);
        stmt->body = ParseStatementList();
        if (IsKeyword("finally")) {
            Next();
        } else if (IsKeyword("except")) {
            stmt->kind = ScriptStmtKind::TryExcept;
            Next();
        } else {
            FailAtToken(ScriptMessages::Text(ScriptMessages::Expected, "except"));
        }
        stmt->handler = ParseStatementList();
        ExpectKeyword("end");
        return stmt;
    }

    // ---- expressions

    ExprPtr NewExpr(ScriptExprKind kind, ScriptPosition at)
    {
        auto expr = std::make_unique<ScriptExpr>();
        expr->kind = kind;
        expr->position = at;
        return expr;
    }

    // Records the height of a node over its children and refuses trees too high to walk safely.
    ExprPtr Finish(ExprPtr expr) const
    {
        // Each Finish gives a node one more than its tallest child, so a left-deep chain like
        // 1+1+…+1 grows by one per operator and is refused once it passes MaxExpressionHeight.
        int height = 0;
        for (const ScriptExpr *child : {expr->left.get(), expr->right.get()}) {
            if (child) {
                height = std::max(height, child->height);
            }
        }
        for (const ExprPtr &arg : expr->args) {
            height = std::max(height, arg->height);
        }
        expr->height = height + 1;
        if (expr->height > MaxExpressionHeight) {
            Fail(expr->position, ScriptMessages::Text(ScriptMessages::NestingTooDeep));
        }
        return expr;
    }

    // Wraps a node in a conversion node of the given type, placed at the inner node's position.
    ExprPtr Wrap(ScriptExprKind kind, ExprPtr inner, ScriptType type)
    {
        auto expr = NewExpr(kind, inner->position);
        expr->type = type;
        expr->left = std::move(inner);
        return Finish(std::move(expr));
    }

    ExprPtr Literal(ScriptPosition at, ScriptType type, std::shared_ptr<const ScriptValue> value)
    {
        // Literals skip Finish; the value is shared, so every use of a constant points at one
        // value.
        auto expr = NewExpr(ScriptExprKind::Literal, at);
        expr->type = type;
        expr->value = std::move(value);
        return expr;
    }
    ExprPtr Literal(ScriptPosition at, ScriptType type, ScriptValue value)
    {
        return Literal(at, type, std::make_shared<const ScriptValue>(std::move(value)));
    }

    // Brings an expression to the type a place expects, or refuses it.
    ExprPtr Coerce(ExprPtr expr, const ScriptType &target)
    {
        // When the types already match the node comes back unchanged.
        const ScriptType &source = expr->type;
        if (source == target) {
            return expr;
        }
        // Integer widens to Double through a conversion node; Double never narrows to Integer
        // here.
        if (source.kind == ScriptKind::Integer && target.kind == ScriptKind::Double) {
            return Wrap(ScriptExprKind::IntegerToDouble, std::move(expr), target);
        }
        // A Char widens to a String the same way.
        if (source.kind == ScriptKind::Char && target.kind == ScriptKind::String) {
            return Wrap(ScriptExprKind::CharToString, std::move(expr), target);
        }
        // A one-character string literal, such as 'x' or a constant holding one, becomes a new
        // Char literal of its first byte.
        if (expr->singleCharacter && target.kind == ScriptKind::Char) {
            return Literal(expr->position, target,
                           ScriptValue::Char(static_cast<unsigned char>(expr->value->AsString()[0])));
        }
        // nil takes the object or event type it is given; for an event its value is also replaced
        // by an empty event.
        if (source.kind == ScriptKind::Nil && (target.kind == ScriptKind::Object || target.kind == ScriptKind::Event)) {
            expr->type = target;
            if (target.kind == ScriptKind::Event) {
                expr->value = std::make_shared<const ScriptValue>(ScriptValue::Event({}));
            }
            return expr;
        }
        // An object of a derived class passes as its base class unchanged; the other direction
        // needs a cast.
        if (source.kind == ScriptKind::Object && target.kind == ScriptKind::Object &&
            source.objectClass->InheritsFrom(target.objectClass)) {
            return expr;
        }
        // A procedure call where a value is wanted is reported by the routine's name.
        if (source.kind == ScriptKind::Void && expr->routine) {
            Fail(expr->position, ScriptMessages::Text(ScriptMessages::NoResult, expr->routine->signature.name));
        }
        Fail(expr->position, ScriptMessages::Text(ScriptMessages::TypeMismatch));
    }

    ExprPtr ParseExpression()
    {
        // Counted so that parentheses and argument lists, which come back here, stay within
        // MaxNesting.
        NestingGuard guard(*this, expressionDepth_, Peek().position);
        ExprPtr left = ParseSimpleExpression();
        static const std::map<std::string, ScriptOperator> relations{
            {"=", ScriptOperator::Equal},        {"<>", ScriptOperator::NotEqual},
            {"<", ScriptOperator::Less},         {">", ScriptOperator::Greater},
            {"<=", ScriptOperator::LessOrEqual}, {">=", ScriptOperator::GreaterOrEqual}};
        for (;;) {
            // "x is TClass" needs an object on the left and gives a Boolean; relations and is
            // chain left to right at this lowest level.
            if (IsKeyword("is")) {
                ScriptPosition at = Next().position;
                const ScriptToken &name = ExpectIdentifier();
                const ScriptClass *target = registry_.FindClass(name.text);
                if (!target) {
                    Fail(name.position, ScriptMessages::Text(ScriptMessages::UnknownIdentifier, name.text));
                }
                if (left->type.kind != ScriptKind::Object) {
                    Fail(at, ScriptMessages::Text(ScriptMessages::TypeMismatch));
                }
                auto expr = NewExpr(ScriptExprKind::Is, at);
                expr->type = ScriptType::Of(ScriptKind::Boolean);
                expr->objectClass = target;
                expr->left = std::move(left);
                left = Finish(std::move(expr));
                continue;
            }
            if (Peek().kind != ScriptTokenKind::Symbol) {
                return left;
            }
            // A symbol that is no relation ends the expression and is left for the caller.
            auto found = relations.find(Peek().text);
            if (found == relations.end()) {
                return left;
            }
            ScriptPosition at = Next().position;
            left = Binary(found->second, std::move(left), ParseSimpleExpression(), at);
        }
    }

    ExprPtr ParseSimpleExpression()
    {
        // Additive level: +, -, or and xor, taken left to right, so a - b - c is (a - b) - c.
        ExprPtr left = ParseTerm();
        for (;;) {
            ScriptOperator op;
            if (IsSymbol("+")) {
                op = ScriptOperator::Add;
            } else if (IsSymbol("-")) {
                op = ScriptOperator::Subtract;
            } else if (IsKeyword("or")) {
                op = ScriptOperator::Or;
            } else if (IsKeyword("xor")) {
                op = ScriptOperator::Xor;
            } else {
                return left;
            }
            ScriptPosition at = Next().position;
            left = Binary(op, std::move(left), ParseTerm(), at);
        }
    }

    ExprPtr ParseTerm()
    {
        // Multiplicative level, where and binds as tightly as *: "a = 1 and b = 2" is read as a =
        // (1 and b) = 2, which with b Boolean is a type mismatch, so such tests need parentheses.
        ExprPtr left = ParseFactor(false);
        for (;;) {
            ScriptOperator op;
            if (IsSymbol("*")) {
                op = ScriptOperator::Multiply;
            } else if (IsSymbol("/")) {
                op = ScriptOperator::Divide;
            } else if (IsKeyword("div")) {
                op = ScriptOperator::IntegerDivide;
            } else if (IsKeyword("mod")) {
                op = ScriptOperator::Modulo;
            } else if (IsKeyword("and")) {
                op = ScriptOperator::And;
            } else {
                return left;
            }
            ScriptPosition at = Next().position;
            left = Binary(op, std::move(left), ParseFactor(false), at);
        }
    }

    ExprPtr Binary(ScriptOperator op, ExprPtr left, ExprPtr right, ScriptPosition at)
    {
        // Result type and operandKind follow from the operand kinds; bring converts both sides to
        // one type and records its kind for evaluation.
        ScriptKind a = left->type.kind;
        ScriptKind b = right->type.kind;
        auto expr = NewExpr(ScriptExprKind::Binary, at);
        expr->op = op;
        auto mismatch = [&]() { Fail(at, ScriptMessages::Text(ScriptMessages::TypeMismatch)); };
        auto bring = [&](ScriptType type) {
            left = Coerce(std::move(left), type);
            right = Coerce(std::move(right), type);
            expr->operandKind = type.kind;
        };
        // Any mix of String and Char counts as text.
        bool textual =
            (a == ScriptKind::String || a == ScriptKind::Char) && (b == ScriptKind::String || b == ScriptKind::Char);
        bool numeric = IsNumeric(a) && IsNumeric(b);
        // Double if either side is Double: 1 + 2.5 converts the 1 and is Double, while 2 * 3 stays
        // Integer.
        ScriptType numberType = ScriptType::Of(
            a == ScriptKind::Double || b == ScriptKind::Double ? ScriptKind::Double : ScriptKind::Integer);
        switch (op) {
        case ScriptOperator::Add:
            // + on text concatenates as String, so 'a' + c with c a Char gives a String.
            if (textual) {
                bring(ScriptType::Of(ScriptKind::String));
                expr->type = ScriptType::Of(ScriptKind::String);
                break;
            }
            [[fallthrough]];
        case ScriptOperator::Subtract:
        case ScriptOperator::Multiply:
            if (!numeric) {
                mismatch();
            }
            bring(numberType);
            expr->type = numberType;
            break;
        case ScriptOperator::Divide:
            if (!numeric) {
                mismatch();
            }
            // / always divides as Double: 7 / 2 converts both sides and is Double-typed.
            bring(ScriptType::Of(ScriptKind::Double));
            expr->type = ScriptType::Of(ScriptKind::Double);
            break;
        case ScriptOperator::IntegerDivide:
        case ScriptOperator::Modulo:
            // div and mod take only two Integers; nothing is converted.
            if (a != ScriptKind::Integer || b != ScriptKind::Integer) {
                mismatch();
            }
            expr->operandKind = ScriptKind::Integer;
            expr->type = left->type;
            break;
        case ScriptOperator::And:
        case ScriptOperator::Or:
        case ScriptOperator::Xor:
            // and, or and xor need two Booleans or two Integers; operandKind tells the evaluator
            // which.
            if (a != b || (a != ScriptKind::Integer && a != ScriptKind::Boolean)) {
                mismatch();
            }
            expr->operandKind = a;
            expr->type = left->type;
            break;
        default: // comparisons
            if (numeric) {
                bring(numberType);
            } else if (textual) {
                // Two characters compare as characters; with a string on either side, as strings.
                bool characters = (a == ScriptKind::Char || left->singleCharacter) &&
                                  (b == ScriptKind::Char || right->singleCharacter) &&
                                  (a == ScriptKind::Char || b == ScriptKind::Char);
                // With c a Char, c = 'x' compares as Char; 'x' = 'y' compares as String, since
                // neither side is a Char; s = 'x' with s a String compares as String.
                bring(ScriptType::Of(characters ? ScriptKind::Char : ScriptKind::String));
            } else if ((a == ScriptKind::Object || a == ScriptKind::Nil) &&
                       (b == ScriptKind::Object || b == ScriptKind::Nil)) {
                if (op != ScriptOperator::Equal && op != ScriptOperator::NotEqual) {
                    mismatch();
                }
                expr->operandKind = ScriptKind::Object;
            } else if (left->type == right->type && (a == ScriptKind::Boolean || a == ScriptKind::Enum)) {
                expr->operandKind = ScriptKind::Integer;
            } else {
                mismatch();
            }
            // Char comparisons are evaluated as Integer ones.
            if (expr->operandKind == ScriptKind::Char || expr->operandKind == ScriptKind::Enum) {
                expr->operandKind = ScriptKind::Integer;
            }
            expr->type = ScriptType::Of(ScriptKind::Boolean);
            break;
        }
        expr->left = std::move(left);
        expr->right = std::move(right);
        return Finish(std::move(expr));
    }

    // A factor; in statement position (`statement` true) a procedure call is allowed too.
    ExprPtr ParseFactor(bool statement)
    {
        const ScriptToken &token = Peek();
        ScriptPosition at = token.position;
        ExprPtr expr;
        // not takes a Boolean or an Integer; each nested not counts one level, so a run of them is
        // capped at MaxNesting.
        if (token.kind == ScriptTokenKind::Keyword && token.text == "not") {
            NestingGuard guard(*this, expressionDepth_, at);
            Next();
            ExprPtr operand = ParseFactor(false);
            if (operand->type.kind != ScriptKind::Boolean && operand->type.kind != ScriptKind::Integer) {
                Fail(at, ScriptMessages::Text(ScriptMessages::TypeMismatch));
            }
            return Unary(ScriptOperator::Not, std::move(operand), at);
        }
        if (IsSymbol("-") || IsSymbol("+")) {
            NestingGuard guard(*this, expressionDepth_, at);
            // Unary + returns the operand with no node of its own, while - wraps it in Negate;
            // either binds to one factor, so -a * b is (-a) * b.
            bool negate = IsSymbol("-");
            Next();
            ExprPtr operand = ParseFactor(false);
            if (!IsNumeric(operand->type.kind)) {
                Fail(at, ScriptMessages::Text(ScriptMessages::TypeMismatch));
            }
            return negate ? Unary(ScriptOperator::Negate, std::move(operand), at) : std::move(operand);
        }
        switch (token.kind) {
        case ScriptTokenKind::Integer:
            Next();
            expr = Literal(at, ScriptType::Of(ScriptKind::Integer), ScriptValue::Integer(token.integer));
            break;
        case ScriptTokenKind::Real:
            Next();
            expr = Literal(at, ScriptType::Of(ScriptKind::Double), ScriptValue::Double(token.real));
            break;
        case ScriptTokenKind::String:
            Next();
            expr = Literal(at, ScriptType::Of(ScriptKind::String), ScriptValue::String(token.text));
            // The tokenizer marks one-character strings; they stay String-typed, but Coerce can
            // make them Char where a Char is expected.
            expr->singleCharacter = token.singleCharacter;
            break;
        case ScriptTokenKind::Keyword:
            // nil is the one keyword that can be a value.
            if (token.text != "nil") {
                RefuseUnsupported();
                FailAtToken(ScriptMessages::Text(ScriptMessages::ExpressionExpected));
            }
            Next();
            expr = Literal(at, ScriptType::Of(ScriptKind::Nil), ScriptValue::Nil());
            break;
        case ScriptTokenKind::Identifier:
            expr = ParseName();
            break;
        case ScriptTokenKind::Symbol:
            if (token.text == "(") {
                Next();
                expr = ParseExpression();
                Expect(")");
                break;
            }
            if (token.text == "@") {
                expr = ParseEventOf();
                break;
            }
            RefuseUnsupported();
            FailAtToken(ScriptMessages::Text(ScriptMessages::ExpressionExpected));
        case ScriptTokenKind::End:
            FailAtToken(ScriptMessages::Text(ScriptMessages::ExpressionExpected));
        }
        // Selectors may follow any primary, as in f(x).Name or (o).Items[0].
        expr = ParseSelectors(std::move(expr));
        // A call without a result is allowed only in statement position; operands are parsed with
        // statement false, so only the outermost factor of a statement may be one.
        if (!statement && expr->type.kind == ScriptKind::Void) {
            std::string name = expr->routine       ? expr->routine->signature.name
                               : expr->hostRoutine ? expr->hostRoutine->signature.name
                               : expr->method      ? expr->method->signature.name
                                                   : std::string();
            Fail(expr->position, ScriptMessages::Text(ScriptMessages::NoResult, name));
        }
        return expr;
    }

    ExprPtr Unary(ScriptOperator op, ExprPtr operand, ScriptPosition at)
    {
        auto expr = NewExpr(ScriptExprKind::Unary, at);
        expr->op = op;
        // Negate and not keep the operand's type.
        expr->type = operand->type;
        expr->operandKind = operand->type.kind;
        expr->left = std::move(operand);
        return Finish(std::move(expr));
    }

    ExprPtr ParseEventOf()
    {
        ScriptPosition at = Next().position;
        const ScriptToken &name = ExpectIdentifier();
        // @Name must name a script routine that is a procedure with one parameter, not var, whose
        // type is the registry's root class.
        auto found = globals_.find(ScriptNameKey(name.text));
        if (found == globals_.end() || found->second.kind != GlobalSymbol::Routine) {
            Fail(name.position, ScriptMessages::Text(ScriptMessages::UnknownIdentifier, name.text));
        }
        const ScriptRoutine *routine = found->second.routine;
        const ScriptSignature &signature = routine->signature;
        if (signature.IsFunction() || signature.parameters.size() != 1 ||
            signature.parameters[0].mode == ScriptParameterMode::Var ||
            signature.parameters[0].type != registry_.RootClass()->Type()) {
            Fail(name.position, ScriptMessages::Text(ScriptMessages::BadEventHandler, name.text));
        }
        auto expr = NewExpr(ScriptExprKind::EventOf, at);
        expr->type = ScriptType::Of(ScriptKind::Event);
        // The node only records the routine; nothing is called here.
        expr->routine = routine;
        return expr;
    }

    ExprPtr ParseName()
    {
        const ScriptToken &token = Next();
        ScriptPosition at = token.position;
        std::string key = ScriptNameKey(token.text);
        // Locals come first, then globals, then the host registry, then true, false and the
        // builtins.
        if (auto local = locals_.find(key); local != locals_.end()) {
            // Slot -1 marks a local constant, turned into a literal that keeps the constant's name
            // for messages.
            if (local->second.slot < 0) {
                const GlobalSymbol &constant = localConstants_.at(key);
                auto expr = Literal(at, constant.type, constant.value);
                expr->singleCharacter = constant.singleCharacter;
                expr->name = token.text;
                return expr;
            }
            auto expr = NewExpr(
                local->second.mode == ScriptParameterMode::Var ? ScriptExprKind::VarParam : ScriptExprKind::Local, at);
            expr->slot = local->second.slot;
            expr->type = local->second.type;
            expr->name = token.text;
            expr->constant = local->second.mode == ScriptParameterMode::Const;
            return expr;
        }
        if (auto global = globals_.find(key); global != globals_.end()) {
            const GlobalSymbol &symbol = global->second;
            switch (symbol.kind) {
            case GlobalSymbol::Variable: {
                auto expr = NewExpr(ScriptExprKind::Global, at);
                expr->slot = symbol.slot;
                expr->type = symbol.type;
                expr->name = token.text;
                return expr;
            }
            case GlobalSymbol::Constant: {
                auto expr = Literal(at, symbol.type, symbol.value);
                expr->singleCharacter = symbol.singleCharacter;
                expr->name = token.text;
                return expr;
            }
            case GlobalSymbol::Routine: {
                // A routine's name is always a call: without parentheses it takes no arguments, so
                // a function's name used as a value calls it.
                auto expr = NewExpr(ScriptExprKind::CallScript, at);
                expr->routine = symbol.routine;
                expr->type = symbol.routine->signature.result;
                ParseArguments(*expr, symbol.routine->signature, at);
                return Finish(std::move(expr));
            }
            }
        }
        TScriptRegistry::Symbol host = registry_.Find(key);
        switch (host.kind) {
        case TScriptRegistry::SymbolKind::Routine: {
            // Host routines are called the same way.
            auto expr = NewExpr(ScriptExprKind::CallHost, at);
            expr->hostRoutine = &registry_.Routine(host.index);
            expr->type = expr->hostRoutine->signature.result;
            ParseArguments(*expr, expr->hostRoutine->signature, at);
            return Finish(std::move(expr));
        }
        case TScriptRegistry::SymbolKind::Variable: {
            auto expr = NewExpr(ScriptExprKind::HostVariable, at);
            expr->hostVariable = &registry_.Variable(host.index);
            expr->type = expr->hostVariable->type;
            expr->name = token.text;
            return expr;
        }
        case TScriptRegistry::SymbolKind::Constant: {
            const ScriptConstant &constant = registry_.Constant(host.index);
            // Host constants become literals, so they count as constant trees.
            auto expr = Literal(at, constant.type, constant.value);
            expr->name = token.text;
            return expr;
        }
        case TScriptRegistry::SymbolKind::Class:
            // A class name starts a cast or a construction.
            return ParseClassReference(*registry_.FindClass(key), at);
        // A host type name or an unknown name falls through; below it is accepted only as true,
        // false or a builtin.
        case TScriptRegistry::SymbolKind::Type:
        case TScriptRegistry::SymbolKind::None:
            break;
        }
        if (key == "true" || key == "false") {
            return Literal(at, ScriptType::Of(ScriptKind::Boolean), ScriptValue::Boolean(key == "true"));
        }
        if (const BuiltinInfo *builtin = FindBuiltin(key)) {
            return ParseBuiltin(builtin->id, token);
        }
        Fail(at, ScriptMessages::Text(ScriptMessages::UnknownIdentifier, token.text));
    }

    // `TName(x)` casts; `TName.Create` and `TName.Create(AOwner)` make an object.
    ExprPtr ParseClassReference(const ScriptClass &objectClass, ScriptPosition at)
    {
        // With a parenthesis the operand must be an object or nil; the cast node carries the
        // class.
        if (IsSymbol("(")) {
            Next();
            ExprPtr operand = ParseExpression();
            Expect(")");
            if (operand->type.kind != ScriptKind::Object && operand->type.kind != ScriptKind::Nil) {
                Fail(operand->position, ScriptMessages::Text(ScriptMessages::TypeMismatch));
            }
            auto expr = NewExpr(ScriptExprKind::Cast, at);
            expr->type = objectClass.Type();
            expr->objectClass = &objectClass;
            expr->left = std::move(operand);
            return Finish(std::move(expr));
        }
        Expect(".");
        const ScriptToken &member = ExpectIdentifier();
        const ScriptClass *maker = objectClass.ConstructorClass();
        // Only Create, compared by key, and only when ConstructorClass gives a class.
        if (ScriptNameKey(member.text) != "create" || !maker) {
            Fail(member.position, ScriptMessages::Text(ScriptMessages::NoConstructor, objectClass.Name()));
        }
        auto expr = NewExpr(ScriptExprKind::Construct, at);
        expr->type = objectClass.Type();
        expr->objectClass = &objectClass;
        ScriptSignature signature;
        signature.name = "Create";
        // The arguments are checked against a signature built here: no parameters, or one AOwner
        // typed as TComponent when the registry knows that class and as the root class otherwise.
        if (maker->ConstructorTakesOwner()) {
            const ScriptClass *component = registry_.FindClass("TComponent");
            signature.parameters.push_back(ScriptParameter{
                "AOwner", (component ? component : registry_.RootClass())->Type(), ScriptParameterMode::Value});
        }
        ParseArguments(*expr, signature, member.position);
        return Finish(std::move(expr));
    }

    // The arguments of a call: none without parentheses, or a list in parentheses.
    void ParseArguments(ScriptExpr &call, const ScriptSignature &signature, ScriptPosition at)
    {
        // Arguments are parsed first without a type and then matched against the parameters one by
        // one.
        std::vector<ExprPtr> args;
        if (IsSymbol("(")) {
            Next();
            if (!IsSymbol(")")) {
                for (;;) {
                    args.push_back(ParseExpression());
                    if (!IsSymbol(",")) {
                        break;
                    }
                    Next();
                }
            }
            Expect(")");
        }
        // The count must match exactly; the error is placed at the call.
        if (args.size() != signature.parameters.size()) {
            Fail(at, ScriptMessages::Text(ScriptMessages::WrongArgumentCount, signature.name));
        }
        for (size_t i = 0; i < args.size(); ++i) {
            const ScriptParameter &parameter = signature.parameters[i];
            // A var argument must be a writable script variable of exactly the parameter's type,
            // with no conversion: an Integer variable for a Double var parameter is refused.
            if (parameter.mode == ScriptParameterMode::Var) {
                CheckVariable(*args[i]);
                if (args[i]->type != parameter.type) {
                    Fail(args[i]->position, ScriptMessages::Text(ScriptMessages::TypeMismatch));
                }
            } else {
                // Other arguments are converted, so an Integer may be passed for a Double.
                args[i] = Coerce(std::move(args[i]), parameter.type);
            }
            call.args.push_back(std::move(args[i]));
            // argModes runs parallel to args.
            call.argModes.push_back(parameter.mode);
        }
    }

    ExprPtr ParseBuiltin(ScriptBuiltin id, const ScriptToken &name)
    {
        auto expr = NewExpr(ScriptExprKind::CallBuiltin, name.position);
        expr->builtin = id;
        // Arguments are parsed before their types are known; each case below then checks the count
        // and types.
        std::vector<ExprPtr> args;
        if (IsSymbol("(")) {
            Next();
            if (!IsSymbol(")")) {
                for (;;) {
                    args.push_back(ParseExpression());
                    if (!IsSymbol(",")) {
                        break;
                    }
                    Next();
                }
            }
            Expect(")");
        }
        const ScriptType integer = ScriptType::Of(ScriptKind::Integer);
        const ScriptType text = ScriptType::Of(ScriptKind::String);
        const ScriptType real = ScriptType::Of(ScriptKind::Double);
        // count allows least to most arguments; take converts argument i to a type; variable
        // requires a writable variable of exactly that type.
        auto count = [&](size_t least, size_t most) {
            if (args.size() < least || args.size() > most) {
                Fail(name.position, ScriptMessages::Text(ScriptMessages::WrongArgumentCount, name.text));
            }
        };
        auto take = [&](size_t i, const ScriptType &type) { args[i] = Coerce(std::move(args[i]), type); };
        auto variable = [&](size_t i, const ScriptType &type) {
            CheckVariable(*args[i]);
            if (args[i]->type != type) {
                Fail(args[i]->position, ScriptMessages::Text(ScriptMessages::TypeMismatch));
            }
        };
        auto mismatch = [&](size_t i) { Fail(args[i]->position, ScriptMessages::Text(ScriptMessages::TypeMismatch)); };
        switch (id) {
        case ScriptBuiltin::Length:
        case ScriptBuiltin::UpperCase:
        case ScriptBuiltin::LowerCase:
        case ScriptBuiltin::Trim:
        case ScriptBuiltin::StrToInt:
            count(1, 1);
            take(0, text);
            // Length and StrToInt give an Integer, the others a String; a Char argument is widened
            // to String.
            expr->type = id == ScriptBuiltin::Length || id == ScriptBuiltin::StrToInt ? integer : text;
            break;
        case ScriptBuiltin::Copy:
            count(3, 3);
            take(0, text);
            take(1, integer);
            take(2, integer);
            expr->type = text;
            break;
        case ScriptBuiltin::Pos:
            count(2, 2);
            take(0, text);
            take(1, text);
            expr->type = integer;
            break;
        case ScriptBuiltin::Delete:
            count(3, 3);
            // Delete and Insert write a String variable and set no result type here.
            variable(0, text);
            take(1, integer);
            take(2, integer);
            break;
        case ScriptBuiltin::Insert:
            count(3, 3);
            take(0, text);
            variable(1, text);
            take(2, integer);
            break;
        case ScriptBuiltin::IntToStr:
            count(1, 1);
            take(0, integer);
            expr->type = text;
            break;
        case ScriptBuiltin::StrToIntDef:
            count(2, 2);
            take(0, text);
            take(1, integer);
            expr->type = integer;
            break;
        case ScriptBuiltin::FloatToStr:
            count(1, 1);
            take(0, real);
            expr->type = text;
            break;
        case ScriptBuiltin::Round:
        case ScriptBuiltin::Trunc:
            count(1, 1);
            take(0, real);
            expr->type = integer;
            break;
        case ScriptBuiltin::Abs:
            count(1, 1);
            // Abs takes an Integer or a Double and keeps its type.
            if (!IsNumeric(args[0]->type.kind)) {
                mismatch(0);
            }
            expr->type = args[0]->type;
            break;
        case ScriptBuiltin::Chr:
            count(1, 1);
            take(0, integer);
            expr->type = ScriptType::Of(ScriptKind::Char);
            break;
        case ScriptBuiltin::Ord:
            count(1, 1);
            // A literal like 'A' is String-typed, so it is made a Char first; otherwise Ord('A')
            // would be refused as not ordinal.
            if (args[0]->singleCharacter) {
                take(0, ScriptType::Of(ScriptKind::Char));
            }
            if (!IsOrdinal(args[0]->type.kind)) {
                mismatch(0);
            }
            expr->type = integer;
            break;
        case ScriptBuiltin::Inc:
        case ScriptBuiltin::Dec:
            count(1, 2);
            // The first argument must be an Integer variable, so Inc on a Char or enumeration
            // variable is refused, as is Inc on a locked loop variable.
            variable(0, integer);
            if (args.size() == 2) {
                take(1, integer);
            }
            break;
        case ScriptBuiltin::Assigned:
            count(1, 1);
            // Only objects and events; the nil literal itself has kind Nil and is refused.
            if (args[0]->type.kind != ScriptKind::Object && args[0]->type.kind != ScriptKind::Event) {
                mismatch(0);
            }
            expr->type = ScriptType::Of(ScriptKind::Boolean);
            break;
        case ScriptBuiltin::Now:
        case ScriptBuiltin::Date:
            // Now and Date take no arguments; "Now()" with empty parentheses is accepted too.
            count(0, 0);
            expr->type = real;
            break;
        case ScriptBuiltin::FormatDateTime:
            count(2, 2);
            take(0, text);
            take(1, real);
            expr->type = text;
            break;
        }
        // Arguments move into the node before Finish so that their heights count.
        for (ExprPtr &arg : args) {
            expr->args.push_back(std::move(arg));
        }
        return Finish(std::move(expr));
    }

    // `.Member`, `[Index]` and calls after a value, as long as they follow.
    ExprPtr ParseSelectors(ExprPtr expr)
    {
        for (;;) {
            if (IsSymbol(".")) {
                // A dot needs an object on its left.
                if (expr->type.kind != ScriptKind::Object) {
                    FailAtToken(ScriptMessages::Text(ScriptMessages::TypeMismatch));
                }
                Next();
                const ScriptToken &member = ExpectIdentifier();
                const ScriptClass *objectClass = expr->type.objectClass;
                // Properties are looked up before methods, so a property hides a method of the
                // same name.
                if (const ScriptProperty *property = objectClass->FindProperty(member.text)) {
                    auto access = NewExpr(property->indexed ? ScriptExprKind::IndexedGet : ScriptExprKind::PropertyGet,
                                          member.position);
                    access->property = property;
                    access->type = property->type;
                    access->left = std::move(expr);
                    if (property->indexed) {
                        // An indexed property must be followed by its index in brackets, converted
                        // to Integer.
                        Expect("[");
                        access->right = Coerce(ParseExpression(), ScriptType::Of(ScriptKind::Integer));
                        Expect("]");
                    }
                    expr = Finish(std::move(access));
                    continue;
                }
                if (const ScriptMethod *method = objectClass->FindMethod(member.text)) {
                    auto call = NewExpr(ScriptExprKind::MethodCall, member.position);
                    call->method = method;
                    call->type = method->signature.result;
                    call->left = std::move(expr);
                    ParseArguments(*call, method->signature, member.position);
                    expr = Finish(std::move(call));
                    continue;
                }
                Fail(member.position, ScriptMessages::Text(ScriptMessages::UnknownMember, member.text));
            }
            if (IsSymbol("[")) {
                ScriptPosition at = Next().position;
                ExprPtr index = Coerce(ParseExpression(), ScriptType::Of(ScriptKind::Integer));
                Expect("]");
                // Brackets after a String read one character as Char; after an object they go to
                // its default property; anything else has none.
                if (expr->type.kind == ScriptKind::String) {
                    auto access = NewExpr(ScriptExprKind::StringIndex, at);
                    access->type = ScriptType::Of(ScriptKind::Char);
                    access->left = std::move(expr);
                    access->right = std::move(index);
                    expr = Finish(std::move(access));
                    continue;
                }
                const ScriptProperty *property =
                    expr->type.kind == ScriptKind::Object ? expr->type.objectClass->DefaultProperty() : nullptr;
                if (!property) {
                    Fail(at, ScriptMessages::Text(ScriptMessages::NoDefaultProperty));
                }
                auto access = NewExpr(ScriptExprKind::IndexedGet, at);
                access->property = property;
                access->type = property->type;
                access->left = std::move(expr);
                access->right = std::move(index);
                expr = Finish(std::move(access));
                continue;
            }
            return expr;
        }
    }

    // Mutable because Peek is const yet fills the token queue as it looks ahead.
    mutable ScriptTokenizer tokenizer_;
    mutable std::deque<ScriptToken> tokens_;
    // Index in tokens_ of the next token to take.
    size_t pos_ = 0;
    TScriptRegistry &registry_;
    // Null when only a header is compiled.
    ScriptRuntime *constants_;
    std::shared_ptr<ScriptProgram> program_;
    // Script-level names by key, routines included.
    std::map<std::string, GlobalSymbol> globals_;
    // The current routine's names; empty in the main block, because it is cleared after each
    // routine.
    std::map<std::string, LocalSymbol> locals_;
    // Values of the current routine's constants, by key.
    std::map<std::string, GlobalSymbol> localConstants_;
    // The (isGlobal, slot) pair of each for-loop variable whose body is being parsed.
    std::set<std::pair<bool, int32_t>> lockedLoopVariables_;
    // The routine whose body is being parsed; null in the main block.
    ScriptRoutine *current_ = nullptr;
    int statementDepth_ = 0;
    int expressionDepth_ = 0;
    // Loops enclosing the statement being parsed.
    int loopDepth_ = 0;
};

} // namespace

ScriptValue DefaultScriptValue(const ScriptType &type)
{
    // Double starts at 0, String empty, Object and Nil as nil, Event empty; every other kind,
    // Integer, Char, Boolean and Enum among them, starts as integer 0.
    switch (type.kind) {
    case ScriptKind::Double:
        return ScriptValue::Double(0);
    case ScriptKind::String:
        return ScriptValue::String({});
    case ScriptKind::Object:
    case ScriptKind::Nil:
        return ScriptValue::Nil();
    case ScriptKind::Event:
        return ScriptValue::Event({});
    default:
        return ScriptValue::Integer(0);
    }
}

const ScriptRoutine *ScriptProgram::FindRoutine(std::string_view name) const
{
    // Compared by key, first match wins; routine names are unique anyway, since CheckNewGlobalName
    // refuses repeats.
    std::string key = ScriptNameKey(name);
    for (const auto &routine : routines) {
        if (ScriptNameKey(routine->signature.name) == key) {
            return routine.get();
        }
    }
    return nullptr;
}

std::shared_ptr<ScriptProgram> CompileScript(std::string_view text, std::shared_ptr<TScriptRegistry> registry,
                                             ScriptRuntime &constants)
{
    // Checked before any token is read.
    if (text.size() > MaxScriptBytes) {
        throw ScriptCompileError{{}, ScriptMessages::Text(ScriptMessages::ScriptTooLarge)};
    }
    return Compiler(text, std::move(registry), &constants).CompileProgram();
}

ScriptSignature ParseScriptDeclaration(std::string_view declaration, const TScriptRegistry &registry)
{
    // The registry is lent through a shared_ptr whose deleter does nothing, so it is never freed
    // here.
    try {
        // The compiler only reads the registry for type names.
        auto view =
            std::shared_ptr<TScriptRegistry>(const_cast<TScriptRegistry *>(&registry), [](TScriptRegistry *) {});
        // No runtime is given: a header has no constant to evaluate.
        return Compiler(declaration, view, nullptr).CompileDeclaration();
    } catch (const ScriptCompileError &error) {
        // Rethrown as Exception with line, column and message, followed by the declaration text in
        // parentheses.
        throw Exception(ScriptMessages::Text(ScriptMessages::CompilerMessage, std::to_string(error.position.line),
                                             std::to_string(error.position.column), error.message) +
                        " (" + std::string(declaration) + ")");
    }
}
