#pragma once
// A library window's adding of files: one file or a batch, with or without duplicates, each
// through the add routines (library_add) with the window's status bar, stop flag and size question.
#include "libraries/librarywindow_part.h"
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace glint {

class TBitmap;
class TModuleGroups;
class TLibraryWindow;

class TLibraryFiles : public TLibraryPartBase {
public:
    explicit TLibraryFiles(const TLibraryPartContext& context);
    ~TLibraryFiles();
    TLibraryFiles(const TLibraryFiles&) = delete;
    TLibraryFiles& operator=(const TLibraryFiles&) = delete;

    void AddFileToLibrary(const QString& file, const QString& displayName, QStringList* errors, bool silent,
                          bool allFiles, int depth);
    void AddItemWithoutDuplicates(const QString& file, const QString& displayName, int depth, TBitmap& bitmapA,
                                  TBitmap& bitmapB, std::vector<uint32_t>& hashes, QStringList* errors);
    void AddFile(const QString& file, QStringList* errors, int depth, bool allFiles);
    void BuildDuplicateHashes(std::vector<uint32_t>& hashes, TBitmap& bitmapA, TBitmap& bitmapB);
    // Files added one by one through AddFile as one batch (the loop of "Add File(s)..." and of
    // dropped files); the messages are appended to errors for the caller to show.
    void AddFilesList(const QStringList& files, QStringList& errors);
    // "Add File(s)...": the open dialog with the kind's type list, then the chosen files added
    // and the messages shown.
    void AddFiles();
    // Opens a PE module (32- or 64-bit) into the window group by group: the groups are read
    // ahead on the machine's cores, each with its images' bytes only, while the grid fills, the
    // status bar counts and Stop and Esc end the read, keeping what was read. A group that gives
    // no image is no icon and is left out. False when the file is read some other way; damage
    // then stays empty, else it is what the module's headers say is cut off and how many groups
    // name images it does not hold.
    bool OpenModule(const QString& file, QString& damage);

private:
    // Frees a module's decoded directory (tens of thousands of small objects for a large one) on
    // a thread of its own, so that the grid shows without waiting for it, after ending its
    // readers (readers: what holds them, let go first) and giving back what was read of the
    // groups from kept on (TModuleGroups::KeepOnlyGroups); the one before is waited for first.
    void FreeAside(std::unique_ptr<TModuleGroups> groups, int kept, std::shared_ptr<void> readers = {});

    std::thread freeing_;
    // A module's decode that a Stop left running.
    std::thread decoding_;
};

} // namespace glint
