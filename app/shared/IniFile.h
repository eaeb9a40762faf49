#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// An INI file held as its lines. Section and key names match regardless of case; lines this
// class does not change (comments, blank lines, unknown text, other keys) are written back
// exactly as they were read, in their order. Reads answer from the copy read when the object was
// made or last wrote. A write changes only its own keys, in the file as it stands on disk at that
// moment: the file is read again under a lock that every writer of this class holds from that
// read until the changed file is in place (taken on the file's folder, for one write only), so a
// key that another object or another running copy of the program stored meanwhile is kept. The
// file is saved whole before the write returns, through a temporary file renamed over the old
// one, creating missing folders first. A write waits a little for another writer's lock and is
// refused once that wait is over, as another running copy stopped in the middle of its write would
// otherwise hold this one, and the window making it, for as long as it stays stopped.
// A missing or unreadable file reads as empty; writing over an unreadable one is refused, so
// its content is never replaced by the few keys this object knows. Only a regular file of at most
// MaxIniFileSize bytes is read: a pipe, a device or anything larger counts as unreadable, and the
// user is told once about a file that is too large. A write that would make the file larger is
// refused and leaves it as it was, so that no setting stored is lost to one that grew too long.
// The file is parsed once when read and once more for each write (as read again), so any number
// of reads costs one walk over its lines. A value, key or section name that would not read back
// as itself is stored escaped on one line, so it can never start a section or a key of its own.
class TIniFile {
public:
    static constexpr qint64 MaxIniFileSize = 16 << 20;

    explicit TIniFile(const QString &fileName);

    const QString &FileName() const { return fileName_; }
    // False for a file that is there but could not be read (or may not be, as above).
    bool Readable() const { return !unreadable_; }

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;
    // Decimal text within 32 bits; anything else gives the default.
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;
    // True only when the value begins with "1"; an absent or empty value gives the default.
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;
    // True when the section holds the key, whatever its value (an empty one too).
    bool ValueExists(const QString &section, const QString &key) const;
    // The key names of a section in file order, each once.
    QStringList ReadSection(const QString &section) const;

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);

    // Stores every key that `writes` sets on the object it is handed as one write of the file `fileName`:
    // the file is read and replaced once, under one lock, however many keys are set. Reads inside `writes`
    // see the file as it stands with the keys set so far. Nothing is stored when `writes` raises.
    static void WriteKeys(const QString &fileName, const std::function<void(TIniFile &)> &writes);

    // How often objects of this class have walked all their lines to parse them, in this process: the
    // work that tests count.
    static qint64 LineWalks();

private:
    // Only the first section of a name counts, up to the next section of any name; in it, only
    // the first line of each key.
    struct Section {
        qsizetype header = -1;
        qsizetype end = 0;
        // By case-folded name.
        QHash<QString, qsizetype> keyLines;
        // As first written, in file order.
        QStringList keyNames;
    };

    // An object whose file is read only by the write it makes.
    struct Unread {};
    TIniFile(const QString &fileName, Unread);

    // Under the lock: reads the file as it stands, makes the changes to its lines and saves it.
    void WriteChanges(const std::function<void()> &changes);
    // Replaces what the object holds with the file as it stands.
    void Load();
    void Parse();
    void SetLine(const QString &section, const QString &key, const QByteArray &storedValue);
    // Keeps the parsed positions true after a line has been put in at `position`.
    void LineInserted(qsizetype position);
    void Save() const;
    const Section *FindSection(const QString &section) const;
    Section *FindSection(const QString &section);
    qsizetype FindKey(const Section *section, const QString &key) const;
    bool ReadRaw(const QString &section, const QString &key, QByteArray &value) const;

    QString fileName_;
    QList<QByteArray> lines_;
    // By case-folded name.
    QHash<QString, Section> sections_;
    QByteArray lineBreak_ = "\n";
    bool byteOrderMark_ = false;
    bool unreadable_ = false;
    bool tooLarge_ = false;
    // While WriteKeys runs: a write only changes the lines, which are saved once at its end.
    bool writingKeys_ = false;
};
