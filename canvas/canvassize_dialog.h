#pragma once
// The canvas size question: the new width and height, a size mode and where the old picture sits
// on the new canvas (two placement characters, "*" meaning an exact shift).
#include "widgets/windowutils.h"

#include <QDialog>

#include <array>
#include <memory>

namespace Ui {
class fmCanvasSize;
}

namespace glint {

class TImageButton;

// 0 exact size, 1 square by the largest side, 2 rectangle by the object.
enum TCanvasSizeMode : int { csmExact = 0, csmLargestSide = 1, csmObject = 2 };

class TCanvasSizeDialog : public QDialog {
    Q_OBJECT
public:
    explicit TCanvasSizeDialog(QWidget* parent = nullptr);
    ~TCanvasSizeDialog() override;
    std::unique_ptr<Ui::fmCanvasSize> ui;

    int InWidth = 0, InHeight = 0;
    QChar InH = u'C', InV = u'C';

    // The placement buttons row by row: LT, CT, RT, LC, CC, RC, LB, CB, RB.
    std::array<TImageButton*, 9> Buttons() const;
    // Sets the controls from the incoming values (the form's activation).
    void Activate();
    // The placement characters and shifts of the controls.
    void Placement(QChar& h, QChar& v, int& dx, int& dy) const;
    int SizeMode() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void PaintButtons(TImageButton* pressed);
    void SizeModeChanged();
    void ShiftBoxesChanged();
};

// True on OK; then all seven values are written (a shift is 0 while its box is off).
bool ExecuteCanvasSize(int& width, int& height, QChar& horizontal, QChar& vertical, int& shiftX, int& shiftY,
                       int& sizeMode, const TDialogRunner& runner = {});

} // namespace glint
