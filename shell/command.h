#pragma once
// A command of the main window is one record: what the user sees of it (caption, shortcut, hint
// and the kind of item) and, for each document kind that carries it, when it may run, its mark
// and what it does. The document layers register their records beside their code at start-up;
// the main window's own commands, and the text of those that editors and libraries share, are
// the shell's records (TfmMain::Commands). The form only places the actions in menus and bars.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <type_traits>
#include <vector>

namespace glint {

class TfmChildAbstract;
enum class TDocumentKind : int;

enum TActionFlag : uint8_t {
    afCheckable = 1,
    afChecked = 2,
    afRadio = 4,     // one exclusive group per menu
    afHidden = 8,    // not shown; its shortcut still works
    afSeparator = 16 // a named separator
};

// What the user sees of a command: the form's action name, the caption, the shortcut in portable
// text ("Ctrl+N"), the "Short|Long" hint and the kind of item.
struct TActionDef {
    const char* Name = "";
    const char16_t* Caption = u"";
    const char* Shortcut = "";
    const char16_t* Hint = u"";
    uint8_t Flags = 0;
};

// What a document kind does with a command.
struct TDocumentCommand {
    // checked: the item's mark as the user's pick left it (false for a plain item).
    std::function<void(TfmChildAbstract&, bool checked)> Run;
    // Empty: enabled whenever registered (the main window's own rules still apply on top).
    std::function<bool(TfmChildAbstract&)> Enabled;
    // Check items only: whether the mark shows for this document.
    std::function<bool(TfmChildAbstract&)> Checked;
    // Empty: every document of the kind carries it; else only those of the window class it was
    // made for (a stand-in document of the same kind does not).
    std::function<bool(TfmChildAbstract&)> Carries;
};

// The records by name.
class TDocumentCommands {
public:
    // A command's record: its text and its entry for each of the kinds, replacing an entry
    // registered before.
    void Add(const TActionDef& text, std::initializer_list<TDocumentKind> kinds, const TDocumentCommand& command);
    // More entries of a command whose text another record gives.
    void Add(const QString& name, std::initializer_list<TDocumentKind> kinds, const TDocumentCommand& command);
    // The entry the kind registers under name, or none.
    const TDocumentCommand* Find(TDocumentKind kind, const QString& name) const;
    // The entry the document carries out under name: its kind's, made for its class; or none.
    const TDocumentCommand* For(TfmChildAbstract& document, const QString& name) const;
    // Whether the document carries the command and its rule allows it now.
    bool Allows(TfmChildAbstract& document, const QString& name) const;
    // Every name some kind registers an entry under, in order.
    QStringList Names() const;
    bool IsEmpty() const;
    // The texts the records give, in the order registered.
    const std::vector<TActionDef>& Texts() const { return texts_; }
    // The same texts without any entry: what the user sees of the commands while no document
    // layer carries them out.
    TDocumentCommands TextsOnly() const;

    // An entry run on the window class that implements it: run takes the window, and the mark
    // when it asks for it.
    template <class Window, class Run>
    static TDocumentCommand On(Run run)
    {
        TDocumentCommand command;
        command.Run = [run](TfmChildAbstract& document, bool checked) {
            if (auto* window = dynamic_cast<Window*>(&document)) {
                if constexpr (std::is_invocable_v<Run, Window&, bool>)
                    run(*window, checked);
                else
                    run(*window);
            }
        };
        command.Carries = [](TfmChildAbstract& document) { return dynamic_cast<Window*>(&document) != nullptr; };
        return command;
    }

private:
    std::map<QString, std::map<TDocumentKind, TDocumentCommand>> byName_;
    std::vector<TActionDef> texts_;
};

} // namespace glint
