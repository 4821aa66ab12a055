/*
 * Turns a snapshot of the shell into a list of command states, one entry per command name, without
 * touching a window. ShellCommandStates builds the list through two lambdas: add decides only
 * Enabled, shown decides Visible as well. CommandNotHere and PixelPatternItems are plain lookups
 * beside it.
 */
#include "appbase/model/commandstate.h"

namespace glint {

bool CommandNotHere(const QString& name)
{
    for (const char* missing : kCommandsNotHere)
        if (name == QLatin1String(missing))
            return true;
    return false;
}

std::vector<TCommandState> ShellCommandStates(const TShellSnapshot& s)
{
    std::vector<TCommandState> states;
    // The returned pointer holds only until the next push_back, which may move the elements; shown
    // uses it at once.
    auto add = [&](const char* name, bool enabled) {
        TCommandState state;
        state.Name = QLatin1String(name);
        state.Enabled = enabled;
        states.push_back(state);
        return &states.back();
    };
    auto shown = [&](const char* name, bool visible, bool enabled) {
        TCommandState* state = add(name, enabled);
        state->Visible = visible;
        state->SetsVisible = true;
    };
    for (const char* name : {"aWindowNext", "aWindowPrev", "mnHiddenNextWindow", "mnHiddenPreviousWindow"})
        add(name, s.DocumentCount > 1);
    shown("mnExport", s.Document, s.Document);
    for (const char* name : kCommandsNotHere)
        shown(name, false, false);
    shown("mnCustomizeWin", s.CustomizeWindows, s.CustomizeWindows);
    // Names and flags pair by index, so both arrays must keep one order.
    for (size_t i = 0; i < kNewCommands.size(); ++i)
        add(kNewCommands[i], s.Makes[i]);
    return states;
}

const std::array<const char*, 6>& PixelPatternItems()
{
    static const std::array<const char*, 6> items = {"mnFillEveryPixel", "mnFillOtherpixel",  "mnFillEvenpixel",
                                                     "mnFillOddpixel",   "mnFillOtherHPixel", "mnFillOtherVPixel"};
    return items;
}

} // namespace glint
