#pragma once
// A grid caption laid out once and drawn again and again. QPainter::drawText(rect,
// AlignHCenter | AlignTop | TextWordWrap, text) lays the text out on every call; a grid repaints
// the same captions at every scroll, so this keeps the laid-out lines and draws them exactly as
// that call draws them (same lines, same positions, same clipping).
#include <QFont>
#include <QSizeF>
#include <QString>
#include <QTextLayout>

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

private:
    QTextLayout layout_;
    QSizeF box_;
    // The drawn lines' extent, and each drawn line's horizontal offset in the box.
    qreal width_ = 0, height_ = 0;
    std::vector<qreal> lineOffsets_;
};

} // namespace glint
