// The editor's image commands: new images and frames, delete, duplicate, convert, drops from
// other documents, canvas size and crop.
#include "editors/model/iconeditor_images_model.h"
#include "editors/iconeditor_panes.h"

#include "canvas/model/pixelcanvas.h"
#include "canvas/pixelcanvas_widget.h"
#include "canvas/palettepanel.h"
#include "canvas/canvassize_dialog.h"
#include "editors/iconeditor_imageview.h"
#include "editors/iconeditor_kind.h"
#include "editors/iconeditor_parts.h"
#include "editors/model/iconeditor_document.h"
#include "editors/newframes_dialog.h"
#include "graphics/bitmapops_masks.h"
#include "graphics/bitmapops_palette.h"
#include "graphics/resampling.h"
#include "iconformats/icon.h"
#include "iconformats/aniproject.h"
#include "iconformats/iconimage.h"
#include "platform/bitmap.h"
#include "appbase/appexception.h"
#include "appbase/commondialogs.h"
#include "appbase/model/settings.h"
#include "dialogs/confirm_dialog.h"
#include "dialogs/newimage_dialogs.h"

#include <QCheckBox>
#include <QListWidget>

namespace glint {

namespace {

// Passed to ConvertImage through ConvertInto, so new images, converted images and converted frames
// are all made with the same threshold.
constexpr int kAlphaThreshold = 80;

TIconImageList& Images(TIconDocument& document) { return document.Icon().Images(); }

// The main window's New Image window; an editor outside one has none.
TNewImageDialog* ImageForm(TEditorEnvironment& environment)
{
    // Without kept windows the result is null, and callers must give up before they touch the
    // form.
    TAppWindows* windows = environment.KeptWindows();
    return windows ? &NewImageForm(*windows) : nullptr;
}

// Runs the shared New Image window form for a command: centred, given the document and the
// current image, its "Do not prompt" box hidden.
bool RunImageDialog(TNewImageDialog& form, TEditorEnvironment& environment, TIconDocument& document, TIconImage* image,
                    const QString& caption, bool convert)
{
    // The form is shared between commands, so its document, image, caption and mode are set afresh
    // on each run. Whether the Pack box is enabled is left to the caller, which sets it before
    // calling.
    form.Module = environment.DataModule();
    form.setWindowTitle(caption);
    form.CenterOnMainForm();
    form.SourceIcon = &document.Icon();
    form.SourceImage = image;
    form.ConvertMode = convert;
    form.cbFuture->hide();
    const bool ok = ExecDialog(form, environment.DialogRunner()) == QDialog::Accepted;
    // Reset after the run, accepted or not, so that the shared form does not stay in convert mode
    // for its next user. The chosen values stay in the form, where the callers read them.
    form.ConvertMode = false;
    return ok;
}

// One image made from colour and mask, through a temporary icon.
std::unique_ptr<TIconImage> ImageFrom(const TBitmap& colour, const TBitmap* mask, int fill)
{
    // The list lives only for this call, so the result is a copy of its single image that the
    // caller owns. The fill value counts only when there is no mask; with a mask it is ignored.
    TIconImageList temp;
    if (mask)
        temp.AddBitmap(colour, mask, 0);
    else
        temp.AddBitmapKeepDepth(colour, nullptr, uint8_t(fill));
    return temp.Get(0)->CreateCopy();
}

} // namespace

// Moves the drawing colours away from inverted when the image has 32 bits: either colour set to
// ColorInverted becomes ColorTransparent, and a palette selection of -3 becomes -2. Other depths
// leave everything alone. Commands call it with the depth chosen in the form.
void TEditorPanes::KeepColorsValid(int bits)
{
    if (bits != 32)
        return;
    if (box_.ColorA() == ColorInverted)
        box_.SetColorA(ColorTransparent);
    if (box_.ColorB() == ColorInverted)
        box_.SetColorB(ColorTransparent);
    if (palette_.PalPanel->SelectedIndex == -3) {
        palette_.PalPanel->SetSelectedIndex(-2);
        palette_.PalPanel->update();
    }
}

// Converts source and mask to the size, depth and method chosen in the form, so it may be called
// only after the dialog was accepted. The resampling filter is picked from the old and new sizes
// together. Callers prepare target with MakeBlankImage first; the form's palette colours are
// passed only when palette is true.
void TEditorPanes::ConvertInto(TNewImageDialog& form, const TBitmap& source, const TBitmap* mask, TBitmap& target,
                               TBitmap& targetMask, bool keepInverted, bool palette)
{
    const int w = form.ChosenWidth, h = form.ChosenHeight;
    ConvertImage(source, mask, target, &targetMask, FormatOfBits(form.ChosenDepth), w, h, form.ConversionMethod,
                 kAlphaThreshold, false, form.GetResampleFilter(source.Width(), source.Height(), w, h),
                 palette ? form.GetPaletteColors() : nullptr, keepInverted);
}

// The kind argument is not used: the document's own kind decides. Animations go to NewFrames,
// while icons and cursors get one image from the form, either blank or converted from the one in
// the canvas, added at the end of the list.
void TEditorPanes::NewImage(int)
{
    if (info_.Kind == TDocumentKind::Animation) {
        NewFrames();
        return;
    }
    const bool iconEditor = info_.Kind == TDocumentKind::Icon;
    TNewImageDialog* shown = ImageForm(environment_);
    if (!shown)
        return;
    TNewImageDialog& form = *shown;
    // Set on every run for both kinds, because the form is shared and may still hold the state
    // another command left.
    form.cbPack->setEnabled(iconEditor);
    if (!RunImageDialog(form, environment_, document_, box_.IconImage(), QStringLiteral("New Image Format"),
                        false))
        return;
    TBitmap blank;
    MakeBlankImage(blank, form.ChosenWidth, form.ChosenHeight, form.ChosenDepth, form.NewImagePalette, iconEditor);
    std::unique_ptr<TIconImage> made;
    if (form.cbUseCurrent->isChecked() && box_.CurrentImage()) {
        // The floating selection is put into the image first, so that the conversion below reads
        // its pixels too.
        box_.Selection().CommitSelection();
        TBitmap mask(1, 1, pf1bit);
        ConvertInto(form, *box_.CurrentImage(), box_.Mask(), blank, mask, true, iconEditor);
        KeepColorsValid(form.ChosenDepth);
        if (iconEditor) {
            EnsureBlackWhiteForMask(blank, &mask);
            SyncMaskWithImage(blank, mask);
        }
        made = ImageFrom(blank, &mask, 0);
    } else {
        // A blank image has no mask of its own, so it is made with the fill value 255 instead.
        made = ImageFrom(blank, nullptr, 255);
    }
    if (iconEditor)
        made->Packed = form.cbPack->isChecked();
    document_.AddImage(std::move(made));
    // The new image is the last one: with three images before, the count is now 4 and row 3 is
    // shown.
    const int last = Images(document_).Count() - 1;
    view_.ShowIconImage(last);
    if (iconEditor && form.IOSPage)
        SetPreviewMode(1);
    document_.MarkModified();
}

// Inserts one or more frames before or after the current one, either as copies of it or blank in
// its size and depth. Nothing happens without a project, without a current row or when the dialog
// is cancelled.
void TEditorPanes::NewFrames()
{
    TAniProject* ani = document_.AniProject();
    const int row = FrameRow();
    if (!ani || row < 0)
        return;
    int count = 1;
    bool before = false, useCurrent = true;
    if (!AskNewFrames(count, before, useCurrent, environment_.DialogRunner()))
        return;
    const TIconImage& frame = *document_.CompletedIcon().Images().Get(row);
    // The rates are filled in before the current frame's time is read by its row.
    ani->EnsureRates();
    const int rate = ani->Rates.GetItem(row);
    // Hot spot, time, size and copy are all taken before the first insertion, since inserting
    // frames can shift the row they were read from.
    const int16_t hx = frame.HotSpotX, hy = frame.HotSpotY;
    const TIconDirEntry& entry = frame.Entry();
    TBitmap blank;
    // The sides go through EntrySide because an icon directory keeps each in one byte, where 0
    // stands for 256.
    MakeBlankImage(blank, EntrySide(entry.bWidth), EntrySide(entry.bHeight), frame.GetBitsPerPixel(), QString(),
                   false);
    std::unique_ptr<TIconImage> copy = useCurrent ? frame.CreateCopy() : nullptr;
    const int at = InsertFramesRow(row, before);
    {
        // The batch spans all the insertions and ends with this block, before the new frame is
        // shown.
        TIconDocument::TBatch batch(document_);
        // Each frame goes in at the same place and pushes the earlier ones back. Their order does
        // not matter, since all new frames of one run are alike.
        for (int i = 0; i < count; ++i) {
            std::unique_ptr<TIconImage> made = useCurrent ? copy->CreateCopy() : ImageFrom(blank, nullptr, 255);
            made->HotSpotX = useCurrent ? hx : 0;
            made->HotSpotY = useCurrent ? hy : 0;
            // A blank frame keeps the time the project gives it: that of the frame at its place.
            document_.InsertImage(at, std::move(made), useCurrent ? std::optional<int>(rate) : std::nullopt);
        }
    }
    view_.ShowIconImage(std::min(at, Images(document_).Count() - 1));
    document_.MarkModified();
}

// Removes the current image after an optional question. The last image cannot go, so a document
// keeps at least one. Another image is brought into the canvas before the current one is deleted.
void TEditorPanes::DeleteImage()
{
    if (Images(document_).Count() <= 1) {
        ShowMessage(QStringLiteral("Cannot remove the only image in the icon. You must add another image format "
                                   "before removing the current one"));
        return;
    }
    const int row = document_.CurrentIndex();
    TIconImage* image = CurrentImage();
    if (!image || row < 0)
        return;
    if (settings_.Confirm.ConfirmDIFI) {
        const QString text = info_.Kind == TDocumentKind::Icon
                                 ? QStringLiteral("Remove the %1 image from the current icon?")
                                 : QStringLiteral("Remove the %1 image from the current cursor?");
        // Starts as true, since this branch runs only while the question is switched on. The
        // answer is stored before ok is tested, so switching the question off holds even when the
        // deletion is refused.
        bool again = settings_.Confirm.ConfirmDIFI;
        const bool ok = AskConfirmation(text.arg(image->GetShortDescription()) +
                                            QStringLiteral("\n\nWarning: You can't undo this operation"),
                                        again, environment_.DialogRunner());
        settings_.Confirm.ConfirmDIFI = again;
        if (!ok)
            return;
    }
    // Shown is a row counted before the deletion and Selected one counted after it. If row 2 is
    // deleted while row 3 is shown, that image is in row 2 afterwards.
    const TDeleteRows rows = DeleteRows(row);
    view_.ShowIconImage(rows.Shown);
    // Done while the image still exists, as the pointer must not be used once its row is deleted.
    palette_.ForgetPaletteMemory(image);
    document_.DeleteImage(row);
    // The image shown stays in the canvas; only its row changed.
    view_.ShowIconImage(rows.Selected);
    document_.MarkModified();
}

// Puts a copy of the current image right behind it and shows the copy. The pixels come from the
// document's completed image, while hot spot and Packed flag are set from the current image.
void TEditorPanes::DuplicateImage()
{
    const int row = document_.CurrentIndex();
    TIconImage* image = CurrentImage();
    if (!image || row < 0)
        return;
    std::unique_ptr<TIconImage> copy = document_.Completed().Image->CreateCopy();
    copy->HotSpotX = image->HotSpotX;
    copy->HotSpotY = image->HotSpotY;
    copy->Packed = image->Packed;
    TAniProject* ani = document_.AniProject();
    // A frame passes its time on to its copy. Without a project, or when the rates list is too
    // short for this row, the standard rate is used.
    const int rate = ani && row < ani->Rates.Count() ? ani->Rates.GetItem(row) : TAniProject::StandardRate;
    document_.InsertImage(row + 1, std::move(copy), rate);
    view_.ShowIconImage(row + 1);
    document_.MarkModified();
}

// Converts the current image of an icon or cursor as one undoable step, but every frame of an
// animation at once, without undo. Both ways build a blank target, convert into it and assign the
// result to the existing image object, so the image keeps its place in the list.
void TEditorPanes::ConvertImageFormat()
{
    TIconImage* image = CurrentImage();
    const int row = document_.CurrentIndex();
    if (!image || row < 0)
        return;
    const TDocumentKind kind = info_.Kind;
    TNewImageDialog* shown = ImageForm(environment_);
    if (!shown)
        return;
    TNewImageDialog& form = *shown;
    if (kind == TDocumentKind::Animation)
        form.cbPack->setEnabled(false);
    if (!RunImageDialog(form, environment_, document_, box_.IconImage(),
                        QStringLiteral("Convert Image Format"), true))
        return;
    TWaitCursor wait;
    const bool palette = kind == TDocumentKind::Icon;
    if (kind != TDocumentKind::Animation) {
        // The image is read back into the canvas afterwards, which brings the views up to date.
        document_.Edit(QStringLiteral("Format"), [&] {
            // The selection is committed inside the edit, so that it belongs to the same "Format"
            // step and its pixels are converted as well.
            box_.Selection().CommitSelection();
            TBitmap target, mask(1, 1, pf1bit);
            MakeBlankImage(target, form.ChosenWidth, form.ChosenHeight, form.ChosenDepth, form.ConvertPalette, palette);
            ConvertInto(form, *box_.CurrentImage(), box_.Mask(), target, mask, false, palette);
            KeepColorsValid(form.ChosenDepth);
            // Read before AssignTo replaces the image's contents, and put back afterwards.
            const int16_t hx = image->HotSpotX, hy = image->HotSpotY;
            const bool packed = image->Packed;
            palette_.ForgetPaletteMemory(image);
            ImageFrom(target, &mask, 0)->AssignTo(*image);
            // The new size may be smaller: a hot spot at 40 would lie outside an image converted
            // to a width of 32.
            image->HotSpotX = ClampHotSpot(hx, form.ChosenWidth);
            image->HotSpotY = ClampHotSpot(hy, form.ChosenHeight);
            // Only icons take the flag from the Pack box; a cursor keeps the one it had.
            image->Packed = kind == TDocumentKind::Icon ? form.cbPack->isChecked() : packed;
            document_.ReloadImage();
        }, false);
    } else {
        TIconImageList& frames = document_.CompletedIcon().Images();
        // All frames get the same chosen size and depth, so the animation stays uniform.
        for (int i = 0; i < frames.Count(); ++i) {
            TIconImage& frame = *frames.Get(i);
            TBitmap colour, mask, target, targetMask(1, 1, pf1bit);
            // Each frame is rendered to colour and mask first, because only the current one is
            // held in the canvas.
            frame.Render(nullptr, &colour, ColorNone, &mask);
            MakeBlankImage(target, form.ChosenWidth, form.ChosenHeight, form.ChosenDepth, form.ConvertPalette, false);
            ConvertInto(form, colour, &mask, target, targetMask, false, true);
            const int16_t hx = frame.HotSpotX, hy = frame.HotSpotY;
            ImageFrom(target, &targetMask, 0)->AssignTo(frame);
            frame.HotSpotX = ClampHotSpot(hx, form.ChosenWidth);
            frame.HotSpotY = ClampHotSpot(hy, form.ChosenHeight);
        }
        KeepColorsValid(form.ChosenDepth);
        // Every frame changed outside the histories: no frame's undo may bring its old format back.
        document_.ForgetHistories();
        // The frames were changed behind the canvas, so the current one has to be read again
        // before the views are refreshed.
        document_.ReloadImage();
    }
    document_.ImagesReplaced();
    // The image stays in the canvas with its undo history, "Format" included.
    palette_.PalPanel->SetImage(box_.Image(), nullptr);
    ShowHotSpot();
    document_.MarkModified();
    RefreshPreview();
}

// Adds a copy, so the dragged image stays with its owner. Hot spot and Packed flag are set on the
// copy explicitly.
void TEditorPanes::DropIconImage(const TIconImage& dragged)
{
    std::unique_ptr<TIconImage> copy = dragged.CreateCopy();
    copy->HotSpotX = dragged.HotSpotX;
    copy->HotSpotY = dragged.HotSpotY;
    copy->Packed = dragged.Packed;
    AppendImages({}, std::move(copy));
}

// Copies every image before the first is added. The list being walked therefore does not grow
// under the loop, even if the dragged icon is this document's own.
void TEditorPanes::DropIcon(const TIcon& dragged)
{
    std::vector<std::unique_ptr<TIconImage>> copies;
    for (const auto& image : dragged.Images()) {
        std::unique_ptr<TIconImage> copy = image->CreateCopy();
        copy->HotSpotX = image->HotSpotX;
        copy->HotSpotY = image->HotSpotY;
        copy->Packed = image->Packed;
        copies.push_back(std::move(copy));
    }
    AppendImages(std::move(copies), nullptr);
}

// Takes ownership of the images and adds them at the end in the order given, with the single one
// last. An empty call returns early and leaves the document unmodified. Afterwards the last image
// added is shown.
void TEditorPanes::AppendImages(std::vector<std::unique_ptr<TIconImage>> images, std::unique_ptr<TIconImage> one)
{
    if (one)
        images.push_back(std::move(one));
    if (images.empty())
        return;
    {
        // Closed before the new image is shown, so the view is switched once, after all images are
        // in.
        TIconDocument::TBatch batch(document_);
        // Frames of an animation come with the project's default time.
        for (auto& image : images)
            document_.AddImage(std::move(image));
    }
    document_.MarkModified();
    view_.ShowIconImage(Images(document_).Count() - 1);
}

// ---- Canvas size, crop, rotation ----

void TEditorPanes::CanvasSize()
{
    TIconImage* image = CurrentImage();
    if (!image || !box_.CurrentImage())
        return;
    // The dialog is given the current size to start from and returns the new size, alignment,
    // offsets and mode through the same variables. On Cancel nothing has been changed yet.
    int width = box_.CurrentImage()->Width(), height = box_.CurrentImage()->Height();
    QChar h = u'C', v = u'C';
    int dx = 0, dy = 0, mode = 0;
    if (!ExecuteCanvasSize(width, height, h, v, dx, dy, mode, environment_.DialogRunner()))
        return;
    const char hc = char(h.toLatin1()), vc = char(v.toLatin1());
    if (info_.Kind != TDocumentKind::Animation) {
        document_.Edit(QStringLiteral("Canvas Size"), [&] {
            // The canvas bitmaps are both source and target of the resize, so it has to read from
            // copies. The mask may be missing, and then null is passed for it on both sides.
            std::unique_ptr<TBitmap> source = box_.CurrentImage()->Clone();
            std::unique_ptr<TBitmap> mask = box_.Mask() ? box_.Mask()->Clone() : nullptr;
            ResizeImageCanvasOf(*source, mask.get(), *box_.CurrentImage(), box_.Mask(), width, height, hc, vc, dx, dy,
                                mode);
        });
        // Tells the canvas about its new dimensions once the edit is complete.
        box_.ImageResized();
    } else {
        TIconImageList& frames = document_.CompletedIcon().Images();
        // Remembered before the frames are rewritten and reloaded, so that the same frame can be
        // shown again at the end.
        const int row = document_.CurrentIndex();
        for (int i = 0; i < frames.Count(); ++i) {
            TIconImage& frame = *frames.Get(i);
            TBitmap colour, mask, target, targetMask;
            frame.Render(nullptr, &colour, ColorNone, &mask);
            // Every frame gets the same size, alignment and offsets, so the frames still match
            // each other. The results go to separate bitmaps, so no clones are needed here.
            ResizeImageCanvasOf(colour, &mask, target, &targetMask, width, height, hc, vc, dx, dy, mode);
            const int16_t hx = frame.HotSpotX, hy = frame.HotSpotY;
            ImageFrom(target, &targetMask, 0)->AssignTo(frame);
            frame.HotSpotX = hx;
            frame.HotSpotY = hy;
        }
        // No step records the new size: no frame's undo may bring the old one back.
        document_.ForgetHistories();
        document_.ReloadImage();
        view_.ShowIconImage(row);
    }
    document_.MarkModified();
    document_.ImagesReplaced();
    RefreshPreview();
}

// A cropped animation frame would differ in size from the others, and a cropped layer from the
// image it belongs to (its hot spot left outside): crop is for a whole icon or cursor image.
bool TEditorPanes::CanCrop() const
{
    return info_.Kind != TDocumentKind::Animation && !document_.LayerView() &&
           box_.Selection().FrameActive;
}

// Replaces the current image with the selected area as one undoable step. The size of the
// selection's bitmaps becomes the size of the image.
void TEditorPanes::Crop()
{
    if (!CanCrop() || !box_.CurrentImage())
        return;
    document_.Edit(QStringLiteral("Crop"), [&] {
        // The selection as shown, stretched to its rectangle, becomes the whole image.
        TBitmap image, mask;
        // Has to come before the frame is switched off, while the selection is still active.
        box_.Selection().GetSelectionBitmaps(image, mask);
        // With the frame inactive CanCrop answers false, so a second crop needs a new selection.
        box_.Selection().FrameActive = box_.Selection().FrameVisible = false;
        box_.CurrentImage()->Assign(image);
        if (box_.Mask())
            box_.Mask()->Assign(mask);
    });
    // The bitmaps were assigned in place with new dimensions, so the canvas is told before the
    // views are refreshed.
    box_.ImageResized();
    document_.MarkModified();
    document_.ImagesReplaced();
    RefreshPreview();
}

} // namespace glint
