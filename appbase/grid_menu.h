#pragma once
// The image-grid drop-down picker (pen shapes, brush and spray sizes): the images of a list as a
// grid of image buttons; made at start-up and kept for the whole run.
#include "appbase/model/glyphlist.h"
#include "appbase/linewidth_menu.h"

#include <vector>

namespace Ui {
class fmGridMenu;
}

namespace glint {

class TGridMenu : public TDropDownPicker {
    Q_OBJECT
public:
    explicit TGridMenu(QWidget* parent = nullptr);
    ~TGridMenu() override;
    std::unique_ptr<Ui::fmGridMenu> ui;
    TGlyphList il;
    int ItemIndex = -1;
    int Columns = 0; // as asked
    int Cols = 1, Rows = 1;
    std::vector<TImageButton*> Buttons;
    std::function<void(TGridMenu*)> Callback;

    void BuildGrid(int index);
    int PressedIndex() const;
    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// Columns: the asked number when 1 or more, else the rounded square root of the count (at
// least 1); rows: the fewest that hold the count (at least 1).
void GridMenuLayout(int count, int asked, int& columns, int& rows);

// Made at start-up, in the owner of the windows made once.
void CreateGridMenu(TAppWindows& windows);
// The owner's picker: modal for a menu item (answered by runner when given), else shown without
// blocking. Without images the picker shows those already in its list.
void ShowGridMenu(TAppWindows& windows, QObject* sender, int index, const TGlyphList* images, int columns,
                  std::function<void(TGridMenu*)> callback, const TDialogRunner& runner = {});

} // namespace glint
