#pragma once
// The flat image button of every toolbar, tool palette and many dialogs: one glyph out of a glyph
// list instead of a caption, drawing styles for colour swatches and palette entries, a drop-down
// menu with its corner triangle, a hold delay, auto-repeat and a tint colour. The behaviour is
// TImageButtonModel's; this widget feeds it events and paints.
#include "platform/colors.h"
#include "appbase/model/imagebutton_model.h"
#include "appbase/model/glyphlist.h"

#include <QAbstractButton>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QPointer>

#include <memory>

class QTimer;

namespace glint {

// The lists the buttons draw disabled and pressed glyphs from; set by the main window.
extern TGlyphList* DisabledImageList;
extern TGlyphList* HotImageList;

enum TibDrawStyle : unsigned {
    ibdsColored = 1,
    ibdsPalEntry = 2,
    ibdsDropDown = 4,
    ibdsAlwaysDropDown = 8,
};

class TImageButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TImageButton(QWidget* parent = nullptr);
    ~TImageButton() override;

    TImageButtonModel Model;

    TGlyphList* Images = nullptr;
    int ImageIndex = -1;
    unsigned DrawStyle = ibdsDropDown;
    TColor Color = clBtnFace;
    bool Flat = true;
    bool Transparent = true;

    void SetImages(TGlyphList* images);
    void SetImageIndex(int index);
    void SetDrawStyle(unsigned style);
    // Alpha in the high byte, then red, green, blue; 0 is no tint.
    void SetGlyphColor(uint32_t color);
    uint32_t GlyphColor() const { return glyphColor_; }
    void SetDropDownMenu(QMenu* menu);
    QMenu* DropDownMenu() const { return menu_; }
    void SetAutoRepeat(bool on) { Model.AutoRepeat = on && !menu_; }
    void SetDropDownDelay(int ms) { Model.DropDownDelay = ms; }
    void SetGroupIndex(int group);
    void SetAllowAllUp(bool allow);
    void SetDown(bool down) { Model.SetDown(down); }
    bool IsDown() const { return Model.Down; }
    // Binds the button to an action: its click triggers it, its enabled state follows.
    void SetAction(QAction* action);

    std::function<void()> OnClick;
    std::function<void()> OnDropDown;
    std::function<void()> OnDblClick;

    QSize sizeHint() const override { return {23, 22}; }
    // Renders the button as it looks now (tests, screenshots).
    QImage Render();
    // Makes the glyph cell the button shows now where its list makes cells on first use.
    void MakeShownGlyph();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void actionEvent(QActionEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool hitButton(const QPoint&) const override { return true; }

private:
    void PaintTo(QPainter& p);
    // The list the glyph comes from in a state: the grey list when disabled, the hot list when
    // pressed (where they hold it at the button's size), else the button's own.
    const TGlyphList& GlyphsFor(TibState state) const;
    void OpenDropDown();
    void InformGroup(int group, TImageButtonModel& sender);

    uint32_t glyphColor_ = 0;
    QPointer<QMenu> menu_;
    QPointer<QAction> action_;
    std::unique_ptr<QTimer> timer_;
    std::unique_ptr<TibTimer> timerAdapter_;
};

} // namespace glint
