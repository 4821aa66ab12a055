#pragma once
// The icon adjusting window: one picture becomes an icon. The picture can be cut to a square
// part, rotated, flipped, pasted, given a transparent colour; the engine makes the base icon of
// the chosen sizes and the effects, shadow, background and style make the finished icon, shown
// live in four previews. One window for the whole run: it keeps its picture and choices between
// calls and loads a source again only for another path.
#include "widgets/windowutils.h"
#include "graphics/bitmapops.h"
#include "platform/colors.h"
#include "dialogs/model/iconadjusting_result.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QAction;
class QMenu;
class QMenuBar;
class QTimer;

namespace Ui {
class fmupfMain;
}

namespace glint {

class TIcon;
class TAppWindows;
class TBitmap;
class TIconLibrary;
class TImageButton;
class TCommonDialogs;
struct TViewSettings;

// "Unknown file format".
extern QString SUnknownFileFormat;

class TIconAdjustingWindow : public QDialog {
    Q_OBJECT
public:
    // view: the program's display settings, whether menu items show their images.
    explicit TIconAdjustingWindow(const TViewSettings& view, QWidget* parent = nullptr);
    ~TIconAdjustingWindow() override;
    std::unique_ptr<Ui::fmupfMain> ui;

    // Loads the picture; false (with the error bar) for a picture that cannot be read. Readers of
    // icons, projects and animated cursors raise their errors.
    bool LoadSource(const QString& path);
    QString LastSourcePath;
    // 0 while open, 's' applied, 'c' left without applying.
    char ResultCode = 0;
    // The data module of the run; the test window takes its colour wheel from it.
    const TCommonDialogs* Module = nullptr;
    // 0..9, 9 "Auto".
    int FilterIndex = 9;
    bool RebuildPending = false;
    bool ThumbnailsPending = false;

    // Served by the main window's idle pass, only while the window is visible.
    void IdleUpdate();
    void RebuildBaseIcon();
    void UpdateResult();
    void RebuildThumbnails();
    // The engine's transparency mode and colour as the controls say.
    int TransparencyMode(TColor& color) const;
    // The filter code the engine gets.
    int EngineFilter() const;
    TAdjustEffects Effects() const;
    void DefaultSettings();
    void ShowError(const QString& text);
    void ClearError();
    // Picking the transparent colour from the picture.
    void StartPicking();
    void PickMove(const QPoint& picturePoint);
    void EndPicking(const QPoint& picturePoint);
    bool IsPicking() const { return picking_; }
    // The "..." button: the filter list, its clicks applied at once, Cancel restoring.
    void SelectFilter(const TDialogRunner& runner = {});
    TDialogRunner FilterRunner;

    QAction* Action(const char* name) const;
    void UpdateActions();

    std::unique_ptr<TIcon> BaseIcon, RichIcon, PlainIcon, ThumbIcon;
    std::unique_ptr<TIconLibrary> Styles;
    // The style strip of the list, one 48-pixel slot per entry.
    std::unique_ptr<TBitmap> Strip;
    // The sharpness a new picture sets.
    int DefaultSharpness = 0;
    // The transparent colour button's colour; ColorNone while it shows its glyph.
    TColor TransparentColor = ColorNone;
    TColor ColorizeColor = 0xECC235;
    TColor MergeBGColor = clWhite;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const TViewSettings& view_;
    void BuildActions();
    void BuildMenu();
    // On first showing, as the setting "ShowMMI" says.
    void ApplyMenuImages();
    void Bind();
    void SetSizeBoxes(int width);
    void PaintPreview(int size);
    void PaintColorButtons();
    void RotateOrFlip(const QString& how);
    void Paste();
    void Copy();
    void ChooseColor(TColor& color, bool transparent);
    QMenuBar* menu_ = nullptr;
    QTimer* tmErr_ = nullptr;
    bool picking_ = false;
    bool firstShow_ = true;
    QRect savedSelection_;
    QCursor savedCursor_;
    int sourceKind_ = 0;
    QString sourceExt_;
    bool updating_ = false;
};

// Shows the window on the picture (loaded again only for another path); true when the user
// applied, icon then holding a copy of the finished icon. The window is made by the first call,
// kept in windows.
bool ExecuteIconAdjusting(TAppWindows& windows, const QString& path, TIcon& icon,
                          const TDialogRunner& runner = {}, const TCommonDialogs* module = nullptr);

} // namespace glint
