#pragma once
// The searches of a library window: Find in Folder, Find on Entire Computer, Find Associated and
// the internet searches. Each adds what it finds to the window's items; the Library menu's
// entries call them.
#include "libraries/librarywindow_part.h"
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace glint {

class TLibraryFiles;
class TScanHost;
class TWebSearchHost;
struct TWebSearch;
class TLibraryWindow;
struct TMountEntry;
struct TScanRules;

class TLibrarySearch : public TLibraryPartBase {
public:
    TLibrarySearch(const TLibraryPartContext& context, TLibraryFiles& files)
        : TLibraryPartBase(context), files_(files)
    {
    }

    void ScanFolder();
    void ScanComputer();
    void FindAssociatedIcons();
    void FindOnInternet();
    void ScanInternetAddress();
    // Find on Entire Computer over the drives of a mount table (ScanComputer: this system's).
    void ScanDrivesOf(const std::vector<TMountEntry>& drives);
    // Find Associated over a key store, with the Windows and system folders given.
    void FindAssociatedIconsIn(const QString& storeFile, const QString& windowsDir, const QString& systemDir);
    void AddAssociatedIcon(const QString& file, const QString& name, const QString& index);
    // nested: inside a running operation (dropped folders), whose error list takes the messages.
    void ScanFolderTree(const QString& folder, const QString& masks, bool nested, QStringList* outerErrors);
    void ScanOneFolder(const QString& folder, const QString& masks);
    // The file masks of the window's kind.
    QString SearchMasks() const;

private:
    TScanRules TreeScanRules() const;
    // A search on the internet under the scan bracket, its messages shown at the end.
    void RunWebSearch(TWebSearch& search, void (*run)(TWebSearchHost&, TWebSearch&));
    // The scan bracket (unless nested) and ScanRunning around walk; its messages are shown or
    // handed to outerErrors.
    void RunScan(const std::function<void(TScanHost&, QStringList&)>& walk, bool nested, QStringList* outerErrors);

    TLibraryFiles& files_;
};

} // namespace glint
