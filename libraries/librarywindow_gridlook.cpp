// The Display menu on a library window's grid: the entries and the commands that ask a question.
#include "libraries/librarywindow_gridlook.h"

#include "libraries/librarywindow.h"
#include "libraries/librarywindow_rules.h"
#include "libraries/librarygrid.h"
#include "appbase/model/settings.h"
#include "dialogs/color_dialogs.h"
#include "dialogs/value_dialogs.h"

#include <functional>

namespace glint {

// Offers the stored custom size and applies it only when the dialog is confirmed.
void TLibraryGridLook::ChooseCustomViewSize()
{
    // A stored size below 1 counts as unset. Width falls back to 64 and height to the width just
    // found: 0 by 0 offers 64 by 64, and 40 by 0 offers 40 by 40. Width must therefore be worked
    // out first.
    int width = settings_.IconGrid.grIconSizeW < 1 ? 64 : settings_.IconGrid.grIconSizeW;
    int height = settings_.IconGrid.grIconSizeH < 1 ? width : settings_.IconGrid.grIconSizeH;
    if (AskCustomSize(width, height, window_.DialogRunner))
        grid_.SetCustomSize(width, height);
}

void TLibraryGridLook::ChooseBackgroundColor()
{
    // The system's window colour is the Default button; the choice is not stored.
    TColor color = grid_.GridColor;
    // The dialog works on a local copy, so cancelling leaves the grid's colour untouched.
    if (AskColor(color, TColor(0x80000005), window_.DialogRunner))
        SetBackgroundColor(color);
}

// Shared by the colour dialog and the default look. The colour is assigned directly to the grid,
// so the cached images are dropped and the repaint requested here.
void TLibraryGridLook::SetBackgroundColor(TColor color)
{
    TLibraryGrid& grid = grid_;
    grid.GridColor = color;
    grid.DropImageCache();
    grid.InvalidateGrid();
}

// Resets the look of this one grid. Most values go through the grid's setters; captions and
// formats are written straight into View.
void TLibraryGridLook::SetDefaultLook()
{
    TLibraryGrid& grid = grid_;
    grid.SetViewSize(48);
    grid.SetViewBitDepth(32);
    // Captions and formats are shown without storing: the user's own choice stays for the next
    // windows and the next start.
    grid.View.ShowCaptions = true;
    grid.View.ShowFormats = true;
    grid.SetExactFormats(false);
    grid.SetEnlargeSmall(false);
    grid.SetStoreProportions(true);
    // Needed because the two direct writes to View bypass the setters, and captions and formats
    // take part in the layout.
    grid.Relayout();
    // Comes last since it also drops the image cache and repaints, so the grid is redrawn with all
    // the new values in place. The colour is a dark grey, 51 in each channel, and reads the same
    // in either byte order.
    SetBackgroundColor(0x333333);
}

// Registers each entry with up to two sources for its check mark: the grid's own View for a given
// window, and the active document's GridLook for the menu. Both must test the same property, or
// the mark would differ between the two.
void RegisterLibraryViewCommands(TCommandRegistry& commands)
{
    const auto both = {TDocumentKind::IconLibrary, TDocumentKind::CursorLibrary};
    // The marks show the active library's look, every one off while another document is active.
    using TLook = TLibraryView::TGridLook;
    // Builds a rule holding only the mark. The tests run left to right, so the look is fetched
    // only when a library is active and its pointer is set. The optional always holds a value:
    // false, not empty, when another document is active.
    auto marked = [](std::function<bool(const TLook&)> on) {
        return TCommandRules{{}, [on](const TActiveDocument& active) {
                                 return std::optional<bool>(active.IsLibrary() && active.Library &&
                                                            on(active.Library->GridLook()));
                             }};
    };
    // Both last arguments may be left out: such an entry has no mark and no rules, as fits a plain
    // action like the default look.
    auto add = [&](const TActionDef& text, std::function<void(TLibraryWindow&)> run,
                   std::function<bool(const TGridViewSettings&)> checked = {}, TCommandRules rules = {}) {
        TDocumentCommand command = TCommandRegistry::On<TLibraryWindow>(std::move(run));
        // An empty std::function tests as false, so Checked is left unset instead of wrapping a
        // function that would throw when called.
        if (checked)
            command.Checked = [checked](TDocumentWindow& document) {
                // The command type hands over a general document window. If it is not a library
                // window the cast gives null and the entry counts as unchecked.
                auto* lib = dynamic_cast<TLibraryWindow*>(&document);
                return lib && checked(lib->Grid().View);
            };
        commands.Add(text, rules, both, command);
    };
    // -1 is the custom size, -2 the system's large icons.
    const std::pair<TActionDef, int> sizes[] = {{{"aDisplayIcon16", u"&16x16", "", u"", afCheckable}, 16},
                                                {{"aDisplayIcon32", u"&32x32", "", u"", afCheckable}, 32},
                                                {{"aDisplayIcon48", u"&48x48", "", u"", afCheckable}, 48},
                                                {{"aDisplayIconCustom", u"C&ustom Size", "", u"", afCheckable}, -1},
                                                {{"aDisplayIconWinSize", u"&Windows sizes", "", u"", afCheckable}, -2}};
    // The size is copied into each lambda because the commands outlive the loop and its table. An
    // entry is marked when the view size equals its number, the negative ones included, so at most
    // one of the five is on.
    for (const auto& [text, size] : sizes)
        add(text, [size = size](TLibraryWindow& lib) { lib.Grid().SetViewSize(size); },
            [size = size](const TGridViewSettings& v) { return v.ViewSize == size; },
            marked([size = size](const TLook& look) { return look.ViewSize == size; }));
    // 16 stands for 256 colours or more.
    const std::pair<TActionDef, int> depths[] = {{{"aDisplayIcon1bpp", u"&Monochrome", "", u"", afCheckable}, 1},
                                                 {{"aDisplayIcon4BPP", u"16 Colors", "", u"", afCheckable}, 4},
                                                 {{"aDisplayIcon8BPP", u"256 or More Colors", "", u"", afCheckable}, 16},
                                                 {{"aDisplayIcon32bpp", u"True Color (32 bit)", "", u"", afCheckable}, 32}};
    // Works as the sizes do, with exact comparison: a depth of 8 would mark no entry, since the
    // 256 colours entry carries 16.
    for (const auto& [text, depth] : depths)
        add(text, [depth = depth](TLibraryWindow& lib) { lib.Grid().SetViewBitDepth(depth); },
            [depth = depth](const TGridViewSettings& v) { return v.ViewBitDepth == depth; },
            marked([depth = depth](const TLook& look) { return look.ViewDepth == depth; }));
    // Captions and formats are stored for the next windows; the other switches are the grid's.
    add({"aDisplayIconCaptions", u"Icon &Captions", "", u"", afCheckable},
        [](TLibraryWindow& lib) { lib.Grid().SetShowCaptions(!lib.Grid().View.ShowCaptions); },
        [](const TGridViewSettings& v) { return v.ShowCaptions; }, marked([](const TLook& look) { return look.Captions; }));
    // This and the following switches read the current value when the command runs and set its
    // opposite, so they follow changes made elsewhere, for example by SetDefaultLook.
    add({"aDisplayIconFormats", u"Icon &Formats", "", u"", afCheckable},
        [](TLibraryWindow& lib) { lib.Grid().SetShowFormats(!lib.Grid().View.ShowFormats); },
        [](const TGridViewSettings& v) { return v.ShowFormats; }, marked([](const TLook& look) { return look.Formats; }));
    add({"aDisplayIconExact", u"&Exact Formats", "", u"", afCheckable}, [](TLibraryWindow& lib) { lib.Grid().SetExactFormats(!lib.Grid().View.ExactFormats); },
        [](const TGridViewSettings& v) { return v.ExactFormats; }, marked([](const TLook& look) { return look.Exact; }));
    add({"aDisplayProportionally", u"Store Proportions", "", u"", afCheckable},
        [](TLibraryWindow& lib) { lib.Grid().SetStoreProportions(!lib.Grid().View.StoreProportions); },
        [](const TGridViewSettings& v) { return v.StoreProportions; },
        marked([](const TLook& look) { return look.Proportions; }));
    add({"aDisplayEnlarge", u"Enlarge Small Images", "", u"", afCheckable}, [](TLibraryWindow& lib) { lib.Grid().SetEnlargeSmall(!lib.Grid().View.EnlargeSmall); },
        [](const TGridViewSettings& v) { return v.EnlargeSmall; }, marked([](const TLook& look) { return look.Enlarge; }));
    // This entry and the next are actions, not states, so they pass neither a mark nor rules.
    add({"aDisplayDefault", u"Default View Settings"}, [](TLibraryWindow& lib) { lib.GridLookCommands().SetDefaultLook(); });
    add({"mnViewIconSizeCustomSet", u"Set Custom Size..."}, [](TLibraryWindow& lib) { lib.GridLookCommands().ChooseCustomViewSize(); });
    // The preview menu's item is enabled for icon libraries, the Display menu's for both kinds.
    add({"aDisplayBGColor", u"Background Color..."}, [](TLibraryWindow& lib) { lib.GridLookCommands().ChooseBackgroundColor(); });
    // Runs the same method as the Display menu's entry. The empty braces skip the mark so that the
    // enabling rule can be given.
    add({"mnPreviewLibraryBGColor", u"Library Background Color..."},
        [](TLibraryWindow& lib) { lib.GridLookCommands().ChooseBackgroundColor(); }, {}, {library_rules::IconLibrary});
    // The preview's look (0 usual, 1 tab bar): the icon libraries' grids have it, and only their
    // marks follow it; a cursor library's leaves them.
    for (const auto& [name, style] : {std::pair{"mnPreviewUsualView", 0}, std::pair{"mnPreviewiOSTabBar", 1}}) {
        TDocumentCommand look = TCommandRegistry::On<TLibraryWindow>([style = style](TLibraryWindow& lib) {
            // The command is registered for both kinds, so it can reach a library whose grid has
            // no preview style; there it does nothing.
            if (lib.Info().HasPreviewStyle)
                lib.Grid().SetPreviewStyle(style);
        });
        commands.Add(QLatin1String(name), both, look);
        // Set only after the registration for both kinds, so that the mark belongs to the second
        // registration, which names icon libraries alone. Keep this order.
        look.Checked = [style = style](TDocumentWindow& document) {
            auto* lib = dynamic_cast<TLibraryWindow*>(&document);
            return lib && lib->Grid().View.PreviewStyle == style;
        };
        commands.Add(QLatin1String(name), {TDocumentKind::IconLibrary}, look);
    }
}

} // namespace glint
