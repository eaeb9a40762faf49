#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <sys/types.h>

// Small programs written by a test as shell scripts into a temporary folder that is put in
// front of PATH for the test's lifetime.
class TStubPrograms {
public:
    TStubPrograms();
    ~TStubPrograms();
    TStubPrograms(const TStubPrograms &) = delete;
    TStubPrograms &operator=(const TStubPrograms &) = delete;

    // Writes an executable script `name` whose body (after "#!/bin/sh") is `body`.
    void Add(const QString &name, const QByteArray &body);
    QString Folder() const { return folder_.path(); }
    // A file path inside the stub folder, for data the stubs read or leave behind.
    QString PathOf(const QString &name) const { return folder_.filePath(name); }
    // Removes the folder now, for a process that ends without running destructors.
    void Remove() { folder_.remove(); }

private:
    QTemporaryDir folder_;
    QByteArray oldPath_;
};

// The process number a stub wrote into `file` (as `echo $$ > FILE` does), once it has; 0 when it does
// not within ten seconds.
pid_t ProcessNumberWrittenTo(const QString &file);
// True while the process runs, and also once it has ended until its parent has collected it.
bool ProcessExists(pid_t pid);
