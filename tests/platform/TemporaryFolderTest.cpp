#include "TemporaryFolder.h"

#include "ScopedEnvironment.h"
#include "WithoutRootOverride.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A missing or unwritable $TMPDIR made the name of the temporary folder empty, and temporary files went to the
// root of the file system; a relative one would put them in the working folder.
TEST(TemporaryFolder, IsTmpdirWhenItMayTakeFilesElseTmp)
{
    QTemporaryDir temporary;
    const QString file = temporary.filePath("file");
    QFile plain(file);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString readOnly = temporary.filePath("read-only");
    ASSERT_TRUE(QDir().mkdir(readOnly));
    ASSERT_TRUE(QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner));
    const struct {
        const char *what;
        std::optional<QByteArray> tmpdir;
        std::string folder;
    } cases[] = {
        {"a folder the user may write", QFile::encodeName(temporary.path()), temporary.path().toStdString()},
        {"unset", std::nullopt, "/tmp"},
        {"empty", QByteArray(), "/tmp"},
        {"a folder that does not exist", "/nonexistent/tmp", "/tmp"},
        {"a file", QFile::encodeName(file), "/tmp"},
        {"a folder the user may not write", QFile::encodeName(readOnly), "/tmp"},
        {"relative", ".", "/tmp"},
    };
    for (const auto &c : cases) {
        const ScopedEnvironment environment{{"TMPDIR", c.tmpdir}};
        testsupport::WithoutRootOverride([&] { EXPECT_EQ(TemporaryFolder(), c.folder) << c.what; });
    }
}

} // namespace
