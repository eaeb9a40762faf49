/*
 * Runs a compiled script program by walking its statement and expression trees while keeping it
 * within its ScriptRunLimits: steps, a clock deadline that stops while paused, bytes held in
 * strings, message boxes, string length and native stack depth. Execute charges a step and checks
 * the stack for each statement, then returns a Flow that loops and routine calls use to carry
 * Break, Continue and Exit upward; Evaluate produces each expression's value. A script call pushes
 * a Frame on the native stack, linked to its caller through frame_, and callDepth_ counts the
 * frames. Host code is reached only through Host, which turns its exceptions into script errors
 * and re-raises errors left by events it fired. ScriptHandleTable gives each live QObject one
 * shared handle.
 */
#include "ScriptRuntime.h"

#include "AsciiCase.h"
#include "DateTime.h"
#include "NumberText.h"
#include "ScriptMessages.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <pthread.h>

namespace {

// Stack kept free below the deepest script frame, for host routines (and the widgets they
// touch) called from there, and for the sanitizers' larger frames.
constexpr uintptr_t StackReserve = 1024 * 1024;
// Where the thread's stack cannot be asked, the part of it an entry may use.
constexpr uintptr_t FallbackStackUse = 4 * 1024 * 1024;

// The address of this function's own frame. CheckStack treats a lower address as a deeper stack,
// as on stacks that grow downward.
uintptr_t CurrentStackAddress()
{
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
}

// The lowest frame address a script may reach on this thread: the stack's bottom plus
// StackReserve. For example, a stack whose bottom lies at 0x10000000 gives a limit of 0x10100000.
uintptr_t StackLimitOfThisThread()
{
    uintptr_t here = CurrentStackAddress();
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        void *low = nullptr;
        size_t size = 0;
        int result = pthread_attr_getstack(&attributes, &low, &size);
        // The attributes are released at once, since low and size already hold what is needed from
        // them.
        pthread_attr_destroy(&attributes);
        auto bottom = reinterpret_cast<uintptr_t>(low);
        // The limit is used only if it still lies below the current frame; otherwise CheckStack
        // would stop at its first call.
        if (result == 0 && bottom + StackReserve < here) {
            return bottom + StackReserve;
        }
    }
    // Without stack information an entry may go 4 MiB below where the runtime was made. When the
    // current address is smaller than that, the limit is 0 and CheckStack never stops.
    return here > FallbackStackUse ? here - FallbackStackUse : 0;
}

// Keeps the low 32 bits as a two's complement Integer, so sums and products computed in 64 bits
// wrap like 32-bit arithmetic: 2147483647 + 1 gives 2147483648, which becomes -2147483648. Going
// through the unsigned types makes the narrowing modular.
int32_t Wrapped(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// Zero-based start and length of Copy/Delete's range: indices below 1 count as 1, counts
// past the end stop at the end.
std::pair<size_t, size_t> ClampedRange(size_t size, int32_t index, int32_t count)
{
    // Worked cases for a size of 5: index 0, count 3 gives {0, 3}; index 4, count 10 gives {3, 2};
    // index 9 gives {5, 0}; a count of 0 or less gives an empty range at the clamped start.
    int64_t start = std::max<int64_t>(index, 1) - 1;
    if (start >= static_cast<int64_t>(size) || count <= 0) {
        return {std::min<size_t>(static_cast<size_t>(start), size), 0};
    }
    int64_t length = std::min<int64_t>(count, static_cast<int64_t>(size) - start);
    return {static_cast<size_t>(start), static_cast<size_t>(length)};
}

// The clock is read once every this many steps.
constexpr int64_t StepsPerClockReading = 256;

// Saturates at the latest time point instead of overflowing, so the default time limit of
// duration::max never expires.
std::chrono::steady_clock::time_point DeadlineAfter(std::chrono::steady_clock::duration time)
{
    const auto now = std::chrono::steady_clock::now();
    return time >= std::chrono::steady_clock::time_point::max() - now ? std::chrono::steady_clock::time_point::max()
                                                                      : now + time;
}

// The configured time in seconds, rounded to milliseconds for the message: 1.23456 s is shown as
// the value 1.235.
std::string SecondsText(std::chrono::steady_clock::duration time)
{
    const double seconds = std::chrono::duration<double>(time).count();
    return FloatToStr(std::round(seconds * 1000) / 1000);
}

// Where `needle` first occurs in `haystack`. glibc's memmem takes time linear in both lengths (two-way
// matching), where std::string::find may compare the needle anew at every position.
size_t FindBytes(const std::string &haystack, const std::string &needle)
{
    // memmem is a GNU extension; Pos returns before this for an empty needle.
    const void *found = memmem(haystack.data(), haystack.size(), needle.data(), needle.size());
    return found ? static_cast<size_t>(static_cast<const char *>(found) - haystack.data()) : std::string::npos;
}

// The local date and time as a TDateTime, built from the date part and the time-of-day part; the
// Date builtin drops the time with floor.
TDateTime CurrentDateTime()
{
    QDateTime now = QDateTime::currentDateTime();
    QDate date = now.date();
    QTime time = now.time();
    return EncodeDate(date.year(), date.month(), date.day()) +
           EncodeTime(time.hour(), time.minute(), time.second(), time.msec());
}

} // namespace

// Returns the same handle for an object as long as that handle is alive and not freed, so
// comparing objects, which compares handles, treats two reaches of one QObject as equal. A null
// object gives a nil handle.
ScriptObject ScriptHandleTable::Wrap(QObject *object, const ScriptClass *objectClass)
{
    if (!object) {
        return nullptr;
    }
    auto found = handles_.find(object);
    if (found != handles_.end()) {
        // A handle that expired or was marked freed is not reused; a new one replaces its map
        // entry below.
        if (ScriptObject handle = found->second.lock(); handle && !handle->IsFreed()) {
            // The same object reached under a more specific class becomes known as that class.
            if (objectClass && objectClass != handle->Class() && objectClass->InheritsFrom(handle->Class())) {
                handle->SetClass(objectClass);
            }
            return handle;
        }
    }
    // Entries whose handles expired are swept only when the table reaches sweepAt_; the next sweep
    // waits until the survivors double, with a floor of 64. With 40 survivors the next sweep comes
    // at 80 entries.
    if (handles_.size() >= sweepAt_) {
        std::erase_if(handles_, [](const auto &entry) { return entry.second.expired(); });
        sweepAt_ = std::max<size_t>(64, handles_.size() * 2);
    }
    auto handle = std::make_shared<TScriptHandle>(object, objectClass);
    handles_[object] = handle;
    return handle;
}

// The deadline starts counting here, not at the first statement, and the stack limit is taken for
// the thread that constructs the runtime, which must therefore be the one that runs it. A steps
// budget of 0 stops at the first step.
ScriptRuntime::ScriptRuntime(std::shared_ptr<ScriptProgram> program, ScriptHandleTable *handles, ScriptRunLimits limits)
    : program_(std::move(program)), handles_(handles), limits_(std::move(limits)), budget_(limits_.steps),
      deadline_(DeadlineAfter(limits_.time)), stackLimit_(StackLimitOfThisThread())
{
}

// Counts a temporary string's bytes in inFlight_ for as long as this object lives, so CountHeld
// sees strings that are being built or passed but are not yet stored in any cell. The size is
// taken once, and the destructor takes back exactly that amount.
ScriptRuntime::InFlight::InFlight(ScriptRuntime &runtime, const ScriptValue &value)
    : runtime_(runtime), bytes_(static_cast<int64_t>(value.AsString().size()))
{
    runtime_.inFlight_ += bytes_;
}

ScriptRuntime::InFlight::~InFlight()
{
    runtime_.inFlight_ -= bytes_;
}

// A ScriptRuntimeError, which try statements in the script can catch.
void ScriptRuntime::Fail(ScriptPosition at, std::string message) const
{
    throw ScriptRuntimeError{at, std::move(message)};
}

// A ScriptStop, which ExecuteTry does not catch, so an exhausted limit cannot be swallowed by
// try..except and finally handlers do not run on it.
void ScriptRuntime::Stop(ScriptPosition at, std::string message) const
{
    throw ScriptStop{at, std::move(message)};
}

// One step per call. The clock is read only when the count reaches a multiple of 256, for example
// at steps 256 and 512.
void ScriptRuntime::Step(ScriptPosition at)
{
    if (++steps_ > budget_) {
        Stop(at, ScriptMessages::Text(ScriptMessages::StepsExhausted, std::to_string(budget_)));
    }
    if (steps_ % StepsPerClockReading == 0) {
        CheckClock(at);
    }
}

// Charges many steps at once. Comparing against budget_ - steps_ avoids overflowing steps_ +
// steps. On exhaustion the counter is left at the budget before stopping. Negative charges add
// nothing, and unlike Step this reads the clock on every call.
void ScriptRuntime::Charge(int64_t steps)
{
    if (steps > budget_ - steps_) {
        steps_ = budget_;
        Stop(position_, ScriptMessages::Text(ScriptMessages::StepsExhausted, std::to_string(budget_)));
    }
    steps_ += std::max<int64_t>(steps, 0);
    CheckClock(position_);
}

// While any pause is open the deadline is not checked.
void ScriptRuntime::CheckClock(ScriptPosition at)
{
    if (pauses_ == 0 && std::chrono::steady_clock::now() >= deadline_) {
        Stop(at, ScriptMessages::Text(ScriptMessages::TimeExhausted, SecondsText(limits_.time)));
    }
}

// Pauses nest: only the first of them records the time.
void ScriptRuntime::PauseClock()
{
    if (pauses_++ == 0) {
        pausedAt_ = std::chrono::steady_clock::now();
    }
}

// A resume without a pause is ignored, and only the last one moves the deadline forward by the
// paused time. A deadline 5 s away with a 3 s pause becomes 8 s away; a deadline that would
// overflow stays where it is.
void ScriptRuntime::ResumeClock()
{
    if (pauses_ == 0 || --pauses_ > 0) {
        return;
    }
    const auto paused = std::chrono::steady_clock::now() - pausedAt_;
    if (deadline_ < std::chrono::steady_clock::time_point::max() - paused) {
        deadline_ += paused;
    }
}

// With a limit of 3, the fourth message box stops the script.
void ScriptRuntime::CountPrompt()
{
    if (++prompts_ > limits_.prompts) {
        Stop(position_, ScriptMessages::Text(ScriptMessages::TooManyPrompts, std::to_string(limits_.prompts)));
    }
}

// Reading a value copies it, and a string of at least BytesPerStep bytes is charged bytes /
// BytesPerStep steps; shorter strings would be charged nothing anyway.
ScriptValue ScriptRuntime::CopyOf(const ScriptValue &value, ScriptPosition at)
{
    if (const size_t bytes = value.AsString().size(); bytes >= BytesPerStep) {
        ChargeString(bytes, at);
    }
    return value;
}

// Bytes stored since the last count are gathered, and the full walk in CountHeld runs only after
// CountHeldEvery bytes, so storing many small strings does not recount at each store.
void ScriptRuntime::NoteStored(size_t bytes, ScriptPosition at)
{
    storedSinceCount_ += static_cast<int64_t>(bytes);
    if (storedSinceCount_ >= static_cast<int64_t>(CountHeldEvery)) {
        storedSinceCount_ = 0;
        CountHeld(at);
    }
}

// For host code that keeps script strings; it reports at the position of the last host call, and
// negative sizes count as nothing.
void ScriptRuntime::NoteHandedToHost(int64_t bytes)
{
    NoteStored(static_cast<size_t>(std::max<int64_t>(bytes, 0)), position_);
}

// Sums the bytes of every string in the globals, in each frame's cells along the caller chain, in
// temporaries held in flight, in evaluated constants and, when set, in the host's holdings. Cells
// reached through var parameters are not counted twice, because only cells are walked.
void ScriptRuntime::CountHeld(ScriptPosition at)
{
    int64_t held = inFlight_ + keptConstants_;
    size_t values = 0;
    auto add = [&](const std::vector<ScriptValue> &cells) {
        for (const ScriptValue &cell : cells) {
            held += static_cast<int64_t>(cell.AsString().size());
        }
        values += cells.size();
    };
    if (program_) {
        add(program_->globals);
    }
    for (const Frame *frame = frame_; frame; frame = frame->caller) {
        add(frame->cells);
    }
    // Charge reports at position_, so it must point here before the charge.
    position_ = at;
    // The walk itself is paid for: one step per 16 cells visited.
    Charge(static_cast<int64_t>(values / 16));
    if (limits_.hostHoldings) {
        held += limits_.hostHoldings();
    }
    if (held > limits_.heldBytes) {
        // The limit is given in whole MiB in the message.
        Stop(at, ScriptMessages::Text(ScriptMessages::MemoryExhausted, std::to_string(limits_.heldBytes >> 20)));
    }
}

// Rounds down: fewer than BytesPerStep bytes cost nothing.
void ScriptRuntime::ChargeString(size_t bytes, ScriptPosition at)
{
    position_ = at;
    Charge(static_cast<int64_t>(bytes / BytesPerStep));
}

// A string over MaxStringBytes stops the script rather than raising a catchable error.
void ScriptRuntime::CheckLength(size_t bytes, ScriptPosition at) const
{
    if (bytes > MaxStringBytes) {
        Stop(at, ScriptMessages::Text(ScriptMessages::StringTooLong));
    }
}

// The same check for host code, reported at the last host call's position.
void ScriptRuntime::CheckHostLength(int64_t bytes) const
{
    if (bytes > static_cast<int64_t>(MaxStringBytes)) {
        Stop(position_, ScriptMessages::Text(ScriptMessages::StringTooLong));
    }
}

void ScriptRuntime::CheckStack(ScriptPosition at) const
{
    if (CurrentStackAddress() < stackLimit_) {
        Stop(at, ScriptMessages::Text(ScriptMessages::CallsTooDeep));
    }
}

// The Flow of the main block is not used, so Exit there ends the entry.
void ScriptRuntime::RunMainBlock()
{
    Execute(*program_->mainBlock);
}

// An entry call carries values only; CallScript pads its reference list with nulls.
void ScriptRuntime::RunRoutine(const ScriptRoutine &routine, std::vector<ScriptValue> args)
{
    CallScript(routine, std::move(args), {}, position_);
}

// For an event fired while host code runs. Its error is kept in pending_ instead of being thrown
// through the host code that fired the event, and Host raises it once that code returns. While an
// error waits, further nested events do not run.
void ScriptRuntime::RunNestedEvent(const ScriptRoutine &routine, const ScriptValue &sender)
{
    if (pending_) {
        return;
    }
    try {
        CallScript(routine, {sender}, {}, position_);
    } catch (const ScriptRuntimeError &error) {
        pending_ = error;
    } catch (const ScriptStop &stop) {
        pending_ = stop;
    }
}

// The error is moved out and cleared before it is thrown, so it is raised once; a stop stays a
// stop and an error stays an error.
void ScriptRuntime::RaisePending()
{
    if (!pending_) {
        return;
    }
    auto pending = std::move(*pending_);
    pending_.reset();
    if (auto *stop = std::get_if<ScriptStop>(&pending)) {
        throw *stop;
    }
    throw std::get<ScriptRuntimeError>(pending);
}

// Every call into host code goes through here. position_ is set first so that host-side charges
// and checks report at this call.
template <typename Call> ScriptValue ScriptRuntime::Host(ScriptPosition at, Call &&call)
{
    position_ = at;
    ScriptValue result;
    try {
        result = call();
    } catch (const std::exception &error) {
        // A host failure replaces any error a nested event left waiting.
        pending_.reset();
        Fail(at, error.what());
    }
    // Only after the host call succeeds is a waiting event error raised, and the result's length
    // is checked last.
    RaisePending();
    CheckLength(result.AsString().size(), at);
    return result;
}

// ---- statements

ScriptRuntime::Flow ScriptRuntime::ExecuteList(const std::vector<std::unique_ptr<ScriptStmt>> &list)
{
    // Stops at the first statement whose Flow is not Normal and hands that Flow to the enclosing
    // loop or routine.
    for (const auto &stmt : list) {
        Flow flow = Execute(*stmt);
        if (flow != Flow::Normal) {
            return flow;
        }
    }
    return Flow::Normal;
}

ScriptRuntime::Flow ScriptRuntime::Execute(const ScriptStmt &stmt)
{
    // Every statement first checks the stack and pays one step; position_ then tells later charges
    // where they happened.
    CheckStack(stmt.position);
    Step(stmt.position);
    position_ = stmt.position;
    switch (stmt.kind) {
    case ScriptStmtKind::Empty:
        return Flow::Normal;
    case ScriptStmtKind::Assign:
        // The right side is evaluated before any part of the target.
        Assign(*stmt.target, Evaluate(*stmt.expr));
        return Flow::Normal;
    case ScriptStmtKind::Call:
        Evaluate(*stmt.expr);
        return Flow::Normal;
    case ScriptStmtKind::Compound:
        return ExecuteList(stmt.body);
    case ScriptStmtKind::If:
        if (Evaluate(*stmt.expr).AsBoolean()) {
            return Execute(*stmt.then);
        }
        // Without an else branch a false condition does nothing.
        return stmt.otherwise ? Execute(*stmt.otherwise) : Flow::Normal;
    case ScriptStmtKind::Case:
        return ExecuteCase(stmt);
    case ScriptStmtKind::For:
        return ExecuteFor(stmt);
    case ScriptStmtKind::While:
        // Continue from the body is treated like Normal and goes on to the next test; each further
        // round costs one step beyond the body's own.
        while (Evaluate(*stmt.expr).AsBoolean()) {
            Flow flow = Execute(*stmt.then);
            if (flow == Flow::Break) {
                break;
            }
            if (flow == Flow::Exit) {
                return flow;
            }
            Step(stmt.position);
        }
        return Flow::Normal;
    case ScriptStmtKind::Repeat:
        for (;;) {
            // Continue ends the current pass through the body and goes on to the until test, as
            // Normal does.
            Flow flow = ExecuteList(stmt.body);
            if (flow == Flow::Break) {
                break;
            }
            if (flow == Flow::Exit) {
                return flow;
            }
            if (Evaluate(*stmt.expr).AsBoolean()) {
                break;
            }
            Step(stmt.position);
        }
        return Flow::Normal;
    case ScriptStmtKind::Break:
        return Flow::Break;
    case ScriptStmtKind::Continue:
        return Flow::Continue;
    case ScriptStmtKind::Exit:
        return Flow::Exit;
    case ScriptStmtKind::TryFinally:
    // Both try forms share ExecuteTry, which tells them apart by kind.
    case ScriptStmtKind::TryExcept:
        return ExecuteTry(stmt);
    }
    return Flow::Normal;
}

// Both bounds are evaluated once; an empty range returns without writing the loop variable. The
// count runs in 64 bits and ends after the round whose value equals last, so a loop up to
// 2147483647 ends without overflowing. The variable is set from the count each round, so changes
// the body makes to it do not affect the count. For 1 to 3 the body sees 1, 2, 3, and 2 extra
// steps are paid.
ScriptRuntime::Flow ScriptRuntime::ExecuteFor(const ScriptStmt &stmt)
{
    // Both bounds are taken once, before the first round.
    int32_t first = Evaluate(*stmt.expr).AsInteger();
    int32_t last = Evaluate(*stmt.limit).AsInteger();
    if (stmt.downTo ? first < last : first > last) {
        return Flow::Normal;
    }
    // The variable's address is taken once, before the first round.
    ScriptValue *variable = Address(*stmt.target);
    for (int64_t value = first;; value += stmt.downTo ? -1 : 1) {
        *variable = ScriptValue::Integer(static_cast<int32_t>(value));
        Flow flow = Execute(*stmt.then);
        if (flow == Flow::Break) {
            break;
        }
        if (flow == Flow::Exit) {
            return flow;
        }
        if (value == last) {
            break;
        }
        Step(stmt.position);
    }
    return Flow::Normal;
}

// Branches are tried in order and the first range containing the selector wins: selector 5 with
// ranges {1, 3} and {5, 5} runs the second branch. When none matches, the else statements in
// handler run, if any.
ScriptRuntime::Flow ScriptRuntime::ExecuteCase(const ScriptStmt &stmt)
{
    int32_t selector = Evaluate(*stmt.expr).AsInteger();
    for (const ScriptCaseBranch &branch : stmt.branches) {
        for (const auto &[low, high] : branch.ranges) {
            if (selector >= low && selector <= high) {
                return Execute(*branch.body);
            }
        }
    }
    return ExecuteList(stmt.handler);
}

// Only ScriptRuntimeError is caught, so stops pass through. Before the handler runs, frame_ and
// callDepth_ are set back to their values at the try. With except, the error ends there and the
// handler's Flow is returned. With finally, the handler runs and the error is thrown again.
ScriptRuntime::Flow ScriptRuntime::ExecuteTry(const ScriptStmt &stmt)
{
    Frame *frame = frame_;
    int depth = callDepth_;
    Flow flow;
    try {
        flow = ExecuteList(stmt.body);
    } catch (const ScriptRuntimeError &) {
        frame_ = frame;
        callDepth_ = depth;
        if (stmt.kind == ScriptStmtKind::TryExcept) {
            return ExecuteList(stmt.handler);
        }
        ExecuteList(stmt.handler);
        throw;
    }
    if (stmt.kind == ScriptStmtKind::TryExcept) {
        return flow;
    }
    // Without an error, a finally handler's Exit, Break or Continue overrides the body's Flow; a
    // body Exit followed by a Normal handler still exits.
    Flow after = ExecuteList(stmt.handler);
    return after != Flow::Normal ? after : flow;
}

// Stores a value in a target expression. Bytes stored in a variable or handed to a property are
// counted toward the held-bytes check through NoteStored.
void ScriptRuntime::Assign(const ScriptExpr &target, ScriptValue value)
{
    switch (target.kind) {
    case ScriptExprKind::HostVariable: {
        ScriptHostVariable *variable = target.hostVariable;
        // A host variable without a setter is not yet bound by the engine.
        if (!variable->set) {
            Fail(target.position, ScriptMessages::Text(ScriptMessages::VariableNotBound, variable->name));
        }
        Host(target.position, [&] {
            variable->set(value);
            return ScriptValue();
        });
        return;
    }
    case ScriptExprKind::PropertyGet: {
        // The object is evaluated before the index.
        QObject *self = Target(*target.left, target.position);
        Host(target.position, [&] {
            target.property->set(self, value);
            return ScriptValue();
        });
        NoteStored(value.AsString().size(), target.position);
        return;
    }
    case ScriptExprKind::IndexedGet: {
        QObject *self = Target(*target.left, target.position);
        int32_t index = Evaluate(*target.right).AsInteger();
        Host(target.position, [&] {
            target.property->setAt(self, index, value);
            return ScriptValue();
        });
        NoteStored(value.AsString().size(), target.position);
        return;
    }
    case ScriptExprKind::StringIndex: {
        // The index is evaluated before the string's address is taken, so evaluating the index
        // cannot invalidate the reference. Indices run from 1 to the length.
        int32_t index = Evaluate(*target.right).AsInteger();
        std::string &text = Address(*target.left)->MutableString();
        if (index < 1 || static_cast<size_t>(index) > text.size()) {
            Fail(target.position, ScriptMessages::Text(ScriptMessages::IndexOutOfRange, std::to_string(index)));
        }
        text[static_cast<size_t>(index) - 1] = static_cast<char>(value.AsChar());
        return;
    }
    default: {
        // The size is read before the value is moved away.
        const size_t bytes = value.AsString().size();
        *Address(target) = std::move(value);
        NoteStored(bytes, target.position);
    }
    }
}

// ---- expressions

ScriptValue *ScriptRuntime::Address(const ScriptExpr &expr)
{
    switch (expr.kind) {
    case ScriptExprKind::Local:
        return &frame_->cells[static_cast<size_t>(expr.slot)];
    case ScriptExprKind::VarParam:
        return frame_->references[static_cast<size_t>(expr.slot)];
    default:
        return &program_->globals[static_cast<size_t>(expr.slot)];
    }
}

namespace {

// Operands whose value can be read in place, with no evaluation and no side effects.
bool IsPlainOperand(const ScriptExpr &expr)
{
    return expr.kind == ScriptExprKind::Literal || expr.kind == ScriptExprKind::Local ||
           expr.kind == ScriptExprKind::VarParam || expr.kind == ScriptExprKind::Global;
}

} // namespace

// Gives a reference to a literal or a variable's cell instead of a copy, so reading a long string
// here is not charged as CopyOf would charge it. Other expressions are evaluated into temporary,
// and the reference is valid as long as temporary is.
const ScriptValue &ScriptRuntime::Operand(const ScriptExpr &expr, ScriptValue &temporary)
{
    if (expr.kind == ScriptExprKind::Literal) {
        return *expr.value;
    }
    if (IsPlainOperand(expr)) {
        return *Address(expr);
    }
    temporary = Evaluate(expr);
    return temporary;
}

// A nil handle and a handle whose object is gone fail with different messages; otherwise the live
// object is returned.
QObject *ScriptRuntime::ObjectOf(const ScriptValue &value, ScriptPosition at)
{
    const ScriptObject &handle = value.AsObject();
    if (!handle) {
        Fail(at, ScriptMessages::Text(ScriptMessages::ObjectIsNil));
    }
    QObject *object = handle->Object();
    if (!object) {
        Fail(at, ScriptMessages::Text(ScriptMessages::ObjectWasFreed));
    }
    return object;
}

QObject *ScriptRuntime::Target(const ScriptExpr &objectExpr, ScriptPosition at)
{
    return ObjectOf(Evaluate(objectExpr), at);
}

ScriptValue ScriptRuntime::Evaluate(const ScriptExpr &expr)
{
    // Only the kinds that recurse check the stack here; a script call checks it in CallScript.
    switch (expr.kind) {
    case ScriptExprKind::Literal:
        return CopyOf(*expr.value, expr.position);
    case ScriptExprKind::Local:
    case ScriptExprKind::VarParam:
    case ScriptExprKind::Global:
        return CopyOf(*Address(expr), expr.position);
    case ScriptExprKind::HostVariable: {
        ScriptHostVariable *variable = expr.hostVariable;
        if (!variable->get) {
            Fail(expr.position, ScriptMessages::Text(ScriptMessages::VariableNotBound, variable->name));
        }
        return Host(expr.position, [&] { return variable->get(); });
    }
    case ScriptExprKind::Unary:
        CheckStack(expr.position);
        return EvaluateUnary(expr);
    case ScriptExprKind::Binary:
        CheckStack(expr.position);
        return EvaluateBinary(expr);
    case ScriptExprKind::CallScript:
        return CallScriptExpr(expr);
    case ScriptExprKind::CallHost:
        CheckStack(expr.position);
        return CallHost(expr, nullptr);
    case ScriptExprKind::CallBuiltin:
        CheckStack(expr.position);
        return EvaluateBuiltin(expr);
    case ScriptExprKind::PropertyGet: {
        QObject *self = Target(*expr.left, expr.position);
        return Host(expr.position, [&] { return expr.property->get(self); });
    }
    case ScriptExprKind::IndexedGet: {
        QObject *self = Target(*expr.left, expr.position);
        int32_t index = Evaluate(*expr.right).AsInteger();
        return Host(expr.position, [&] { return expr.property->getAt(self, index); });
    }
    case ScriptExprKind::MethodCall: {
        QObject *self = Target(*expr.left, expr.position);
        return CallHost(expr, self);
    }
    case ScriptExprKind::Construct:
        return Construct(expr);
    case ScriptExprKind::Cast:
        return Cast(expr);
    case ScriptExprKind::Is: {
        // Nil is never of a class, so it gives False without failing; a freed object fails. The
        // test uses the handle's class, which Wrap may have narrowed.
        ScriptValue value = Evaluate(*expr.left);
        if (!value.AsObject()) {
            return ScriptValue::Boolean(false);
        }
        ObjectOf(value, expr.position);
        return ScriptValue::Boolean(value.AsObject()->Class()->InheritsFrom(expr.objectClass));
    }
    case ScriptExprKind::StringIndex: {
        // The index comes first, then the string is taken by reference, for the same reason as in
        // Assign.
        int32_t index = Evaluate(*expr.right).AsInteger();
        ScriptValue temporary;
        const std::string &bytes = Operand(*expr.left, temporary).AsString();
        if (index < 1 || static_cast<size_t>(index) > bytes.size()) {
            Fail(expr.position, ScriptMessages::Text(ScriptMessages::IndexOutOfRange, std::to_string(index)));
        }
        // Through unsigned char, bytes 128 to 255 give codes 128 to 255 rather than negative ones.
        return ScriptValue::Char(static_cast<unsigned char>(bytes[static_cast<size_t>(index) - 1]));
    }
    case ScriptExprKind::IntegerToDouble:
        return ScriptValue::Double(Evaluate(*expr.left).AsInteger());
    case ScriptExprKind::CharToString:
        return ScriptValue::String(std::string(1, static_cast<char>(Evaluate(*expr.left).AsChar())));
    case ScriptExprKind::EventOf:
        return ScriptValue::Event(ScriptEvent{program_, expr.routine});
    }
    return {};
}

// On an Integer, Not is the bitwise complement. Negation is done in 64 bits and wrapped, so
// negating -2147483648 gives -2147483648.
ScriptValue ScriptRuntime::EvaluateUnary(const ScriptExpr &expr)
{
    ScriptValue operand = Evaluate(*expr.left);
    if (expr.op == ScriptOperator::Not) {
        if (expr.operandKind == ScriptKind::Boolean) {
            return ScriptValue::Boolean(!operand.AsBoolean());
        }
        return ScriptValue::Integer(~operand.AsInteger());
    }
    if (expr.operandKind == ScriptKind::Double) {
        return ScriptValue::Double(-operand.AsDouble());
    }
    return ScriptValue::Integer(Wrapped(-static_cast<int64_t>(operand.AsInteger())));
}

ScriptValue ScriptRuntime::EvaluateBinary(const ScriptExpr &expr)
{
    ScriptOperator op = expr.op;
    // Boolean and/or short-circuit: a False left side of and, or a True left side of or, is the
    // result without evaluating the right.
    if (expr.operandKind == ScriptKind::Boolean && (op == ScriptOperator::And || op == ScriptOperator::Or)) {
        bool left = Evaluate(*expr.left).AsBoolean();
        if (op == ScriptOperator::And ? !left : left) {
            return ScriptValue::Boolean(left);
        }
        return ScriptValue::Boolean(Evaluate(*expr.right).AsBoolean());
    }
    // Strings are taken where they are instead of copied. The left one only when the right is a
    // plain operand too, so that evaluating the right cannot change it behind the reference.
    ScriptValue leftTemporary;
    ScriptValue rightTemporary;
    const ScriptValue &left =
        IsPlainOperand(*expr.right) ? Operand(*expr.left, leftTemporary) : (leftTemporary = Evaluate(*expr.left));
    // A left value copied into leftTemporary stays counted while the right is evaluated; a left
    // taken by reference leaves leftTemporary empty and adds nothing, because its cell is already
    // counted.
    const InFlight heldLeft(*this, leftTemporary);
    const ScriptValue &right = Operand(*expr.right, rightTemporary);
    // Any operator not named here is compared as greater-or-equal.
    auto compare = [op](auto a, auto b) {
        switch (op) {
        case ScriptOperator::Equal:
            return a == b;
        case ScriptOperator::NotEqual:
            return a != b;
        case ScriptOperator::Less:
            return a < b;
        case ScriptOperator::Greater:
            return a > b;
        case ScriptOperator::LessOrEqual:
            return a <= b;
        default:
            return a >= b;
        }
    };
    switch (expr.operandKind) {
    case ScriptKind::Integer:
    case ScriptKind::Boolean: {
        // Widened to 64 bits, so the result is exact before wrapping: 50000 * 50000 = 2500000000
        // becomes -1794967296.
        int64_t a = left.AsInteger();
        int64_t b = right.AsInteger();
        switch (op) {
        case ScriptOperator::Add:
            return ScriptValue::Integer(Wrapped(a + b));
        case ScriptOperator::Subtract:
            return ScriptValue::Integer(Wrapped(a - b));
        case ScriptOperator::Multiply:
            return ScriptValue::Integer(Wrapped(a * b));
        case ScriptOperator::IntegerDivide:
        case ScriptOperator::Modulo:
            // div and mod truncate toward zero as in C++: -7 div 2 is -3 and -7 mod 2 is -1.
            if (b == 0) {
                Fail(expr.position, ScriptMessages::Text(ScriptMessages::DivisionByZero));
            }
            // In 64 bits the lowest Integer div -1 has a value; it wraps back to itself.
            return ScriptValue::Integer(Wrapped(op == ScriptOperator::IntegerDivide ? a / b : a % b));
        // Boolean and/or never reach here, since the branch above handles them.
        case ScriptOperator::And:
            return ScriptValue::Integer(static_cast<int32_t>(a & b));
        case ScriptOperator::Or:
            return ScriptValue::Integer(static_cast<int32_t>(a | b));
        case ScriptOperator::Xor:
            return expr.operandKind == ScriptKind::Boolean ? ScriptValue::Boolean(a != b)
                                                           : ScriptValue::Integer(static_cast<int32_t>(a ^ b));
        default:
            return ScriptValue::Boolean(compare(a, b));
        }
    }
    case ScriptKind::Double: {
        double a = left.AsDouble();
        double b = right.AsDouble();
        switch (op) {
        case ScriptOperator::Add:
            return ScriptValue::Double(a + b);
        case ScriptOperator::Subtract:
            return ScriptValue::Double(a - b);
        case ScriptOperator::Multiply:
            return ScriptValue::Double(a * b);
        case ScriptOperator::Divide:
            // A zero divisor fails instead of giving an infinity or NaN.
            if (b == 0) {
                Fail(expr.position, ScriptMessages::Text(ScriptMessages::DivisionByZero));
            }
            return ScriptValue::Double(a / b);
        default:
            return ScriptValue::Boolean(compare(a, b));
        }
    }
    case ScriptKind::String: {
        // The length is checked before anything is built, and the joined length is charged.
        if (op == ScriptOperator::Add) {
            const std::string &a = left.AsString();
            const std::string &b = right.AsString();
            CheckLength(a.size() + b.size(), expr.position);
            ChargeString(a.size() + b.size(), expr.position);
            std::string joined;
            joined.reserve(a.size() + b.size());
            joined.append(a).append(b);
            return ScriptValue::String(std::move(joined));
        }
        // A comparison is charged for the shorter string's length, the most it can compare; "abc"
        // < "abd" gives a negative order and so True.
        ChargeString(std::min(left.AsString().size(), right.AsString().size()), expr.position);
        int order = left.AsString().compare(right.AsString());
        return ScriptValue::Boolean(compare(order, 0));
    }
    case ScriptKind::Object: {
        // Objects compare by handle identity; every operator other than = gives the result of <>.
        bool same = left.AsObject() == right.AsObject();
        return ScriptValue::Boolean(op == ScriptOperator::Equal ? same : !same);
    }
    default:
        return {};
    }
}

ScriptValue ScriptRuntime::EvaluateBuiltin(const ScriptExpr &expr)
{
    switch (expr.builtin) {
    case ScriptBuiltin::Length:
    case ScriptBuiltin::Copy:
    case ScriptBuiltin::Pos:
    case ScriptBuiltin::Delete:
    case ScriptBuiltin::Insert:
    case ScriptBuiltin::UpperCase:
    case ScriptBuiltin::LowerCase:
    case ScriptBuiltin::Trim:
        return EvaluateTextBuiltin(expr);
    case ScriptBuiltin::IntToStr:
    case ScriptBuiltin::StrToInt:
    case ScriptBuiltin::StrToIntDef:
    case ScriptBuiltin::FloatToStr:
    case ScriptBuiltin::Chr:
    case ScriptBuiltin::Ord:
        return EvaluateConversionBuiltin(expr);
    case ScriptBuiltin::Round:
    case ScriptBuiltin::Trunc:
    case ScriptBuiltin::Abs:
    case ScriptBuiltin::Inc:
    case ScriptBuiltin::Dec:
        return EvaluateNumberBuiltin(expr);
    case ScriptBuiltin::Assigned: {
        ScriptValue value = Evaluate(*expr.args[0]);
        // True for a non-nil object handle or an assigned event; a handle whose object was freed
        // is still non-nil.
        return ScriptValue::Boolean(value.AsObject() != nullptr || value.IsAssignedEvent());
    }
    case ScriptBuiltin::Now:
    case ScriptBuiltin::Date:
    case ScriptBuiltin::FormatDateTime:
        return EvaluateDateBuiltin(expr);
    }
    return {};
}

ScriptValue ScriptRuntime::EvaluateTextBuiltin(const ScriptExpr &expr)
{
    ScriptPosition at = expr.position;
    auto arg = [&](size_t i) { return Evaluate(*expr.args[i]); };
    switch (expr.builtin) {
    case ScriptBuiltin::Length: {
        ScriptValue temporary;
        // The length is read in place without copying the string.
        return ScriptValue::Integer(static_cast<int32_t>(Operand(*expr.args[0], temporary).AsString().size()));
    }
    case ScriptBuiltin::Copy: {
        // Index and count are evaluated before the text is taken by reference. Copy('hello', 2, 3)
        // gives start 1, length 3, and so 'ell'; only the copied length is charged.
        int32_t index = arg(1).AsInteger();
        int32_t count = arg(2).AsInteger();
        ScriptValue temporary;
        const std::string &text = Operand(*expr.args[0], temporary).AsString();
        auto [start, length] = ClampedRange(text.size(), index, count);
        ChargeString(length, at);
        return ScriptValue::String(text.substr(start, length));
    }
    case ScriptBuiltin::Pos: {
        ScriptValue needle = arg(0);
        ScriptValue haystack = arg(1);
        // An empty needle gives 0; otherwise the result is 1-based, and 0 when not found.
        if (needle.AsString().empty()) {
            return ScriptValue::Integer(0);
        }
        ChargeString(haystack.AsString().size() + needle.AsString().size(), at);
        size_t found = FindBytes(haystack.AsString(), needle.AsString());
        return ScriptValue::Integer(found == std::string::npos ? 0 : static_cast<int32_t>(found + 1));
    }
    case ScriptBuiltin::Delete: {
        int32_t index = arg(1).AsInteger();
        int32_t count = arg(2).AsInteger();
        std::string &text = Address(*expr.args[0])->MutableString();
        auto [start, length] = ClampedRange(text.size(), index, count);
        // The whole text is charged, since erasing moves its tail. Delete on 'hello' at 2 for 2
        // leaves 'hlo'.
        ChargeString(text.size(), at);
        text.erase(start, length);
        return {};
    }
    case ScriptBuiltin::Insert: {
        ScriptValue piece = arg(0);
        // The piece and index are evaluated before the target's address is taken.
        int32_t index = arg(2).AsInteger();
        std::string &text = Address(*expr.args[1])->MutableString();
        CheckLength(text.size() + piece.AsString().size(), at);
        ChargeString(text.size() + piece.AsString().size(), at);
        // The position is clamped to 1 through length + 1: index 0 puts the piece in front, and
        // index 10 on 'abc' gives start 3, appending it.
        auto start = static_cast<size_t>(std::clamp<int64_t>(index, 1, static_cast<int64_t>(text.size()) + 1) - 1);
        text.insert(start, piece.AsString());
        NoteStored(piece.AsString().size(), at);
        return {};
    }
    case ScriptBuiltin::UpperCase:
    case ScriptBuiltin::LowerCase: {
        ScriptValue text = arg(0);
        // Only ASCII letters change case.
        ChargeString(text.AsString().size(), at);
        return ScriptValue::String(expr.builtin == ScriptBuiltin::UpperCase ? AsciiUpperCase(text.AsString())
                                                                            : AsciiLowerCase(text.AsString()));
    }
    case ScriptBuiltin::Trim: {
        ScriptValue text = arg(0);
        ChargeString(text.AsString().size(), at);
        return ScriptValue::String(std::string(::Trim(text.AsString())));
    }
    default:
        break;
    }
    return {};
}

ScriptValue ScriptRuntime::EvaluateConversionBuiltin(const ScriptExpr &expr)
{
    ScriptPosition at = expr.position;
    auto arg = [&](size_t i) { return Evaluate(*expr.args[i]); };
    switch (expr.builtin) {
    case ScriptBuiltin::IntToStr:
        return ScriptValue::String(std::to_string(arg(0).AsInteger()));
    case ScriptBuiltin::StrToInt: {
        ScriptValue text = arg(0);
        int32_t value = 0;
        if (!TryStrToInt(text.AsString(), value)) {
            // The message quotes at most 256 bytes of the rejected text.
            Fail(at, ScriptMessages::Text(ScriptMessages::InvalidInteger, text.AsString().substr(0, 256)));
        }
        return ScriptValue::Integer(value);
    }
    case ScriptBuiltin::StrToIntDef: {
        ScriptValue text = arg(0);
        ScriptValue fallback = arg(1);
        int32_t value = 0;
        // Both arguments are always evaluated; the fallback is returned as it was given.
        return TryStrToInt(text.AsString(), value) ? ScriptValue::Integer(value) : fallback;
    }
    case ScriptBuiltin::FloatToStr:
        return ScriptValue::String(FloatToStr(arg(0).AsDouble()));
    case ScriptBuiltin::Chr: {
        int32_t code = arg(0).AsInteger();
        // Codes outside 0 to 255 fail rather than wrap.
        if (code < 0 || code > 255) {
            Fail(at, ScriptMessages::Text(ScriptMessages::ValueOutOfRange));
        }
        return ScriptValue::Char(static_cast<unsigned char>(code));
    }
    case ScriptBuiltin::Ord:
        return ScriptValue::Integer(arg(0).AsInteger());
    default:
        break;
    }
    return {};
}

ScriptValue ScriptRuntime::EvaluateNumberBuiltin(const ScriptExpr &expr)
{
    ScriptPosition at = expr.position;
    auto arg = [&](size_t i) { return Evaluate(*expr.args[i]); };
    auto range = [&](double value) {
        // Written as a negated range test so that NaN, which fails every comparison, is rejected
        // too.
        if (!(value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())) {
            Fail(at, ScriptMessages::Text(ScriptMessages::ValueOutOfRange));
        }
        return ScriptValue::Integer(static_cast<int32_t>(value));
    };
    switch (expr.builtin) {
    case ScriptBuiltin::Round:
        // nearbyint rounds halves to even in the default rounding mode.
        return range(std::nearbyint(arg(0).AsDouble()));
    case ScriptBuiltin::Trunc:
        // Toward zero: -2.7 gives -2.
        return range(std::trunc(arg(0).AsDouble()));
    case ScriptBuiltin::Abs: {
        ScriptValue value = arg(0);
        if (expr.type.kind == ScriptKind::Double) {
            return ScriptValue::Double(std::fabs(value.AsDouble()));
        }
        int64_t number = value.AsInteger();
        // Computed in 64 bits and wrapped, so the absolute value of -2147483648 is -2147483648.
        return ScriptValue::Integer(Wrapped(number < 0 ? -number : number));
    }
    case ScriptBuiltin::Inc:
    case ScriptBuiltin::Dec: {
        // The step, 1 by default, is evaluated before the variable's address is taken; the result
        // wraps like other Integer arithmetic.
        int64_t step = expr.args.size() > 1 ? arg(1).AsInteger() : 1;
        ScriptValue *variable = Address(*expr.args[0]);
        int64_t value = variable->AsInteger();
        *variable = ScriptValue::Integer(Wrapped(expr.builtin == ScriptBuiltin::Inc ? value + step : value - step));
        return {};
    }
    default:
        break;
    }
    return {};
}

ScriptValue ScriptRuntime::EvaluateDateBuiltin(const ScriptExpr &expr)
{
    ScriptPosition at = expr.position;
    auto arg = [&](size_t i) { return Evaluate(*expr.args[i]); };
    switch (expr.builtin) {
    case ScriptBuiltin::Now:
        return ScriptValue::Double(CurrentDateTime());
    case ScriptBuiltin::Date:
        return ScriptValue::Double(std::floor(CurrentDateTime()));
    case ScriptBuiltin::FormatDateTime: {
        ScriptValue pattern = arg(0);
        double when = arg(1).AsDouble();
        // Formatting is charged as four bytes of work per pattern byte, and its result's length is
        // checked.
        ChargeString(pattern.AsString().size() * 4, at);
        std::string text = FormatDateTime(pattern.AsString(), when);
        CheckLength(text.size(), at);
        return ScriptValue::String(std::move(text));
    }
    default:
        break;
    }
    return {};
}

// Var arguments pass the address of the caller's variable; the others are evaluated left to right,
// each kept counted in flight while later ones are evaluated. The counts are dropped before the
// call, because CallScript moves the values into frame cells, where CountHeld counts them.
ScriptValue ScriptRuntime::CallScriptExpr(const ScriptExpr &expr)
{
    const ScriptRoutine &routine = *expr.routine;
    std::vector<ScriptValue> values(routine.signature.parameters.size());
    std::vector<ScriptValue *> references(values.size(), nullptr);
    std::vector<std::unique_ptr<InFlight>> held;
    for (size_t i = 0; i < expr.args.size(); ++i) {
        if (expr.argModes[i] == ScriptParameterMode::Var) {
            references[i] = Address(*expr.args[i]);
        } else {
            values[i] = Evaluate(*expr.args[i]);
            held.push_back(std::make_unique<InFlight>(*this, values[i]));
        }
    }
    held.clear();
    return CallScript(routine, std::move(values), std::move(references), expr.position);
}

// Checks the stack and MaxCallDepth before building the frame. The frame's cells start as a copy
// of routine.initialSlots with the parameters in the first cells, and the frame lives on the
// native stack. Restore puts frame_ and callDepth_ back on return and when an error leaves the
// call. The Flow of the body is not used, so Exit simply ends the routine.
ScriptValue ScriptRuntime::CallScript(const ScriptRoutine &routine, std::vector<ScriptValue> values,
                                      std::vector<ScriptValue *> references, ScriptPosition at)
{
    CheckStack(at);
    if (callDepth_ >= MaxCallDepth) {
        Stop(at, ScriptMessages::Text(ScriptMessages::CallsTooDeep));
    }
    Frame frame;
    frame.cells = routine.initialSlots;
    frame.caller = frame_;
    size_t passed = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        passed += values[i].AsString().size();
        frame.cells[i] = std::move(values[i]);
    }
    frame.references = std::move(references);
    frame.references.resize(routine.signature.parameters.size(), nullptr);
    struct Restore {
        ScriptRuntime &runtime;
        Frame *frame;
        ~Restore()
        {
            runtime.frame_ = frame;
            --runtime.callDepth_;
        }
    } restore{*this, frame_};
    frame_ = &frame;
    ++callDepth_;
    // The string bytes passed in are counted as stored in the new frame.
    NoteStored(passed, at);
    Execute(*routine.body);
    // A procedure, whose resultSlot is negative, gives an empty value.
    return routine.resultSlot >= 0 ? std::move(frame.cells[static_cast<size_t>(routine.resultSlot)]) : ScriptValue();
}

ScriptValue ScriptRuntime::CallHost(const ScriptExpr &expr, QObject *self)
{
    // Every argument, var ones too, is evaluated into a copy the callable may change; the copies
    // are counted in flight for the duration of the call.
    ScriptArgs args;
    args.reserve(expr.args.size());
    std::vector<std::unique_ptr<InFlight>> held;
    size_t handed = 0;
    for (const auto &arg : expr.args) {
        args.push_back(Evaluate(*arg));
        handed += args.back().AsString().size();
        held.push_back(std::make_unique<InFlight>(*this, args.back()));
    }
    ScriptValue result =
        Host(expr.position, [&] { return expr.method ? expr.method->call(self, args) : expr.hostRoutine->call(args); });
    held.clear();
    // Var arguments are written back after the call, each checked against the length limit first.
    for (size_t i = 0; i < expr.args.size(); ++i) {
        if (expr.argModes[i] == ScriptParameterMode::Var) {
            CheckLength(args[i].AsString().size(), expr.position);
            *Address(*expr.args[i]) = std::move(args[i]);
        }
    }
    // The bytes handed to the host are counted only after the call succeeded.
    NoteStored(handed, expr.position);
    return result;
}

ScriptValue ScriptRuntime::Construct(const ScriptExpr &expr)
{
    // A nil owner, or no owner argument, passes null; a freed owner fails.
    QObject *owner = nullptr;
    if (!expr.args.empty()) {
        ScriptValue value = Evaluate(*expr.args[0]);
        if (value.AsObject()) {
            owner = ObjectOf(value, expr.args[0]->position);
        }
    }
    // The constructor may come from a base class, but the new handle gets the class the script
    // named. A null result from the constructor becomes nil.
    const ScriptClass *maker = expr.objectClass->ConstructorClass();
    QObject *made = nullptr;
    Host(expr.position, [&] {
        made = maker->Constructor()(owner);
        return ScriptValue();
    });
    return ScriptValue::Object(handles_->Wrap(made, expr.objectClass));
}

// The as-cast: nil passes through as nil, a freed object fails, and an object not of the class
// fails with InvalidTypeCast. The value is returned with its handle's class unchanged.
ScriptValue ScriptRuntime::Cast(const ScriptExpr &expr)
{
    ScriptValue value = Evaluate(*expr.left);
    if (!value.AsObject()) {
        return ScriptValue::Nil();
    }
    ObjectOf(value, expr.position);
    if (!value.AsObject()->Class()->InheritsFrom(expr.objectClass)) {
        Fail(expr.position, ScriptMessages::Text(ScriptMessages::InvalidTypeCast));
    }
    return value;
}

// The constant's bytes stay counted in keptConstants_ for the rest of the entry. A limit reached
// while evaluating it is reported as a runtime error with the same position and message, not as a
// stop.
ScriptValue ScriptRuntime::EvaluateConstant(const ScriptExpr &expr)
{
    try {
        ScriptValue value = Evaluate(expr);
        const size_t bytes = value.AsString().size();
        keptConstants_ += static_cast<int64_t>(bytes);
        NoteStored(bytes, expr.position);
        return value;
    } catch (const ScriptStop &stop) {
        throw ScriptRuntimeError{stop.position, stop.message};
    }
}
