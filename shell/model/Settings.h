#pragma once
// The general settings: plain program-wide values, read from "config.ini" once when the main
// window first shows and written back when it closes. Windows of every kind read them directly.
#include "platform/Colors.h"

#include <QString>

#include <array>
#include <cstdint>

namespace glint {

class TCustomIniFile;

struct TGeneralSettings {
    // "Display"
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
    int grIconSize = 48;
    int grIconSizeH = 64;
    int grIconSizeW = 64;
    int grIconBPP = 32;
    bool grCaption = true;
    bool grFormats = false;
    bool grExactView = false;
    bool grPropView = true;
    bool grEnlarge = false;
    int PreviewAreaHeight = 0;

    // "Cfg"
    bool ATransparency = false;
    bool ExportToFolderC = false;
    bool ExportToFolderM = false;
    bool ChooseInitalImageFormat = true;
    int OpenFolderDialogStyle = 1;
    int CreateAtStartup = 1;
    bool EditIconAfterCreateInLibrary = true;
    bool ConfirmDIFL = true;
    bool ConfirmDIFI = true;
    bool ConfirmDLFI = true;
    bool ConfirmUPF = true;
    bool WarnNotTrueColorMode = true;
    bool ExcludeDups = true;
    bool IncludeSubDirs = true;
    bool SearchArchives = false;
    bool ConfirmPackedIcons = true;
    bool ConfirmLostLayerInfo = true;
    int NewIconW = 32;
    int NewIconH = 32;
    int NewIconBPP = 24;
    QString NewIconPal;
    QString ConvIconPal;
    int ILHarvestLimit = 1600;
    QString HarvestDir;
    QString IconMask;
    QString CurMask;
    bool StoreSaveFileExt = true;
    int PasteImageAs = 0;
    bool AutoImageListSizes = true;
    QString LastOpenUrl;
    bool SearchWebForGif = false;
    bool SearchWebForFavicon = true;
    // The site the internet search's address list is refreshed from; empty: never refreshed.
    QString InetListSite;
    bool Welcome = true;
    QString xpmchartype;
    bool CustomToolbar = false;
    QString FileCustomToolbar;
    int ColorFormatType = 0;
    bool SortSubIcons = true;
    bool AllowNonUniqueIconNames = false;
    std::array<uint8_t, 60> PalAdd{};

    // "Color"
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

    // "Last"
    QString LastOpen;
    QString LastOpenImage; // key "opd"
    QString LastCursorLibrary;
    QString SearchIconsDir;

    // "Hotkeys"
    bool ModifiedHotkeys = false;

    TGeneralSettings();
};

extern TGeneralSettings Settings;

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
