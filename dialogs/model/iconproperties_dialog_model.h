#pragma once
// The facts the "Icon Properties" window shows, and its preview, without the window.
#include "platform/colors.h"

#include <QString>
#include <QStringList>

namespace glint {

class TIcon;
class TBitmap;
class TIconImage;

// Replaceable texts of the window.
extern QString SNotFound;          // "Not found"
extern QString SCursorProperties;  // "Cursor Properties"
extern QString SCursorCaption;     // "Cursor"

struct TIconFacts {
    QString IconSize;   // the ICO stream's size + " bytes"
    QString Format;     // one image's description, else "%d images"
    QStringList Frames; // each image's description
    QString SourceSize; // the source's size + " bytes", or "Not found"
    QString TotalIcons; // the source's icon count; empty when the source is missing
};
TIconFacts GetIconFacts(const TIcon& icon, const QString& source);
// The icons a file holds as the system counts them: a module's icon groups, 1 for an icon or
// cursor file, 0 for anything else; -1 when the file is missing.
int CountSourceIcons(const QString& path);

// The preview: 24-bit, of the image's size over the panel colour, the image drawn by its alpha
// or its mask, then cut to the panel less 4 pixels.
void DrawPropertiesPreview(const TIconImage& image, TColor panel, int panelWidth, int panelHeight, TBitmap& preview);

// The name proposed for saving: the dialog's folder kept and the item's name, made safe, as the
// file name (names come from foreign files). An empty name keeps the dialog's file name.
QString ProposeImageFileName(const QString& dialogFileName, const QString& name);

} // namespace glint
