#pragma once
// The general settings: plain program-wide values, read from "config.ini" once when the main
// window first shows and written back when it closes. The program owns the one object and hands
// it, or the part they read, to the windows it makes; model routines take the values they need.
#include "platform/colors.h"

#include <QString>

#include <array>
#include <cstdint>

namespace glint {

class TCustomIniFile;

// Section "Display": bars, canvas grid, resampling and preview of the windows.
struct TViewSettings {
    bool StandardToolBar = true;
    bool LocalToolBar = true;
    bool StatusBar = true;
    bool WinBar = true;
    bool Grid = true;
    bool GridP = false;
    bool GridL = false;
    int GridLW = 8;
    int GridLH = 8;
    bool ImageTrans = false;
    bool BoxSmoothResample = false;
    int ResampleFilter = 6;
    bool ShowMMI = true;
    int PreviewAreaHeight = 0;
};

// Section "Display", the "gr" keys: how icon grids show their items.
struct TIconGridSettings {
    int grIconSize = 48;
    int grIconSizeH = 64;
    int grIconSizeW = 64;
    int grIconBPP = 32;
    bool grCaption = true;
    bool grFormats = false;
    bool grExactView = false;
    bool grPropView = true;
    bool grEnlarge = false;
};

// Section "Cfg": which questions and warnings are asked.
struct TConfirmSettings {
    bool ConfirmDIFL = true;
    bool ConfirmDIFI = true;
    bool ConfirmDLFI = true;
    bool ConfirmUPF = true;
    bool WarnNotTrueColorMode = true;
    bool ConfirmPackedIcons = true;
    bool ConfirmLostLayerInfo = true;
};

// Section "Cfg": the proposal for new images, pasting, and the formats images are written in.
struct TImageSettings {
    bool ChooseInitalImageFormat = true;
    int NewIconW = 32;
    int NewIconH = 32;
    int NewIconBPP = 24;
    QString NewIconPal;
    QString ConvIconPal;
    int PasteImageAs = 0;
    bool ATransparency = false;
    int ColorFormatType = 0;
    std::array<uint8_t, 60> PalAdd{};
    QString xpmchartype;
    bool StoreSaveFileExt = true;
    bool AutoImageListSizes = true;
    bool SortSubIcons = true;
    bool AllowNonUniqueIconNames = false;

    TImageSettings();
};

// Section "Cfg": the file searches, library harvesting and the internet search.
struct TSearchSettings {
    bool ExcludeDups = true;
    bool IncludeSubDirs = true;
    bool SearchArchives = false;
    int ILHarvestLimit = 1600;
    QString HarvestDir;
    QString IconMask;
    QString CurMask;
    QString LastOpenUrl;
    bool SearchWebForGif = false;
    bool SearchWebForFavicon = true;
    // The site the internet search's address list is refreshed from; empty: never refreshed.
    QString InetListSite;

    TSearchSettings();
};

// Section "Cfg", the rest: startup, export to folder, folder dialogs, custom toolbar; and whether
// the hot keys were changed (section "Hotkeys").
struct TProgramSettings {
    int CreateAtStartup = 1;
    bool Welcome = true;
    bool ExportToFolderC = false;
    bool ExportToFolderM = false;
    int OpenFolderDialogStyle = 1;
    bool EditIconAfterCreateInLibrary = true;
    bool CustomToolbar = false;
    QString FileCustomToolbar;
    bool ModifiedHotkeys = false;
};

// Section "Color".
struct TColorSettings {
    TColor Back1bpp = 0xFFFFFF;
    TColor Back4bpp = 0xFFFFFF;
    TColor Back8bpp = 0xFFFFFF;
    // What images of the depth are drawn on when written without transparency.
    TColor BackOfDepth(int bits) const { return bits == 1 ? Back1bpp : bits == 4 ? Back4bpp : Back8bpp; }
    TColor WorkSpace = clAppWorkSpace;
    int TransparencyStyle = 4;
    TColor Transparency = 0x111111;
    TColor Transparency2 = 0x444444;
    int PreviewBGStyle = 0;
    TColor Preview = 0x333333;
    TColor Preview2 = 0xFFFFFF;
    int ListBGStyle = 0;
    TColor List = 0;
    TColor List2 = 0xFFFFFF;
    TColor IcoNo = 0xEDFEAB;
};

// Section "Last": the files and folders last used.
struct TLastSettings {
    QString LastOpen;
    QString LastOpenImage; // key "opd"
    QString LastCursorLibrary;
    QString SearchIconsDir;
};

struct TGeneralSettings {
    TViewSettings View;
    TIconGridSettings IconGrid;
    TConfirmSettings Confirm;
    TImageSettings Images;
    TSearchSettings Search;
    TProgramSettings Program;
    TColorSettings Colors;
    TLastSettings Last;
};

// The file-type lists of the icon and cursor searches when the user has none of their own.
QString DefaultIconMask();
QString DefaultCursorMask();
// The texts the XPM writer accepts as its character type.
bool IsKnownXpmCharType(const QString& text);

// Settings folder: the per-user folder (created when missing), else the program folder.
QString GetSettingsFolder();
// The settings file; computed once and kept for the run.
QString GetConfigFileName();
// Forgets the kept name, so the next call follows a changed environment (tests).
void ResetConfigFileName();
QString GetInetListFileName();
QString GetInetListCacheFileName();

// The line the portfolio image export writes under the images: key "Copyright" of section "Cfg"
// in the ini file named like the program.
QString ReadCopyrightText();
void WriteCopyrightText(const QString& text);

// Every general key of "Display", "Cfg", "Color", "Last" and "Hotkeys"/"ModifiedHotkeys", with its
// default for a missing key and its read rules. Window placement, recent files and hot keys are
// read by the main window beside these.
void ReadGeneralSettings(const TCustomIniFile& ini, TGeneralSettings& s);
void WriteGeneralSettings(TCustomIniFile& ini, const TGeneralSettings& s);

// A colour of section "Color": a name such as "clWhite" or "$" + eight hex digits. An empty value
// or one meaning the default colour gives def.
TColor ReadColorSetting(const TCustomIniFile& ini, const QString& key, TColor def);
void WriteColorSetting(TCustomIniFile& ini, const QString& key, TColor color);
QString ColorToSettingText(TColor color);

} // namespace glint
