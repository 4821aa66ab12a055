#pragma once
// A command of the main window is one record: what the user sees of it (caption, shortcut, hint
// and the kind of item) and, for each document kind that carries it, when it may run, its mark
// and what it does. The document layers register their records beside their code at start-up;
// the main window's own commands, and the text of those that editors and libraries share, are
// the shell's records (TMainWindow::Commands). The form places the actions in menus and bars, but for
// records that name their menu themselves.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace glint {

class TDocumentWindow;
class TCanvasView;
class TLibraryView;
class TEditorImages;
class TCommandRegistry;
enum class TDocumentKind : int;

enum TActionFlag : uint8_t {
    afCheckable = 1,
    afChecked = 2,
    afRadio = 4,     // one exclusive group per menu
    afHidden = 8,    // kept out of the menus (a hidden action takes no key either)
    afSeparator = 16 // a named separator
};

// What the user sees of a command: the form's action name, the caption, the shortcut in portable
// text ("Ctrl+N"), the "Short|Long" hint, the kind of item and its glyph (a cell of the strips
// "buttons.png" and "menu.png"; -1: none).
struct TActionDef {
    const char* Name = "";
    const char16_t* Caption = u"";
    const char* Shortcut = "";
    const char16_t* Hint = u"";
    uint8_t Flags = 0;
    int Glyph = -1;
    // A key of the numeric keypad ("Num++") the command takes at the window's first activation,
    // over the user's hot keys; it is no hot key of its own (neither stored nor listed).
    const char* Keypad = "";
    // The menu at whose end the main window puts the command's item when the form does not place
    // it ("": none): the canvas tools' commands, made from their rows.
    const char* Menu = "";
};

// The active document as a command's rules see it: none, or the document with what it lends.
struct TActiveDocument {
    TDocumentWindow* Document = nullptr;
    TDocumentKind Kind{};
    // An editor's canvas, a library's grid (any kind that lends one), an editor's images.
    const TCanvasView* Canvas = nullptr;
    const TLibraryView* Library = nullptr;
    TEditorImages* Images = nullptr;
    // The registry of the documents' entries.
    const TCommandRegistry* Commands = nullptr;

    bool Is(TDocumentKind kind) const { return Document && Kind == kind; }
    // Whether the document carries the command and its entry allows it now.
    bool Allows(const QString& name) const;
    bool Editor() const;
    bool IsLibrary() const;
};

// A caption and a "Short|Long" hint; empty parts are left as they are.
struct TCommandWording {
    QString Caption;
    QString Hint;
};

// When a command may run, its mark, whether it shows and its words, decided on every idle pass
// from the active document; whether it shows (and stands in its menu) also as soon as a document
// becomes active. Each rule is optional; an empty one leaves that part to the form and to the
// entries. They read counts and flags only, never walk a library's items.
struct TCommandRules {
    std::function<bool(const TActiveDocument&)> Enabled = {};
    // No value: the mark stays as it was.
    std::function<std::optional<bool>(const TActiveDocument&)> Checked = {};
    std::function<bool(const TActiveDocument&)> Visible = {};
    // current: the words the item shows now.
    std::function<TCommandWording(const TActiveDocument&, const TCommandWording& current)> Wording = {};
    // Whether a shown item stands in the menu the form puts it in. Out of it, it still takes its
    // keys and works from the toolbars (a hidden action would take neither).
    std::function<bool(const TActiveDocument&)> Listed = {};

    bool IsEmpty() const { return !Enabled && !Checked && !Visible && !Wording && !Listed; }
};

// What a document kind does with a command.
struct TDocumentCommand {
    // checked: the item's mark as the user's pick left it (false for a plain item).
    std::function<void(TDocumentWindow&, bool checked)> Run;
    // Empty: enabled whenever registered (the main window's own rules still apply on top).
    std::function<bool(TDocumentWindow&)> Enabled;
    // Check items only: whether the mark shows for this document.
    std::function<bool(TDocumentWindow&)> Checked;
    // Empty: every document of the kind carries it; else only those of the window class it was
    // made for (a stand-in document of the same kind does not).
    std::function<bool(TDocumentWindow&)> Carries;
};

// The records by name.
class TCommandRegistry {
public:
    // A command's record: its text and its entry for each of the kinds, replacing an entry
    // registered before.
    void Add(const TActionDef& text, std::initializer_list<TDocumentKind> kinds, const TDocumentCommand& command);
    // The same with the command's rules.
    void Add(const TActionDef& text, const TCommandRules& rules, std::initializer_list<TDocumentKind> kinds,
             const TDocumentCommand& command);
    // The rules of a command or a sub-menu whose text another record gives, replacing rules
    // given before.
    void SetRules(const QString& name, const TCommandRules& rules);
    // More entries of a command whose text another record gives.
    void Add(const QString& name, std::initializer_list<TDocumentKind> kinds, const TDocumentCommand& command);
    // The entry the kind registers under name, or none.
    const TDocumentCommand* Find(TDocumentKind kind, const QString& name) const;
    // The entry the document carries out under name: its kind's, made for its class; or none.
    const TDocumentCommand* For(TDocumentWindow& document, const QString& name) const;
    // Whether the document carries the command and its rule allows it now.
    bool Allows(TDocumentWindow& document, const QString& name) const;
    // Every name some kind registers an entry under, in order.
    QStringList Names() const;
    // The texts the records give, in the order registered.
    const std::vector<TActionDef>& Texts() const { return texts_; }
    // The rules by name, in the order given.
    const std::vector<std::pair<QString, TCommandRules>>& Rules() const { return rules_; }
    // The same texts and rules without any entry: what the user sees of the commands while no document
    // layer carries them out.
    TCommandRegistry TextsOnly() const;

    // An entry run on the window class that implements it: run takes the window, and the mark
    // when it asks for it.
    template <class Window, class Run>
    static TDocumentCommand On(Run run)
    {
        TDocumentCommand command;
        command.Run = [run](TDocumentWindow& document, bool checked) {
            if (auto* window = dynamic_cast<Window*>(&document)) {
                if constexpr (std::is_invocable_v<Run, Window&, bool>)
                    run(*window, checked);
                else
                    run(*window);
            }
        };
        command.Carries = [](TDocumentWindow& document) { return dynamic_cast<Window*>(&document) != nullptr; };
        return command;
    }

private:
    std::map<QString, std::map<TDocumentKind, TDocumentCommand>> byName_;
    std::vector<TActionDef> texts_;
    std::vector<std::pair<QString, TCommandRules>> rules_;
};

} // namespace glint
