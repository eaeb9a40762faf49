#include "Exceptions.h"
#include "IniHelpers.h"
#include "WithoutRootOverride.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A settings file made read-only by its owner is not replaced by a change of settings: the change fails
// naming the file and the reason, and the file, its permissions and its folder stay as they were.
TEST(ProtectedSettingsFile, AReadOnlySettingsFileIsNotReplaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Ferolux2.cfg");
    const QByteArray original = "[BatchConverter]\nFormat=3\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    QString failure;
    testsupport::WithoutRootOverride([&] {
        try {
            SetIniInt("BatchConverter", "Format", 7, path);
        } catch (const EStreamError &error) {
            failure = QString::fromStdString(error.what());
        }
    });
    EXPECT_EQ(failure, "Unable to create file \"" + path + "\": Permission denied");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), original);
    EXPECT_EQ(file.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther), QFile::Permissions());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Ferolux2.cfg"});
}

} // namespace
