#pragma once
// Uniting picture files into one icon, without the window: the source entries read from the
// files, the rows (one per size and depth of the icon to build), the default source of a row,
// the proposed icon name, building the rows into the icon and the stored choices.
#include "platform/colors.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace glint {

class TIcon;
class TCustomIniFile;
class TIconLibrary;

// "Can't found image in file: %s".
extern QString SCantFoundImageInFile;

struct TUniteRow {
    int Size;
    int Depth;
    bool DefaultOn;
    // "cb16_8bit", and the drop-down list's name "cbsrc16_8bit".
    QString BoxName() const;
    QString SourceName() const;
};
// The 30 rows in the order they are built: 8, 32, 4 and 24 bits.
const std::vector<TUniteRow>& UniteRows();

// Every image of every file becomes one one-image entry of the library, named by its short
// description, " - " and the file name. A file that holds no image raises the message above.
void LoadUniteSources(const QStringList& files, TIconLibrary& sources);
// The images of one file, by its kind, appended to icon.
void LoadUniteSourceFile(const QString& path, TIcon& icon);

// The entry a row of size s and depth d takes by default; -1 for none.
int ChooseDefaultSource(const TIconLibrary& sources, int size, int depth);

// The proposed name of the icon made from the files.
QString ProposeUniteName(const QStringList& files);
// The name of the first file's folder, or "Icon".
QString UniteFolderName(const QStringList& files);

// Appends the image of row (size, depth) made from the entry's image. paletteMode 1 cut, 2 dither;
// background ColorNone for none.
void BuildUniteRow(const TIcon& entry, int size, int depth, int paletteMode, TColor background,
                   TIcon& target);

// The stored choices of the window: section "UniteIcons" of the settings file.
struct TUniteSettings {
    // Each box name that is on followed by ";"; empty: the boxes keep their defaults.
    QString Size;
    int ConvMode = 0;
    bool HasColor = false;
    TColor Color = clWhite;
};
void ReadUniteSettings(const TCustomIniFile& ini, TUniteSettings& s);
void WriteUniteSettings(TCustomIniFile& ini, const TUniteSettings& s);
// The "Size" text of the boxes that are on, in the order given.
QString UniteSizeText(const QStringList& checkedBoxes);
// Whether a stored "Size" text switches the box on.
bool UniteSizeHasBox(const QString& text, const QString& boxName);

} // namespace glint
