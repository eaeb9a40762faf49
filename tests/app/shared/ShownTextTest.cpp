/*
 * Checks ShownText, which shortens the text that message boxes show, and checks that texts going
 * through Prompts() and ShowingLoadErrors are cut by it. The first test gives the limits by
 * example: up to 2000 characters and 25 lines stay whole, and anything longer is cut and marked
 * with an ellipsis. The second puts FakePrompts in place, so the texts are captured instead of
 * shown.
 */
#include "Exceptions.h"
#include "FakePrompts.h"
#include "UserPrompts.h"

#include <gtest/gtest.h>

namespace {

TEST(ShownText, ShortTextsStayLongOnesAreCutWithAMark)
{
    struct Case {
        const char *name;
        QString text;
        QString shown;
    };
    // This character takes two UTF-16 units, and the case below checks that a cut at 2000 drops it
    // whole rather than splitting it.
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");
    const Case cases[] = {
        {"empty", "", ""},
        {"a message", "Not enough memory", "Not enough memory"},
        {"2000 characters", QString(2000, 'a'), QString(2000, 'a')},
        {"2001 characters", QString(2001, 'a'), QString(2000, 'a') + "…"},
        {"25 lines", QString("line\n").repeated(24) + "last", QString("line\n").repeated(24) + "last"},
        {"100 lines", QString("line\n").repeated(100), QString("line\n").repeated(24) + "line…"},
        {"a character in two halves at the cut", QString(1999, 'a') + face + "b", QString(1999, 'a') + "…"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ShownText(c.text), c.shown) << c.name;
}

// The prompts in force (here the test's) get every box's text cut, whoever words it.
TEST(ShownText, BoxesGetTheirTextsCut)
{
    FakePrompts prompts;
    const QString longText = QString("word ").repeated(500000);
    Prompts().ShowMessage(longText);
    // The thrown text should arrive as a question that starts with the quoted path and is cut to
    // 2000 characters in all, followed by the ellipsis.
    ShowingLoadErrors("/pics/deep.pdn", [&] { throw Exception(longText.toStdString()); });
    ASSERT_EQ(prompts.messages.size(), 1u);
    // "word " is 5 characters long, so 400 copies make exactly 2000 characters.
    EXPECT_EQ(prompts.messages[0], QString("word ").repeated(400) + "…");
    ASSERT_EQ(prompts.questions.size(), 1u);
    const QString opening = QStringLiteral("\"\u2068/pics/deep.pdn\u2069\" could not be opened:\n");
    EXPECT_EQ(prompts.questions[0].text, opening + QString("word ").repeated(400).left(2000 - opening.size()) + "…");
}

} // namespace
