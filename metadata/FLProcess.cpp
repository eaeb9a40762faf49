#include "FLProcess.h"

#include "ChildProcess.h"
#include "DebugEcho.h"
#include "WorkerThreads.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <cstring>
#include <functional>

namespace {

constexpr size_t OutputBlockSize = 2048;
constexpr int IdlePollMilliseconds = 100;

bool IsLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r';
}

// How much of a run's output is still kept, by RunOutputLineLimit and RunOutputCharacterLimit.
class TOutputBound {
public:
    // The beginning of `text` that is kept; once that is less than `text`, the bound is reached and
    // nothing more is kept.
    QStringView Kept(QStringView text)
    {
        if (reached_)
            return {};
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            // The line feed of a CR LF ends the line its carriage return already counted.
            const bool endsCrLf = c == u'\n' && afterCarriageReturn_;
            if (characters_ == RunOutputCharacterLimit || (lines_ == RunOutputLineLimit && !endsCrLf)) {
                reached_ = true;
                return text.first(i > 0 && text[i - 1].isHighSurrogate() ? i - 1 : i);
            }
            if (c == u'\r' || (c == u'\n' && !endsCrLf))
                ++lines_;
            afterCarriageReturn_ = c == u'\r';
            ++characters_;
        }
        return text;
    }

    bool Reached() const { return reached_; }

private:
    qsizetype lines_ = 0;
    qsizetype characters_ = 0;
    bool afterCarriageReturn_ = false;
    bool reached_ = false;
};

// The memo of one run: cleared at the start, then each block of output appended, always on
// the GUI thread. A run whose output is parsed keeps it too, bounded; the others only show it.
class TMemoOutput {
public:
    enum class TKeeping { ShowOnly, KeepBounded };

    explicit TMemoOutput(QPointer<QPlainTextEdit> memo, TKeeping keeping = TKeeping::ShowOnly)
        : memo_(std::move(memo)), keepsText_(keeping == TKeeping::KeepBounded)
    {
    }

    void Clear()
    {
        Synchronize([this] {
            if (memo_)
                memo_->clear();
        });
    }

    void AppendOutput(const QByteArray &block)
    {
        if (Full())
            return;
        const QString decoded = decoder_.decode(block);
        QStringView text = decoded;
        if (keepsText_) {
            text = bound_.Kept(text);
            runText_ += text;
        }
        ShowOutput(text);
        if (Full()) {
            const QString cutLine = QString::fromLatin1(RunOutputCutLine);
            if (!runText_.isEmpty() && !IsLineBreak(runText_.back()))
                runText_ += u'\n';
            runText_ += cutLine + u'\n';
            AppendLine(cutLine);
        }
    }

    // True once the run has all the output it keeps: its program may be ended.
    bool Full() const { return bound_.Reached(); }

    // A line of this program's own, started on a line of its own.
    void AppendLine(const QString &line)
    {
        Synchronize([this, &line] {
            if (!memo_)
                return;
            QTextCursor end(memo_->document());
            end.movePosition(QTextCursor::End);
            if (LastLineLength() > 0)
                end.insertText("\n");
            end.insertText(line + '\n');
        });
    }

    const QString &RunText() const { return runText_; }

private:
    void ShowOutput(QStringView text)
    {
        if (text.isEmpty())
            return;
        Synchronize([this, &text] {
            if (!memo_)
                return;
            const QString shown = MemoTextToAppend(LastLineLength(), text);
            if (shown.isEmpty())
                return;
            QTextCursor end(memo_->document());
            end.movePosition(QTextCursor::End);
            end.insertText(shown);
        });
    }

    qsizetype LastLineLength() const { return memo_->document()->lastBlock().length() - 1; }

    QPointer<QPlainTextEdit> memo_;
    bool keepsText_;
    TOutputBound bound_;
    QStringDecoder decoder_{QStringDecoder::Utf8};
    QString runText_;
};

// Hands each block of the child's output to `deliver` while it runs (waiting up to 100 ms
// when nothing is there), then drains what it left in the pipe. A stopped worker ends the
// child instead and returns, at once even while it waits; so does a `deliver` that answers
// false, wanting no more.
void ReadChildOutput(TChildProcess &child, const std::function<bool(const QByteArray &)> &deliver)
{
    QByteArray block(OutputBlockSize, Qt::Uninitialized);
    while (child.Running()) {
        if (WorkerStopping()) {
            child.End();
            return;
        }
        const size_t count = child.ReadAvailable(block.data(), OutputBlockSize);
        if (count == 0) {
            child.WaitForOutput(IdlePollMilliseconds, WorkerWakeDescriptor());
        } else if (!deliver(block.first(static_cast<qsizetype>(count)))) {
            child.End();
            return;
        }
    }
    // What is still waiting now was written before the child ended; a grandchild that keeps
    // the pipe open is not waited for.
    while (!WorkerStopping()) {
        const size_t count = child.ReadAvailable(block.data(), OutputBlockSize);
        if (count == 0 || !deliver(block.first(static_cast<qsizetype>(count))))
            return;
    }
}

// Starts the child with its output on a pipe and reads it into the memo until the output
// keeps no more; the result is the child's exit status, -1 when it was not waited for.
int RunPipedToMemo(const QString &executable, const QStringList &arguments, const QString &workingFolder,
                   TMemoOutput &output, bool debugMode)
{
    if (WorkerStopping())
        return -1;
    TChildProcess child(executable, arguments, workingFolder, TChildProcess::TOutput::Piped);
    ReadChildOutput(child, [&](const QByteArray &block) {
        output.AppendOutput(block);
        if (debugMode)
            DebugEcho::Bytes(block);
        return !output.Full();
    });
    return child.ExitStatus();
}

void EchoArgumentList(const QString &executable, const QStringList &arguments)
{
    DebugEcho::Line(DebugEcho::Separator());
    DebugEcho::Line(executable);
    for (const auto &argument : arguments)
        DebugEcho::Line(argument);
    DebugEcho::Line(DebugEcho::Separator());
}

// One asynchronous run; the body of its worker thread.
class TFLProcess {
public:
    TFLProcess(QString executable, QString workingFolder, QStringList arguments, QPlainTextEdit *outputMemo,
               bool debugMode)
        : executable_(std::move(executable)), workingFolder_(std::move(workingFolder)),
          arguments_(std::move(arguments)), outputMemo_(outputMemo), hasMemo_(outputMemo != nullptr),
          debugMode_(debugMode)
    {
    }

    void Execute()
    {
        if (!hasMemo_) {
            TChildProcess started(executable_, arguments_, workingFolder_, TChildProcess::TOutput::Inherited);
            return;
        }
        TMemoOutput output(outputMemo_);
        output.Clear();
        if (debugMode_)
            EchoRun();
        RunPipedToMemo(executable_, arguments_, workingFolder_, output, debugMode_);
    }

private:
    void EchoRun() const { EchoArgumentList(executable_, arguments_); }

    QString executable_;
    QString workingFolder_;
    QStringList arguments_;
    QPointer<QPlainTextEdit> outputMemo_;
    bool hasMemo_;
    bool debugMode_;
};

// Programs run one after the other into one memo; the body of its worker thread.
class TProgramSequence {
public:
    TProgramSequence(std::vector<TProgramRun> runs, QPlainTextEdit *memo, std::function<void()> finished,
                     bool debugMode)
        : runs_(std::move(runs)), memo_(memo), finished_(std::move(finished)), debugMode_(debugMode)
    {
    }

    void Execute()
    {
        for (const TProgramRun &run : runs_) {
            if (WorkerStopping())
                return;
            // Each program's output is decoded on its own, so a character cut at one program's end is not
            // joined to the next one's output.
            TMemoOutput output(memo_);
            if (debugMode_)
                EchoArgumentList(run.executable, run.arguments);
            try {
                // A program that fails without a word would otherwise leave the same log as one that did its work.
                const int status = RunPipedToMemo(run.executable, run.arguments, run.workingFolder, output, debugMode_);
                if (status > 0)
                    output.AppendLine(QStringLiteral("Error: %1 ended with exit status %2")
                                          .arg(QFileInfo(run.executable).fileName())
                                          .arg(status));
            } catch (const EProcessStartError &error) {
                output.AppendLine(QString::fromStdString(error.what()));
            }
        }
        if (finished_)
            Synchronize(finished_);
    }

private:
    std::vector<TProgramRun> runs_;
    QPointer<QPlainTextEdit> memo_;
    std::function<void()> finished_;
    bool debugMode_;
};

QString ShellTreeFolder(const TExifTargets &targets)
{
    QString folder;
    Synchronize([&] {
        if (targets.ShellTreeFolder)
            folder = targets.ShellTreeFolder();
    });
    return folder;
}

// The line a run leaves in its memo when it could not start at all.
QString WorkerStartFailure(int error)
{
    return QStringLiteral("Failed to start a thread for the run: %1").arg(QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace

QString MemoTextToAppend(qsizetype lastLineLength, QStringView text)
{
    QString shown;
    qsizetype lineLength = lastLineLength;
    while (!text.isEmpty()) {
        qsizetype pieceEnd = 0;
        while (pieceEnd < text.size() && !IsLineBreak(text[pieceEnd]))
            ++pieceEnd;
        const QStringView piece = text.first(pieceEnd);
        const qsizetype room = MemoLineLimit - lineLength;
        if (piece.size() <= room) {
            shown += piece;
            lineLength += piece.size();
        } else if (room >= 0) {
            // The line is cut here, once: past the limit (room < 0) it has its mark and takes nothing more.
            const qsizetype kept = room > 0 && piece[room - 1].isHighSurrogate() ? room - 1 : room;
            shown += piece.first(kept);
            shown += QLatin1String(MemoLineCutMark);
            lineLength = MemoLineLimit + 1;
        }
        if (pieceEnd == text.size())
            break;
        shown += text[pieceEnd];
        lineLength = 0;
        text = text.sliced(pieceEnd + 1);
    }
    return shown;
}

QString ShownFieldText(QStringView text)
{
    if (text.size() <= MemoLineLimit)
        return text.toString();
    const qsizetype kept = text[MemoLineLimit - 1].isHighSurrogate() ? MemoLineLimit - 1 : MemoLineLimit;
    return text.first(kept).toString() + QLatin1String(MemoLineCutMark);
}

void StartProcessThread(const QString &executable, const QString &workingFolder, const QStringList &arguments,
                        QPlainTextEdit *outputMemo)
{
    const TWorkerHandle worker =
        StartWorkerThread([run = std::make_shared<TFLProcess>(executable, workingFolder, arguments, outputMemo,
                                                              ExifTargets().DebugMode)] { run->Execute(); });
    if (worker.StartError() != 0 && outputMemo) {
        TMemoOutput output(outputMemo);
        output.Clear();
        output.AppendLine(WorkerStartFailure(worker.StartError()));
    }
}

void StartProgramSequence(std::vector<TProgramRun> runs, QPlainTextEdit *memo, std::function<void()> finished)
{
    const TWorkerHandle worker = StartWorkerThread(
        [sequence = std::make_shared<TProgramSequence>(std::move(runs), memo, finished, ExifTargets().DebugMode)] {
            sequence->Execute();
        });
    if (worker.StartError() == 0)
        return;
    TMemoOutput(memo).AppendLine(WorkerStartFailure(worker.StartError()));
    // The sequence is over before it began; its caller waits for this to take up the work again.
    if (finished)
        finished();
}

QString RunArgumentStringToMemo(const TExifTargets &targets, const QString &executable, const QString &argumentString,
                                const QPointer<QPlainTextEdit> &memo)
{
    TMemoOutput output(memo, TMemoOutput::TKeeping::KeepBounded);
    output.Clear();
    if (targets.DebugMode) {
        DebugEcho::Line(DebugEcho::Separator());
        DebugEcho::Line(executable + ' ' + argumentString);
    }
    RunPipedToMemo(executable, {argumentString}, ShellTreeFolder(targets), output, targets.DebugMode);
    return output.RunText();
}

QString RunArgumentListToMemo(const TExifTargets &targets, const QString &executable, const QStringList &arguments,
                              const QPointer<QPlainTextEdit> &memo)
{
    // List runs keep this program's current folder, and the echo says so.
    const QString workingFolder;
    TMemoOutput output(memo, TMemoOutput::TKeeping::KeepBounded);
    output.Clear();
    if (targets.DebugMode) {
        DebugEcho::Line(DebugEcho::Separator());
        DebugEcho::Line(executable);
        for (const QString &argument : arguments)
            DebugEcho::Line(argument);
        DebugEcho::Line("Working Dir: " + workingFolder);
    }
    RunPipedToMemo(executable, arguments, workingFolder, output, targets.DebugMode);
    return output.RunText();
}

void RunExifToolToMemo(const QString &executable, const QString &argumentString, QPlainTextEdit *memo)
{
    RunArgumentStringToMemo(ExifTargets(), executable, argumentString, memo);
}

void RunExifToolToMemo(const QString &executable, const QString &argumentString)
{
    RunExifToolToMemo(executable, argumentString, ExifTargets().Memo1);
}

void RunExifToolListToMemo(const QString &executable, const QStringList &arguments, QPlainTextEdit *memo)
{
    RunArgumentListToMemo(ExifTargets(), executable, arguments, memo);
}

void RunExifToolListToMemo(const QString &executable, const QStringList &arguments)
{
    RunExifToolListToMemo(executable, arguments, ExifTargets().Memo1);
}
