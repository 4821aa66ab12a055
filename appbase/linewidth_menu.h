#pragma once
// The drop-down pickers under toolbar buttons and menu items, kept for the whole run and
// reporting the choice through the caller's callback; here the line width: a track bar at half
// steps, a text box and a preview stroke.
#include "widgets/windowutils.h"

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>

class QPainter;

namespace Ui {
class fmLineWidthMenu;
} // namespace Ui

namespace glint {

class TAppWindows;
class TImageButton;

// Halves to even.
int NearestInt(double x);

// Shared by both pickers: the sender that opened it (a menu item is a QAction) and the
// placement at the mouse.
class TDropDownPicker : public QDialog {
    Q_OBJECT
public:
    explicit TDropDownPicker(QWidget* parent = nullptr);
    QPointer<QObject> Sender;
    bool FromMenu() const;
    // Centred on the mouse for a menu item, else the top-left corner at the mouse plus offset.
    void PlaceAt(QPoint offset);

protected:
    void leaveEvent(QEvent* event) override;
    // The mouse left towards something else than the picker and its own image buttons.
    bool LeftForGood() const;
};

class TLineWidthMenu : public TDropDownPicker {
    Q_OBJECT
public:
    explicit TLineWidthMenu(QWidget* parent = nullptr);
    ~TLineWidthMenu() override;
    std::unique_ptr<Ui::fmLineWidthMenu> ui;
    double LineWidth = 1;
    std::function<void(TLineWidthMenu*)> Callback;

    void done(int result) override;
    // The box takes the bar's half step when it shows another text.
    void TrackChanged(int position);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void TextChanged(const QString& text);
};

// The preview stroke of the given width in a box of that size, in a sunken frame.
void DrawLineWidthPreview(QPainter& canvas, QSize box, double width);

// Shows the owner's line-width picker modally; on acceptance LineWidth is set and the callback runs.
void ShowLineWidthMenu(TAppWindows& windows, QObject* sender, double width,
                       std::function<void(TLineWidthMenu*)> callback, const TDialogRunner& runner = {});
void CloseLineWidthMenu(TAppWindows& windows);
} // namespace glint
