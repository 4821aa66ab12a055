#pragma once
// The recent-files list at the end of the File menu: at most ten entries, newest first, kept in
// the "Shell" section of the settings file as "Reopen1" .. "Reopen10". An entry is listed once:
// paths are compared as the file system keeps names (SameFilePath).
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QAction;
class QMenu;

namespace glint {

class TCustomIniFile;

class TReopenFileHolder {
public:
    static constexpr int MaxEntries = 10;

    TReopenFileHolder();
    ~TReopenFileHolder();
    TReopenFileHolder(const TReopenFileHolder&) = delete;
    TReopenFileHolder& operator=(const TReopenFileHolder&) = delete;

    // The menu whose actions hold the slots: actions with the dynamic property "tag" 1 are the
    // slots, the one with tag 2 the separator in front of them.
    void SetMenuItem(QMenu* menu);
    // Called with the clicked slot; FindItemPath gives its entry.
    std::function<void(QAction*)> OnClick;

    void AddFile(const QString& path);
    QString FindItemPath(const QAction* item) const;
    void LoadFromIni(const TCustomIniFile& ini);
    void SaveToIni(TCustomIniFile& ini) const;
    void RebuildMenu();

    const QStringList& Paths() const { return fPaths; }
    QString Section = QStringLiteral("Shell");
    QString KeyPrefix = QStringLiteral("Reopen");

private:
    QPointer<QMenu> fMenuItem;
    QStringList fPaths;
    QList<QPointer<QAction>> fAttached; // the slot showing each entry, parallel to fPaths
    QList<QPointer<QAction>> fSlots;
    // Receiver of the slots' signals: the connections end with the holder.
    std::unique_ptr<QObject> fContext;
};

// The menu caption of entry index (from 0): "&1. name" .. "&9. name", "&0. name" for the tenth.
QString ReopenCaption(int index, const QString& entry);

} // namespace glint
