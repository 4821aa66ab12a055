// Writes the program's help, "help.html", from the manual's text (tools/help/manual.html) and the
// main window's menus: the menu tree of forms/fmMain.ui, with the commands whose records name
// their menu, and every command's caption, shortcut and hint taken from the program's own action
// table.
//   mkhelp SOURCE_ROOT OUTPUT
#include "appbase/model/settings.h"
#include "program/wiring.h"
#include "shell/mainwindow.h"
#include "appbase/model/commandstate.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QTextStream>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>

namespace {

using glint::TActionDef;

QString Escape(const QString& text)
{
    return text.toHtmlEscaped();
}

// "&Open..." shows as "Open..."; "&&" stays one ampersand.
QString Plain(QString caption)
{
    // The pairs are parked as a control character first, because removing single ampersands would
    // otherwise take both halves of a pair. "Save && E&xit" loses its one mnemonic mark in the
    // middle step and comes out as "Save & Exit".
    caption.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    caption.remove(QLatin1Char('&'));
    caption.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return caption;
}

// The texts are kept plain here and are escaped only when written as HTML. Hidden is false in
// every entry that reaches the table, since Commands leaves the hidden ones out.
struct TCommand {
    QString Caption, Shortcut, Short, Long;
    bool Hidden = false;
};

// Builds the lookup from action name to texts. A name absent from it is how WriteMenu and
// CommandSection know to write no row, so leaving a command out here removes it from the whole
// help. If a name comes twice, the later record wins.
QHash<QString, TCommand> Commands(const glint::TCommandRegistry& documents)
{
    QHash<QString, TCommand> table;
    for (const TActionDef& a : glint::CommandTexts(documents)) {
        TCommand c;
        c.Caption = Plain(QString::fromUtf16(a.Caption));
        c.Shortcut = QString::fromLatin1(a.Shortcut);
        const QString hint = QString::fromUtf16(a.Hint);
        // Only the first bar splits the hint: "Open|Opens a file" gives bar 4, Short "Open" and
        // Long "Opens a file". A hint without a bar goes wholly to Long, and the empty Short makes
        // WriteMenu print no bold lead.
        const int bar = int(hint.indexOf(QLatin1Char('|')));
        c.Short = bar < 0 ? QString() : hint.left(bar);
        c.Long = bar < 0 ? hint : hint.mid(bar + 1);
        c.Hidden = (a.Flags & glint::afHidden) != 0;
        // The help describes the menus the user sees: a command this platform lacks, or one the
        // menus keep hidden, would send the user looking for an item that is not there.
        const bool notHere = glint::CommandNotHere(QLatin1String(a.Name));
        if (!(a.Flags & glint::afSeparator) && !notHere && !c.Hidden)
            table.insert(QString::fromLatin1(a.Name), c);
    }
    return table;
}

// One menu of the form: its title and, in order, its commands and sub-menus.
struct TMenu {
    QString Name, Title;
    QStringList Items; // action names and sub-menu names, in menu order
    QHash<QString, int> Children;
};

// Reads every QMenu of the form; sub-menus are found by name from their parent's items.
std::vector<TMenu> ReadMenus(const QString& uiFile, QStringList& topLevel)
{
    QFile file(uiFile);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + uiFile.toStdString());
    QXmlStreamReader xml(&file);
    std::vector<TMenu> menus;
    // Indices are kept instead of pointers because push_back on menus may move its elements.
    std::vector<int> open; // the menus being read, innermost last; -1 for other widgets
    bool inMenuBar = false;
    QString property;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            const auto name = xml.name();
            if (name == QLatin1String("widget")) {
                const QString cls = xml.attributes().value(QLatin1String("class")).toString();
                if (cls == QLatin1String("QMenuBar"))
                    inMenuBar = true;
                // A QMenu met before the menu bar is treated like any other widget, so its title
                // and items are ignored.
                if (cls == QLatin1String("QMenu") && inMenuBar) {
                    TMenu menu;
                    menu.Name = xml.attributes().value(QLatin1String("name")).toString();
                    // The menu bar itself stands on the stack as -1, so a menu directly inside it
                    // is top level, while a menu inside another menu finds that menu's index, 0 or
                    // more.
                    if (open.empty() || open.back() < 0)
                        topLevel << menu.Name;
                    menus.push_back(menu);
                    open.push_back(int(menus.size()) - 1);
                } else {
                    // Other widgets are pushed too, because each closing widget tag pops one
                    // entry; without the -1 the stack would lose step with the nesting.
                    open.push_back(-1);
                }
            } else if (name == QLatin1String("property")) {
                // Remembered until the property closes, so that a string element can be told to be
                // the title and not, say, a tooltip.
                property = xml.attributes().value(QLatin1String("name")).toString();
            } else if (name == QLatin1String("string") && property == QLatin1String("title") && !open.empty() &&
                       open.back() >= 0) {
                // readElementText also consumes the string's end tag; the end tag of the property
                // still comes through the loop and clears the name.
                menus[size_t(open.back())].Title = Plain(xml.readElementText());
            } else if (name == QLatin1String("addaction") && !open.empty() && open.back() >= 0) {
                menus[size_t(open.back())].Items << xml.attributes().value(QLatin1String("name")).toString();
            }
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("widget") && !open.empty())
                open.pop_back();
            if (xml.name() == QLatin1String("property"))
                property.clear();
        }
    }
    // A parse error also ends the loop above, so without this check a damaged form would pass as a
    // shorter menu list.
    if (xml.hasError())
        throw std::runtime_error("bad form " + uiFile.toStdString() + ": " + xml.errorString().toStdString());
    return menus;
}

// Writes one menu as a heading and a table, then calls itself for its sub-menus. The path holds
// the titles of the enclosing menus and is already HTML, so it must not be escaped again. The
// items must form a tree: a menu that reached itself would recurse without end.
void WriteMenu(QTextStream& out, const std::vector<TMenu>& menus, const QHash<QString, int>& byName,
               const QHash<QString, TCommand>& commands, const TMenu& menu, const QString& path)
{
    // With an empty path the title is still plain text, which is why both its uses below choose
    // Escape(menu.Title) in that case. For Export under File the heading reads "File > Export",
    // and that whole text becomes the path of Export's own sub-menus.
    const QString title = path.isEmpty() ? menu.Title : path + QStringLiteral(" &gt; ") + Escape(menu.Title);
    out << "<h3 id=\"" << menu.Name << "\">" << (path.isEmpty() ? Escape(menu.Title) : title) << "</h3>\n";
    out << "<table class=\"commands\">\n<tr><th>Command</th><th>Shortcut</th><th>What it does</th></tr>\n";
    QStringList subMenus;
    for (const QString& item : menu.Items) {
        if (item == QLatin1String("separator"))
            continue;
        // Menu names are looked up before commands. The row only links to the sub-menu, whose own
        // table has to wait until this one is closed.
        if (byName.contains(item)) {
            const TMenu& sub = menus[size_t(byName.value(item))];
            out << "<tr><td>" << Escape(sub.Title) << "</td><td></td><td>the commands under <a href=\"#"
                << sub.Name << "\">" << Escape(sub.Title) << "</a></td></tr>\n";
            subMenus << item;
            continue;
        }
        const auto it = commands.constFind(item);
        if (it == commands.cend())
            continue; // filled while the program runs (recent files, window list)
        QString what = Escape(it->Long);
        // The short text leads in bold only if it adds something: a hint with equal halves is
        // printed once.
        if (!it->Short.isEmpty() && it->Short != it->Long)
            what = QStringLiteral("<b>") + Escape(it->Short) + QStringLiteral(".</b> ") + what;
        const QString key = it->Shortcut.isEmpty() ? QString()
                                                   : QStringLiteral("<kbd>") + Escape(it->Shortcut) + QStringLiteral("</kbd>");
        out << "<tr id=\"" << item << "\"><td>" << Escape(it->Caption) << "</td><td>" << key << "</td><td>" << what
            << "</td></tr>\n";
    }
    out << "</table>\n";
    for (const QString& sub : subMenus)
        WriteMenu(out, menus, byName, commands, menus[size_t(byName.value(sub))],
                  path.isEmpty() ? Escape(menu.Title) : title);
}

// The order matters: the form gives the menus, byName then holds positions in that vector, and the
// records add items in place. The vector must not be reordered or lose elements afterwards.
QString CommandSection(const QString& root, const glint::TCommandRegistry& documents)
{
    QStringList topLevel;
    std::vector<TMenu> menus = ReadMenus(root + QStringLiteral("/forms/fmMain.ui"), topLevel);
    QHash<QString, int> byName;
    for (size_t i = 0; i < menus.size(); ++i)
        byName.insert(menus[i].Name, int(i));
    // The commands whose records name their menu stand at its end, as the main window puts them.
    for (const TActionDef& a : glint::CommandTexts(documents)) {
        const QString name = QString::fromLatin1(a.Name);
        const auto menu = byName.constFind(QString::fromLatin1(a.Menu));
        // An empty or unknown menu name adds nothing, and a command the form already lists is not
        // added twice. Commands left out of the table may still be appended here, as WriteMenu
        // skips names it cannot find there.
        if (*a.Menu && menu != byName.cend() && !menus[size_t(*menu)].Items.contains(name))
            menus[size_t(*menu)].Items << name;
    }
    const QHash<QString, TCommand> commands = Commands(documents);
    QString html;
    QTextStream out(&html);
    for (const QString& name : topLevel) {
        const TMenu& menu = menus[size_t(byName.value(name))];
        if (name == QLatin1String("mnHidden")) {
            // Not a menu the user sees: its keys work in every window.
            out << "<h3 id=\"mnHidden\">Further keys</h3>\n<table class=\"commands\">\n"
                << "<tr><th>Key</th><th>Command</th></tr>\n";
            for (const QString& item : menu.Items) {
                const auto it = commands.constFind(item);
                // A command without a shortcut has nothing to show in a list of keys. Sub-menus
                // are not followed here, as their names are not in the command table.
                if (it != commands.cend() && !it->Shortcut.isEmpty())
                    out << "<tr><td><kbd>" << Escape(it->Shortcut) << "</kbd></td><td>" << Escape(it->Caption)
                        << "</td></tr>\n";
            }
            out << "</table>\n";
            continue;
        }
        WriteMenu(out, menus, byName, commands, menu, QString());
    }
    return html;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    glint::TProgramServices services;
    glint::TGeneralSettings settings;
    // Comes before CommandSection, which takes the command texts from services.Commands.
    glint::RegisterAll(services, settings);
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkhelp SOURCE_ROOT OUTPUT\n");
        return 2;
    }
    const QString root = QString::fromLocal8Bit(argv[1]);
    try {
        QFile manual(root + QStringLiteral("/tools/help/manual.html"));
        if (!manual.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read the manual text");
        QString text = QString::fromUtf8(manual.readAll());
        const QString marker = QStringLiteral("<!-- commands -->");
        // Checked before the output is opened, so a manual without the marker ends in an error
        // instead of help that lacks its commands.
        if (!text.contains(marker))
            throw std::runtime_error("the manual text has no place for the commands");
        text.replace(marker, CommandSection(root, services.Commands));
        // QSaveFile writes to a temporary file and puts it in place only on commit, so a failed
        // run leaves an earlier help file as it was.
        QSaveFile out(QString::fromLocal8Bit(argv[2]));
        if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit())
            throw std::runtime_error("cannot write " + std::string(argv[2]));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkhelp: %s\n", e.what());
        return 1;
    }
    return 0;
}
