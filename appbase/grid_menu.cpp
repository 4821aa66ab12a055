/*
 * Shows a pop-up grid of image buttons and reports the one picked. ShowGridMenu fills one shared
 * form, BuildGrid makes its buttons anew for each showing, and a click or Return ends in done,
 * which hands the choice to Callback. The choice lives in the buttons' down state until then.
 */
#include "appbase/grid_menu.h"
#include "appbase/appwindows.h"

#include "appbase/imagebutton.h"

#include "ui_fmGridMenu.h"

#include <QKeyEvent>

#include <cmath>

namespace glint {


void GridMenuLayout(int count, int asked, int& columns, int& rows)
{
    // Ten images with 4 columns asked give (10 + 3) / 4 = 3 rows, the last partly filled. Without
    // a column count the grid is about square; no images still give one cell.
    columns = asked >= 1 ? asked : NearestInt(std::sqrt(double(std::max(count, 0))));
    if (columns < 1)
        columns = 1;
    rows = std::max(1, (count + columns - 1) / columns);
}

TGridMenu::TGridMenu(QWidget* parent) : TDropDownPicker(parent), ui(std::make_unique<Ui::fmGridMenu>())
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
}

TGridMenu::~TGridMenu() = default;

void TGridMenu::BuildGrid(int index)
{
    const int count = il.Count();
    GridMenuLayout(count, Columns, Cols, Rows);
    for (TImageButton* b : Buttons)
        delete b;
    Buttons.clear();
    setFixedSize(22 * Cols + 4, 22 * Rows + 4);
    for (int row = 0; row < Rows; ++row) {
        for (int col = 0; col < Cols; ++col) {
            const int k = col + Cols * row;
            if (k >= count)
                continue;
            auto* b = new TImageButton(this);
            b->setGeometry(22 * col + 2, 22 * row + 2, 22, 22);
            b->SetImages(&il);
            b->SetImageIndex(k);
            b->SetDrawStyle(0);
            b->SetGroupIndex(1);
            b->setProperty("tag", k);
            // The picker takes the arrow keys itself.
            b->setFocusPolicy(Qt::NoFocus);
            b->OnClick = [this, b] {
                b->SetDown(true);
                accept();
            };
            b->show();
            Buttons.push_back(b);
        }
    }
    if (index < 0 || index > count)
        index = 0;
    if (!Buttons.empty())
        Buttons[size_t(index < int(Buttons.size()) ? index : 0)]->SetDown(true);
    // The form is reused, so the result of its last run must not linger.
    setResult(0);
}

int TGridMenu::PressedIndex() const
{
    for (size_t i = 0; i < Buttons.size(); ++i)
        if (Buttons[i]->IsDown())
            return int(i);
    return -1;
}

void TGridMenu::keyPressEvent(QKeyEvent* event)
{
    int step = 0;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        accept();
        return;
    case Qt::Key_Right: step = 1; break;
    case Qt::Key_Left: step = -1; break;
    case Qt::Key_Down: step = Cols; break;
    case Qt::Key_Up: step = -Cols; break;
    default:
        TDropDownPicker::keyPressEvent(event);
        return;
    }
    if (Buttons.empty())
        return;
    const int pressed = PressedIndex();
    // With none down, an arrow key starts at the first button. A step past either end is ignored:
    // with 3 columns and 10 images, Down from 6 reaches 9, but from 8 it would be 11 and nothing
    // moves.
    const int next = pressed < 0 ? 0 : pressed + step;
    if (next >= 0 && next < int(Buttons.size()))
        Buttons[size_t(next)]->SetDown(true);
}

void TGridMenu::done(int result)
{
    // ItemIndex is set before Callback so that the callback can read it; it is -1 when no button
    // is down. Cancelling leaves the old value and calls nothing.
    if (result != QDialog::Rejected) {
        ItemIndex = PressedIndex();
        if (Callback)
            Callback(this);
    }
    TDropDownPicker::done(result);
}

void CreateGridMenu(TAppWindows& windows)
{
    if (!windows.GridMenu)
        windows.GridMenu = windows.Keep(new TGridMenu());
}

void ShowGridMenu(TAppWindows& windows, QObject* sender, int index, const TGlyphList* images, int columns,
                  std::function<void(TGridMenu*)> callback, const TDialogRunner& runner)
{
    CreateGridMenu(windows);
    TGridMenu& form = *windows.GridMenu;
    form.Callback = std::move(callback);
    form.Columns = columns;
    form.Sender = sender;
    // Without images the form keeps those of its last showing. The list and Columns must be set
    // before BuildGrid, which reads both.
    if (images)
        form.il = *images;
    form.BuildGrid(index);
    form.PlaceAt(QPoint(2, 2));
    if (form.FromMenu())
        ExecDialog(form, runner);
    else
        form.show();
}

} // namespace glint
