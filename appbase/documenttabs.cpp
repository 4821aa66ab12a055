#include "appbase/documenttabs.h"

#include <QEvent>
#include <QStyleOptionTab>

namespace glint {

namespace {

// The measure kept for the tab's text, else the one the tab bar makes, kept. Names of documents
// closed long ago go now and then, so that the measures kept stay near the tabs there are.
template <typename TMeasure>
QSize Kept(QHash<QString, QSize>& kept, const QString& text, int tabs, TMeasure measure)
{
    if (const auto known = kept.constFind(text); known != kept.cend())
        return *known;
    if (kept.size() > 4 * tabs + 64)
        kept.clear();
    const QSize size = measure();
    kept.insert(text, size);
    return size;
}

} // namespace

QSize TDocumentTabs::tabSizeHint(int index) const
{
    return Kept(sizes_, tabText(index), count(), [&] { return QTabBar::tabSizeHint(index); });
}

QSize TDocumentTabs::minimumTabSizeHint(int index) const
{
    return Kept(shortest_, tabText(index), count(), [&] { return QTabBar::minimumTabSizeHint(index); });
}

void TDocumentTabs::initStyleOption(QStyleOptionTab* option, int index) const
{
    const QRect place = tabRect(index);
    if (place.isValid() && place.right() >= 0 && place.left() <= width()) {
        QTabBar::initStyleOption(option, index);
        return;
    }
    // Out of view the tab is not painted: its place is what is asked of it.
    option->state = QStyle::State_Enabled;
    option->direction = layoutDirection();
    option->rect = place;
    option->shape = shape();
    option->documentMode = documentMode();
    option->tabIndex = index;
}

void TDocumentTabs::changeEvent(QEvent* event)
{
    // What a text measures depends on the font and the style.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        sizes_.clear();
        shortest_.clear();
    }
    QTabBar::changeEvent(event);
}

} // namespace glint
