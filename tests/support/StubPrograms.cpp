/*
 * Puts a temporary folder at the front of PATH while the object lives, so scripts Add writes there
 * shadow programs of the same name.
 */
#include "StubPrograms.h"

#include "EventLoopWaits.h"

#include <QFile>
#include <csignal>
#include <gtest/gtest.h>

TStubPrograms::TStubPrograms() : oldPath_(qgetenv("PATH"))
{
    qputenv("PATH", QFile::encodeName(folder_.path()) + ':' + oldPath_);
}

TStubPrograms::~TStubPrograms()
{
    qputenv("PATH", oldPath_);
}

void TStubPrograms::Add(const QString &name, const QByteArray &body)
{
    QFile script(PathOf(name));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The shell line comes first, so the file runs as a script once it is made executable below.
    script.write("#!/bin/sh\n" + body + "\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

pid_t ProcessNumberWrittenTo(const QString &file)
{
    pid_t pid = 0;
    // Polls until the file holds a positive number; the result stays 0 if the wait ends first.
    ProcessEventsUntil([&] {
        QFile in(file);
        if (in.open(QIODevice::ReadOnly))
            pid = in.readAll().trimmed().toInt();
        return pid > 0;
    });
    return pid;
}

bool ProcessExists(pid_t pid)
{
    // Signal 0 sends nothing and only checks that the process can be signalled.
    return kill(pid, 0) == 0;
}
