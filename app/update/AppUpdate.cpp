/*
 * Checks an update server for a newer build of this program and offers its download.
 * CheckForUpdate drives the path: FetchUpdateInfo gets the XML document through PlainHttpGet,
 * MatchUpdateDocument picks the entry for the product and platform, IsNewerVersion compares it
 * with the running version, and ShowUpdateDialog shows the offer. The global DownloadURL carries
 * the matched address from the fetch to the dialog's Download button. A check that cannot be made
 * comes back in UpdateOffer::failure or as an Exception from the XML reader, and CheckForUpdate
 * turns either into one warning.
 */
#include "AppUpdate.h"

#include "AppConfig.h"
#include "DesktopLauncher.h"
#include "Exceptions.h"
#include "FLProcess.h"
#include "NumberText.h"
#include "PlainHttpGet.h"
#include "ProgramVersion.h"
#include "UserPrompts.h"

#include <QCoreApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>

#include <pugixml.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

// Written only by FetchUpdateInfo on a match and read by DownloadClick, so the Download button
// opens the address of the last matched check, not one handed to the dialog.
QString DownloadURL;

namespace {

QString Tr(const char *text)
{
    return QCoreApplication::translate("AppUpdate", text);
}

const char *const appupdate_window_caption = QT_TRANSLATE_NOOP("AppUpdate", "Update");
const char *const appupdate_header_caption = QT_TRANSLATE_NOOP("AppUpdate", "An update is available.");
const char *const appupdate_lbl_version = QT_TRANSLATE_NOOP("AppUpdate", "Version:");
const char *const appupdate_lbl_whatsnew = QT_TRANSLATE_NOOP("AppUpdate", "Whats new?");
const char *const appupdate_lbl_question =
    QT_TRANSLATE_NOOP("AppUpdate", "Would you like to download and install this update?");
const char *const appupdate_button_download = QT_TRANSLATE_NOOP("AppUpdate", "Download");
const char *const appupdate_button_no = QT_TRANSLATE_NOOP("AppUpdate", "No");
const char *const appupdate_button_cancel = QT_TRANSLATE_NOOP("AppUpdate", "Cancel");

// An element's attribute values in the order of their names, as the document reader keeps them.
std::vector<QString> AttributesByName(const pugi::xml_node &node)
{
    // Names compare bytewise, and the stable sort keeps duplicate names in document order. For
    // example, <platform version="2" name="Linux" url="u"> sorts to name, url, version, giving
    // "Linux", "u", "2": the platform, address and version that MatchUpdateDocument reads by
    // position.
    std::vector<std::pair<std::string, QString>> attributes;
    for (const pugi::xml_attribute &attribute : node.attributes())
        attributes.emplace_back(attribute.name(), QString::fromUtf8(attribute.value()));
    std::stable_sort(attributes.begin(), attributes.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<QString> values;
    for (auto &attribute : attributes)
        values.push_back(std::move(attribute.second));
    return values;
}

void DebugLines(const QStringList &lines)
{
    if (!DebugMode)
        return;
    for (const QString &line : lines)
        std::printf("%s\n", line.toLocal8Bit().constData());
    // Flushed so that the lines show at once even when standard output is a pipe.
    std::fflush(stdout);
}

// Opened only as a web address: the address comes from the network and goes to the desktop's opener.
bool IsWebAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == "http" || url.scheme() == "https") && !url.host().isEmpty();
}

QLabel *AddLabel(QDialog &dialog, const QString &text, int top, int left)
{
    auto *label = new QLabel(&dialog);
    // Texts from the server are shown as they are, never as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    // Labels are placed by absolute position without a layout, so each one is sized to its text
    // here.
    label->adjustSize();
    label->move(left, top);
    return label;
}

QPushButton *AddButton(QDialog &dialog, const char *name, const QString &caption, int left)
{
    auto *button = new QPushButton(caption, &dialog);
    button->setObjectName(name);
    button->setGeometry(left, 250, 80, 28);
    return button;
}

void DownloadClick(QDialog &dialog)
{
    // The dialog closes whether the address was opened or refused.
    if (IsWebAddress(DownloadURL))
        OpenURL(DownloadURL);
    else
        Prompts().ShowMessage(Tr("The download address is not a web address: %1").arg(DownloadURL));
    dialog.close();
}

} // namespace

UpdateOffer MatchUpdateDocument(const QByteArray &document, const QString &productCode, const QString &platformName,
                                UpdateOffer offer)
{
    pugi::xml_document parsed;
    const pugi::xml_parse_result result = parsed.load_buffer(document.constData(), document.size());
    if (!result)
        throw Exception(std::string(result.description()) + " at byte " + std::to_string(result.offset));
    // Children of the root are products, matched by their first attribute in name order; their
    // children are platforms, matched by their first attribute and needing at least three. Nothing
    // leaves the loops early, so a later match overwrites an earlier one.
    for (const pugi::xml_node &product : parsed.document_element().children()) {
        const std::vector<QString> productAttributes = AttributesByName(product);
        if (productAttributes.empty() || productAttributes[0] != productCode)
            continue;
        for (const pugi::xml_node &platform : product.children()) {
            const std::vector<QString> attributes = AttributesByName(platform);
            if (attributes.size() < 3 || attributes[0] != platformName)
                continue;
            // A matching entry without content keeps the notes of an earlier match or of the given
            // offer. pugixml gives an element's value as empty, so a first child that is an
            // element rather than text empties the notes.
            if (platform.first_child())
                offer.notes = QString::fromUtf8(platform.first_child().value());
            offer.downloadURL = attributes[1];
            offer.version = attributes[2];
            offer.matched = true;
        }
    }
    return offer;
}

UpdateOffer FetchUpdateInfo(const QString &productCode, const QString &platformName, const QString &serverAddress,
                            const UpdateCheckLimits &limits)
{
    const HttpAnswer reply =
        PlainHttpGet(QUrl(serverAddress + "/update_v2.xml"), limits.deadlineMilliseconds, limits.maximumBytes);
    // Results from 100 to 299 count as an answer. Code 0 means no reply came, and the failure is
    // the reason alone; otherwise it names the result, as in "the update server answered 404 Not
    // Found".
    if (reply.code < 100 || reply.code >= 300) {
        const QString reason = reply.failure.isEmpty() ? reply.reason : reply.failure;
        DebugLines({"Update - Error", QString::number(reply.code), reason});
        UpdateOffer none;
        none.failure = reply.code == 0 ? reason : Tr("the update server answered %1 %2").arg(reply.code).arg(reason);
        return none;
    }
    DebugLines({"Connect to update server...", QString::number(reply.code), reply.reason});
    // An unmatched document leaves DownloadURL as it was.
    UpdateOffer offer = MatchUpdateDocument(reply.body, productCode, platformName);
    if (offer.matched)
        DownloadURL = offer.downloadURL;
    return offer;
}

bool IsNewerVersion(const QString &offeredVersion, const QString &runningVersion)
{
    const auto parts = [](const QString &version) {
        std::array<int32_t, 4> numbers{};
        const QStringList texts = version.split('.');
        for (qsizetype i = 0; i < std::min<qsizetype>(texts.size(), 4); ++i)
            numbers[i] = StrToInt(texts[i].toStdString());
        return numbers;
    };
    return parts(offeredVersion) > parts(runningVersion);
}

void ShowUpdateDialog(QWidget *owner, const QString &offeredVersion, const QString &notes)
{
    QDialog dialog(owner);
    dialog.setObjectName("UpdateDialog");
    dialog.setWindowTitle(Tr(appupdate_window_caption));
    dialog.setFixedSize(500, 300);
    if (owner)
        dialog.move(owner->frameGeometry().center() - dialog.rect().center());
    AddLabel(dialog, Tr(appupdate_header_caption), 16, 24);
    AddLabel(dialog, Tr(appupdate_lbl_version), 35, 24);
    AddLabel(dialog, offeredVersion, 35, 100)->setObjectName("UpdateVersion");
    AddLabel(dialog, Tr(appupdate_lbl_whatsnew), 56, 24);
    auto *memo = new QPlainTextEdit(&dialog);
    memo->setObjectName("UpdateNotes");
    memo->setReadOnly(true);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // A memo lays a long text out again at every paint; the notes come from the network.
    memo->setPlainText(ShownFieldText(notes));
    memo->setGeometry(24, 78, 457, 134);
    AddLabel(dialog, Tr(appupdate_lbl_question), 216, 24);
    QObject::connect(AddButton(dialog, "UpdateDownload", Tr(appupdate_button_download), 24), &QPushButton::clicked,
                     &dialog, [&dialog] { DownloadClick(dialog); });
    QObject::connect(AddButton(dialog, "UpdateNo", Tr(appupdate_button_no), 320), &QPushButton::clicked, &dialog,
                     &QDialog::close);
    QObject::connect(AddButton(dialog, "UpdateCancel", Tr(appupdate_button_cancel), 401), &QPushButton::clicked,
                     &dialog, &QDialog::close);
    Prompts().RunModal(dialog);
}

void CheckForUpdate(QWidget *owner, const QString &serverAddress, const UpdateCheckLimits &limits)
{
    UpdateOffer offer;
    try {
        // Only Exception is caught here, which is what MatchUpdateDocument raises for a document
        // that is not well formed.
        offer = FetchUpdateInfo("0", "Linux", serverAddress, limits);
    } catch (const Exception &error) {
        offer.failure = Tr("the update document could not be read: %1").arg(QString::fromStdString(error.what()));
    }
    if (!offer.failure.isEmpty()) {
        Prompts().MessageDlg(QGuiApplication::applicationDisplayName(),
                             Tr("The check for updates could not be made: %1").arg(offer.failure), QMessageBox::Warning,
                             QMessageBox::Ok);
        return;
    }
    if (IsNewerVersion(offer.version, ProgramFileVersion()))
        ShowUpdateDialog(owner, offer.version, offer.notes);
}
