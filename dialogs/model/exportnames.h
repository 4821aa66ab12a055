#pragma once
// What the export dialogs decide without a window: the resolution filter's stored form, the
// destination formats and folder text, the file names of exported images, and the choices of
// the developer export read out of its list texts.
#include <QSet>
#include <QString>
#include <QStringList>

namespace glint {

class TCustomIniFile;
struct TResolutionFilter;

// Section "RF". 20 x 20 and 256 x 256 are kept as "sz20" and "sz256".
void ReadResolutionFilter(const TCustomIniFile& ini, TResolutionFilter& filter);
void WriteResolutionFilter(TCustomIniFile& ini, const TResolutionFilter& filter);
// No size on: all sizes; no depth on: all depths. The single flags keep their values.
void NormalizeResolutionFilter(TResolutionFilter& filter);

// The destination formats of the library export, as the list shows them: the formats' export
// types by place.
QStringList ExportFormatItems();
// The first word of an entry, lower-cased ("ICO - Windows Icon" gives "ico").
QString ExportFormatWord(const QString& item);
// The entry a stored word chooses: the first whose lower-cased text starts with the word and a
// blank; -1 for none.
int FindExportFormat(const QString& stored);
// The folder text trimmed, without its trailing separator (the root keeps it).
QString TrimFolderText(const QString& text);

// File names of one export run: the item name made safe, then with resolution info "-WxH"
// and "xDb" (or "-" when the item holds more than one image of that size); a name already used
// in the run, or reserved by the system, has its trailing number raised until it is free.
class TExportNamer {
public:
    struct Image {
        int Width = 0, Height = 0, Depth = 0;
        bool SizeRepeated = false; // the item holds another image of this size
    };
    // withResolution: the caller's rule (resolution names on, and two or more images or
    // "Apply for one-image icons").
    QString Next(const QString& folder, const QString& itemName, const QString& ext, bool withResolution,
                 bool appendDepth, const Image& image);
    QString Next(const QString& folder, const QString& itemName, const QString& ext);

private:
    QSet<QString> used_;
};

// "PNG, 8-bit" gives "png" and 8; false when the text has no comma or no number.
bool ParseDevFormat(const QString& item, QString& format, int& depth);
// "24x24 (found images: 1)" gives 24 and 24.
bool ParseSizeEntry(const QString& entry, int& width, int& height);
// The text before "(", trimmed: what is stored of a size entry.
QString SizeEntryKey(const QString& entry);
// The first entry that contains the stored text; -1 for none.
int FindSizeEntry(const QStringList& entries, const QString& stored);

} // namespace glint
