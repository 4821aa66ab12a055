#pragma once
// The palette window: picks the palette of a new or converted 4- or 8-bit image by name, or a
// palette file ("Custom"), shows it in the canvas's palette panel and edits its colours. It only
// returns a name or a path; callers turn that into colours.
#include "foundation/valuelists.h"
#include "widgets/windowutils.h"
#include "platform/colors.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;

namespace glint {

class TCommonDialogs;
struct TCanvasParts;

// What the window needs of the palette panel; the canvas makes it (TCanvasParts::PalettePanel).
class TPaletteViewIntf {
public:
    virtual ~TPaletteViewIntf() = default;
    virtual QWidget* Widget() = 0;
    virtual TListLongint& Colors() = 0;
    virtual int SelectedIndex() const = 0;
    virtual void SetSelectedIndex(int index) = 0;
    virtual int HitTest(int x, int y) = 0;
    // One of the named palettes ("System" without a system palette gives the "Windows" table).
    virtual void SetNamedPalette(const QString& name) = 0;
    virtual void Changed() = 0;
    // The file's extension gives the format.
    virtual void SavePaletteFile(const QString& path) = 0;
    std::function<void(Qt::MouseButton button, int x, int y)> OnMouseDown;
    std::function<void()> OnDoubleClick;
};

// The text of a colour 0x00BBGGRR: "Red, #FF0000, R:255 G:0 B:0"; the name only for the 16
// standard colours.
QString ColorInfoText(TColor c);
// The file every colour edit writes: in the per-user settings folder.
QString CustomPaletteFileName();

class TPaletteDialog : public QDialog {
    Q_OBJECT
public:
    // canvas: where the palette panel and the palette file dialogs come from (none: without them).
    explicit TPaletteDialog(QWidget* parent = nullptr, const TCanvasParts* canvas = nullptr);
    ~TPaletteDialog() override;

    QLabel* lbPal;
    QComboBox* cbPal;
    QLabel* lbColors;
    QLabel* lbFile;
    QLineEdit* edFile;
    QPushButton* btLoad;
    QPushButton* btSave;
    QLabel* lbColorInfo;
    QLineEdit* edColorInfo;
    QPushButton* btOk;
    QPushButton* btCancel;
    QMenu* pm;
    std::unique_ptr<TPaletteViewIntf> Panel;

    bool NewImage = false;
    QString CallerCaption;
    QString PaletteName;

    // Tests answer the colour dialog, the palette file dialogs and the popup menu here.
    std::function<bool(TColor& color)> ColorChooser;
    // Whose colour dialog picks the colours; none: the platform's.
    TCommonDialogs* Module = nullptr;
    TDialogRunner FileRunner;
    std::function<void(QMenu& menu)> PopupRunner;

    void cbPalChange();
    void btLoadClick();
    void btSaveClick();
    void pmAddColorClick();
    void pmModifyColorClick();
    void pmDelColorClick();
    void UpdateColorInfo();
    // The close check of OK: raises for an empty palette, else sets PaletteName.
    void CheckClose();
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    const TCanvasParts* canvas_;
    void Activate();
    void WriteCustomPalette();
    bool AskColor(TColor& color);
    void SelectEntry(const QString& name);
    bool activated_ = false;
    TColor lastColor_ = 0;
};

bool ExecutePalette(bool newImage, const QString& callerCaption, QString& paletteName,
                    const TDialogRunner& runner = {}, TCommonDialogs* module = nullptr);

} // namespace glint
