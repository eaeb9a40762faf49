/*
 * Tests TIniFile::WriteKeys, which hands a callback one TIniFile whose writes are stored together
 * in a single replacement of the file. Each result is compared against the same keys written one
 * SetIniString call at a time. Reads inside the callback must already see the keys set so far.
 * FileAccessCount checks that the file is read and replaced once, an exception from the callback
 * must leave the file and folder as they were, and processes writing at the same time must keep
 * every key.
 */
#include "FileAccessCount.h"
#include "IniFile.h"
#include "IniHelpers.h"
#include "IniKeyWriterProcess.h"
#include "IniTestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// One key to store: its section, name and value.
struct Key {
    const char *section;
    const char *key;
    QString value;
};

// A named starting file and the keys to store in order; a null content stands for no file.
struct TogetherCase {
    const char *name;
    QByteArray content;
    std::vector<Key> keys;
};

// Keys new and old, in sections new and old, before and after one another: whatever one write of them all
// changes, the file is the one that a write per key, each reading the file again, gives.
TEST(IniKeysWrittenTogether, GiveTheFileThatOneWritePerKeyGives)
{
    // In the fourth row, section A appears twice, the second time as [a] holding k=hidden. The
    // file written one key per call decides which occurrence each write must change.
    const TogetherCase cases[] = {
        {"no file", {}, {{"A", "k", "1"}, {"B", "k", "2"}, {"A", "j", "3"}}},
        {"new keys in every section, blank lines between",
         "; top\n[A]\nk=1\n\n\n[B]\nx=1\n\n[C]\n",
         {{"B", "y", "2"}, {"A", "j", "2"}, {"C", "z", "3"}, {"A", "i", "4"}, {"B", "x", "5"}, {"D", "w", "6"}}},
        {"the same key again, in other case",
         "[A]\nk=1\n",
         {{"A", "n", "1"}, {"a", "N", "2"}, {"A", "K", "3"}, {"New", "q", "1"}, {"NEW", "Q", "2"}}},
        {"a section named twice, and keys before any section",
         "loose=1\n[A]\nk=1\n[B]\nb=1\n[a]\nk=hidden\nm=1\n",
         {{"A", "m", "2"}, {"B", "c", "2"}, {"A", "k", "3"}, {"C", "c", "1"}, {"A", "n", "4"}}},
        {"a last section without its line break, CR LF and a byte order mark",
         "\xEF\xBB\xBF[A]\r\nk=1\r\n[B]\r\nb=1",
         {{"B", "c", "2"}, {"A", "j", "2"}, {"C", "x", "1"}, {"B", "d", "3"}}},
        {"values, keys and sections that are stored escaped",
         "[A]\nk=1\n",
         {{"A", "line\nbreak", " two\nlines "}, {"with=equals", "[x", "=1"}, {"A", "k", "\\|x"}, {"A", "j", "2"}}},
    };
    for (const TogetherCase &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString oneByOne = dir.filePath("one-by-one.ini");
        const QString together = dir.filePath("together.ini");
        // The first row's {} makes a null QByteArray, so neither file exists before its first
        // write.
        if (!c.content.isNull()) {
            WriteAll(oneByOne, c.content);
            WriteAll(together, c.content);
        }
        for (const Key &key : c.keys)
            SetIniString(key.section, key.key, key.value, oneByOne);
        TIniFile::WriteKeys(together, [&](TIniFile &ini) {
            for (const Key &key : c.keys)
                ini.WriteString(key.section, key.key, key.value);
            // What was set so far reads back as written, before the file is replaced.
            for (const Key &key : c.keys)
                EXPECT_EQ(ini.ReadString(key.section, key.key, "absent"),
                          TIniFile(oneByOne).ReadString(key.section, key.key, "absent"));
        });
        // The two files must match byte for byte, including where new keys and sections were
        // placed.
        EXPECT_EQ(ReadAll(together), ReadAll(oneByOne));
    }
}

// A handler storing its many keys pays for the file once, however large it is.
TEST(IniKeysWrittenTogether, ReadAndReplaceTheFileOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Ferolux2.cfg");
    // A one-mebibyte memo makes any extra read or rewrite of the file count.
    WriteAll(path, "[Settings]\nStartup=Image\n[Plugin: Notes]\nMemo=" + QByteArray(1 << 20, 'n') + "\n");
    testsupport::FileAccessCount access(path);
    TIniFile::WriteKeys(path, [](TIniFile &ini) {
        for (int i = 0; i < 20; ++i)
            ini.WriteInteger("Watermark", "Key" + QString::number(i), i);
    });
    // Twenty writes take one read and one replacement of the file.
    EXPECT_EQ(access.Reads(), 1);
    EXPECT_EQ(access.Replaces(), 1);
    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadSection("Watermark").size(), 20);
    EXPECT_EQ(ini.ReadInteger("Watermark", "Key19", -1), 19);
    EXPECT_EQ(ini.ReadString("Settings", "Startup", ""), "Image");
}

TEST(IniKeysWrittenTogether, NothingIsStoredWhenTheWritesRaise)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Ferolux2.cfg");
    const QByteArray original = "[Settings]\nStartup=Image\n";
    WriteAll(path, original);
    // The callback throws after a write; WriteKeys passes the exception on to the caller.
    EXPECT_THROW(TIniFile::WriteKeys(path,
                                     [](TIniFile &ini) {
                                         ini.WriteString("Settings", "Startup", "Explorer");
                                         throw std::runtime_error("a control could not be read");
                                     }),
                 std::runtime_error);
    EXPECT_EQ(ReadAll(path), original);
    // The file keeps its original bytes, and no other file, hidden or not, is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Ferolux2.cfg"});
}

// Copies writing all their keys at once, one object per key and one object for all keys at the same time keep
// every key of each.
TEST(IniKeysWrittenTogether, KeepEveryKeyOtherCopiesStoreMeanwhile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Qor/Ferolux2/Ferolux2.cfg");
    using Objects = testsupport::IniKeyWriterProcess::Objects;
    constexpr int Keys = 60;
    constexpr int Rounds = 4;
    const struct {
        const char *section;
        Objects objects;
    } copies[] = {{"Together", Objects::AllInOneWrite}, {"OnePerKey", Objects::OnePerKey}, {"OneObject", Objects::One}};
    // Each round starts three processes, one per way of writing, with its own section and
    // round-prefixed key names, and waits for all of them before the next round starts.
    for (int round = 0; round < Rounds; ++round) {
        std::vector<std::unique_ptr<testsupport::IniKeyWriterProcess>> writers;
        for (const auto &copy : copies)
            writers.push_back(std::make_unique<testsupport::IniKeyWriterProcess>(
                path, copy.section, "R" + QString::number(round) + "K", Keys, copy.objects));
        for (auto &writer : writers)
            writer->Start();
        for (auto &writer : writers)
            EXPECT_TRUE(writer->Succeeded());
    }

    const TIniFile ini(path);
    for (const auto &copy : copies) {
        int kept = 0;
        for (int round = 0; round < Rounds; ++round)
            for (int i = 0; i < Keys; ++i)
                kept += ini.ReadInteger(copy.section, QString("R%1K%2").arg(round).arg(i), -1) == i;
        // Every section must hold all 4 × 60 = 240 keys at the end.
        EXPECT_EQ(kept, Rounds * Keys) << copy.section;
    }
}

} // namespace
