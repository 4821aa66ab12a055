// Grid captions laid out once and drawn many times draw exactly what QPainter::drawText draws
// for the same rectangle and text option (wrapped lines, long words broken, centring, the line
// that reaches the bottom, the clip of a text larger than its box), and measure what the
// painter's boundingRect measures.
#include "libraries/librarygrid_caption.h"

#include "support/GuiApp.h"

#include <QFont>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextOption>
#include <QtMath>

#include <gtest/gtest.h>

namespace glint {
namespace {

QImage Blank()
{
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(QColor(0x33, 0x33, 0x33));
    return image;
}

// The text into rect on a fresh picture, through drawText or through the kept layout.
template <typename Draw>
QImage Picture(const QFont& font, Qt::LayoutDirection direction, Draw draw)
{
    QImage image = Blank();
    QPainter p(&image);
    p.setFont(font);
    p.setLayoutDirection(direction);
    p.setPen(QColor(0xCC, 0xCC, 0xCC));
    draw(p);
    return image;
}

TEST(GridCaption, DrawsWhatDrawTextDraws)
{
    test::EnsureGuiApp();
    QFont large = QGuiApplication::font();
    large.setPixelSize(17);
    large.setBold(true);
    const QString texts[] = {
        QStringLiteral("Item 1"),
        QStringLiteral("A caption long enough to wrap over several lines"),
        QStringLiteral("Supercalifragilisticexpialidocious"),
        QStringLiteral("  spaced   out  words "),
        QStringLiteral("Cut off\u2026"),
        QStringLiteral("i i i i i i i i i i i i i i i i i i i i"),
        QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd mixed"),
    };
    // Box sizes: wide, narrow (wraps), one line high, lower than a line, two lines, no width.
    const QSize boxes[] = {{140, 40}, {58, 60}, {70, 15}, {70, 6}, {44, 31}, {0, 20}};
    for (const QFont& font : {QGuiApplication::font(), large})
        for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft})
            for (const QString& text : texts)
                for (const QSize& box : boxes) {
                    const QRect rect(QPoint(7, 11), box);
                    ASSERT_TRUE(TCaptionText::Handles(text));
                    QTextOption option(Qt::AlignHCenter | Qt::AlignTop);
                    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                    option.setTextDirection(direction);
                    QRectF measured;
                    const QImage expected = Picture(font, direction, [&](QPainter& p) {
                        p.drawText(QRectF(rect), text, option);
                        measured = p.boundingRect(QRectF(0, 0, box.width(), 0), text, option);
                    });
                    qreal wholeHeight = 0;
                    const TCaptionText caption(text, font, QSizeF(box), direction, &wholeHeight);
                    // The height of every line, as the painter measures the wrapped text.
                    if (direction == Qt::LeftToRight) {
                        EXPECT_EQ(qCeil(wholeHeight), qCeil(measured.height()))
                            << text.toStdString() << " in " << box.width();
                        EXPECT_EQ(qCeil(TCaptionText::WrappedHeight(text, font, box.width())),
                                  qCeil(measured.height()))
                            << text.toStdString() << " in " << box.width();
                    }
                    // Laid out with or without the whole height, drawn twice at another place
                    // and once where drawText drew: the same pixels.
                    const TCaptionText plain(text, font, QSizeF(box), direction);
                    for (const TCaptionText* kept : {&caption, &plain}) {
                        const QImage drawn = Picture(font, direction, [&](QPainter& p) {
                            kept->Draw(p, QPointF(60, 70));
                            p.fillRect(QRect(0, 0, 160, 120), QColor(0x33, 0x33, 0x33));
                            kept->Draw(p, QPointF(rect.topLeft()));
                        });
                        EXPECT_TRUE(drawn == expected)
                            << text.toStdString() << " in " << box.width() << "x" << box.height() << ", font "
                            << font.toString().toStdString() << ", direction " << int(direction)
                            << (kept == &plain ? "" : ", whole height");
                    }
                }
}

TEST(GridCaption, FitKeepsTheLongestStartThatFitsWithAnEllipsis)
{
    test::EnsureGuiApp();
    const QFont font = QGuiApplication::font();
    const qreal line = QFontMetricsF(font).height();
    const QString ellipsis(QChar(0x2026));
    struct Row {
        QString text;
        int width;
        int lines;
    } rows[] = {
        {QString(60, QLatin1Char('H')), 60, 2},
        {QStringLiteral("HHHH HHHH HHHH HHHH HHHH HHHH HHHH"), 60, 2},
        {QString(60, QLatin1Char('i')), 20, 1},
        {QStringLiteral("two\nlines and then a great deal more text"), 80, 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        const qreal height = row.lines * line;
        const QString fitted = TCaptionText::Fit(row.text, font, row.width, height);
        ASSERT_TRUE(fitted.endsWith(ellipsis)) << fitted.toStdString();
        const QString kept = fitted.chopped(1);
        EXPECT_TRUE(row.text.startsWith(kept));
        EXPECT_LE(TCaptionText::WrappedHeight(fitted, font, row.width), height);
        EXPECT_GT(TCaptionText::WrappedHeight(row.text.left(kept.size() + 1) + ellipsis, font, row.width), height);
    }
    EXPECT_EQ(TCaptionText::Fit(QStringLiteral("Short"), font, 80, 2 * line), QStringLiteral("Short"));
}

TEST(GridCaption, LeavesRewrittenTextsToDrawText)
{
    for (const char* text : {"two\nlines", "tab\there", "cr\rhere", ""})
        EXPECT_FALSE(TCaptionText::Handles(QString::fromUtf8(text))) << text;
    EXPECT_FALSE(TCaptionText::Handles(QStringLiteral("length\u009cvariant")));
    EXPECT_TRUE(TCaptionText::Handles(QStringLiteral("Plain & simple")));
}

} // namespace
} // namespace glint
