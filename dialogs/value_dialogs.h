#pragma once
// The small number questions: one value in a range with a track bar ("Value"), and a width and
// height ("Select Custom Icon Size", "Select Custom Grid Size").
#include "widgets/windowutils.h"

#include <QDialog>

#include <initializer_list>
#include <memory>

class QSpinBox;

namespace Ui {
class fmSelTrack;
class fmCustomSize;
} // namespace Ui

namespace glint {

class TValueDialog : public QDialog {
    Q_OBJECT
public:
    explicit TValueDialog(QWidget* parent = nullptr);
    ~TValueDialog() override;
    std::unique_ptr<Ui::fmSelTrack> ui;
};

class TCustomSizeDialog : public QDialog {
    Q_OBJECT
public:
    explicit TCustomSizeDialog(QWidget* parent = nullptr);
    ~TCustomSizeDialog() override;
    std::unique_ptr<Ui::fmCustomSize> ui;
    int Width = 20;
    int Height = 20;

    void done(int result) override;
};

// Enter in any of the number boxes closes the dialog with OK, Esc with Cancel.
void WatchEnterAndEsc(QDialog* dialog, std::initializer_list<QSpinBox*> boxes);

// A number box reads its text as a whole number, or as its minimum when the text is not one.
int NumberBoxValue(const QSpinBox* box);

// True on OK; value becomes the chosen one. An empty label shows the caption as the label.
bool AskTrackValue(const QString& caption, const QString& label, int minimum, int maximum, int& value,
                   const TDialogRunner& runner = {});
// Width and height 1..255; unchanged on Cancel.
bool AskCustomSize(int& width, int& height, const TDialogRunner& runner = {});
// The same as the custom grid size: 0..255.
bool AskCustomGridSize(int& width, int& height, const TDialogRunner& runner = {});

} // namespace glint
