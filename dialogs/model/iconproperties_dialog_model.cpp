/*
 * Gathers display facts about an icon and its source file, and paints a preview of one image.
 * GetIconFacts measures the icon by saving it to a memory stream, then asks CountSourceIcons about
 * the source. DrawPropertiesPreview renders the image once for its size and pixels, then picks a
 * drawing route by size and format. ProposeImageFileName works on strings alone.
 */
#include "dialogs/model/iconproperties_dialog_model.h"

#include "foundation/filesystem.h"
#include "graphics/bitmapops.h"
#include "graphics/bitmapops_composite.h"
#include "iconformats/icon.h"
#include "iconformats/filekinds.h"
#include "iconformats/iconimage.h"
#include "platform/streams.h"
#include "platform/bitmap.h"
#include "appbase/model/iconapputils.h"

#include <QFileInfo>

#include <algorithm>

namespace glint {

QString SNotFound = QStringLiteral("Not found");
QString SCursorProperties = QStringLiteral("Cursor Properties");
QString SCursorCaption = QStringLiteral("Cursor");

int CountSourceIcons(const QString& path)
{
    if (GetFileLength(path) < 0)
        return -1;
    TFileKind kind = fkUnknown;
    int sub = 0;
    DetectFileKind(path, kind, sub);
    if (kind == fkModule) {
        bool is64 = false;
        // A negative count becomes 0 here, because -1 is reserved for a missing file.
        return std::max(CountModuleIconGroups(path, is64), 0);
    }
    // An icon or cursor file (the old single-image layout too).
    return kind == fkIcon ? 1 : 0;
}

TIconFacts GetIconFacts(const TIcon& icon, const QString& source)
{
    TIconFacts f;
    TMemoryStream stream;
    icon.SaveToStream(stream);
    f.IconSize = QStringLiteral("%1 bytes").arg(stream.Size());
    const TIconImageList& images = icon.Images();
    f.Format = images.Count() == 1 ? images.Get(0)->GetDescription() : QStringLiteral("%1 images").arg(images.Count());
    for (int i = 0; i < images.Count(); ++i)
        f.Frames << images.Get(i)->GetDescription();
    const int64_t size = GetFileLength(source);
    if (size >= 0) {
        f.SourceSize = QStringLiteral("%1 bytes").arg(size);
        // CountSourceIcons reads the length again and gives -1 if the file has vanished in
        // between; the clamp shows 0 then.
        f.TotalIcons = QString::number(std::max(CountSourceIcons(source), 0));
    } else {
        f.SourceSize = SNotFound;
    }
    return f;
}

void DrawPropertiesPreview(const TIconImage& image, TColor panel, int panelWidth, int panelHeight, TBitmap& preview)
{
    TBitmap colour, mask;
    image.Render(nullptr, &colour, 0, &mask);
    preview.SetPixelFormat(pf24bit);
    preview.SetSize(std::max(colour.Width(), 0), std::max(colour.Height(), 0));
    FillBitmap(preview, ColorToRGB(panel));
    if (colour.Empty())
        return;
    // Both sides must be within 126: a 126 x 200 image takes the alpha or mask route below.
    if (colour.Width() <= 126 && colour.Height() <= 126) {
        // The icon handle at its own size.
        DrawIconImageStretched(nullptr, preview, 0, 0, colour.Width(), colour.Height(), image, 0, ColorNone,
                             ColorNone, SharedScratchBitmap());
    } else if (colour.PixelFormat() == pf32bit) {
        DrawBitmap32Over(colour, preview);
    } else {
        DrawMaskedBitmap(preview, colour, &mask, 0, 0, panel);
    }
    // A 128-pixel-wide image in a panel 100 wide is cut to 96. A panel narrower than 4 gives a
    // negative width, which the clamp below turns into 0.
    const int w = std::min(preview.Width(), panelWidth - 4), h = std::min(preview.Height(), panelHeight - 4);
    if (w < preview.Width() || h < preview.Height())
        preview.SetSize(std::max(w, 0), std::max(h, 0));
}

QString ProposeImageFileName(const QString& dialogFileName, const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return dialogFileName;
    const QString safe = MakeSafeFileName(trimmed);
    // For icons/old.png and the name Open, the part up to and including the slash is kept and the
    // old extension is not carried over.
    const int slash = int(dialogFileName.lastIndexOf(QLatin1Char('/')));
    return slash < 0 ? safe : dialogFileName.left(slash + 1) + safe;
}

} // namespace glint
