/*
 * Checks text conversion between strings and the two code pages, the file text form built on them,
 * and the integer helpers for rounding and division. The page tables are compared with an external
 * iconv process, so that test needs the tool installed. The other tests use round trips and
 * expected bytes written out by hand. File text is stored in the page where that can hold it and
 * in UTF-8 otherwise, and reading has to tell the two apart from the bytes alone.
 */
#include "platform/codepage.h"
#include "platform/arith.h"
#include "support/QtPrint.h"
#include "support/ScriptNames.h"
#include "support/Oracle.h"
#include <QProcess>
#include <gtest/gtest.h>

using namespace glint;

namespace {
// Debian's iconv as the independent reference of the two tables.
QString IconvDecode(const QByteArray& bytes, const char* page) {
    QProcess p;
    p.start("iconv", {"-f", page, "-t", "UTF-8"});
    p.write(bytes);
    // Gives iconv its end of input; without it the process would keep waiting for more and the
    // wait below would time out.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(test::kToolHangMs)) << "iconv (package libc-bin) did not run";
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

TEST(CodePage, TablesAgreeWithIconv) {
    struct Case { TCodePage cp; const char* name; } cases[] = {
        {TCodePage::Cp1252, "CP1252"}, {TCodePage::Cp1251, "CP1251"}};
    for (const auto& c : cases) {
        QByteArray all;
        // Bytes for which the table gives 0 are left out, because iconv stops with an error at a
        // byte the page does not define.
        for (int b = 1; b < 256; ++b)
            if (CodePageChar(uint8_t(b), c.cp) != 0) all.append(char(b));
        EXPECT_EQ(FromCodePage(all, c.cp), IconvDecode(all, c.name)) << c.name;
        EXPECT_EQ(ToCodePage(FromCodePage(all, c.cp), c.cp), all) << c.name;
    }
}

// Includes the bytes skipped above, so even those must decode to distinct characters that encode
// back.
TEST(CodePage, EveryByteSurvivesARoundTrip) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(char(b));
    for (auto cp : {TCodePage::Cp1252, TCodePage::Cp1251})
        EXPECT_EQ(ToCodePage(FromCodePage(all, cp), cp), all);
    EXPECT_EQ(ToCp1252(QString::fromUtf8("\u0416")), QByteArray("?"));
    EXPECT_EQ(ToCp1251(QString::fromUtf8("\u0416")), QByteArray("\xC6"));
}

TEST(FileText, PageWhereItHoldsTheTextUtf8Otherwise) {
    for (const auto& n : test::ScriptNames()) {
        SCOPED_TRACE(n.what);
        EXPECT_EQ(ToFileText(n.text).toHex(' '), n.stored.toHex(' '));
        EXPECT_EQ(FromFileText(n.stored), n.text);
    }
    // Bytes of an old file that are not UTF-8 read as the page and go back unchanged.
    QByteArray all;
    for (int b = 0; b < 256; ++b) all.append(char(b));
    // Not valid UTF-8: 0x80 follows 0x7F as a continuation byte with no lead byte.
    EXPECT_EQ(FromFileText(all), FromCp1252(all));
    EXPECT_EQ(ToFileText(FromFileText(all)), all);
    EXPECT_EQ(FromFileText(QByteArray("\xe9t\xe9")), QString::fromUtf16(u"\u00e9t\u00e9"));
    EXPECT_EQ(FromFileText(QByteArray("plain")), QStringLiteral("plain"));
    const QString marked = QString::fromUtf16(u"\ufeffx");
    EXPECT_EQ(FromFileText(ToFileText(marked)), marked);
    EXPECT_TRUE(FromFileText(QByteArray()).isEmpty());
}

TEST(FileText, ShortenedByWholeCharacters) {
    // The limit counts stored bytes, not characters: 200 two-byte characters under 255 keep 127,
    // which is 254 bytes.
    struct Case {
        const char* what;
        QString text;
        qsizetype max;
        QByteArray stored;
    } cases[] = {
        {"page text", QString(300, QChar(0xe9)), 255, QByteArray(255, '\xe9')},
        {"two-byte characters", QString(200, QChar(0x416)), 255, QString(127, QChar(0x416)).toUtf8()},
        {"a character cut in its middle", QStringLiteral("ab") + QString(2, QChar(0x56fe)), 6,
         (QStringLiteral("ab") + QChar(0x56fe)).toUtf8()},
        {"a surrogate pair at the end", QString(253, u'a') + QString::fromUtf16(u"\U0001F3A8"), 255,
         QByteArray(253, 'a')},
        {"fits", QString::fromUtf16(u"\u0416"), 2, QByteArray("\xd0\x96")},
        {"room for nothing", QString::fromUtf16(u"\u0416"), 1, QByteArray()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray bytes = ToFileText(c.text, c.max);
        EXPECT_EQ(bytes.toHex(' '), c.stored.toHex(' '));
        // A character cut in half would decode to something that is not a prefix of the text.
        EXPECT_TRUE(c.text.startsWith(FromFileText(bytes)));
    }
}

TEST(Arith, RoundIsHalfToEvenAndClamps) {
    struct { double x; int32_t r; } cases[] = {
        {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {2.4999, 2}, {1e20, INT32_MAX}, {-1e20, INT32_MIN}};
    for (auto c : cases) EXPECT_EQ(Round(c.x), c.r) << c.x;
    EXPECT_EQ(Trunc(-2.7), -2);
    // Division truncates toward zero and the remainder takes the dividend's sign: -3 * 2 + -1 =
    // -7.
    EXPECT_EQ(Div(-7, 2), -3);
    EXPECT_EQ(Mod(-7, 2), -1);
}
