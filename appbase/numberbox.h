#pragma once
// A number box that takes every whole number typed into it. A plain spin box refuses the key
// that would leave its range, so typing 400 where 361 is the most reads 40; here the value read
// while the text is out of range is the nearest limit, which the window's rules for such values
// (an angle wrapping round, a reset) then act on. Values set, arrows and the text left once the
// box loses the focus stay within the range.
#include <QSpinBox>

namespace glint {

class TNumberBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;

protected:
    QValidator::State validate(QString& text, int& pos) const override;
    int valueFromText(const QString& text) const override;
};

} // namespace glint
