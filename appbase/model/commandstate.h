#pragma once
// The states of the main window's commands that follow no one document: the number of documents,
// whether any is open, the commands this platform lacks, the File > New commands whose window the
// program makes and the Windows icon tool. Every rule
// that reads the active document is its command's record's (TCommandRules, appbase/command.h).
// The window applies what these routines return.
#include <QString>

#include <array>
#include <vector>

namespace glint {

// Commands of the menus that have nothing behind them on this platform (no icon-replacer tool,
// no web site): never shown, and left out of the help.
inline constexpr std::array<const char*, 5> kCommandsNotHere = {"mnIconReplacer", "aHelpHomePage", "mnProgramHomePage",
                                                                 "aReadyIcons", "mnFeedback"};
// Whether the command of that name is one of them.
bool CommandNotHere(const QString& name);

// The File > New commands, in the order of TShellSnapshot::Makes.
inline constexpr std::array<const char*, 6> kNewCommands = {"aFileNewIcon",    "aFileNewCursor",    "aFileNewAni",
                                                             "aFileNewIconLib", "aFileNewCursorLib", "aFileNewIL"};

struct TShellSnapshot {
    // A document is open, and how many.
    bool Document = false;
    int DocumentCount = 0;
    // The Windows icon tool is there to open.
    bool CustomizeWindows = false;
    // Whether the program has the maker of each File > New command's window.
    std::array<bool, kNewCommands.size()> Makes{};
};

struct TCommandState {
    QString Name;
    bool Enabled = true;
    bool Visible = true;
    // Set when the command takes a new caption or hint ("Short|Long"); empty leaves that part
    // of the wording as it was.
    QString Caption;
    QString Hint;
    // Whether Visible is decided here (otherwise left as it was).
    bool SetsVisible = false;
    // Whether Enabled is decided here.
    bool SetsEnabled = true;
    // 1 checked, 0 unchecked, -1 left as it was.
    int Checked = -1;
    // 1 in the menu the form puts it in, 0 out of it (still shown), -1 left as it was.
    int Listed = -1;
};

// The Window menu's commands by the number of documents, the Export sub-menu while a document is
// open, the commands missing here (never shown) and the Windows icon tool while it is there.
std::vector<TCommandState> ShellCommandStates(const TShellSnapshot& s);

// The pixel-pattern items of the Color Fill menu, in the order of their patterns 0 to 5.
const std::array<const char*, 6>& PixelPatternItems();

} // namespace glint
