#pragma once
// The icon collection (".icc"): the program's own library format holding every item with its
// name, its images byte for byte and its source record; also the style collection stored as the
// first entry of a zip file. Both library kinds use it over their item lists.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace glint {

class TIconLibrary;
class TIconList;
class TStream;

// Where each item of a library came from: entry i of the two lists belongs to item i, -1 for
// none; SourceOfItem indexes SourceFiles.
struct TLibrarySources {
    QStringList SourceFiles;
    std::vector<int32_t> SourceOfItem;
    std::vector<int32_t> IndexInSource;
    void Clear();
};

// Writes the items and their sources; the file is replaced only once complete.
void WriteIconCollection(const QString& fileName, const TIconList& items, const TLibrarySources& sources);
void WriteIconCollectionStream(TStream& stream, const TIconList& items, const TLibrarySources& sources);
// Replaces items and sources by the file's. A file that is no collection, or that ends inside an
// item, raises Exception "Unknown file format: PATH"; the items read before stay, each with its
// source pair. Source indexes outside the file's source list become -1 pairs.
void OpenIconCollection(const QString& fileName, TIconList& items, TLibrarySources& sources);
// Appends the file's items and sources. With a fingerprint list (parallel to the items, as
// IconDuplicateHash gives them) an item equal to one already present is dropped, and each added
// item's fingerprint is appended.
void ImportIconCollection(const QString& fileName, TIconList& items, TLibrarySources& sources,
                          std::vector<uint32_t>* fingerprints);
// The collection stream into the library, without sources; "Unknown file format" when the stream
// is no collection or ends inside an item.
void ReadIconCollectionStream(TStream& stream, TIconLibrary& library);
// A zip whose first entry holds a collection longer than 255 bytes; true when items were read.
// Raises the zip reader's errors.
bool LoadIconCollection(const QString& fileName, TIconLibrary& library);
// Makes LoadIconCollection the shell's reader of the styles file.
void RegisterStyleCollectionReader();

} // namespace glint
