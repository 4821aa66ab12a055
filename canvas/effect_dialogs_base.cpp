/*
 * Helpers for the effect dialogs: keeping a number box and a bar equal, centring, and colour
 * swatches.
 */
#include "canvas/effect_dialogs_base.h"

#include "dialogs/value_dialogs.h"
#include "widgets/windowutils.h"

#include <QApplication>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>

namespace glint {

void BindValuePair(QSpinBox* edit, QSlider* bar)
{
    QObject::connect(edit, &QSpinBox::valueChanged, bar, [edit, bar] {
        const int v = NumberBoxValue(edit);
        // Setting only a differing value ends the echo between the two controls.
        if (bar->value() != v)
            bar->setValue(v);
    });
    QObject::connect(bar, &QSlider::valueChanged, edit, [edit](int v) {
        if (edit->value() != v)
            edit->setValue(v);
    });
}

int PreviewOffset(int box, int picture)
{
    const int d = (box - picture) / 2;
    // A box of 35 and a picture of 32 give 1, so 0; a larger picture gives a negative margin, also
    // 0.
    return d < 2 ? 0 : d;
}

void CentreOnMainWindow(QWidget* form)
{
    if (QWidget* main = QApplication::activeWindow())
        CentreWindowOn(form, main);
}

void ShowButtonColor(QPushButton* button, TColor color)
{
    QPixmap swatch(16, 16);
    // TColor holds red in its lowest byte.
    swatch.fill(QColor(int(color & 0xFF), int(color >> 8 & 0xFF), int(color >> 16 & 0xFF)));
    button->setIcon(QIcon(swatch));
}

} // namespace glint
