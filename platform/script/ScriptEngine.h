#pragma once

#include "ScriptRegistry.h"
#include "ScriptRunLimits.h"
#include "ScriptValue.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ScriptHandleTable;
class ScriptRuntime;
struct ScriptProgram;

// The Pascal-subset interpreter for plugin settings scripts: load a script text, compile it
// against the names the host registers, run its main block, call its routines by name and
// fire the events it assigned. Scripts reach nothing but what the host registers.
//
// Each entry (main block, routine called by name, event fired while no entry runs) runs under
// a step budget, a time limit on the clock, a limit on the bytes it holds and a number of message
// boxes; an event fired while an entry runs (a script setting a control's text fires its OnChange)
// runs inside that entry. Steps are charged by the work done: strings built, copied, compared or
// searched cost a step per few dozen bytes. An engine belongs to the thread that made it.
class TScriptEngine {
public:
    // Declares classes, enumerations and constants for every compile, in the order attached.
    using ImportModule = std::function<void(TScriptRegistry &registry)>;
    // Called at the start of every compile, after the import modules.
    using CompileHandler = std::function<void(TScriptRegistry &registry)>;
    // Called before every run of the main block, to bind variables to program data.
    using ExecuteHandler = std::function<void(TScriptEngine &engine)>;

    static constexpr int64_t DefaultStepBudget = 10'000'000;
    static constexpr std::chrono::milliseconds DefaultTimeLimit{10'000};
    static constexpr int64_t DefaultMemoryLimit = int64_t{256} << 20;
    static constexpr int DefaultPromptLimit = 20;

    TScriptEngine();
    ~TScriptEngine();
    TScriptEngine(const TScriptEngine &) = delete;
    TScriptEngine &operator=(const TScriptEngine &) = delete;

    void AddImportModule(ImportModule module);
    void SetCompileHandler(CompileHandler handler);
    void SetExecuteHandler(ExecuteHandler handler);

    void SetScript(std::string text) { script_ = std::move(text); }
    const std::string &Script() const { return script_; }

    // Compiles the script; the program compiled before is dropped whatever the outcome. On
    // failure CompilerMessage() holds the first message ("Line L, column C: text"). Its constant
    // expressions are evaluated under the limits of an entry, which the whole compile shares.
    bool Compile();
    bool IsCompiled() const { return program_ != nullptr; }
    const std::string &CompilerMessage() const { return compilerMessage_; }

    // Runs the main block; on failure LastError() holds the runtime message.
    bool Execute();
    // Calls a procedure or function without parameters of the program compiled last (name
    // without regard to case; a result is dropped). The program's globals keep their values.
    bool CallFunction(std::string_view name);
    // Runs the script procedure an event property holds, with `sender` as its argument. Nothing
    // happens for an unassigned handler or one of a program compiled before.
    bool FireEvent(const ScriptValue &handler, const ScriptValue &sender);
    const std::string &LastError() const { return lastError_; }
    bool IsRunning() const { return runtime_ != nullptr; }

    void SetStepBudget(int64_t steps) { limits_.steps = steps; }
    int64_t StepBudget() const { return limits_.steps; }
    // Time on the clock an entry may run, waits for the user aside.
    void SetTimeLimit(std::chrono::milliseconds time) { limits_.time = time; }
    // Bytes an entry may hold in its strings, what the host keeps for it included.
    void SetMemoryLimit(int64_t bytes) { limits_.heldBytes = bytes; }
    // Message boxes an entry may show.
    void SetPromptLimit(int prompts) { limits_.prompts = prompts; }
    // Tells the bytes the host keeps for the script (lists, control texts).
    void SetHostHoldings(std::function<int64_t()> holdings) { limits_.hostHoldings = std::move(holdings); }
    // The steps the running entry has taken, else those of the last entry or compile.
    int64_t StepsTaken() const { return stepsTaken_; }
    // Host work paid from the running entry's budget before it is done; past the budget the
    // entry stops. Does nothing while no entry runs.
    void ChargeSteps(int64_t steps);
    // For host work about to build a text of `bytes`: past the interpreter's longest string the
    // running entry stops with "String too long" before anything is built.
    void CheckStringLength(int64_t bytes);
    // Host work that kept `bytes` the script handed over: the running entry's memory is counted when due.
    void NoteHandedToHost(int64_t bytes);
    // A message box the running entry is about to show; past its number the entry stops. The clock
    // stands still while the box waits for the user.
    class PromptScope {
    public:
        explicit PromptScope(TScriptEngine &engine);
        ~PromptScope();
        PromptScope(const PromptScope &) = delete;
        PromptScope &operator=(const PromptScope &) = delete;

    private:
        ScriptRuntime *runtime_;
    };

    // Binds a variable the compile declared (by name; unknown names are ignored).
    void BindVariable(std::string_view name, std::function<ScriptValue()> get,
                      std::function<void(const ScriptValue &)> set);
    void BindVariable(std::string_view name, std::string &data);
    void BindVariable(std::string_view name, QString &data);

    // The handle of a host object for scripts: always the same one for the same living object.
    ScriptValue Wrap(QObject *object, const ScriptClass *objectClass);

private:
    template <typename Entry> bool RunEntry(Entry &&entry);

    std::vector<ImportModule> modules_;
    CompileHandler compileHandler_;
    ExecuteHandler executeHandler_;
    std::string script_;
    std::string compilerMessage_;
    std::string lastError_;
    std::shared_ptr<ScriptProgram> program_;
    std::unique_ptr<ScriptHandleTable> handles_;
    ScriptRuntime *runtime_ = nullptr;
    ScriptRunLimits limits_;
    int64_t stepsTaken_ = 0;
};

// The error a host's indexed property or list raises for an index outside it ("Index 9 out of range").
[[noreturn]] void ThrowScriptIndexError(int32_t index);
