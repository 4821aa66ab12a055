// What leaves an editor besides the document: the current image, the current layer, the
// portfolio picture, and the document's properties.
#include "editors/iconeditor.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/iconeditor_files.h"
#include "editors/iconeditor_imagecmds.h"
#include "editors/iconeditor_panes.h"

#include "canvas/pixelcanvas_widget.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconproject.h"
#include "platform/bitmap.h"
#include "appbase/commondialogs.h"
#include "appbase/model/commondialogs_save.h"
#include "dialogs/iconfiledialogs.h"
#include "appbase/model/iconapputils.h"
#include "dialogs/iconproperties_dialog.h"

#include <QDir>
#include <QFileInfo>
#include "appbase/model/settings.h"

namespace glint {

namespace {

QString WithoutExt(const QString& path)
{
    const QFileInfo info(path);
    return info.suffix().isEmpty() ? path : path.left(path.size() - info.suffix().size() - 1);
}

} // namespace

void TEditorImageCommands::ExportImage()
{
    TIconImage* image = document_.Completed().Image;
    if (!image)
        return;
    QString name, ext;
    if (!environment_.RunExportDialog(name, ext))
        return;
    const QString base = WithoutExt(window_.Caption());
    // No icon: every entry writes the current image alone; a cursor's image keeps its hot spot.
    SaveIconAsFormat(nullptr, image, ext, base, info_.Kind == TDocumentKind::Icon, name, settings_.Colors,
                     settings_.Images.xpmchartype);
    if (name.isEmpty())
        return;
    environment_.DataModule()->SaveIconDialog->FileName = WithoutExt(name);
    // Tabs holding the file are told, as after a save.
    window_.FileWritten(name);
}

void TEditorLayers::ExportLayer()
{
    if (!document_.LayerView() || !box_.Layers() || box_.CurrentLayer() < 0 ||
        box_.CurrentLayer() >= box_.Layers()->Count())
        return;
    const TIconLayersList& layers = *document_.Completed().Layers;
    QString name, ext;
    if (!environment_.RunExportDialog(name, ext))
        return;
    TIcon single;
    single.Images().AddBitmap(layers.GetLayer(box_.CurrentLayer())->Bitmap(), nullptr, 0);
    SaveIconAsFormat(&single, single.Images()[0], ext, WithoutExt(window_.Caption()), true, name, settings_.Colors,
                     settings_.Images.xpmchartype);
    if (name.isEmpty())
        return;
    environment_.DataModule()->SaveIconDialog->FileName = WithoutExt(name);
    // Tabs holding the file are told, as after a save.
    window_.FileWritten(name);
}

void TEditorImageCommands::ExportPortfolioImage(TBitmap& bitmap)
{
    if (!box_.IconImage())
        return;
    TIcon& icon = document_.CompletedIcon();
    bitmap.SetPixelFormat(pf32bit);
    DrawPortfolioImage(icon, bitmap);
    bitmap.SetPixelFormat(pf24bit);
}

void TIconEditorWindow::Properties()
{
    if (info_.Kind == TDocumentKind::Animation) {
        Panes().EditProperties(); // title and artist in the animation's own window
        return;
    }
    TIcon& icon = document_->CompletedIcon();
    const bool cursor = info_.Kind == TDocumentKind::Cursor;
    QString name, source = FileName;
    int index = 0, item = -1;
    if (document_->LibraryLink) {
        document_->LibraryLink->CheckItemsFree();
        TIconList& items = document_->LibraryLink->LibraryItems();
        for (int i = 0; i < items.Count(); ++i)
            if (items.GetIcon(i) == document_->LibraryItem)
                item = i;
        // The icon editor names the file the item came from; the cursor editor the library.
        if (item >= 0 && !cursor) {
            document_->LibraryLink->ItemSourceInfo(item, index, source, name);
        } else if (item >= 0) {
            name = items.Name(item);
            source = document_->LibraryLink->LibraryFileName();
            index = item;
        }
    }
    const QString before = name;
    if (!ShowIconProperties(icon, source, index, cursor, item >= 0, name, DialogRunner, DataModule()))
        return;
    if (item >= 0 && name != before) {
        document_->LibraryLink->LibraryItems().SetName(item, name);
        document_->LibraryLink->ItemWrittenBack();
        Files().UpdateLibraryCaption(item);
    }
}

} // namespace glint
