/*
 * Moves the program's settings between a TGeneralSettings and an ini file, and works out where
 * that file and its companions live. Reading starts from a default-constructed settings object,
 * takes what the ini holds, and replaces certain unusable values, so the caller gets usable sizes,
 * masks and colours from an incomplete file. Writing stores the values as they are and leaves the
 * checking to the next read. Keys and sections are matched by text alone, so the reader and the
 * writer must change together. The config path is worked out once and kept until it is reset.
 */
#include "appbase/model/settings.h"

#include "foundation/registryvalues.h"
#include "foundation/systeminfo.h"
#include "iconformats/fileformats.h"
#include "iconformats/picturewriters.h"
#include "platform/exception.h"
#include "platform/inifile.h"
#include "platform/userfolder.h"

namespace glint {

namespace {

// Section names shared by the reader and the writer. Changing one cuts existing files off from
// their stored values, and the defaults then apply without notice.
const QString kDisplay = QStringLiteral("Display");
const QString kCfg = QStringLiteral("Cfg");
const QString kColor = QStringLiteral("Color");
const QString kLast = QStringLiteral("Last");
const QString kHotkeys = QStringLiteral("Hotkeys");

// Empty means the path has not been worked out yet; GetConfigFileName fills it and
// ResetConfigFileName empties it.
QString gConfigFileName;

// Serves both as the initial value of xpmchartype and as the replacement for a text that
// IsKnownXpmCharType rejects.
const QString kXpmDefault = QLatin1String(kXpmDefaultCharType);

} // namespace

TImageSettings::TImageSettings() : xpmchartype(kXpmDefault) {}

// The masks are computed, not fixed text, so a default-constructed object already carries the
// masks that ReadGeneralSettings falls back on.
TSearchSettings::TSearchSettings() : IconMask(DefaultIconMask()), CurMask(DefaultCursorMask()) {}

// Built from the olIconSearch list of formats, so the default search mask follows that list
// instead of repeating extensions here.
QString DefaultIconMask() { return OpenMasksOf(olIconSearch); }

QString DefaultCursorMask() { return OpenMasksOf(olCursorSearch); }

// The comparison is exact, including case and spaces: "static const" passes, while "Static const"
// or a trailing space fails and makes the reader put the default back.
bool IsKnownXpmCharType(const QString& text)
{
    return text == kXpmDefault || text == QLatin1String("static unsigned") ||
           text == QLatin1String("static const") || text == QLatin1String("static");
}

QString GetSettingsFolder()
{
    // An empty result means there is no user folder to use, and the program's own folder takes its
    // place. Callers append file names directly, so either folder has to end with a separator.
    const QString folder = EnsureUserConfigFolder();
    return folder.isEmpty() ? GetAppDir() : folder;
}

QString GetConfigFileName()
{
    // Worked out on first use and then reused, so a later change of the settings folder has no
    // effect until ResetConfigFileName is called.
    if (gConfigFileName.isEmpty())
        gConfigFileName = GetSettingsFolder() + QStringLiteral("config.ini");
    return gConfigFileName;
}

void ResetConfigFileName()
{
    // Forgets only the cached path; the file itself is not touched, and the next GetConfigFileName
    // asks for the settings folder again.
    gConfigFileName.clear();
}

QString GetInetListFileName()
{
    // Looked up beside the program, whereas the cached copy below lives in the settings folder.
    return GetAppDir() + QStringLiteral("data/inet.dat");
}

QString GetInetListCacheFileName()
{
    // The extension is dta here and dat for the list beside the program. The two names stay
    // distinct even when GetSettingsFolder falls back to the program's folder, so the cache does
    // not overwrite the list.
    return GetSettingsFolder() + QStringLiteral("data/inet.dta");
}

QString ReadCopyrightText()
{
    // Goes through ReadExeIniString and not through the config file, so ResetConfigFileName and
    // the two general settings functions have no bearing on this text.
    return ReadExeIniString(kCfg, QStringLiteral("Copyright"), QString());
}

void WriteCopyrightText(const QString& text)
{
    WriteExeIniString(kCfg, QStringLiteral("Copyright"), text);
}

QString ColorToSettingText(TColor color)
{
    QString name;
    // A colour that has an identifier is stored by name, so a system colour stays symbolic in the
    // file instead of being fixed to one value.
    if (ColorToIdent(color, name))
        return name;
    // Eight hex digits, padded with zeros and in upper case: 0xabcdef becomes $00ABCDEF, a form
    // that StringToColor reads back.
    return QStringLiteral("$%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}

// Falls back to def in three cases: the key is missing or blank, the text does not parse, or it
// names clDefault. A damaged colour therefore costs only that one setting and does not stop the
// rest of the read.
TColor ReadColorSetting(const TCustomIniFile& ini, const QString& key, TColor def)
{
    const QString text = ini.ReadString(kColor, key, QString()).trimmed();
    if (text.isEmpty())
        return def;
    TColor color;
    try {
        color = StringToColor(text);
    } catch (const Exception&) {
        return def;
    }
    // clDefault stands for "no choice made" here, so a caller receives a concrete fallback in its
    // place.
    return color == clDefault ? def : color;
}

void WriteColorSetting(TCustomIniFile& ini, const QString& key, TColor color)
{
    ini.WriteString(kColor, key, ColorToSettingText(color));
}

// Overwrites s field by field, with d supplying most of the fallbacks. Some fields depend on
// others read just before them, so the order of those reads matters.
void ReadGeneralSettings(const TCustomIniFile& ini, TGeneralSettings& s)
{
    const TGeneralSettings d;
    // The three helpers take the key as plain Latin-1 text, which keeps the long list below to one
    // line for most settings. They do no range checks; the checks follow the reads that need them.
    auto rb = [&](const QString& sec, const char* key, bool def) {
        return ini.ReadBool(sec, QLatin1String(key), def);
    };
    auto ri = [&](const QString& sec, const char* key, int def) {
        return ini.ReadInteger(sec, QLatin1String(key), def);
    };
    auto rs = [&](const QString& sec, const char* key, const QString& def) {
        return ini.ReadString(sec, QLatin1String(key), def);
    };

    s.View.StandardToolBar = rb(kDisplay, "StandardToolBar", d.View.StandardToolBar);
    s.View.LocalToolBar = rb(kDisplay, "LocalToolBar", d.View.LocalToolBar);
    s.View.StatusBar = rb(kDisplay, "StatusBar", d.View.StatusBar);
    s.View.WinBar = rb(kDisplay, "WinBar", d.View.WinBar);
    s.View.Grid = rb(kDisplay, "Grid", d.View.Grid);
    s.View.GridP = rb(kDisplay, "GridP", d.View.GridP);
    s.View.GridL = rb(kDisplay, "GridL", d.View.GridL);
    s.View.GridLW = ri(kDisplay, "GridLW", d.View.GridLW);
    s.View.GridLH = ri(kDisplay, "GridLH", d.View.GridLH);
    s.View.ImageTrans = rb(kDisplay, "ImageTrans", d.View.ImageTrans);
    s.View.BoxSmoothResample = rb(kDisplay, "BoxSmoothResample", d.View.BoxSmoothResample);
    s.View.ResampleFilter = ri(kDisplay, "ResampleFilter", d.View.ResampleFilter);
    s.View.ShowMMI = rb(kDisplay, "ShowMMI", d.View.ShowMMI);
    s.IconGrid.grIconSize = ri(kDisplay, "grIconSize", d.IconGrid.grIconSize);
    const int gridSize = s.IconGrid.grIconSize;
    // Only these five values are accepted. A stored 24, for example, becomes 48, while -1 and -2
    // pass through unchanged.
    if (gridSize != -2 && gridSize != -1 && gridSize != 16 && gridSize != 32 && gridSize != 48)
        s.IconGrid.grIconSize = 48;
    s.IconGrid.grIconSizeH = ri(kDisplay, "grIconSizeH", d.IconGrid.grIconSizeH);
    s.IconGrid.grIconSizeW = ri(kDisplay, "grIconSizeW", d.IconGrid.grIconSizeW);
    s.IconGrid.grIconBPP = ri(kDisplay, "grIconBPP", d.IconGrid.grIconBPP);
    // Only a negative depth is replaced; zero is kept as read.
    if (s.IconGrid.grIconBPP < 0)
        s.IconGrid.grIconBPP = 32;
    s.IconGrid.grCaption = rb(kDisplay, "grCaption", d.IconGrid.grCaption);
    s.IconGrid.grFormats = rb(kDisplay, "grFormats", d.IconGrid.grFormats);
    s.IconGrid.grExactView = rb(kDisplay, "grExactView", d.IconGrid.grExactView);
    s.IconGrid.grPropView = rb(kDisplay, "grPropView", d.IconGrid.grPropView);
    s.IconGrid.grEnlarge = rb(kDisplay, "grEnlarge", d.IconGrid.grEnlarge);
    // With SaveWinSize off, the height already in s is left alone, not set to the default. A
    // missing SaveWinSize counts as on.
    if (rb(kCfg, "SaveWinSize", true))
        s.View.PreviewAreaHeight = ri(kDisplay, "PreviewAreaHeight", d.View.PreviewAreaHeight);

    s.Images.ATransparency = rb(kCfg, "ATransparency", d.Images.ATransparency);
    s.Program.ExportToFolderC = rb(kCfg, "ExportToFolderC", d.Program.ExportToFolderC);
    s.Program.ExportToFolderM = rb(kCfg, "ExportToFolderM", d.Program.ExportToFolderM);
    // The key is spelled this way in the writer too; correcting it on one side alone would lose
    // the stored value.
    s.Images.ChooseInitalImageFormat = rb(kCfg, "ChooseInitalImageFormat", d.Images.ChooseInitalImageFormat);
    s.Program.OpenFolderDialogStyle = ri(kCfg, "OpenFolderDialogStyle", d.Program.OpenFolderDialogStyle);
    s.Program.CreateAtStartup = ri(kCfg, "CreateAtStartup", d.Program.CreateAtStartup);
    s.Program.EditIconAfterCreateInLibrary =
        rb(kCfg, "EditIconAfterCreateInLibrary", d.Program.EditIconAfterCreateInLibrary);
    s.Confirm.ConfirmDIFL = rb(kCfg, "ConfirmDIFL", d.Confirm.ConfirmDIFL);
    s.Confirm.ConfirmDIFI = rb(kCfg, "ConfirmDIFI", d.Confirm.ConfirmDIFI);
    s.Confirm.ConfirmDLFI = rb(kCfg, "ConfirmDLFI", d.Confirm.ConfirmDLFI);
    s.Confirm.ConfirmUPF = rb(kCfg, "ConfirmUPF", d.Confirm.ConfirmUPF);
    s.Confirm.WarnNotTrueColorMode = rb(kCfg, "WarnNotTrueColorMode", d.Confirm.WarnNotTrueColorMode);
    s.Search.ExcludeDups = rb(kCfg, "ExcludeDups", d.Search.ExcludeDups);
    s.Search.IncludeSubDirs = rb(kCfg, "IncludeSubDirs", d.Search.IncludeSubDirs);
    s.Search.SearchArchives = rb(kCfg, "SearchArchives", d.Search.SearchArchives);
    s.Confirm.ConfirmPackedIcons = rb(kCfg, "ConfirmPackedIcons", d.Confirm.ConfirmPackedIcons);
    s.Confirm.ConfirmLostLayerInfo = rb(kCfg, "ConfirmLostLayerInfo", d.Confirm.ConfirmLostLayerInfo);
    s.Images.NewIconW = ri(kCfg, "NewIconW", d.Images.NewIconW);
    s.Images.NewIconH = ri(kCfg, "NewIconH", d.Images.NewIconH);
    s.Images.NewIconBPP = ri(kCfg, "NewIconBPP", d.Images.NewIconBPP);
    // A new icon cannot have a zero side or depth, so zeros become 32 by 32 at 24 bits. The three
    // are checked separately: a stored width of 0 with height 48 gives 32 by 48.
    if (s.Images.NewIconW == 0)
        s.Images.NewIconW = 32;
    if (s.Images.NewIconH == 0)
        s.Images.NewIconH = 32;
    if (s.Images.NewIconBPP == 0)
        s.Images.NewIconBPP = 24;
    // The palette names, like the other strings read with a plain QString(), come back empty when
    // the key is missing, without looking at d.
    s.Images.NewIconPal = rs(kCfg, "NewIconPal", QString());
    s.Images.ConvIconPal = rs(kCfg, "ConvIconPal", QString());
    s.Search.ILHarvestLimit = ri(kCfg, "ILHarvestLimit", d.Search.ILHarvestLimit);
    s.Search.HarvestDir = rs(kCfg, "HarvestDir", QString());
    s.Search.IconMask = rs(kCfg, "IconMask", d.Search.IconMask);
    // The fallback passed to ReadString serves a missing key; this test also catches a key that is
    // present but blank, which would leave the search without a mask.
    if (s.Search.IconMask.isEmpty())
        s.Search.IconMask = DefaultIconMask();
    s.Search.CurMask = rs(kCfg, "CurMask", d.Search.CurMask);
    if (s.Search.CurMask.isEmpty())
        s.Search.CurMask = DefaultCursorMask();
    s.Images.StoreSaveFileExt = rb(kCfg, "StoreSaveFileExt", d.Images.StoreSaveFileExt);
    s.Images.PasteImageAs = ri(kCfg, "PasteImageAs", d.Images.PasteImageAs);
    s.Images.AutoImageListSizes = rb(kCfg, "AutoImageListSizes", d.Images.AutoImageListSizes);
    s.Search.LastOpenUrl = rs(kCfg, "LastOpenUrl", QString());
    s.Search.SearchWebForGif = rb(kCfg, "SearchWebForGif", d.Search.SearchWebForGif);
    s.Search.SearchWebForFavicon = rb(kCfg, "SearchWebForFavicon", d.Search.SearchWebForFavicon);
    s.Search.InetListSite = rs(kCfg, "InetListSite", QString());
    s.Program.Welcome = rb(kCfg, "Welcome", d.Program.Welcome);
    s.Images.xpmchartype = rs(kCfg, "xpmchartype", d.Images.xpmchartype);
    // Checked after reading because the file can hold any text, and only the known declarations
    // are let through.
    if (!IsKnownXpmCharType(s.Images.xpmchartype))
        s.Images.xpmchartype = kXpmDefault;
    s.Program.CustomToolbar = rb(kCfg, "CustomToolbar", d.Program.CustomToolbar);
    s.Program.FileCustomToolbar = rs(kCfg, "FileCustomToolbar", QString());
    s.Images.ColorFormatType = ri(kCfg, "ColorFormatType", d.Images.ColorFormatType);
    s.Images.SortSubIcons = rb(kCfg, "SortSubIcons", d.Images.SortSubIcons);
    s.Images.AllowNonUniqueIconNames = rb(kCfg, "AllowNonUniqueIconNames", d.Images.AllowNonUniqueIconNames);

    // The colour helper already handles missing and unreadable text, so these need no checks of
    // their own.
    s.Colors.Back1bpp = ReadColorSetting(ini, QStringLiteral("Back1bpp"), d.Colors.Back1bpp);
    s.Colors.Back4bpp = ReadColorSetting(ini, QStringLiteral("Back4bpp"), d.Colors.Back4bpp);
    s.Colors.Back8bpp = ReadColorSetting(ini, QStringLiteral("Back8bpp"), d.Colors.Back8bpp);
    s.Colors.WorkSpace = ReadColorSetting(ini, QStringLiteral("WorkSpace"), d.Colors.WorkSpace);
    // The pattern colours count only together with their style.
    if (!ini.ReadString(kColor, QStringLiteral("TransparencyStyle"), QString()).trimmed().isEmpty()) {
        // The style is read before its colours because it selects the fallback: style 0 gives
        // 0x333333 for a missing Transparency, and other styles give 0x111111.
        s.Colors.TransparencyStyle = ri(kColor, "TransparencyStyle", d.Colors.TransparencyStyle);
        s.Colors.Transparency = ReadColorSetting(ini, QStringLiteral("Transparency"),
                                          s.Colors.TransparencyStyle == 0 ? 0x333333 : 0x111111);
        s.Colors.Transparency2 = ReadColorSetting(ini, QStringLiteral("Transparency2"), 0x444444);
    } else {
        // Without a style, any Transparency or Transparency2 in the file is ignored and this fixed
        // set of three is used as a whole.
        s.Colors.TransparencyStyle = 4;
        s.Colors.Transparency = 0x111111;
        s.Colors.Transparency2 = 0x444444;
    }
    // Again the style comes first: with style 0 a missing Preview becomes 0x333333, otherwise the
    // system button face colour. Preview2 does not depend on the style.
    s.Colors.PreviewBGStyle = ri(kColor, "PreviewBGStyle", d.Colors.PreviewBGStyle);
    s.Colors.Preview = ReadColorSetting(ini, QStringLiteral("Preview"),
                                 s.Colors.PreviewBGStyle == 0 ? 0x333333 : clBtnFace);
    s.Colors.Preview2 = ReadColorSetting(ini, QStringLiteral("Preview2"), d.Colors.Preview2);
    s.Colors.ListBGStyle = ri(kColor, "ListBGStyle", d.Colors.ListBGStyle);
    // Same scheme as the preview, but the fallback for style 0 is black.
    s.Colors.List = ReadColorSetting(ini, QStringLiteral("List"), s.Colors.ListBGStyle == 0 ? 0 : clBtnFace);
    s.Colors.List2 = ReadColorSetting(ini, QStringLiteral("List2"), d.Colors.List2);
    s.Colors.IcoNo = ReadColorSetting(ini, QStringLiteral("IcoNo"), d.Colors.IcoNo);

    // The last-used paths have no default; a missing key gives an empty string, which the writer
    // in turn does not store.
    s.Last.LastOpen = rs(kLast, "Open", QString());
    s.Last.LastOpenImage = rs(kLast, "opd", QString());
    s.Last.LastCursorLibrary = rs(kLast, "CursorLibrary", QString());
    s.Last.SearchIconsDir = rs(kLast, "SearchIconsDir", QString());

    s.Program.ModifiedHotkeys = rb(kHotkeys, "ModifiedHotkeys", d.Program.ModifiedHotkeys);

    // A block of the wrong length or with a bad digit leaves the colours all zero.
    s.Images.PalAdd.fill(0);
    auto& mutableIni = const_cast<TCustomIniFile&>(ini); // ReadIniHex only reads
    // The array was zeroed above, so the outcome does not depend on what s held before. The length
    // passed is the array's own and must match the one used when writing.
    ReadIniHex(mutableIni, kCfg, QStringLiteral("PalAdd"), s.Images.PalAdd.data(), int(s.Images.PalAdd.size()), true);
}

// Writes the values without checking them: a grIconSize of 24 is stored as 24 and becomes 48 only
// when it is read back. A new setting needs a line both here and in ReadGeneralSettings, with the
// same section, key and type.
void WriteGeneralSettings(TCustomIniFile& ini, const TGeneralSettings& s)
{
    // Counterparts of the reader's helpers, so a setting read with rb is written with wb, ri pairs
    // with wi and rs with ws.
    auto wb = [&](const QString& sec, const char* key, bool v) { ini.WriteBool(sec, QLatin1String(key), v); };
    auto wi = [&](const QString& sec, const char* key, int v) { ini.WriteInteger(sec, QLatin1String(key), v); };
    auto ws = [&](const QString& sec, const char* key, const QString& v) {
        ini.WriteString(sec, QLatin1String(key), v);
    };

    wb(kDisplay, "StandardToolBar", s.View.StandardToolBar);
    wb(kDisplay, "LocalToolBar", s.View.LocalToolBar);
    wb(kDisplay, "StatusBar", s.View.StatusBar);
    wb(kDisplay, "WinBar", s.View.WinBar);
    wb(kDisplay, "Grid", s.View.Grid);
    wb(kDisplay, "GridP", s.View.GridP);
    wb(kDisplay, "GridL", s.View.GridL);
    wi(kDisplay, "GridLW", s.View.GridLW);
    wi(kDisplay, "GridLH", s.View.GridLH);
    wb(kDisplay, "ImageTrans", s.View.ImageTrans);
    wb(kDisplay, "BoxSmoothResample", s.View.BoxSmoothResample);
    wi(kDisplay, "ResampleFilter", s.View.ResampleFilter);
    wb(kDisplay, "ShowMMI", s.View.ShowMMI);
    wi(kDisplay, "grIconSize", s.IconGrid.grIconSize);
    wi(kDisplay, "grIconSizeH", s.IconGrid.grIconSizeH);
    wi(kDisplay, "grIconSizeW", s.IconGrid.grIconSizeW);
    wi(kDisplay, "grIconBPP", s.IconGrid.grIconBPP);
    wb(kDisplay, "grCaption", s.IconGrid.grCaption);
    wb(kDisplay, "grFormats", s.IconGrid.grFormats);
    wb(kDisplay, "grExactView", s.IconGrid.grExactView);
    wb(kDisplay, "grPropView", s.IconGrid.grPropView);
    wb(kDisplay, "grEnlarge", s.IconGrid.grEnlarge);
    // Stored whether or not SaveWinSize is on; that switch is consulted only when reading, and it
    // is not written here.
    wi(kDisplay, "PreviewAreaHeight", s.View.PreviewAreaHeight);
    // This key and the next get fixed values, not fields of s, and ReadGeneralSettings does not
    // read either of them.
    wb(kDisplay, "OldBI", false);
    ws(kDisplay, "MenuLanguage", QString());

    wb(kCfg, "ATransparency", s.Images.ATransparency);
    wb(kCfg, "ExportToFolderC", s.Program.ExportToFolderC);
    wb(kCfg, "ExportToFolderM", s.Program.ExportToFolderM);
    wb(kCfg, "ChooseInitalImageFormat", s.Images.ChooseInitalImageFormat);
    wi(kCfg, "OpenFolderDialogStyle", s.Program.OpenFolderDialogStyle);
    wi(kCfg, "CreateAtStartup", s.Program.CreateAtStartup);
    wb(kCfg, "EditIconAfterCreateInLibrary", s.Program.EditIconAfterCreateInLibrary);
    wb(kCfg, "ConfirmDIFL", s.Confirm.ConfirmDIFL);
    wb(kCfg, "ConfirmDIFI", s.Confirm.ConfirmDIFI);
    wb(kCfg, "ConfirmDLFI", s.Confirm.ConfirmDLFI);
    wb(kCfg, "ConfirmUPF", s.Confirm.ConfirmUPF);
    wb(kCfg, "WarnNotTrueColorMode", s.Confirm.WarnNotTrueColorMode);
    wb(kCfg, "ExcludeDups", s.Search.ExcludeDups);
    wb(kCfg, "IncludeSubDirs", s.Search.IncludeSubDirs);
    wb(kCfg, "SearchArchives", s.Search.SearchArchives);
    wb(kCfg, "ConfirmPackedIcons", s.Confirm.ConfirmPackedIcons);
    wb(kCfg, "ConfirmLostLayerInfo", s.Confirm.ConfirmLostLayerInfo);
    wi(kCfg, "NewIconW", s.Images.NewIconW);
    wi(kCfg, "NewIconH", s.Images.NewIconH);
    wi(kCfg, "NewIconBPP", s.Images.NewIconBPP);
    ws(kCfg, "NewIconPal", s.Images.NewIconPal);
    ws(kCfg, "ConvIconPal", s.Images.ConvIconPal);
    wi(kCfg, "ILHarvestLimit", s.Search.ILHarvestLimit);
    ws(kCfg, "HarvestDir", s.Search.HarvestDir);
    ws(kCfg, "IconMask", s.Search.IconMask);
    ws(kCfg, "CurMask", s.Search.CurMask);
    wb(kCfg, "StoreSaveFileExt", s.Images.StoreSaveFileExt);
    wi(kCfg, "PasteImageAs", s.Images.PasteImageAs);
    wb(kCfg, "AutoImageListSizes", s.Images.AutoImageListSizes);
    ws(kCfg, "LastOpenUrl", s.Search.LastOpenUrl);
    wb(kCfg, "SearchWebForGif", s.Search.SearchWebForGif);
    wb(kCfg, "SearchWebForFavicon", s.Search.SearchWebForFavicon);
    ws(kCfg, "InetListSite", s.Search.InetListSite);
    wb(kCfg, "Welcome", s.Program.Welcome);
    // Stored as it stands; an unknown text is turned back into the default at the next read.
    ws(kCfg, "xpmchartype", s.Images.xpmchartype);
    wb(kCfg, "CustomToolbar", s.Program.CustomToolbar);
    ws(kCfg, "FileCustomToolbar", s.Program.FileCustomToolbar);
    wi(kCfg, "ColorFormatType", s.Images.ColorFormatType);
    wb(kCfg, "SortSubIcons", s.Images.SortSubIcons);
    wb(kCfg, "AllowNonUniqueIconNames", s.Images.AllowNonUniqueIconNames);
    // Writes the whole array, all zeros included, so the block has the length that the reader
    // expects.
    WriteIniHex(ini, kCfg, QStringLiteral("PalAdd"), s.Images.PalAdd.data(), int(s.Images.PalAdd.size()));

    WriteColorSetting(ini, QStringLiteral("Back1bpp"), s.Colors.Back1bpp);
    WriteColorSetting(ini, QStringLiteral("Back4bpp"), s.Colors.Back4bpp);
    WriteColorSetting(ini, QStringLiteral("Back8bpp"), s.Colors.Back8bpp);
    WriteColorSetting(ini, QStringLiteral("WorkSpace"), s.Colors.WorkSpace);
    // Writing the style is what makes the two pattern colours count at the next read; without this
    // key the reader would discard them.
    wi(kColor, "TransparencyStyle", s.Colors.TransparencyStyle);
    WriteColorSetting(ini, QStringLiteral("Transparency"), s.Colors.Transparency);
    WriteColorSetting(ini, QStringLiteral("Transparency2"), s.Colors.Transparency2);
    wi(kColor, "PreviewBGStyle", s.Colors.PreviewBGStyle);
    // Once this is stored, the fallback that depends on PreviewBGStyle no longer applies: changing
    // only the style in the file keeps the saved colour.
    WriteColorSetting(ini, QStringLiteral("Preview"), s.Colors.Preview);
    WriteColorSetting(ini, QStringLiteral("Preview2"), s.Colors.Preview2);
    wi(kColor, "ListBGStyle", s.Colors.ListBGStyle);
    WriteColorSetting(ini, QStringLiteral("List"), s.Colors.List);
    WriteColorSetting(ini, QStringLiteral("List2"), s.Colors.List2);
    WriteColorSetting(ini, QStringLiteral("IcoNo"), s.Colors.IcoNo);

    // An empty path is not written, so a value already stored under the key stays. Clearing the
    // field in s therefore does not clear it in the ini; the same holds for the three paths below.
    if (!s.Last.LastOpen.isEmpty())
        ws(kLast, "Open", s.Last.LastOpen);
    if (!s.Last.LastOpenImage.isEmpty())
        ws(kLast, "opd", s.Last.LastOpenImage);
    if (!s.Last.LastCursorLibrary.isEmpty())
        ws(kLast, "CursorLibrary", s.Last.LastCursorLibrary);
    if (!s.Last.SearchIconsDir.isEmpty())
        ws(kLast, "SearchIconsDir", s.Last.SearchIconsDir);

    // Only the flag is kept here; the hotkeys themselves are not part of what this function
    // writes.
    wb(kHotkeys, "ModifiedHotkeys", s.Program.ModifiedHotkeys);
}

} // namespace glint
