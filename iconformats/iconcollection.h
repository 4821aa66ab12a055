#pragma once
// The icon collection (".icc"): the program's own library format holding every item with its
// name, its images byte for byte and its source record; also the style collection stored as the
// first entry of a zip file. Both library kinds use it over their item lists.
#include <QHash>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace glint {

class TIconLibrary;
class TIconList;
class TStream;

// The source file names of a library with a lookup that compares names as the file system keeps
// them (SameFilePath). Scans add thousands of sources one by one, so the lookup keeps an index of
// the names with letter case folded as QString::compare folds it, which appends extend; every
// other change drops it.
class TSourceFileList {
public:
    TSourceFileList() = default;
    TSourceFileList& operator=(const QStringList& list)
    {
        list_ = list;
        ResetIndex();
        return *this;
    }
    operator const QStringList&() const { return list_; }
    const QStringList& List() const { return list_; }
    qsizetype size() const { return list_.size(); }
    bool isEmpty() const { return list_.isEmpty(); }
    const QString& operator[](qsizetype i) const { return list_[i]; }
    const QString& at(qsizetype i) const { return list_.at(i); }
    QStringList::const_iterator begin() const { return list_.begin(); }
    QStringList::const_iterator end() const { return list_.end(); }
    void append(const QString& file) { list_.append(file); }
    TSourceFileList& operator+=(const QStringList& more)
    {
        list_ += more;
        return *this;
    }
    void clear()
    {
        list_.clear();
        ResetIndex();
    }
    // The first entry naming file (SameFilePath); -1 when none does.
    int IndexOf(const QString& file) const;
    friend bool operator==(const TSourceFileList& a, const TSourceFileList& b) { return a.list_ == b.list_; }
    friend bool operator==(const TSourceFileList& a, const QStringList& b) { return a.list_ == b; }

private:
    void ResetIndex()
    {
        index_.clear();
        unindexed_.clear();
        indexed_ = 0;
    }
    QStringList list_;
    // Case-folded name -> its entries in list order, over the first indexed_ entries; names with
    // surrogates are compared one by one (unindexed_).
    mutable QHash<QString, std::vector<int>> index_;
    mutable std::vector<int> unindexed_;
    mutable qsizetype indexed_ = 0;
};

// Where each item of a library came from: entry i of the two lists belongs to item i, -1 for
// none; SourceOfItem indexes SourceFiles.
struct TLibrarySources {
    TSourceFileList SourceFiles;
    std::vector<int32_t> SourceOfItem;
    std::vector<int32_t> IndexInSource;
    void Clear();
};

// Told (items written, items) before each item and once all are written; false stops the write.
using TCollectionProgress = std::function<bool(int done, int total)>;
// Writes the items and their sources into the file as they are made; the file is replaced only
// once complete. False when progress stopped it: the old file stays as it was.
bool WriteIconCollection(const QString& fileName, const TIconList& items, const TLibrarySources& sources,
                         const TCollectionProgress& progress = {});
// The same into a stream; false when progress stopped it.
bool WriteIconCollectionStream(TStream& stream, const TIconList& items, const TLibrarySources& sources,
                               const TCollectionProgress& progress = {});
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

} // namespace glint
