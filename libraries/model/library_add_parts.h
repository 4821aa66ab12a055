#pragma once
// What the add routines' source files share: file helpers and the description of an archive walk.
#include "foundation/filemappingstream.h"
#include "iconformats/filekinds.h"
#include "libraries/model/library_add.h"
#include "platform/streams.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace glint {

struct TFileFormat;
struct TLibrarySources;
struct TPreparedAdd;
struct TPrepareRules;

namespace addparts {

// The file name without folder and extension.
QString BaseName(const QString& file);
// With whole given, a small regular file is read whole into it (left empty otherwise), so that
// the reader can take the same bytes (ReadIconFile) instead of reading the file again.
TFileKind Detect(const QString& file, int& subKind, TMemoryStream* whole = nullptr);
// The entry's path below the extraction folder of depth, with '/' between folders.
QString RelativeEntryPath(const QString& entry, int depth);
// The duplicate key, 0 when hashing fails.
uint32_t SafeHash(TBitmap& a, TBitmap& b, const TIcon& icon);
// A cursor file read with its hot spots in a cursor library; everything else as an icon file.
// whole: the file's bytes as Detect left them, or empty.
void ReadIconFile(TIcon& icon, const QString& file, int subKind, bool cursorLibrary,
                  TMemoryStream* whole = nullptr);
// An animated cursor's frame icons, appended to list (cursor libraries: as cursors) or, without a
// list, all their images to icon, up to maximum (when >= 1). In a cursor library every frame is
// read as the cursor it is, so each image keeps its own hot spot. True when something was read.
bool ReadAniFrames(const QString& file, int maximum, bool cursorLibrary, TIcon* icon,
                   std::vector<std::unique_ptr<TIcon>>* list);
// A still picture (JPEG, BMP, PNG, ...) as one image, with its mask at the picture threshold
// where the format keeps one.
void AddPictureFile(TIcon& icon, const QString& file, TFileKind kind);
// A picture read at its size (GIF): its composed frames where it has several, else its first
// frame (large ones when allowed; width and height receive its size); true when the icon has images.
bool AddSizedPictureFile(const TFileFormat& format, TIcon& icon, const QString& file, bool allowLarge,
                         int& width, int& height);
// A collection found among an archive's entries takes its items with their sources; false for
// entries of other formats.
bool ImportEntryItems(const QString& entry, TIconList& items, TLibrarySources& sources);
// Detect, or what the prepared read found (raising what it raised); whole takes its bytes.
TFileKind DetectOrTake(const QString& file, int& subKind, TMemoryStream& whole, TPreparedAdd* prepared);
// Opens the file once for its add unless an open of it lives on this thread: the one prepared
// read it from, or a new one. Its kind is read from that open's head and its readers take their
// bytes from the same open.
void ReadOnceOf(const QString& file, TPreparedAdd* prepared, std::optional<TFileMappingStream::TReadOnce>& once);
// The module the prepared read read as an icon library (loaded when keyed, else appended), raising
// what reading it raised; null when it read none so.
TIconLibrary* TakePreparedModule(TPreparedAdd* prepared, bool keyed);
// Moves the prepared icon read into icon (raising what reading raised) and its key into key;
// false when nothing was read ahead under those rules.
bool TakePreparedIcon(TPreparedAdd* prepared, const TPrepareRules& rules, std::unique_ptr<TIcon>& icon,
                      std::optional<uint32_t>* key);

} // namespace addparts

// How one archive's entries are walked; each routine fills it for its rule.
struct TLibraryAdder::TArchiveWalk {
    QString Masks;
    int Depth = 0;
    bool Apk = false;          // entries of the apk rule's extensions passed over
    bool Join = false;         // split volumes joined first
    bool Count = false;        // nothing when no entry matches the masks
    bool Extracting = false;   // "Extracting icons from %s" and the starting cursor
    bool Every20 = false;      // the entry and "%d from %d" every 20 entries
    bool ShowStop = false;
    QString DisplayName;       // empty: the file read names the entries
    std::function<void(const QString& entry, const QString& displayName)> Add;
    std::function<void()> NothingFound;
};

} // namespace glint
