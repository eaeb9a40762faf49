#include "StubPrograms.h"

#include <QFile>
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
    script.write("#!/bin/sh\n" + body + "\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
