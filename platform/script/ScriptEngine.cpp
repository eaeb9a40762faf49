/*
 * Drives a compiled script program for a host. Compile builds a fresh registry from the import
 * modules and the compile handler, then compiles the script and keeps either a program or a
 * message with line and column. Execute, CallFunction and FireEvent each start an entry through
 * RunEntry, which runs a ScriptRuntime over the shared program and handle table under limits_ and
 * turns thrown errors into lastError_. While an entry runs, runtime_ points at its runtime, so
 * host calls such as step charging, length checks, prompts and nested events reach it; between
 * entries those calls do nothing. Compile and new entries made while IsRunning() is true are
 * refused with a busy message.
 */
#include "ScriptEngine.h"

#include "Exceptions.h"
#include "ScriptMessages.h"
#include "ScriptRuntime.h"

namespace {

// Line and column become decimal strings and are filled into the given format before the message
// text.
std::string Positioned(const char *format, ScriptPosition at, const std::string &message)
{
    return ScriptMessages::Text(format, std::to_string(at.line), std::to_string(at.column), message);
}

} // namespace

TScriptEngine::TScriptEngine() : handles_(std::make_unique<ScriptHandleTable>())
{
    // These defaults reach both the constant-evaluation runtime in Compile and every entry's
    // runtime, because each is built from limits_.
    limits_.steps = DefaultStepBudget;
    limits_.time = DefaultTimeLimit;
    limits_.heldBytes = DefaultMemoryLimit;
    limits_.prompts = DefaultPromptLimit;
}

TScriptEngine::~TScriptEngine() = default;

void TScriptEngine::AddImportModule(ImportModule module)
{
    modules_.push_back(std::move(module));
}

void TScriptEngine::SetCompileHandler(CompileHandler handler)
{
    compileHandler_ = std::move(handler);
}

void TScriptEngine::SetExecuteHandler(ExecuteHandler handler)
{
    executeHandler_ = std::move(handler);
}

bool TScriptEngine::Compile()
{
    if (IsRunning()) {
        compilerMessage_ = ScriptMessages::Text(ScriptMessages::ScriptIsBusy);
        return false;
    }
    // The old program and handles are dropped before compiling, so a failed compile leaves
    // program_ null and later entries report NotCompiled or UnknownFunction.
    compilerMessage_.clear();
    program_.reset();
    handles_->Clear();
    // Constant expressions cost what a run's expressions cost, so a compile has the limits of a run.
    ScriptRuntime constants(nullptr, nullptr, limits_);
    try {
        // Each compile starts from an empty registry. Modules register in the order they were
        // added, and the compile handler runs last, so it sees every module's entries.
        auto registry = std::make_shared<TScriptRegistry>();
        for (const ImportModule &module : modules_) {
            module(*registry);
        }
        if (compileHandler_) {
            compileHandler_(*registry);
        }
        program_ = CompileScript(script_, std::move(registry), constants);
    } catch (const ScriptCompileError &error) {
        compilerMessage_ = Positioned(ScriptMessages::CompilerMessage, error.position, error.message);
    } catch (const std::exception &error) {
        compilerMessage_ = error.what();
    }
    // This is set even when compilation failed, so it reports the constant-evaluation cost either
    // way.
    stepsTaken_ = constants.StepsTaken();
    return program_ != nullptr;
}

template <typename Entry> bool TScriptEngine::RunEntry(Entry &&entry)
{
    if (IsRunning()) {
        lastError_ = ScriptMessages::Text(ScriptMessages::ScriptIsBusy);
        return false;
    }
    if (!program_) {
        lastError_ = ScriptMessages::Text(ScriptMessages::NotCompiled);
        return false;
    }
    // Host routines may try to enter again while this entry runs; their refusals must not
    // become this entry's outcome.
    std::string error;
    // The program stays alive for the whole entry even if the host drops it meanwhile.
    std::shared_ptr<ScriptProgram> program = program_;
    ScriptRuntime runtime(program, handles_.get(), limits_);
    // runtime_ points at this stack object only until it is cleared below. Host calls made during
    // entry(runtime) see it.
    runtime_ = &runtime;
    try {
        entry(runtime);
    } catch (const ScriptRuntimeError &failure) {
        error = Positioned(ScriptMessages::RuntimeMessage, failure.position, failure.message);
    } catch (const ScriptStop &stop) {
        error = Positioned(ScriptMessages::RuntimeMessage, stop.position, stop.message);
    } catch (const std::exception &failure) {
        error = failure.what();
    }
    runtime_ = nullptr;
    stepsTaken_ = runtime.StepsTaken();
    lastError_ = std::move(error);
    return lastError_.empty();
}

bool TScriptEngine::Execute()
{
    if (!IsRunning() && program_) {
        // Globals are restored to their compiled values before the execute handler runs, so any
        // bindings it makes see a fresh state. When busy or uncompiled, this is skipped and
        // RunEntry reports the refusal.
        program_->globals = program_->initialGlobals;
        if (executeHandler_) {
            executeHandler_(*this);
        }
    }
    return RunEntry([](ScriptRuntime &runtime) { runtime.RunMainBlock(); });
}

bool TScriptEngine::CallFunction(std::string_view name)
{
    if (IsRunning()) {
        lastError_ = ScriptMessages::Text(ScriptMessages::ScriptIsBusy);
        return false;
    }
    // Without a program (the last compile failed) every name is unknown.
    const ScriptRoutine *routine = program_ ? program_->FindRoutine(name) : nullptr;
    if (!routine) {
        lastError_ = ScriptMessages::Text(ScriptMessages::UnknownFunction, name);
        return false;
    }
    // Only parameterless routines can be called by name. They run with an empty argument list.
    if (!routine->signature.parameters.empty()) {
        lastError_ = ScriptMessages::Text(ScriptMessages::NeedsArguments, routine->signature.name);
        return false;
    }
    return RunEntry([routine](ScriptRuntime &runtime) { runtime.RunRoutine(*routine, {}); });
}

bool TScriptEngine::FireEvent(const ScriptValue &handler, const ScriptValue &sender)
{
    ScriptEvent event = handler.AsEvent();
    std::shared_ptr<const void> owner = event.program.lock();
    // A handler whose program has expired, or belongs to an older compile than program_, is
    // ignored and still reports success.
    if (!event.routine || !owner || owner != program_) {
        return true;
    }
    // During a running entry, the event runs nested inside the current runtime and shares its
    // limits. Otherwise it starts its own entry with the sender as its only argument.
    if (runtime_) {
        runtime_->RunNestedEvent(*event.routine, sender);
        return true;
    }
    return RunEntry([&](ScriptRuntime &runtime) { runtime.RunRoutine(*event.routine, {sender}); });
}

void TScriptEngine::ChargeSteps(int64_t steps)
{
    if (runtime_) {
        runtime_->Charge(steps);
    }
}

void TScriptEngine::BindVariable(std::string_view name, std::function<ScriptValue()> get,
                                 std::function<void(const ScriptValue &)> set)
{
    if (!program_) {
        return;
    }
    // Nothing is bound before a successful Compile or for a name the registry lacks, so bindings
    // must be made after compiling.
    if (ScriptHostVariable *variable = program_->registry->FindVariable(name)) {
        variable->get = std::move(get);
        variable->set = std::move(set);
    }
}

void TScriptEngine::CheckStringLength(int64_t bytes)
{
    if (runtime_) {
        runtime_->CheckHostLength(bytes);
    }
}

void TScriptEngine::NoteHandedToHost(int64_t bytes)
{
    if (runtime_) {
        runtime_->NoteHandedToHost(bytes);
    }
}

// The runtime is captured here, so the matching ResumeClock reaches the same runtime. Pausing
// keeps time spent waiting on a prompt out of the time limit.
TScriptEngine::PromptScope::PromptScope(TScriptEngine &engine) : runtime_(engine.runtime_)
{
    if (runtime_) {
        runtime_->CountPrompt();
        runtime_->PauseClock();
    }
}

TScriptEngine::PromptScope::~PromptScope()
{
    if (runtime_) {
        runtime_->ResumeClock();
    }
}

void TScriptEngine::BindVariable(std::string_view name, QString &data)
{
    // Both lambdas hold data by reference, so data must outlive the program's use of this
    // variable.
    BindVariable(
        name, [&data] { return ScriptValue::String(data.toStdString()); },
        [&data](const ScriptValue &value) { data = QString::fromStdString(value.AsString()); });
}

void TScriptEngine::BindVariable(std::string_view name, std::string &data)
{
    BindVariable(
        name, [&data] { return ScriptValue::String(data); },
        [&data](const ScriptValue &value) { data = value.AsString(); });
}

ScriptValue TScriptEngine::Wrap(QObject *object, const ScriptClass *objectClass)
{
    return ScriptValue::Object(handles_->Wrap(object, objectClass));
}

// The index is written in decimal into the range error's message.
void ThrowScriptIndexError(int32_t index)
{
    throw ERangeError(ScriptMessages::Text(ScriptMessages::IndexOutOfRange, std::to_string(index)));
}
