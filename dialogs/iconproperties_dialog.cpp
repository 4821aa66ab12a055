/*
 * Shows an icon's facts and one of its images at a time, and lets the user rename it and copy or
 * save the shown image. ShowIconProperties fills the form, hands over the icon through SetIcon and
 * runs it; the frame list then drives ShowImage, while CopyImage and SaveImage work on what
 * Selected returns. Saving goes through a set of callbacks, so the form itself knows nothing of
 * the common dialogs behind them. The icon is borrowed and must outlive the form.
 */
#include "dialogs/iconproperties_dialog.h"

#include "foundation/clipboard.h"
#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "platform/propertystream.h"
#include "platform/streams.h"
#include "platform/bitmap_qt.h"
#include "appbase/appexception.h"
#include "appbase/commondialogs.h"
#include "appbase/model/commondialogs_save.h"
#include "dialogs/iconfiledialogs.h"
#include "appbase/mainhost.h"
#include "appbase/model/settings.h"
#include "appbase/imagebutton.h"
#include "dialogs/model/iconproperties_dialog_model.h"

#include "ui_fmIconProps.h"

#include <QApplication>
#include <QFileInfo>
#include <QPixmap>

namespace glint {

// Without a module the result has no callbacks, which disables the save button. Otherwise they
// hold the bare module pointer, so the module must outlive the dialog that gets them.
TImageSaveDialog ModuleImageSaveDialog(TCommonDialogs* module)
{
    if (!module)
        return {};
    TImageSaveDialog d;
    d.FileName = [module] { return module->SaveIconDialog->FileName; };
    d.SetFileName = [module](const QString& name) { module->SaveIconDialog->FileName = name; };
    d.Execute = [module] { return module->SaveIconDialog->Execute(); };
    d.Save = [module](TIconImage& image, const QString& resourceName, const QString& fileName) {
        // A copy that SaveIconAsFormat can work on, since fileName is const; the caller gets the
        // name as that call leaves it.
        QString written = fileName;
        SaveIconAsFormat(nullptr, &image, module->SaveIconDialog->SelectedExt(), resourceName, true, written,
                         module->GeneralSettings().Colors, module->GeneralSettings().Images.xpmchartype);
        return written;
    };
    return d;
}

TIconPropertiesDialog::TIconPropertiesDialog(QWidget* parent, const TColorSettings& backgrounds, TImageSaveDialog saveDialog)
    : QDialog(parent), ui(std::make_unique<Ui::fmIconProps>()), backgrounds_(backgrounds), saveDialog_(std::move(saveDialog))
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    if (TMainHost* host = MainHost()) {
        ui->btCopy->SetImages(&host->ToolbarGlyphs());
        ui->btSave->SetImages(&host->ToolbarGlyphs());
    }
    ui->btCopy->SetImageIndex(1);
    ui->btSave->SetImageIndex(27);
    ui->btSave->setEnabled(bool(saveDialog_.Execute));
    connect(ui->btOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui->btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->cbFrame, &QComboBox::currentIndexChanged, this, Guard([this] { ShowImage(ui->cbFrame->currentIndex()); }));
    connect(ui->btCopy, &QAbstractButton::clicked, this, Guard([this] { CopyImage(); }));
    connect(ui->btSave, &QAbstractButton::clicked, this, Guard([this] { SaveImage(); }));
}

TIconPropertiesDialog::~TIconPropertiesDialog() = default;

void TIconPropertiesDialog::SetIcon(TIcon* icon)
{
    icon_ = icon;
    // Clearing and filling the list would fire currentIndexChanged and draw in between. Signals
    // stay blocked to the end of the method, so the one direct ShowImage call does the drawing,
    // also for an index of -1.
    const QSignalBlocker block(ui->cbFrame);
    ui->cbFrame->clear();
    if (icon_)
        for (const auto& image : icon_->Images())
            ui->cbFrame->addItem(image->GetDescription());
    ui->cbFrame->setCurrentIndex(icon_ && icon_->Images().Count() > 0 ? 0 : -1);
    ShowImage(ui->cbFrame->currentIndex());
}

TIconImage* TIconPropertiesDialog::Selected() const
{
    const int i = ui->cbFrame->currentIndex();
    return icon_ && i >= 0 && i < icon_->Images().Count() ? icon_->Images().Get(i) : nullptr;
}

void TIconPropertiesDialog::ShowImage(int i)
{
    if (!icon_ || i < 0 || i >= icon_->Images().Count()) {
        ui->impreview->hide();
        ui->lbImage->setText(QStringLiteral("No image"));
        return;
    }
    const TColor panel = TColor(ui->pnPreView->palette().color(QPalette::Window).rgb() & 0xFFFFFF);
    // Swaps red and blue, because QRgb has red in the high byte and TColor in the low one:
    // 0x112233 becomes 0x332211.
    const TColor back = ((panel & 0xFF) << 16) | (panel & 0xFF00) | ((panel >> 16) & 0xFF);
    DrawPropertiesPreview(*icon_->Images().Get(i), back, ui->pnPreView->width(), ui->pnPreView->height(),
                          preview_);
    ui->impreview->setPixmap(QPixmap::fromImage(BitmapToQImage(preview_)));
    FitImageInControl(ui->impreview, ui->pnPreView, preview_.Width(), preview_.Height(), 2);
    ui->impreview->show();
    ui->pnPreView->update();
    ui->lbImage->setText(QStringLiteral("Image %1 of %2").arg(i + 1).arg(icon_->Images().Count()));
}

void TIconPropertiesDialog::CopyImage()
{
    TIconImage* image = Selected();
    if (!image)
        return;
    // A library item of a copy of the image under the trimmed name, then the picture beside it.
    TIconListHolder holder;
    auto item = std::make_unique<TIcon>();
    // The holder's item gets its own copy, as the image itself stays part of the icon on show.
    item->Images().Add(image->CreateCopy());
    holder.IconList.AddIcon(ui->edName->text().trimmed(), std::move(item));
    TMemoryStream stream;
    TWriter writer(stream);
    writer.WriteProperties(holder);
    RusClipboard().SetFormat(IconListClipboardFormat(), stream.Bytes());
    CopyIconImageToClipboard(*image, backgrounds_.BackOfDepth(image->GetBitsPerPixel()), false);
}

void TIconPropertiesDialog::SaveImage()
{
    TIconImage* image = Selected();
    const TImageSaveDialog& d = saveDialog_;
    // The callbacks are checked one by one because a caller may fill in just some of them, while
    // the button's state depends on Execute alone.
    if (!image || !d.Execute || !d.FileName || !d.SetFileName || !d.Save)
        return;
    const QString name = ui->edName->text().trimmed();
    d.SetFileName(ProposeImageFileName(d.FileName(), name));
    if (!d.Execute())
        return;
    const QString written = d.Save(*image, name, d.FileName());
    const QFileInfo info(written);
    // Keeps the name without its last extension, so that a different type chosen next time is not
    // appended to the old one: "tree.ico" is kept as "tree", "a.b.ico" as "a.b".
    d.SetFileName(info.suffix().isEmpty() ? written : written.left(written.size() - info.suffix().size() - 1));
}

// Returns true on OK and changes name only then, taking the text untrimmed, whereas copying and
// saving trim it. Copies and saves made while the form was open stand even if it is cancelled.
bool ShowIconProperties(TIcon& icon, const QString& source, int index, bool isCursor, bool nameEditable,
                        QString& name, const TDialogRunner& runner, TCommonDialogs* module)
{
    // The program's backgrounds come with its data module; without one the defaults.
    static const TColorSettings defaults;
    TIconPropertiesDialog form(QApplication::activeWindow(), module ? module->GeneralSettings().Colors : defaults,
                      ModuleImageSaveDialog(module));
    if (isCursor) {
        form.setWindowTitle(SCursorProperties);
        form.ui->gbIcon->setTitle(SCursorCaption);
    }
    form.ui->edName->setEnabled(nameEditable);
    form.ui->edName->setText(name);
    form.ui->edSourceName->setText(source);
    // A negative index means there is no position to show, so the box stays empty.
    form.ui->edIndex->setText(index >= 0 ? QString::number(index) : QString());
    const TIconFacts facts = GetIconFacts(icon, source);
    form.ui->edIconSize->setText(facts.IconSize);
    form.ui->edFormat->setText(facts.Format);
    form.ui->edSourceSize->setText(facts.SourceSize);
    form.ui->edTotalIcons->setText(facts.TotalIcons);
    form.SetIcon(&icon);
    if (ExecDialog(form, runner) != QDialog::Accepted)
        return false;
    name = form.ui->edName->text();
    return true;
}

} // namespace glint
