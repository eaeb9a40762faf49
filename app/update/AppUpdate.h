#pragma once

#include <QByteArray>
#include <QString>

class QWidget;

// What an update document offers for one product and platform.
struct UpdateOffer {
    QString version = QStringLiteral("0.0.0.0");
    QString downloadURL;
    QString notes;
    // True once a platform entry matched.
    bool matched = false;
    // Why the check could not be made (no answer, or a result outside 100 to 299); empty when it could.
    QString failure;
};

// The download address of the last platform entry a check matched; empty until one does.
extern QString DownloadURL;

// The document's offer for the product and platform, starting from `offer`: each matching platform
// entry, in document order, overwrites version and address, and its text the notes. Attributes count
// by their position in name order. Raises the XML reader's description " at byte N" for a document
// that is not well formed.
UpdateOffer MatchUpdateDocument(const QByteArray &document, const QString &productCode, const QString &platformName,
                                UpdateOffer offer = {});

// How long a check may wait for the server, and how much it reads at most.
struct UpdateCheckLimits {
    int deadlineMilliseconds = 10000;
    qint64 maximumBytes = 1024 * 1024;
};

// One GET of "/update_v2.xml" from `serverAddress` ("http", host, optional port) by PlainHttpGet, waiting
// without user input until the reply or the deadline. A result outside 100 to 299, a failure without a
// reply, the deadline or a reply over the size limit leave the offer at "0.0.0.0"; a match sets DownloadURL.
// With DebugMode the outcome is written to standard output.
UpdateOffer FetchUpdateInfo(const QString &productCode, const QString &platformName, const QString &serverAddress,
                            const UpdateCheckLimits &limits = {});

// True when the offered version is greater than the running one, comparing major, minor, build and
// revision in that order. Missing parts count as 0 and parts after the fourth are not read; a part that
// is no number raises the conversion message.
bool IsNewerVersion(const QString &offeredVersion, const QString &runningVersion);

// The modal dialog offering the download of a newer version, owned by `owner`. The notes show as a list
// shows a text (ShownFieldText): cut at a length that a memo lays out at once.
void ShowUpdateDialog(QWidget *owner, const QString &offeredVersion, const QString &notes);

// Fetches, compares with the running version and offers a newer one; up to date and no match end silently.
// A check that could not be made (no answer, an error result, a document that cannot be read) says so and why.
void CheckForUpdate(QWidget *owner, const QString &serverAddress, const UpdateCheckLimits &limits = {});
