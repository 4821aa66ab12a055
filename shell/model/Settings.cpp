/*
 * Moves option values between a TGeneralSettings object and the sections of an ini object the
 * caller supplies, and works out where the settings and address list files live. Reading starts
 * from a freshly built set of defaults, then corrects certain values that fall outside what the
 * program accepts; writing stores the fields without such checks. Both directions must therefore
 * agree on section names, key names and formats. Colours pass through a text form of their own.
 * The settings file name is kept in a variable shared by GetConfigFileName and
 * ResetConfigFileName.
 */
#include "shell/model/Settings.h"

#include "foundation/aregistry.h"
#include "foundation/asys.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"
#include "platform/UserFolder.h"

namespace glint {

TGeneralSettings Settings;

namespace {

// Section names used by both the reader and the writer. Renaming one here keeps the two in step
// but cuts users off from the values already stored under the old name.
const QString kDisplay = QStringLiteral("Display");
const QString kCfg = QStringLiteral("Cfg");
const QString kColor = QStringLiteral("Color");
const QString kLast = QStringLiteral("Last");
const QString kHotkeys = QStringLiteral("Hotkeys");

// Empty means not worked out yet; GetConfigFileName fills it on first use.
QString gConfigFileName;

// The fallback for a stored character type that is not recognised. IsKnownXpmCharType compares
// against this same constant, so the fallback passes its own check.
const QString kXpmDefault = QStringLiteral("static const unsigned");

} // namespace

// Members not listed here start with the values in their declarations. ReadGeneralSettings builds
// a local object of this type for its fallbacks, so changing a default also changes what a missing
// key reads as.
TGeneralSettings::TGeneralSettings()
    : IconMask(DefaultIconMask()), CurMask(DefaultCursorMask()), xpmchartype(kXpmDefault)
{
}

QString DefaultIconMask()
{
    // Patterns are separated by semicolons. Beyond the cursor list this one adds *.ico, *.icpr,
    // *.dcr, *.icns, *.rsrc and ico*.*. The last goes by the start of the name, not the extension,
    // so it also takes a file such as icon1.dat.
    return QStringLiteral(
        "*.cur;*.ico;*.ani;*.icpr;*.exe;*.dll;*.icl;*.nil;*.il;*.acl;*.ocx;*.scr;*.bpl;*.~bpl;*.dpl;"
        "*.~dpl;*.arx;*.ovl;*.hdi;*.bk;*.cpl;*.vbx;*.drv;*.acm;*.ax;*.cp$;*.tsp;*.mod;*.sfx;*.flt;"
        "*.dcr;*.res;*.icns;*.rsrc;ico*.*");
}

QString DefaultCursorMask()
{
    return QStringLiteral(
        "*.cur;*.ani;*.exe;*.dll;*.icl;*.nil;*.il;*.acl;*.ocx;*.scr;*.bpl;*.~bpl;*.dpl;*.~dpl;*.arx;"
        "*.ovl;*.hdi;*.bk;*.cpl;*.vbx;*.drv;*.acm;*.ax;*.cp$;*.tsp;*.mod;*.sfx;*.flt;*.res");
}

bool IsKnownXpmCharType(const QString& text)
{
    // The match is exact, including case and inner spaces: "static" passes, "Static" or "static
    // const" with two spaces does not.
    return text == kXpmDefault || text == QLatin1String("static unsigned") ||
           text == QLatin1String("static const") || text == QLatin1String("static");
}

QString GetSettingsFolder()
{
    const QString folder = EnsureUserConfigFolder();
    // Callers append file names straight to the result, so both possible folders have to end with
    // a path separator.
    return folder.isEmpty() ? GetAppDir() : folder;
}

QString GetConfigFileName()
{
    // The folder is looked up, and created if need be, only while the kept name is empty. Later
    // calls return the same path even if the environment changes, until ResetConfigFileName clears
    // it.
    if (gConfigFileName.isEmpty())
        gConfigFileName = GetSettingsFolder() + QStringLiteral("config.ini");
    return gConfigFileName;
}

void ResetConfigFileName()
{
    gConfigFileName.clear();
}

QString GetInetListFileName()
{
    // This list is looked for beside the program, while GetInetListCacheFileName points into the
    // settings folder. When that folder falls back to the program folder both paths share one
    // "data" directory, and only the endings .dat and .dta keep them apart.
    return GetAppDir() + QStringLiteral("data/inet.dat");
}

QString GetInetListCacheFileName()
{
    // The path is put together anew on each call, unlike the config file name, so it follows a
    // changed settings folder without a reset. The "data" subfolder is not created here.
    return GetSettingsFolder() + QStringLiteral("data/inet.dta");
}

QString ReadCopyrightText()
{
    return ReadExeIniString(kCfg, QStringLiteral("Copyright"), QString());
}

void WriteCopyrightText(const QString& text)
{
    WriteExeIniString(kCfg, QStringLiteral("Copyright"), text);
}

QString ColorToSettingText(TColor color)
{
    QString name;
    if (ColorToIdent(color, name))
        return name;
    // A colour without a name is padded with zeros to eight digits and put in upper case, so
    // 0xEDFEAB becomes "$00EDFEAB". ReadColorSetting hands such text to StringToColor, so the form
    // must stay one which that function can parse.
    return QStringLiteral("$%1").arg(color, 8, 16, QLatin1Char('0')).toUpper();
}

// Text that cannot be parsed counts like a missing value: the exception ends here and def is
// returned. One damaged colour therefore does not stop the rest of the settings from loading.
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
    // clDefault names no concrete colour, so it is exchanged for the caller's fallback. A field
    // saved as clDefault thus comes back as def, not as clDefault.
    return color == clDefault ? def : color;
}

void WriteColorSetting(TCustomIniFile& ini, const QString& key, TColor color)
{
    ini.WriteString(kColor, key, ColorToSettingText(color));
}

// Overwrites s field by field. A missing key gives the built-in default, not the value s held
// before, so calling this on a used object resets whatever the file leaves out; PreviewAreaHeight
// is the exception when "SaveWinSize" is off. Some fields depend on others read earlier, as the
// colour fallbacks do on their styles, so the order matters there.
void ReadGeneralSettings(const TCustomIniFile& ini, TGeneralSettings& s)
{
    // A fresh object supplies the defaults, so they are not repeated as numbers in each call below
    // and cannot drift from the declarations.
    const TGeneralSettings d;
    auto rb = [&](const QString& sec, const char* key, bool def) {
        return ini.ReadBool(sec, QLatin1String(key), def);
    };
    auto ri = [&](const QString& sec, const char* key, int def) {
        return ini.ReadInteger(sec, QLatin1String(key), def);
    };
    auto rs = [&](const QString& sec, const char* key, const QString& def) {
        return ini.ReadString(sec, QLatin1String(key), def);
    };

    s.StandardToolBar = rb(kDisplay, "StandardToolBar", d.StandardToolBar);
    s.LocalToolBar = rb(kDisplay, "LocalToolBar", d.LocalToolBar);
    s.StatusBar = rb(kDisplay, "StatusBar", d.StatusBar);
    s.WinBar = rb(kDisplay, "WinBar", d.WinBar);
    s.Grid = rb(kDisplay, "Grid", d.Grid);
    s.GridP = rb(kDisplay, "GridP", d.GridP);
    s.GridL = rb(kDisplay, "GridL", d.GridL);
    s.GridLW = ri(kDisplay, "GridLW", d.GridLW);
    s.GridLH = ri(kDisplay, "GridLH", d.GridLH);
    s.ImageTrans = rb(kDisplay, "ImageTrans", d.ImageTrans);
    s.BoxSmoothResample = rb(kDisplay, "BoxSmoothResample", d.BoxSmoothResample);
    s.ResampleFilter = ri(kDisplay, "ResampleFilter", d.ResampleFilter);
    s.ShowMMI = rb(kDisplay, "ShowMMI", d.ShowMMI);
    s.grIconSize = ri(kDisplay, "grIconSize", d.grIconSize);
    // Just these five values are accepted. Anything else, for example 24, becomes 48, which is
    // also the default.
    if (s.grIconSize != -2 && s.grIconSize != -1 && s.grIconSize != 16 && s.grIconSize != 32 &&
        s.grIconSize != 48)
        s.grIconSize = 48;
    s.grIconSizeH = ri(kDisplay, "grIconSizeH", d.grIconSizeH);
    s.grIconSizeW = ri(kDisplay, "grIconSizeW", d.grIconSizeW);
    s.grIconBPP = ri(kDisplay, "grIconBPP", d.grIconBPP);
    // Negative depths are replaced by 32; zero is kept as it is.
    if (s.grIconBPP < 0)
        s.grIconBPP = 32;
    s.grCaption = rb(kDisplay, "grCaption", d.grCaption);
    s.grFormats = rb(kDisplay, "grFormats", d.grFormats);
    s.grExactView = rb(kDisplay, "grExactView", d.grExactView);
    s.grPropView = rb(kDisplay, "grPropView", d.grPropView);
    s.grEnlarge = rb(kDisplay, "grEnlarge", d.grEnlarge);
    // With "SaveWinSize" off the height is not read at all and s keeps the value it came with. The
    // key itself has no field here and WriteGeneralSettings does not store it.
    if (rb(kCfg, "SaveWinSize", true))
        s.PreviewAreaHeight = ri(kDisplay, "PreviewAreaHeight", d.PreviewAreaHeight);

    s.ATransparency = rb(kCfg, "ATransparency", d.ATransparency);
    s.ExportToFolderC = rb(kCfg, "ExportToFolderC", d.ExportToFolderC);
    s.ExportToFolderM = rb(kCfg, "ExportToFolderM", d.ExportToFolderM);
    s.ChooseInitalImageFormat = rb(kCfg, "ChooseInitalImageFormat", d.ChooseInitalImageFormat);
    s.OpenFolderDialogStyle = ri(kCfg, "OpenFolderDialogStyle", d.OpenFolderDialogStyle);
    s.CreateAtStartup = ri(kCfg, "CreateAtStartup", d.CreateAtStartup);
    s.EditIconAfterCreateInLibrary =
        rb(kCfg, "EditIconAfterCreateInLibrary", d.EditIconAfterCreateInLibrary);
    s.ConfirmDIFL = rb(kCfg, "ConfirmDIFL", d.ConfirmDIFL);
    s.ConfirmDIFI = rb(kCfg, "ConfirmDIFI", d.ConfirmDIFI);
    s.ConfirmDLFI = rb(kCfg, "ConfirmDLFI", d.ConfirmDLFI);
    s.ConfirmUPF = rb(kCfg, "ConfirmUPF", d.ConfirmUPF);
    s.WarnNotTrueColorMode = rb(kCfg, "WarnNotTrueColorMode", d.WarnNotTrueColorMode);
    s.ExcludeDups = rb(kCfg, "ExcludeDups", d.ExcludeDups);
    s.IncludeSubDirs = rb(kCfg, "IncludeSubDirs", d.IncludeSubDirs);
    s.SearchArchives = rb(kCfg, "SearchArchives", d.SearchArchives);
    s.ConfirmPackedIcons = rb(kCfg, "ConfirmPackedIcons", d.ConfirmPackedIcons);
    s.ConfirmLostLayerInfo = rb(kCfg, "ConfirmLostLayerInfo", d.ConfirmLostLayerInfo);
    s.NewIconW = ri(kCfg, "NewIconW", d.NewIconW);
    s.NewIconH = ri(kCfg, "NewIconH", d.NewIconH);
    s.NewIconBPP = ri(kCfg, "NewIconBPP", d.NewIconBPP);
    // A stored zero would mean an image without size or depth, so each of the three is replaced
    // separately: 0 x 48 at 0 bits becomes 32 x 48 at 24 bits. Other values pass unchanged.
    if (s.NewIconW == 0)
        s.NewIconW = 32;
    if (s.NewIconH == 0)
        s.NewIconH = 32;
    if (s.NewIconBPP == 0)
        s.NewIconBPP = 24;
    s.NewIconPal = rs(kCfg, "NewIconPal", QString());
    s.ConvIconPal = rs(kCfg, "ConvIconPal", QString());
    s.ILHarvestLimit = ri(kCfg, "ILHarvestLimit", d.ILHarvestLimit);
    s.HarvestDir = rs(kCfg, "HarvestDir", QString());
    s.IconMask = rs(kCfg, "IconMask", d.IconMask);
    // The default passed to the read covers a missing key; this check covers a mask stored as
    // empty text, which would otherwise leave the search without file types. The cursor mask below
    // is handled the same way.
    if (s.IconMask.isEmpty())
        s.IconMask = DefaultIconMask();
    s.CurMask = rs(kCfg, "CurMask", d.CurMask);
    if (s.CurMask.isEmpty())
        s.CurMask = DefaultCursorMask();
    s.StoreSaveFileExt = rb(kCfg, "StoreSaveFileExt", d.StoreSaveFileExt);
    s.PasteImageAs = ri(kCfg, "PasteImageAs", d.PasteImageAs);
    s.AutoImageListSizes = rb(kCfg, "AutoImageListSizes", d.AutoImageListSizes);
    s.LastOpenUrl = rs(kCfg, "LastOpenUrl", QString());
    s.SearchWebForGif = rb(kCfg, "SearchWebForGif", d.SearchWebForGif);
    s.SearchWebForFavicon = rb(kCfg, "SearchWebForFavicon", d.SearchWebForFavicon);
    s.InetListSite = rs(kCfg, "InetListSite", QString());
    s.Welcome = rb(kCfg, "Welcome", d.Welcome);
    s.xpmchartype = rs(kCfg, "xpmchartype", d.xpmchartype);
    // The text is meant for the XPM writer, so a hand-edited or outdated value is dropped in
    // favour of the default instead of being passed on.
    if (!IsKnownXpmCharType(s.xpmchartype))
        s.xpmchartype = kXpmDefault;
    s.CustomToolbar = rb(kCfg, "CustomToolbar", d.CustomToolbar);
    s.FileCustomToolbar = rs(kCfg, "FileCustomToolbar", QString());
    s.ColorFormatType = ri(kCfg, "ColorFormatType", d.ColorFormatType);
    s.SortSubIcons = rb(kCfg, "SortSubIcons", d.SortSubIcons);
    s.AllowNonUniqueIconNames = rb(kCfg, "AllowNonUniqueIconNames", d.AllowNonUniqueIconNames);

    s.Back1bpp = ReadColorSetting(ini, QStringLiteral("Back1bpp"), d.Back1bpp);
    s.Back4bpp = ReadColorSetting(ini, QStringLiteral("Back4bpp"), d.Back4bpp);
    s.Back8bpp = ReadColorSetting(ini, QStringLiteral("Back8bpp"), d.Back8bpp);
    s.WorkSpace = ReadColorSetting(ini, QStringLiteral("WorkSpace"), d.WorkSpace);
    // The pattern colours count only together with their style.
    if (!ini.ReadString(kColor, QStringLiteral("TransparencyStyle"), QString()).trimmed().isEmpty()) {
        // The style has to be read before the first colour, because it picks that colour's
        // fallback: style 0 gives 0x333333, any other style 0x111111. Stored colours still win
        // over either.
        s.TransparencyStyle = ri(kColor, "TransparencyStyle", d.TransparencyStyle);
        s.Transparency = ReadColorSetting(ini, QStringLiteral("Transparency"),
                                          s.TransparencyStyle == 0 ? 0x333333 : 0x111111);
        s.Transparency2 = ReadColorSetting(ini, QStringLiteral("Transparency2"), 0x444444);
    } else {
        // Without a stored style, any "Transparency" or "Transparency2" entry in the file is
        // ignored and the complete default set is used, so a pattern is not mixed from old colours
        // and a new style.
        s.TransparencyStyle = 4;
        s.Transparency = 0x111111;
        s.Transparency2 = 0x444444;
    }
    s.PreviewBGStyle = ri(kColor, "PreviewBGStyle", d.PreviewBGStyle);
    // The same dependence on style as above: with style 0 the fallback is a fixed grey, with other
    // styles the button face colour. The list background follows this pattern too, with 0 in place
    // of the grey.
    s.Preview = ReadColorSetting(ini, QStringLiteral("Preview"),
                                 s.PreviewBGStyle == 0 ? 0x333333 : clBtnFace);
    s.Preview2 = ReadColorSetting(ini, QStringLiteral("Preview2"), d.Preview2);
    s.ListBGStyle = ri(kColor, "ListBGStyle", d.ListBGStyle);
    s.List = ReadColorSetting(ini, QStringLiteral("List"), s.ListBGStyle == 0 ? 0 : clBtnFace);
    s.List2 = ReadColorSetting(ini, QStringLiteral("List2"), d.List2);
    s.IcoNo = ReadColorSetting(ini, QStringLiteral("IcoNo"), d.IcoNo);

    s.LastOpen = rs(kLast, "Open", QString());
    s.LastOpenImage = rs(kLast, "opd", QString());
    s.LastCursorLibrary = rs(kLast, "CursorLibrary", QString());
    s.SearchIconsDir = rs(kLast, "SearchIconsDir", QString());

    s.ModifiedHotkeys = rb(kHotkeys, "ModifiedHotkeys", d.ModifiedHotkeys);

    // A block of the wrong length or with a bad digit leaves the colours all zero.
    s.PalAdd.fill(0);
    auto& mutableIni = const_cast<TCustomIniFile&>(ini); // ReadIniHex only reads
    ReadIniHex(mutableIni, kCfg, QStringLiteral("PalAdd"), s.PalAdd.data(), int(s.PalAdd.size()), true);
}

// Each key must match the one used in ReadGeneralSettings in section, spelling and type. Values
// are stored without range checks; an icon size of 24, for instance, is written as it is and
// becomes 48 at the next read.
void WriteGeneralSettings(TCustomIniFile& ini, const TGeneralSettings& s)
{
    auto wb = [&](const QString& sec, const char* key, bool v) { ini.WriteBool(sec, QLatin1String(key), v); };
    auto wi = [&](const QString& sec, const char* key, int v) { ini.WriteInteger(sec, QLatin1String(key), v); };
    auto ws = [&](const QString& sec, const char* key, const QString& v) {
        ini.WriteString(sec, QLatin1String(key), v);
    };

    wb(kDisplay, "StandardToolBar", s.StandardToolBar);
    wb(kDisplay, "LocalToolBar", s.LocalToolBar);
    wb(kDisplay, "StatusBar", s.StatusBar);
    wb(kDisplay, "WinBar", s.WinBar);
    wb(kDisplay, "Grid", s.Grid);
    wb(kDisplay, "GridP", s.GridP);
    wb(kDisplay, "GridL", s.GridL);
    wi(kDisplay, "GridLW", s.GridLW);
    wi(kDisplay, "GridLH", s.GridLH);
    wb(kDisplay, "ImageTrans", s.ImageTrans);
    wb(kDisplay, "BoxSmoothResample", s.BoxSmoothResample);
    wi(kDisplay, "ResampleFilter", s.ResampleFilter);
    wb(kDisplay, "ShowMMI", s.ShowMMI);
    wi(kDisplay, "grIconSize", s.grIconSize);
    wi(kDisplay, "grIconSizeH", s.grIconSizeH);
    wi(kDisplay, "grIconSizeW", s.grIconSizeW);
    wi(kDisplay, "grIconBPP", s.grIconBPP);
    wb(kDisplay, "grCaption", s.grCaption);
    wb(kDisplay, "grFormats", s.grFormats);
    wb(kDisplay, "grExactView", s.grExactView);
    wb(kDisplay, "grPropView", s.grPropView);
    wb(kDisplay, "grEnlarge", s.grEnlarge);
    // Written whether or not "SaveWinSize" is on; that switch is looked at only when reading.
    wi(kDisplay, "PreviewAreaHeight", s.PreviewAreaHeight);
    // These two keys have no field behind them and are not read back here. Each save sets them to
    // false and to empty text, whatever the file held before.
    wb(kDisplay, "OldBI", false);
    ws(kDisplay, "MenuLanguage", QString());

    wb(kCfg, "ATransparency", s.ATransparency);
    wb(kCfg, "ExportToFolderC", s.ExportToFolderC);
    wb(kCfg, "ExportToFolderM", s.ExportToFolderM);
    wb(kCfg, "ChooseInitalImageFormat", s.ChooseInitalImageFormat);
    wi(kCfg, "OpenFolderDialogStyle", s.OpenFolderDialogStyle);
    wi(kCfg, "CreateAtStartup", s.CreateAtStartup);
    wb(kCfg, "EditIconAfterCreateInLibrary", s.EditIconAfterCreateInLibrary);
    wb(kCfg, "ConfirmDIFL", s.ConfirmDIFL);
    wb(kCfg, "ConfirmDIFI", s.ConfirmDIFI);
    wb(kCfg, "ConfirmDLFI", s.ConfirmDLFI);
    wb(kCfg, "ConfirmUPF", s.ConfirmUPF);
    wb(kCfg, "WarnNotTrueColorMode", s.WarnNotTrueColorMode);
    wb(kCfg, "ExcludeDups", s.ExcludeDups);
    wb(kCfg, "IncludeSubDirs", s.IncludeSubDirs);
    wb(kCfg, "SearchArchives", s.SearchArchives);
    wb(kCfg, "ConfirmPackedIcons", s.ConfirmPackedIcons);
    wb(kCfg, "ConfirmLostLayerInfo", s.ConfirmLostLayerInfo);
    wi(kCfg, "NewIconW", s.NewIconW);
    wi(kCfg, "NewIconH", s.NewIconH);
    wi(kCfg, "NewIconBPP", s.NewIconBPP);
    ws(kCfg, "NewIconPal", s.NewIconPal);
    ws(kCfg, "ConvIconPal", s.ConvIconPal);
    wi(kCfg, "ILHarvestLimit", s.ILHarvestLimit);
    ws(kCfg, "HarvestDir", s.HarvestDir);
    ws(kCfg, "IconMask", s.IconMask);
    ws(kCfg, "CurMask", s.CurMask);
    wb(kCfg, "StoreSaveFileExt", s.StoreSaveFileExt);
    wi(kCfg, "PasteImageAs", s.PasteImageAs);
    wb(kCfg, "AutoImageListSizes", s.AutoImageListSizes);
    ws(kCfg, "LastOpenUrl", s.LastOpenUrl);
    wb(kCfg, "SearchWebForGif", s.SearchWebForGif);
    wb(kCfg, "SearchWebForFavicon", s.SearchWebForFavicon);
    ws(kCfg, "InetListSite", s.InetListSite);
    wb(kCfg, "Welcome", s.Welcome);
    ws(kCfg, "xpmchartype", s.xpmchartype);
    wb(kCfg, "CustomToolbar", s.CustomToolbar);
    ws(kCfg, "FileCustomToolbar", s.FileCustomToolbar);
    wi(kCfg, "ColorFormatType", s.ColorFormatType);
    wb(kCfg, "SortSubIcons", s.SortSubIcons);
    wb(kCfg, "AllowNonUniqueIconNames", s.AllowNonUniqueIconNames);
    // The reader asks for a block of exactly this array's size, so changing the length of PalAdd
    // makes blocks stored earlier fail to load and leaves the colours zero.
    WriteIniHex(ini, kCfg, QStringLiteral("PalAdd"), s.PalAdd.data(), int(s.PalAdd.size()));

    WriteColorSetting(ini, QStringLiteral("Back1bpp"), s.Back1bpp);
    WriteColorSetting(ini, QStringLiteral("Back4bpp"), s.Back4bpp);
    WriteColorSetting(ini, QStringLiteral("Back8bpp"), s.Back8bpp);
    WriteColorSetting(ini, QStringLiteral("WorkSpace"), s.WorkSpace);
    // Storing the style on each save is what makes the two colours below count at the next read,
    // which ignores them when the style is missing.
    wi(kColor, "TransparencyStyle", s.TransparencyStyle);
    WriteColorSetting(ini, QStringLiteral("Transparency"), s.Transparency);
    WriteColorSetting(ini, QStringLiteral("Transparency2"), s.Transparency2);
    wi(kColor, "PreviewBGStyle", s.PreviewBGStyle);
    WriteColorSetting(ini, QStringLiteral("Preview"), s.Preview);
    WriteColorSetting(ini, QStringLiteral("Preview2"), s.Preview2);
    wi(kColor, "ListBGStyle", s.ListBGStyle);
    WriteColorSetting(ini, QStringLiteral("List"), s.List);
    WriteColorSetting(ini, QStringLiteral("List2"), s.List2);
    WriteColorSetting(ini, QStringLiteral("IcoNo"), s.IcoNo);

    // An empty path in this section is skipped, so the entry already in the file survives and is
    // read again next time. Clearing one of these four fields does not erase it, unlike HarvestDir
    // or LastOpenUrl, which are written even when empty.
    if (!s.LastOpen.isEmpty())
        ws(kLast, "Open", s.LastOpen);
    if (!s.LastOpenImage.isEmpty())
        ws(kLast, "opd", s.LastOpenImage);
    if (!s.LastCursorLibrary.isEmpty())
        ws(kLast, "CursorLibrary", s.LastCursorLibrary);
    if (!s.SearchIconsDir.isEmpty())
        ws(kLast, "SearchIconsDir", s.SearchIconsDir);

    wb(kHotkeys, "ModifiedHotkeys", s.ModifiedHotkeys);
}

} // namespace glint
