#pragma once

#include "ScriptProgram.h"
#include "ScriptRunLimits.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

// A runtime error of a script: `except` catches it, `finally` runs on its way out.
struct ScriptRuntimeError {
    ScriptPosition position;
    std::string message;
};

// The end of an entry (step budget, call depth, string length): nothing of the script runs
// after it, neither `except` nor `finally`. Deliberately no std::exception, so that host code
// catching those lets it pass.
struct ScriptStop {
    ScriptPosition position;
    std::string message;
};

// One handle per living object, so that `=` on handles compares objects.
class ScriptHandleTable {
public:
    ScriptObject Wrap(QObject *object, const ScriptClass *objectClass);
    void Clear() { handles_.clear(); }

private:
    std::unordered_map<QObject *, std::weak_ptr<TScriptHandle>> handles_;
    size_t sweepAt_ = 64;
};

// Runs one entry into a compiled program (its main block, a routine called by name or an event
// handler) under a step budget; event handlers fired while it runs run inside it. Made without a
// program, it evaluates the constant expressions of one compile under the same limits.
class ScriptRuntime {
public:
    static constexpr int MaxCallDepth = 200;
    static constexpr size_t MaxStringBytes = 16 * 1024 * 1024;
    // Every string the runtime builds costs a step per this many bytes.
    static constexpr size_t BytesPerStep = 64;

    // Memory held is counted again whenever this many bytes have gone into variables or to the host since
    // the last count, so counting costs no more than the copying it follows.
    static constexpr size_t CountHeldEvery = 1024 * 1024;

    ScriptRuntime(std::shared_ptr<ScriptProgram> program, ScriptHandleTable *handles, ScriptRunLimits limits);

    void RunMainBlock();
    void RunRoutine(const ScriptRoutine &routine, std::vector<ScriptValue> args);
    // An event handler fired while this entry runs: it runs nested, and an error or stop in it
    // is held until control is back in the script, where it ends the entry as a called routine's would.
    void RunNestedEvent(const ScriptRoutine &routine, const ScriptValue &sender);

    // Host work charged to the entry's budget (raises ScriptStop past it).
    void Charge(int64_t steps);
    // Stops the entry when host work would build a string longer than the limit.
    void CheckHostLength(int64_t bytes) const;
    // Host work that gave the host `bytes` to keep: past the memory limit the entry stops.
    void NoteHandedToHost(int64_t bytes);
    // A message box about to be shown: past the entry's number of them it stops.
    void CountPrompt();
    // Time the user spends answering a box is not the script's: the clock stands still in between.
    void PauseClock();
    void ResumeClock();
    int64_t StepsTaken() const { return steps_; }
    const std::shared_ptr<ScriptProgram> &Program() const { return program_; }

    ScriptValue Evaluate(const ScriptExpr &expr);
    // The value of an expression the compiler found constant; the compile keeps it, so it counts as held
    // from then on. Raises ScriptRuntimeError, for a limit passed too.
    ScriptValue EvaluateConstant(const ScriptExpr &expr);

private:
    enum class Flow { Normal, Break, Continue, Exit };
    struct Frame {
        std::vector<ScriptValue> cells;
        std::vector<ScriptValue *> references;
        Frame *caller = nullptr;
    };
    // A string value that lives outside any variable while its expression goes on (the left side of a
    // concatenation while the right one is evaluated, the arguments of a call): counted as held meanwhile.
    class InFlight {
    public:
        InFlight(ScriptRuntime &runtime, const ScriptValue &value);
        ~InFlight();
        InFlight(const InFlight &) = delete;
        InFlight &operator=(const InFlight &) = delete;

    private:
        ScriptRuntime &runtime_;
        int64_t bytes_;
    };

    Flow Execute(const ScriptStmt &stmt);
    Flow ExecuteList(const std::vector<std::unique_ptr<ScriptStmt>> &list);
    Flow ExecuteFor(const ScriptStmt &stmt);
    Flow ExecuteCase(const ScriptStmt &stmt);
    Flow ExecuteTry(const ScriptStmt &stmt);
    void Assign(const ScriptExpr &target, ScriptValue value);

    ScriptValue EvaluateBinary(const ScriptExpr &expr);
    ScriptValue EvaluateUnary(const ScriptExpr &expr);
    ScriptValue EvaluateBuiltin(const ScriptExpr &expr);
    // The built-in routines by family: texts, conversions between texts, numbers and characters,
    // arithmetic on numbers and variables, dates.
    ScriptValue EvaluateTextBuiltin(const ScriptExpr &expr);
    ScriptValue EvaluateConversionBuiltin(const ScriptExpr &expr);
    ScriptValue EvaluateNumberBuiltin(const ScriptExpr &expr);
    ScriptValue EvaluateDateBuiltin(const ScriptExpr &expr);
    ScriptValue CallScript(const ScriptRoutine &routine, std::vector<ScriptValue> values,
                           std::vector<ScriptValue *> references, ScriptPosition at);
    ScriptValue CallScriptExpr(const ScriptExpr &expr);
    ScriptValue CallHost(const ScriptExpr &expr, QObject *self);
    ScriptValue Construct(const ScriptExpr &expr);
    ScriptValue Cast(const ScriptExpr &expr);

    ScriptValue *Address(const ScriptExpr &expr);
    // The value of a variable or literal without copying it; other expressions are evaluated into `temporary`.
    const ScriptValue &Operand(const ScriptExpr &expr, ScriptValue &temporary);
    QObject *Target(const ScriptExpr &objectExpr, ScriptPosition at);
    QObject *ObjectOf(const ScriptValue &value, ScriptPosition at);
    // Runs a host callable; its exceptions become runtime errors here, its results are checked.
    template <typename Call> ScriptValue Host(ScriptPosition at, Call &&call);
    void RaisePending();

    [[noreturn]] void Fail(ScriptPosition at, std::string message) const;
    [[noreturn]] void Stop(ScriptPosition at, std::string message) const;
    void Step(ScriptPosition at);
    void ChargeString(size_t bytes, ScriptPosition at);
    // A copy of a variable's value; a string's bytes are paid for.
    ScriptValue CopyOf(const ScriptValue &value, ScriptPosition at);
    // `bytes` went into a variable or to the host: the memory held is counted again when due.
    void NoteStored(size_t bytes, ScriptPosition at);
    void CountHeld(ScriptPosition at);
    void CheckClock(ScriptPosition at);
    void CheckLength(size_t bytes, ScriptPosition at) const;
    void CheckStack(ScriptPosition at) const;

    std::shared_ptr<ScriptProgram> program_;
    ScriptHandleTable *handles_;
    ScriptRunLimits limits_;
    int64_t budget_;
    int64_t steps_ = 0;
    std::chrono::steady_clock::time_point deadline_;
    std::chrono::steady_clock::time_point pausedAt_;
    int pauses_ = 0;
    int64_t storedSinceCount_ = 0;
    int64_t inFlight_ = 0;
    int64_t keptConstants_ = 0;
    int prompts_ = 0;
    int callDepth_ = 0;
    Frame *frame_ = nullptr;
    ScriptPosition position_;
    uintptr_t stackLimit_ = 0;
    std::optional<std::variant<ScriptRuntimeError, ScriptStop>> pending_;
};
