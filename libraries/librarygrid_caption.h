#pragma once
// A grid caption laid out once and drawn again and again. QPainter::drawText(rect, text,
// Option()) lays the text out on every call; a grid repaints the same captions at every scroll,
// so this keeps the laid-out lines and draws them exactly as that call draws them (same lines,
// same positions, same clipping).
#include <QFont>
#include <QSizeF>
#include <QString>
#include <QTextLayout>
#include <QTextOption>

#include <vector>

class QPainter;

namespace glint {

class TCaptionText {
public:
    // Texts drawText rewrites before laying out (line breaks, tabs, length variants) are left
    // to drawText itself.
    static bool Handles(const QString& text);

    // text must be one Handles accepts; box is the drawing rectangle's size. wholeHeight, when
    // given, gets the height of all the text's lines, drawn or not (what QFontMetrics::boundingRect
    // measures for the box's width and the same flags).
    TCaptionText(const QString& text, const QFont& font, const QSizeF& box, Qt::LayoutDirection direction,
                 qreal* wholeHeight = nullptr);
    TCaptionText(const TCaptionText&) = delete;
    TCaptionText& operator=(const TCaptionText&) = delete;

    // Draws with the painter's pen into the box placed at topLeft.
    void Draw(QPainter& painter, const QPointF& topLeft) const;

    // How captions break: at spaces, and a word wider than the line at any character, so that
    // a long name without spaces stays inside its cell.
    static QTextOption Option(Qt::LayoutDirection direction = Qt::LeftToRight);
    // The height of all the text's lines at the width (any text: line breaks are kept).
    static qreal WrappedHeight(const QString& text, const QFont& font, qreal width);
    // The text, or as much of its start as fits the lines with an ellipsis after it.
    static QString Fit(const QString& text, const QFont& font, qreal width, qreal height);

private:
    QTextLayout layout_;
    QSizeF box_;
    // The drawn lines' extent, and each drawn line's horizontal offset in the box.
    qreal width_ = 0, height_ = 0;
    std::vector<qreal> lineOffsets_;
};

} // namespace glint
