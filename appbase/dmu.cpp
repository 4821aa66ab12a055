/*
 * Builds the module of shared dialogs and publishes it through the global dm. File dialogs wait
 * behind slots, and the factories here create the concrete classes and give them object name, type
 * list and, for saving, the overwrite check. The constructor loads the last files into the slots
 * and then installs hooks that lead cursor saves, the properties window and the import window to
 * these dialogs. Those hooks capture the module, so the destructor empties them before its members
 * go.
 */
#include "appbase/dmu.h"

#include "platform/TBitmapQt.h"
#include "foundation/asys.h"
#include "iconformats/fileformats.h"
#include "platform/Colors.h"
#include "appbase/AppException.h"
#include "appbase/model/Settings.h"
#include "appbase/model/dmu_save.h"
#include "appbase/model/iconapputils.h"
#include "dialogs/impimg.h"
#include "dialogs/uiconprops.h"
#include "dialogs/smalldialogs.h"

#include <QColorDialog>
#include <QFileInfo>
#include <QWidget>

namespace glint {

// Null before a module is constructed and again once the module it points to is destroyed.
Tdm* dm = nullptr;

QString IconSaveFilter() { return IconSaveFilterText(); }

QString OpenImageFilter() { return OpenFilterText(olOpenImage); }

QString AnimationSaveFilter()
{
    // Caption and pattern alternate between the bars. Three entries are image lists that differ
    // only in their pattern.
    return QStringLiteral("Animated Cursor (*.ani)|*.ani|Animated GIF (*.gif)|*.gif|Image List (*.bmp)|*.bmp|"
                          "Image List (*.png)|*.png|Image List (*.tga)|*.tga|Icon Project (*.icpr)|*.icpr");
}

QString LibrarySaveFilter()
{
    // "*.icl" stands twice, so the extension cannot tell a 32-bit library from a 16-bit one; only
    // the chosen entry, the second or the third, can.
    return QStringLiteral("Icon Collection (*.icc)|*.icc|32-bit Icon Library (*.icl)|*.icl|"
                          "16-bit Icon Library (*.icl)|*.icl|Image List (*.bmp)|*.bmp|Image List (*.png)|*.png|"
                          "Image List (*.tga)|*.tga|Zip Archive (*.zip)|*.zip");
}

QString CursorLibrarySaveFilter()
{
    return QStringLiteral("Cursor Library (*.cl)|*.cl|Icon collection (*.icc)|*.icc");
}

QString FileOpenFilter() { return OpenFilterText(olFileOpen); }

TDialogSlot::~TDialogSlot()
{
    // Deletes through a raw pointer, so the slot has to go before the dialog's parent widget does.
    delete dialog_;
}

TFileDialogBase* TDialogSlot::Dialog() const
{
    // First use: the factory runs and the dialog takes over the name and folder kept so far. Later
    // calls return the same dialog, with whatever the user has chosen in it since.
    if (!dialog_) {
        dialog_ = make_();
        dialog_->FileName = fileName_;
        dialog_->InitialDir = initialDir_;
    }
    return dialog_;
}

// Before the dialog exists the name goes into the stored copy, which Dialog() passes on;
// afterwards it goes straight to the dialog. Neither case builds one.
void TDialogSlot::SetFileName(const QString& name)
{
    (dialog_ ? dialog_->FileName : fileName_) = name;
}

void TDialogSlot::SetInitialDir(const QString& folder)
{
    (dialog_ ? dialog_->InitialDir : initialDir_) = folder;
}

namespace {

// Returns the type it was given rather than the base class, so a factory can still call members of
// the derived dialog, such as SetGridSelectable.
template <class T>
T* Named(T* dialog, const char* name, const QString& filter)
{
    dialog->setObjectName(QLatin1String(name));
    dialog->Filter = filter;
    return dialog;
}

// The last file of an open dialog from the settings, as TOpenIcoDialog::LoadLastFile takes it.
void LoadLastFile(TDialogSlot& slot, const QString& iniFile, const QString& key)
{
    QString fileName, folder;
    ReadLastFile(iniFile, QStringLiteral("Last"), key, fileName, folder);
    // A missing key must not wipe a name the slot already has.
    if (!fileName.isEmpty())
        slot.SetFileName(fileName);
    if (!folder.isEmpty())
        slot.SetInitialDir(folder);
}

} // namespace

Tdm::Tdm(QWidget* owner)
    : QObject(owner),
      sdLib([owner] {
          auto* d = Named(new TFileDialogBase(owner, true), "sdLib", LibrarySaveFilter());
          // Set in the factories of the save dialogs alone; those of the open dialogs leave
          // CanClose as it is.
          d->CanClose = ConfirmOverwrite;
          return d;
      }),
      sdlibc([owner] {
          auto* d = Named(new TFileDialogBase(owner, true), "sdlibc", CursorLibrarySaveFilter());
          d->CanClose = ConfirmOverwrite;
          return d;
      }),
      SaveBitmapDialog([owner] {
          auto* d = Named(new TSaveIcoDialog(owner), "SaveBitmapDialog",
                          QStringLiteral("Windows Bitmap (*.bmp)|*.bmp|PNG Image (*.png)|*.png"));
          d->CanClose = ConfirmOverwrite;
          return d;
      }),
      OpenImageDialog([owner] { return Named(new TOpenIcoDialog(owner), "OpenImageDialog", OpenImageFilter()); }),
      SaveIconDialog([this, owner] {
          auto* d = Named(new TSaveIcoDialog(owner), "SaveIconDialog", IconSaveFilter());
          // Read when the dialog is built. A change to IcoFilterIndex before that counts; a later
          // one has to be set on the dialog itself.
          d->FilterIndex = IcoFilterIndex;
          d->CanClose = ConfirmOverwrite;
          return d;
      }),
      SaveAnimationDialog([owner] {
          auto* d = Named(new TSaveCurDialog(owner), "SaveAnimationDialog", AnimationSaveFilter());
          d->CanClose = ConfirmOverwrite;
          return d;
      }),
      OpenIconDialog([owner] {
          auto* d = Named(new TOpenIcoDialog(owner), "OpenIconDialog", DefaultIconDialogFilter());
          d->MultiSelect = true;
          d->SetGridSelectable(false);
          return d;
      }),
      OpenCursorLibDialog([owner] {
          auto* d = Named(new TOpenCurDialog(owner), "OpenCursorLibDialog", DefaultCursorDialogFilter());
          d->MultiSelect = true;
          d->SetGridSelectable(false);
          return d;
      })
{
    // A module constructed later takes dm over from an earlier one.
    dm = this;
    const QString ini = GetConfigFileName();
    // Only the slots are filled here, so no dialog is built at start-up.
    LoadLastFile(OpenIconDialog, ini, QStringLiteral("Open"));
    LoadLastFile(OpenCursorLibDialog, ini, QStringLiteral("CursorLibrary"));
    LoadLastFile(OpenImageDialog, ini, QStringLiteral("opd"));
    // The last folder opened is where a save of a new document starts.
    QString lastOpen, lastFolder;
    ReadLastFile(ini, QStringLiteral("Last"), QStringLiteral("Open"), lastOpen, lastFolder);
    // With "C:/icons/a.ico" as last file, saves start in "C:/icons"; the stored folder serves only
    // when no file name was kept.
    SetLastDialogFolder(lastOpen.isEmpty() ? lastFolder : QFileInfo(lastOpen).absolutePath());

    // The library grids draw their cell pattern into it.
    PatternBitmap.SetPixelFormat(pf24bit);
    PatternBitmap.SetSize(8, 8);
    LoadBrushShapes(GetAppDir() + QStringLiteral("data/brushes.shp"), Brushes);
    // Cursor saves ask the hot spot in the hot-spot dialog.
    AskHotSpotQuestion = [this](uint32_t& hotSpot) { return AskCursorHotSpot(hotSpot, HotSpotRunner); };
    SaveNotice = [](const QString& text) { ShowMessage(text); };

    // The properties window saves one image through the icon save dialog, by the chosen type.
    IconPropsSaveDialog.FileName = [this] { return SaveIconDialog->FileName; };
    // Reaching through the slot builds the dialog if this is its first use, so setting a name this
    // way is not as cheap as SetFileName on the slot.
    IconPropsSaveDialog.SetFileName = [this](const QString& name) { SaveIconDialog->FileName = name; };
    IconPropsSaveDialog.Execute = [this] { return SaveIconDialog->Execute(); };
    IconPropsSaveDialog.Save = [this](TSubIcon& image, const QString& resourceName, const QString& fileName) {
        // fileName is const, so the save works on a copy; the caller gets back the name as the
        // save left it.
        QString written = fileName;
        // The format follows the type selected in the dialog, not the suffix of fileName, so
        // Execute belongs before Save.
        SaveIconAsFormat(nullptr, &image, SaveIconDialog->SelectedExt(), resourceName, true, written);
        return written;
    };
    // The import window's transparent colour comes from the shared colour dialog.
    ImportColorDialog = [this](TColor& color) { return PickColor(color); };
}

// color is both the starting value and the result. On Cancel it is left untouched, and the import
// hook passes the false on to its caller.
bool Tdm::PickColor(TColor& color)
{
    if (!cd_) {
        cd_ = new QColorDialog(qobject_cast<QWidget*>(parent()));
        cd_->setObjectName(QStringLiteral("cd"));
        // Set once on creation, before the first exec; later calls reuse the same dialog and only
        // change its colour.
        cd_->setOption(QColorDialog::DontUseNativeDialog, true);
    }
    cd_->setCurrentColor(ToQColor(color));
    if (cd_->exec() != QDialog::Accepted)
        return false;
    const QColor q = cd_->currentColor();
    color = FromQColor(q);
    return true;
}

Tdm::~Tdm()
{
    // Its parent is the owner widget, so the module's end alone would not remove it.
    delete cd_;
    // Assigning an empty value drops the captured module pointer, so nothing can call into the
    // module once it is gone.
    AskHotSpotQuestion = {};
    SaveNotice = {};
    IconPropsSaveDialog = {};
    ImportColorDialog = {};
    // If a newer module has taken dm over, its pointer must stay.
    if (dm == this)
        dm = nullptr;
}

// The names come from the slots, so this works for dialogs never opened: they give back what was
// loaded at start. Only file names are stored here, no folders.
void Tdm::SaveSettings(TGeneralSettings& settings) const
{
    settings.Last.LastOpen = OpenIconDialog.FileName();
    settings.Last.LastCursorLibrary = OpenCursorLibDialog.FileName();
    settings.Last.LastOpenImage = OpenImageDialog.FileName();
}

} // namespace glint
