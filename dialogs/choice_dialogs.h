#pragma once
// Small questions: a cursor's hot spot, one line of a list, and how to paste a picture the
// clipboard holds both as a bitmap and as a metafile.
#include "widgets/windowutils.h"

#include <QDialog>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace Ui {
class fmSetCursorHotSpot;
class fmListBoxSelect;
class fmSelPaste;
} // namespace Ui

namespace glint {

class THotSpotDialog : public QDialog {
    Q_OBJECT
public:
    explicit THotSpotDialog(QWidget* parent = nullptr);
    ~THotSpotDialog() override;
    std::unique_ptr<Ui::fmSetCursorHotSpot> ui;
    int X = 0, Y = 0;
    // The boxes as they read when the dialog closes.
    void done(int result) override;
};

class TListSelectDialog : public QDialog {
    Q_OBJECT
public:
    explicit TListSelectDialog(QWidget* parent = nullptr);
    ~TListSelectDialog() override;
    std::unique_ptr<Ui::fmListBoxSelect> ui;
    // The OK button's check: raises "List item not selected" while a non-empty list has none.
    void CheckSelection() const;
};

class TPasteChoiceDialog : public QDialog {
    Q_OBJECT
public:
    explicit TPasteChoiceDialog(QWidget* parent = nullptr);
    ~TPasteChoiceDialog() override;
    std::unique_ptr<Ui::fmSelPaste> ui;
};

// The hot spot's two signed 16-bit halves: X low, Y high.
inline int HotSpotX(uint32_t hotSpot) { return int16_t(hotSpot & 0xFFFF); }
inline int HotSpotY(uint32_t hotSpot) { return int16_t(hotSpot >> 16); }
inline uint32_t MakeHotSpot(int x, int y) { return uint32_t(uint16_t(x)) | uint32_t(uint16_t(y)) << 16; }

// True on OK, with the spin edits' values packed into hotSpot; Enter in either edit is OK.
bool AskCursorHotSpot(uint32_t& hotSpot, const TDialogRunner& runner = {});
// The index of the chosen line, -1 on Cancel or for an empty list. A non-empty caption replaces
// the dialog's; an empty prompt shrinks its label.
int SelectFromList(const QString& caption, const QString& prompt, const QStringList& lines, int index,
                   const TDialogRunner& runner = {});
// True on OK: asMetafile tells the choice, and a ticked "Do not prompt" box makes remembered 1
// (metafile) or 2 (bitmap). Cancel makes remembered 0. The last choice is kept in the settings
// file at once.
bool AskPasteFormat(bool& asMetafile, int& remembered, const TDialogRunner& runner = {});

} // namespace glint
