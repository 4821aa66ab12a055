/*
 * Breaks caption text into lines once and then paints those lines repeatedly without laying them
 * out again. The constructor does the line breaking and keeps each drawn line's centring offset,
 * which Draw only adds to the painting position. Measuring goes through the same constructor, so
 * Fit, which searches for the longest start that fits, judges heights by the same line breaks that
 * are later drawn.
 */
#include "libraries/librarygrid_caption.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLine>
#include <QtMath>

namespace glint {

bool TCaptionText::Handles(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c == u'\r' || c == u'\n' || c == u'\t' || c == u'\x9c')
            return false;
    return true;
}

TCaptionText::TCaptionText(const QString& text, const QFont& font, const QSizeF& box, Qt::LayoutDirection direction,
                           qreal* wholeHeight)
    : layout_(text, font), box_(box)
{
    // The options and line loop of drawText: left-aligned lines (centred when drawn), each line
    // on a whole pixel, and no line drawn after the one that reaches the box's bottom.
    QTextOption option = Option(direction);
    option.setAlignment(Qt::AlignLeft);
    layout_.setTextOption(option);
    layout_.setCacheEnabled(true);
    const QFontMetricsF fm(font);
    const qreal lineWidth = qMax<qreal>(0, box.width());
    const qreal leading = fm.leading();
    qreal height = -leading;
    int drawn = -1;
    layout_.beginLayout();
    for (;;) {
        QTextLine line = layout_.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(lineWidth);
        height += leading;
        height = qCeil(height);
        line.setPosition(QPointF(0., height));
        height += line.ascent() + line.descent();
        // Lines past the last drawn one are laid out only for wholeHeight and must not widen the
        // extent Draw checks.
        if (drawn >= 0)
            continue;
        width_ = qMax(width_, line.naturalTextWidth());
        // In a box 30 high, lines ending at 14, 28 and 42 give three drawn lines, the third
        // crossing the bottom edge.
        if (height >= box.height()) {
            drawn = line.lineNumber() + 1;
            height_ = height;
            if (!wholeHeight)
                break;
        }
    }
    layout_.endLayout();
    if (drawn < 0) {
        drawn = layout_.lineCount();
        height_ = height;
    }
    if (wholeHeight)
        *wholeHeight = height;
    // The offset is negative for a line wider than the box, which then overhangs both sides
    // equally.
    for (int i = 0; i < drawn; ++i)
        lineOffsets_.push_back((box.width() - layout_.lineAt(i).horizontalAdvance()) / 2);
}

void TCaptionText::Draw(QPainter& painter, const QPointF& topLeft) const
{
    if (painter.pen().style() == Qt::NoPen)
        return;
    const QRectF r(topLeft, box_);
    // Clipping is set, and the painter state saved, only when the drawn lines spill out of the
    // box.
    const bool clip = !r.contains(QRectF(r.x() + (r.width() - width_) / 2, r.y(), width_, height_));
    if (clip) {
        painter.save();
        painter.setClipRect(r, Qt::IntersectClip);
    }
    for (size_t i = 0; i < lineOffsets_.size(); ++i)
        layout_.lineAt(int(i)).draw(&painter, QPointF(r.x() + lineOffsets_[i], r.y()));
    if (clip)
        painter.restore();
}

QTextOption TCaptionText::Option(Qt::LayoutDirection direction)
{
    QTextOption option(Qt::AlignHCenter | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(direction);
    return option;
}

qreal TCaptionText::WrappedHeight(const QString& text, const QFont& font, qreal width)
{
    // The rewriting drawText does first: line breaks kept, the first of several length variants.
    QString shown = text;
    if (!Handles(shown)) {
        shown = text.section(QChar(u'\x9c'), 0, 0);
        // Pairs go first, or the loop below would turn each into two line breaks.
        shown.replace(QLatin1String("\r\n"), QString(QChar::LineSeparator));
        for (QChar& c : shown)
            if (c == u'\n' || c == u'\r')
                c = QChar::LineSeparator;
            else if (c == u'\t')
                c = u' ';
    }
    if (shown.isEmpty())
        return QFontMetricsF(font).height();
    qreal whole = 0;
    // The zero box height doesn't shorten the result: with wholeHeight given, the loop runs
    // through every line.
    const TCaptionText laid(shown, font, QSizeF(width, 0), Qt::LeftToRight, &whole);
    return whole;
}

QString TCaptionText::Fit(const QString& text, const QFont& font, qreal width, qreal height)
{
    if (WrappedHeight(text, font, width) <= height)
        return text;
    // The longest start that fits with the ellipsis: fewer characters never take more lines.
    const QString ellipsis(QChar(0x2026));
    // The whole text has already failed, so the search starts one character below it. A length of
    // 0 is never measured: the ellipsis alone is returned even if it is too tall.
    qsizetype low = 0, high = text.size() - 1;
    while (low < high) {
        // Rounding up keeps the loop moving: with low 3 and high 4, rounding down would try 3
        // forever.
        const qsizetype mid = (low + high + 1) / 2;
        if (WrappedHeight(text.left(mid) + ellipsis, font, width) <= height)
            low = mid;
        else
            high = mid - 1;
    }
    // Not in the middle of a surrogate pair.
    if (low > 0 && text[low - 1].isHighSurrogate())
        --low;
    return text.left(low) + ellipsis;
}

} // namespace glint
