/*
 * Keeps a list of recently opened paths and shows it through actions that already sit in a menu,
 * making none itself. Each path has a partner in a second list, the action showing it, so every
 * insertion, removal and swap is done on both lists alike. LoadFromIni fills the list but leaves
 * the menu alone, and so does SetMenuItem, so RebuildMenu has to follow them; AddFile calls it
 * itself. A click passes the action to OnClick, and FindItemPath turns it back into the path.
 */
#include "widgets/reopenmenu.h"

#include "foundation/filesystem.h"
#include "foundation/strings.h"
#include "foundation/systeminfo.h"
#include "platform/inifile.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

namespace glint {

namespace {

const QString ImportMark = QStringLiteral(" /Import ");

// The entry without its " /Import as ..." suffix; a mark at the very start is no suffix.
QString WithoutSuffix(const QString& entry)
{
    const qsizetype p = entry.indexOf(ImportMark);
    return p > 0 ? entry.left(p) : entry;
}

bool HasSuffix(const QString& entry)
{
    return entry.indexOf(ImportMark) > 0;
}

// Entries name one file as the file system keeps names (Case.ico and case.ico are two files where
// it tells case apart), with the same import suffix.
bool SameEntry(const QString& a, const QString& b)
{
    // The suffixes have to match exactly, while the paths follow the file system's rule: "a.ico"
    // and "a.ico /Import as x" are two entries for one file.
    const QString pathA = WithoutSuffix(a), pathB = WithoutSuffix(b);
    return a.mid(pathA.size()) == b.mid(pathB.size()) && SameFilePath(pathA, pathB);
}

// Looks at the first end entries only, which lets LoadFromIni compare an entry with those before
// it and not with itself.
int IndexOfEntry(const QStringList& list, const QString& entry, qsizetype end)
{
    for (qsizetype i = 0; i < end; ++i)
        if (SameEntry(list[i], entry))
            return int(i);
    return -1;
}

int SlotTag(const QAction* action)
{
    bool ok = false;
    // An action without the property, such as an ordinary menu command, counts as 0 and is left
    // alone by RebuildMenu.
    const int tag = action->property("tag").toInt(&ok);
    return ok ? tag : 0;
}

} // namespace

QString ReopenCaption(int index, const QString& entry)
{
    const QString number = index < 9 ? QString::number(index + 1) : QStringLiteral("0");
    // The suffix holds a slash of its own, so it goes before the file name is taken. Ampersands
    // are doubled after the shortening, so that no pair is cut: "a&b.ico" at index 0 becomes "&1.
    // a&&b.ico".
    QString name = ShortenMiddle(ExtractFileName(WithoutSuffix(entry)), 40);
    name.replace(QLatin1Char('&'), QLatin1String("&&"));
    return QLatin1Char('&') + number + QLatin1String(". ") + name;
}

TReopenFileHolder::TReopenFileHolder() : fContext(std::make_unique<QObject>()) {}

TReopenFileHolder::~TReopenFileHolder() = default;

void TReopenFileHolder::SetMenuItem(QMenu* menu) { fMenuItem = menu; }

void TReopenFileHolder::AddFile(const QString& path)
{
    if (path.isEmpty())
        return;
    const int found = IndexOfEntry(fPaths, path, fPaths.size());
    if (found < 0) {
        fPaths.insert(0, path);
        fAttached.insert(0, nullptr);
        if (fPaths.size() > MaxEntries) {
            fPaths.removeLast();
            fAttached.removeLast();
        }
    } else {
        fPaths.swapItemsAt(0, found);
        fAttached.swapItemsAt(0, found);
    }
    RebuildMenu();
}

QString TReopenFileHolder::FindItemPath(const QAction* item) const
{
    if (!item)
        return {};
    // The first match counts: an entry beyond the last slot may still hold a slot from an earlier
    // rebuild, but that slot's present entry stands before it.
    for (qsizetype i = 0; i < fAttached.size(); ++i)
        if (fAttached[i] == item)
            return fPaths[i];
    return {};
}

void TReopenFileHolder::LoadFromIni(const TCustomIniFile& ini)
{
    fPaths.clear();
    fAttached.clear();
    for (int i = 1; i <= MaxEntries; ++i) {
        const QString entry = ini.ReadString(Section, KeyPrefix + QString::number(i), QString());
        if (entry.isEmpty())
            continue;
        // Only a plain path on a fixed drive is dropped when its file is gone. Entries with a
        // suffix or on other kinds of drive stay unchecked.
        if (!HasSuffix(entry) && GetPathDriveType(entry) == DRIVE_FIXED && !QFileInfo::exists(entry))
            continue;
        fPaths << entry;
        fAttached << nullptr;
    }
    // Walks from the end, so that a removal moves no entry still to be checked, and the earliest
    // of several equal entries stays.
    for (qsizetype i = fPaths.size() - 1; i >= 1; --i) {
        if (IndexOfEntry(fPaths, fPaths[i], i) >= 0) {
            fPaths.removeAt(i);
            fAttached.removeAt(i);
        }
    }
}

void TReopenFileHolder::SaveToIni(TCustomIniFile& ini) const
{
    for (qsizetype i = 0; i < fPaths.size(); ++i)
        ini.WriteString(Section, KeyPrefix + QString::number(i + 1), fPaths[i]);
    // Keys left from a longer list would come back on the next load.
    for (qsizetype i = fPaths.size() + 1; i <= MaxEntries; ++i)
        if (ini.ValueExists(Section, KeyPrefix + QString::number(i)))
            ini.DeleteKey(Section, KeyPrefix + QString::number(i));
}

void TReopenFileHolder::RebuildMenu()
{
    if (!fMenuItem)
        return;
    // A slot whose action was deleted has become null and must go before the slots are counted.
    fSlots.removeAll(nullptr);
    QAction* separator = nullptr;
    for (QAction* action : fMenuItem->actions()) {
        const int tag = SlotTag(action);
        if (tag == 1) {
            // A known slot is not connected again, or one click would call OnClick several times.
            if (!fSlots.contains(action)) {
                fSlots << action;
                QObject::connect(action, &QAction::triggered, fContext.get(), [this, action] {
                    if (OnClick)
                        OnClick(action);
                });
            }
            // All slots are hidden first; those with an entry come back below, so 3 entries in 10
            // slots leave 7 hidden.
            action->setVisible(false);
        } else if (tag == 2) {
            separator = action;
        }
    }
    const qsizetype shown = std::min(fPaths.size(), fSlots.size());
    for (qsizetype i = 0; i < shown; ++i) {
        QAction* slot = fSlots[i];
        slot->setText(ReopenCaption(int(i), fPaths[i]));
        slot->setToolTip(QStringLiteral("Reopen"));
        slot->setStatusTip(QStringLiteral("Reopen ") + ShortenMiddle(fPaths[i], 100));
        slot->setVisible(true);
        fAttached[i] = slot;
    }
    if (separator)
        separator->setVisible(!fSlots.isEmpty());
}

} // namespace glint
