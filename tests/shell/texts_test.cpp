/*
 * Checks the program's translatable texts: the numbered message table, and the helpers that read
 * language files and form captions. Message lines replace table entries by their position in the
 * [Messages] section, while form sections are parsed into a caption and a list of names with
 * values, which further helpers split into caption, hint and items. The message table is shared by
 * the whole process, so tests that load into it use a fixture that restores the defaults. The
 * language tests work on values passed in and need no such reset.
 */
#include "appbase/model/texts.h"

#include "platform/codepage.h"

#include <gtest/gtest.h>

namespace glint {
namespace {

// Loaded messages stay in force after a test ends. TearDown also runs when a test has failed, so
// changed texts do not reach the next test.
class Messages : public ::testing::Test {
protected:
    void TearDown() override { ResetMessageTexts(); }
};

TEST_F(Messages, DefaultsStandInPositionOrder)
{
    EXPECT_EQ(MsgText(1), QStringLiteral("None"));
    EXPECT_EQ(MsgText(msgInformation), QStringLiteral("Information"));
    EXPECT_EQ(MsgText(60), QStringLiteral("Save changes in \"%s\"?"));
    EXPECT_EQ(MsgText(msgOK), QStringLiteral("OK"));
    EXPECT_EQ(MsgText(msgTrueColorWarning),
              QStringLiteral("Your current color resolution is less than 24-bit True Color. True Color mode is recommended"));
    EXPECT_EQ(MsgText(122), QStringLiteral("Shift"));
    // Position 31 lies inside the table but its default is empty. 0 and 123 lie just outside it
    // and give an empty text too, not an error.
    EXPECT_TRUE(MsgText(31).isEmpty());
    EXPECT_TRUE(MsgText(0).isEmpty());
    EXPECT_TRUE(MsgText(123).isEmpty());
}

TEST_F(Messages, ThePositionDecidesNotTheNumber)
{
    // The line before the section is ignored. After it the positions run 1 "5=Erase", 2 "garbage",
    // 3 "abc=...", 4 "=no number", 5 "-7= Spaced ", 6 the empty line. A line takes effect only
    // with a number before the "=", but that number's value does not matter.
    LoadMessagesFromLines({QStringLiteral("x=y"), QStringLiteral("[Messages]"), QStringLiteral("5=Erase"),
                           QStringLiteral("garbage"), QStringLiteral("abc=not a number"),
                           QStringLiteral("=no number"), QStringLiteral("-7= Spaced "), QStringLiteral("")});
    EXPECT_EQ(MsgText(1), QStringLiteral("Erase"));
    EXPECT_EQ(MsgText(2), QStringLiteral("About")); // a line without "=" uses up its position
    EXPECT_EQ(MsgText(3), QStringLiteral("&Delete"));
    EXPECT_EQ(MsgText(4), QStringLiteral("Delete|Deletes the selection"));
    EXPECT_EQ(MsgText(5), QStringLiteral(" Spaced ")); // untrimmed
    EXPECT_EQ(MsgText(6), QStringLiteral("Erase|Erases the selection"));
}

TEST_F(Messages, TheSectionLineMustBeExact)
{
    // A leading space or a different letter case hides the section, so neither load changes
    // anything.
    LoadMessagesFromLines({QStringLiteral(" [Messages]"), QStringLiteral("1=Changed")});
    LoadMessagesFromLines({QStringLiteral("[messages]"), QStringLiteral("1=Changed")});
    EXPECT_EQ(MsgText(1), QStringLiteral("None"));
}

TEST(Language, FilesAreUtf8ElseWindows1252)
{
    EXPECT_EQ(DecodeLanguageFile("caf\xC3\xA9"), QStringLiteral("caf\u00E9"));
    // 0xE9 followed by a space is not valid UTF-8, so the whole text is read as Windows-1252,
    // where 0x80 is the euro sign.
    EXPECT_EQ(DecodeLanguageFile("caf\xE9 \x80"), QStringLiteral("caf\u00E9 \u20AC"));
    EXPECT_EQ(DecodeLanguageFile("\xEF\xBB\xBFx"), QStringLiteral("x"));
    // Both line endings split, an empty line in the middle is kept, and the final line break adds
    // no empty entry.
    EXPECT_EQ(SplitLanguageLines(QStringLiteral("a\r\nb\n\nc\n")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QString(), QStringLiteral("c")}));
}

TEST(Language, FormSectionRunsToTheFirstEmptyLine)
{
    const QStringList lines{
        QStringLiteral("[fmOther]"),       QStringLiteral("btOk=Wrong"),
        QStringLiteral(" [fmConfirm] "),   QStringLiteral("Caption = Frage "),
        QStringLiteral("  BtOk = Ja|Sagt ja "), QStringLiteral("no equals sign"),
        QStringLiteral("lb=Nur Hinweis"),  QStringLiteral(""),
        QStringLiteral("btCancel=Late"),
    };
    // Unlike [Messages], the section line may have spaces around it. Names are trimmed and
    // lower-cased, values trimmed, and Caption is kept apart from the entries. The line without
    // "=" is skipped, which leaves btok and lb.
    const TFormSection s = ParseFormSection(lines, QStringLiteral("fmConfirm"));
    ASSERT_TRUE(s.Found);
    EXPECT_TRUE(s.HasCaption);
    EXPECT_EQ(s.Caption, QStringLiteral("Frage"));
    ASSERT_EQ(s.Entries.size(), 2u);
    EXPECT_EQ(s.Entries[0].first, QStringLiteral("btok"));
    EXPECT_EQ(s.Entries[0].second, QStringLiteral("Ja|Sagt ja"));
    EXPECT_EQ(s.Entries[1].first, QStringLiteral("lb"));
    // The form name itself must match in letter case.
    EXPECT_FALSE(ParseFormSection(lines, QStringLiteral("fmconfirm")).Found);
}

TEST(Language, ValueSyntax)
{
    QString caption, hint;
    SplitCaptionHint(QStringLiteral("Ja|Sagt ja"), caption, hint);
    EXPECT_EQ(caption, QStringLiteral("Ja"));
    EXPECT_EQ(hint, QStringLiteral("Sagt ja"));
    // Without a "|" the whole value is the hint. The caption still holds "Ja" from the call
    // before, so this also shows that it is cleared.
    SplitCaptionHint(QStringLiteral("Nur Hinweis"), caption, hint);
    EXPECT_TRUE(caption.isEmpty());
    EXPECT_EQ(hint, QStringLiteral("Nur Hinweis"));

    QStringList items;
    QString rest;
    // The list ends at "!!||". Here "a!b!" stands before that mark, so a third, empty item
    // follows; in the next value it is "a!b", two items. Without the mark the call returns false.
    ASSERT_TRUE(SplitItemsValue(QStringLiteral("a!b!!!||Cap|Hint"), items, rest));
    EXPECT_EQ(items, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QString()}));
    EXPECT_EQ(rest, QStringLiteral("Cap|Hint"));
    ASSERT_TRUE(SplitItemsValue(QStringLiteral("a!b!!||Cap|Hint"), items, rest));
    EXPECT_EQ(items, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_FALSE(SplitItemsValue(QStringLiteral("a!b|Hint"), items, rest));
}

TEST(Language, Wordings)
{
    EXPECT_EQ(IconToCursorWording(QStringLiteral("Save an icon as Icon")), QStringLiteral("Save a cursor as Cursor"));
    EXPECT_EQ(IconToCursorWording(QStringLiteral("An Icon")), QStringLiteral("An Cursor"));
    EXPECT_EQ(CursorToIconWording(QStringLiteral("Find a cursor, a Cursor")),
              QStringLiteral("Find an icon, an Icon"));
    EXPECT_EQ(CursorToIconWording(IconToCursorWording(QStringLiteral("Edit an icon"))),
              QStringLiteral("Edit an icon"));
}

TEST(Language, FormatFillsOnlyMatchingPlaceholders)
{
    struct Case {
        QString pattern;
        QString expected;
    };
    // A single number is passed, so a second "%d" stays as written. Unknown placeholders and a
    // lone "%" at the end are kept too.
    const Case cases[] = {
        {QStringLiteral("Frame %d of %d"), QStringLiteral("Frame 3 of %d")},
        {QStringLiteral("%s: %d"), QStringLiteral("%s: 3")}, // "%s" never takes a number
        {QStringLiteral("100%% %d"), QStringLiteral("100% 3")},
        {QStringLiteral("%x %n %d %"), QStringLiteral("%x %n 3 %")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatText(c.pattern, {int64_t(3)}), c.expected) << c.pattern.toStdString();
    EXPECT_EQ(FormatText(QStringLiteral("Save changes in \"%s\"?"), {QStringLiteral("a.ico")}),
              QStringLiteral("Save changes in \"a.ico\"?"));
    // Surplus arguments are ignored.
    EXPECT_EQ(FormatText(QStringLiteral("%d of %d"), {int64_t(1), int64_t(2), int64_t(9)}), QStringLiteral("1 of 2"));
}

} // namespace
} // namespace glint
