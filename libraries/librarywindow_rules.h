#pragma once
// The rules the library windows' records share: they read the active library's counts, never its
// items, and word the commands after the kind of library.
#include "appbase/documentwindow.h"
#include "appbase/model/texts.h"

namespace glint {

namespace library_rules {

using TActive = const TActiveDocument&;

inline int Items(TActive active) { return active.IsLibrary() && active.Library ? active.Library->ItemCount() : 0; }
inline int Selected(TActive active)
{
    return active.IsLibrary() && active.Library ? active.Library->SelectedCount() : 0;
}
// The grid's current cell holds a selected item.
inline bool Current(TActive active) { return active.IsLibrary() && active.Library && active.Library->HasCurrentItem(); }
inline bool AnyLibrary(TActive active) { return active.IsLibrary(); }
inline bool IconLibrary(TActive active) { return active.Is(TDocumentKind::IconLibrary); }
inline bool Always(TActive) { return true; }

// "icon" in a cursor library's words becomes "cursor", and back in an icon library's; other
// documents leave the words.
inline TCommandWording Worded(TActive active, const TCommandWording& current)
{
    if (!active.IsLibrary())
        return {};
    QString (*reword)(const QString&) =
        active.Is(TDocumentKind::CursorLibrary) ? &IconToCursorWording : &CursorToIconWording;
    return {reword(current.Caption), reword(current.Hint)};
}

// Rules that word the command after the kind of library too.
inline TCommandRules WithWords(TCommandRules rules)
{
    rules.Wording = Worded;
    return rules;
}

} // namespace library_rules

} // namespace glint
