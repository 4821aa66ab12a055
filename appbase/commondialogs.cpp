/*
 * Supplies the file dialogs, brush shapes and colour dialog that documents share. Each file dialog
 * sits behind a slot with a factory; until the dialog itself is needed, the slot just stores the
 * name and folder that the constructor read from the settings file. The constructor also installs
 * the global hooks AskHotSpotQuestion and SaveNotice, and the destructor empties them.
 * SaveSettings takes the current names back out of the slots.
 */
#include "appbase/commondialogs.h"

#include "platform/bitmap_qt.h"
#include "foundation/systeminfo.h"
#include "iconformats/fileformats.h"
#include "platform/colors.h"
#include "appbase/appexception.h"
#include "appbase/model/settings.h"
#include "appbase/model/commondialogs_save.h"
#include "appbase/model/iconapputils.h"
#include "appbase/services.h"
#include "appbase/shareddialogs.h"

#include <QColorDialog>
#include <QFileInfo>
#include <QWidget>

namespace glint {

QString IconSaveFilter() { return IconSaveFilterText(); }

QString OpenImageFilter() { return OpenFilterText(olOpenImage); }

QString AnimationSaveFilter() { return SaveFilterText(slAnimation); }

QString LibrarySaveFilter() { return SaveFilterText(slLibrary); }

QString CursorLibrarySaveFilter() { return SaveFilterText(slCursorLibrary); }

QString FileOpenFilter() { return OpenFilterText(olFileOpen); }

TDialogSlot::~TDialogSlot()
{
    // The slot holds a raw pointer, so it must go before anything else that would delete the
    // dialog. For a slot never used this deletes null.
    delete dialog_;
}

TFileDialogBase* TDialogSlot::Dialog() const
{
    // The stored name and folder are handed over once, on building; from then on the dialog's own
    // fields count and the stored copies are no longer read.
    if (!dialog_) {
        dialog_ = make_();
        dialog_->FileName = fileName_;
        dialog_->InitialDir = initialDir_;
    }
    return dialog_;
}

void TDialogSlot::SetFileName(const QString& name)
{
    (dialog_ ? dialog_->FileName : fileName_) = name;
}

void TDialogSlot::SetInitialDir(const QString& folder)
{
    (dialog_ ? dialog_->InitialDir : initialDir_) = folder;
}

namespace {

// The last file of an open dialog from the settings, as TOpenIcoDialog::LoadLastFile takes it.
void LoadLastFile(TDialogSlot& slot, const QString& iniFile, const QString& key)
{
    QString fileName, folder;
    ReadLastFile(iniFile, QStringLiteral("Last"), key, fileName, folder);
    // An empty part is skipped, so the slot keeps what it already holds.
    if (!fileName.isEmpty())
        slot.SetFileName(fileName);
    if (!folder.isEmpty())
        slot.SetInitialDir(folder);
}

} // namespace

TCommonDialogs::TCommonDialogs(QWidget* owner, TSharedDialogs& dialogs, TGeneralSettings& settings, const TCanvasParts* canvas)
    : QObject(owner),
      sdLib([owner, &dialogs] { return dialogs.MakeFileDialog(TModuleDialog::LibrarySave, owner); }),
      sdlibc([owner, &dialogs] { return dialogs.MakeFileDialog(TModuleDialog::CursorLibrarySave, owner); }),
      SaveBitmapDialog([owner, &dialogs] { return dialogs.MakeFileDialog(TModuleDialog::BitmapSave, owner); }),
      OpenImageDialog([owner, &dialogs] { return dialogs.MakeFileDialog(TModuleDialog::ImageOpen, owner); }),
      SaveIconDialog([this, owner, &dialogs] {
          TFileDialogBase* d = dialogs.MakeFileDialog(TModuleDialog::IconSave, owner);
          // Runs on first use, not while the module is constructed: IcoFilterIndex is declared
          // after the slots and has no value yet when this lambda is made. Changing the index
          // later does not reach a dialog already built.
          d->FilterIndex = IcoFilterIndex;
          return d;
      }),
      SaveAnimationDialog([owner, &dialogs] { return dialogs.MakeFileDialog(TModuleDialog::AnimationSave, owner); }),
      OpenIconDialog([owner, &dialogs] { return dialogs.MakeFileDialog(TModuleDialog::IconOpen, owner); }),
      OpenCursorLibDialog([owner, &dialogs] { return dialogs.MakeFileDialog(TModuleDialog::CursorLibraryOpen, owner); }),
      dialogs_(dialogs),
      settings_(settings),
      canvas_(canvas)
{
    const QString ini = GetConfigFileName();
    LoadLastFile(OpenIconDialog, ini, QStringLiteral("Open"));
    LoadLastFile(OpenCursorLibDialog, ini, QStringLiteral("CursorLibrary"));
    LoadLastFile(OpenImageDialog, ini, QStringLiteral("opd"));
    // The last folder opened is where a save of a new document starts.
    QString lastOpen, lastFolder;
    ReadLastFile(ini, QStringLiteral("Last"), QStringLiteral("Open"), lastOpen, lastFolder);
    // A last file "C:/icons/a.ico" gives the folder "C:/icons"; with no file name the stored
    // folder is taken.
    SetLastDialogFolder(lastOpen.isEmpty() ? lastFolder : QFileInfo(lastOpen).absolutePath());

    // The library grids draw their cell pattern into it.
    PatternBitmap.SetPixelFormat(pf24bit);
    PatternBitmap.SetSize(8, 8);
    LoadBrushShapes(GetAppDir() + QStringLiteral("data/brushes.shp"), Brushes);
    // Cursor saves ask the hot spot in the hot-spot dialog.
    AskHotSpotQuestion = [this](uint32_t& hotSpot) { return dialogs_.AskCursorHotSpot(hotSpot, HotSpotRunner); };
    // Goes through ShowMessage, so a handler set with SetMessageHandler receives save notices too.
    SaveNotice = [](const QString& text) { ShowMessage(text); };
}

const TCanvasParts& TCommonDialogs::Canvas() const
{
    // Static, so the returned reference stays valid and callers need no null test.
    static const TCanvasParts none;
    return canvas_ ? *canvas_ : none;
}

// The dialog is built on the first call and reused. color is written only after acceptance, so
// Cancel leaves the caller's value as it was.
bool TCommonDialogs::PickColor(TColor& color, const TDialogRunner& runner)
{
    if (!cd_) {
        cd_ = new QColorDialog(qobject_cast<QWidget*>(parent()));
        cd_->setObjectName(QStringLiteral("cd"));
        cd_->setOption(QColorDialog::DontUseNativeDialog, true);
    }
    cd_->setCurrentColor(ToQColor(color));
    if (ExecDialog(*cd_, runner) != QDialog::Accepted)
        return false;
    const QColor q = cd_->currentColor();
    color = FromQColor(q);
    return true;
}

TCommonDialogs::~TCommonDialogs()
{
    // The colour dialog's parent is the owner widget, not this module, so it would otherwise
    // outlive the module.
    delete cd_;
    // This hook captured the module; left in place, a later call would reach freed members.
    AskHotSpotQuestion = {};
    SaveNotice = {};
}

// Fills the record passed in, not settings_. A slot whose dialog was never built returns its
// stored name, so an unused dialog does not lose its last file.
void TCommonDialogs::SaveSettings(TGeneralSettings& settings) const
{
    settings.Last.LastOpen = OpenIconDialog.FileName();
    settings.Last.LastCursorLibrary = OpenCursorLibDialog.FileName();
    settings.Last.LastOpenImage = OpenImageDialog.FileName();
}

} // namespace glint
