#include "canvas/ueffectbase.h"

#include "shell/uselTrack.h"

#include <QSlider>
#include <QSpinBox>

namespace glint {

void BindValuePair(QSpinBox* edit, QSlider* bar)
{
    QObject::connect(edit, &QSpinBox::valueChanged, bar, [edit, bar] {
        const int v = NumberBoxValue(edit);
        if (bar->value() != v)
            bar->setValue(v);
    });
    QObject::connect(bar, &QSlider::valueChanged, edit, [edit, bar](int v) {
        if (edit->value() != v)
            edit->setValue(v);
    });
}

} // namespace glint
