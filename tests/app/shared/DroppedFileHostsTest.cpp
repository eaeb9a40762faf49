#include "FileHelpers.h"

#include <QMimeData>
#include <QUrl>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

QString ThisHost()
{
    char name[256] = {};
    EXPECT_EQ(::gethostname(name, sizeof name - 1), 0);
    return QString::fromLocal8Bit(name);
}

QStringList Dropped(const QString &url)
{
    QMimeData data;
    data.setUrls({QUrl(url)});
    return DroppedLocalFiles(&data);
}

} // namespace

// A file URL names a path on its host: this machine's own names read as local paths, by the name's bytes.
TEST(DroppedFileHosts, LocalHostNamesReadAsLocalPaths)
{
    const QString host = ThisHost();
    ASSERT_FALSE(host.isEmpty());
    for (const QString &url : {QString("file:///p/a%20b.png"), QString("file://localhost/p/a%20b.png"),
                               QString("file://LocalHost/p/a%20b.png"), "file://" + host + "/p/a%20b.png",
                               "file://" + host.toUpper() + "/p/a%20b.png"})
        EXPECT_EQ(Dropped(url), QStringList{"/p/a b.png"}) << url.toStdString();
    const QStringList bytes = Dropped("file://localhost/p/bad%E9.png");
    ASSERT_EQ(bytes.size(), 1);
    EXPECT_EQ(FileNameBytes(bytes[0]), QByteArray("/p/bad\xE9.png"));
}

// "file://tmp/x" is the file "/x" of a host named "tmp", not the local "/tmp/x".
TEST(DroppedFileHosts, OtherHostsFilesAreLeftOut)
{
    for (const char *url : {"file://tmp/etc/passwd", "file://fileserver/share/a.png", "file://127.0.0.2/a.png"})
        EXPECT_TRUE(Dropped(url).isEmpty()) << url;
    QMimeData mixed;
    mixed.setUrls({QUrl("file://fileserver/a.png"), QUrl("file://localhost/b.png")});
    EXPECT_EQ(DroppedLocalFiles(&mixed), QStringList{"/b.png"});
}
