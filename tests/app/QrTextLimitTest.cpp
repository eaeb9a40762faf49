#include "FakePrompts.h"
#include "QRCode.h"
#include "QtPrinters.h"
#include "SpeedButton.h"
#include "TemporaryConfig.h"
#include "qrgenerator.h"

#include <QPlainTextEdit>
#include <gtest/gtest.h>

namespace {

QString TooLongMessage(qsizetype bytes)
{
    return QString("The text is too long for a QR code: it takes %1 bytes as UTF-8, and a code holds at most 2331.")
        .arg(bytes);
}

TEST(Utf8Size, CountsTheBytesQtWrites)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QString texts[] = {
        "",
        "plain",
        QString::fromUtf8("Zürich äöü ß"),
        QString::fromUtf8("東京 عربى"),
        emoji + "a" + emoji,
        QString(QChar(0xD83D)) + "lone high",
        "lone low" + QString(QChar(0xDE00)),
        QString(QChar(0xDE00)) + QString(QChar(0xD83D)),
        QString(QChar(0x7FF)) + QString(QChar(0x800)) + QString(QChar(0xFFFF)),
    };
    for (const QString &text : texts)
        EXPECT_EQ(Utf8Size(text), text.toUtf8().size()) << text.toStdString();
}

// The encoder works through all of its data before it finds that no version holds it: a text too long is
// refused on its length, before any of it is encoded, and the message says how long it is and what fits.
class QrTextLimitTest : public testing::Test {
protected:
    // Create pressed with `text` in the memo: the messages shown and the bytes the encoder was given.
    std::pair<std::vector<QString>, qint64> Create(const QString &text)
    {
        prompts_.messages.clear();
        form_.Memo1->setPlainText(text);
        const qint64 before = form_.BarcodeQR1->BytesEncoded();
        form_.BGRASpeedButton1->click();
        return {prompts_.messages, form_.BarcodeQR1->BytesEncoded() - before};
    }

    TemporaryConfig config_;
    FakePrompts prompts_;
    TQRForm form_;
};

TEST_F(QrTextLimitTest, ATextOverTheLimitIsRefusedWithoutEncodingAndNamesItsLengthAndTheLimit)
{
    // Pasted texts come with line breaks; ten thousand characters a line.
    const QString latinLine = QString(9999, 'a') + '\n';
    const QString cjkLine = QString(2999, QChar(0x6771)) + '\n';
    const struct {
        const char *name;
        QString text;
        qsizetype bytes;
    } cases[] = {
        {"one byte over", QString(QRCodeCapacity + 1, 'a'), QRCodeCapacity + 1},
        {"two-byte letters", QString(1166, QChar(0xE9)), 2332},
        {"ten million", latinLine.repeated(1000), 10'000'000},
        {"three million CJK", cjkLine.repeated(1000), 1000 * (2999 * 3 + 1)},
    };
    for (const auto &c : cases) {
        const auto [messages, encoded] = Create(c.text);
        EXPECT_EQ(encoded, 0) << c.name;
        EXPECT_EQ(messages, std::vector<QString>{TooLongMessage(c.bytes)}) << c.name;
        EXPECT_FALSE(form_.BarcodeQR1->Code().has_value()) << c.name;
    }
}

TEST_F(QrTextLimitTest, ATextThatFitsIsEncodedWhole)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    const struct {
        const char *name;
        QString text;
    } cases[] = {
        {"at the limit", QString(QRCodeCapacity, 'a')},
        {"two-byte letters at the limit", QString(1165, QChar(0xE9)) + "a"},
        {"emoji at the limit", emoji.repeated(582) + "abc"},
    };
    for (const auto &c : cases) {
        const auto [messages, encoded] = Create(c.text);
        EXPECT_EQ(encoded, QRCodeCapacity) << c.name;
        EXPECT_TRUE(messages.empty()) << c.name;
        ASSERT_TRUE(form_.BarcodeQR1->Code().has_value()) << c.name;
        // Version 40: 177 modules a side.
        EXPECT_EQ(form_.BarcodeQR1->Code()->Size(), 177) << c.name;
    }
}

} // namespace
