/*
 * Edits, stores, sorts and checks an ordered list of named icons. Each entry owns its icon through
 * a unique_ptr, so moves within a list or between lists pass ownership on and leave the taken
 * entry to be erased. DefineProperties gives the filer ReadIcons and WriteIcons, which must agree
 * value by value because the stream carries no field names inside the property. SortIconList first
 * sorts a vector of indices, reading names and icons from the unchanged list, and then applies the
 * result in one call to Reorder.
 */
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "platform/mappedbytes.h"
#include "platform/propertystream.h"
#include <algorithm>
#include <numeric>
#include <optional>
#include <QHash>

namespace glint {

// ---- TIconList ----------------------------------------------------------------------------

int TIconList::IndexOfName(const QString& name) const {
    // The earliest match wins. Case is ignored here but counts in CheckUniqueNames: "App" and
    // "APP" pass as unique, yet a lookup of either gives whichever stands first.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

void TIconList::AddIcon(const QString& name, std::unique_ptr<TIcon> icon) {
    if (!icon) return;
    // Counted before the entry goes in: an unnamed icon added to a list of three becomes "Icon 4".
    const QString n = name.isEmpty() ? QStringLiteral("Icon %1").arg(Count() + 1) : name;
    entries_.push_back({n, std::move(icon)});
}

void TIconList::InsertIcon(int position, const QString& name, std::unique_ptr<TIcon> icon) {
    // Position Count() is valid and appends. Unlike AddIcon, this stores a null icon too and
    // leaves an empty name empty.
    position = std::clamp(position, 0, Count());
    entries_.insert(entries_.begin() + position, Entry{name, std::move(icon)});
}

void TIconList::Delete(int index) {
    if (index < 0 || index >= Count()) return;
    entries_.erase(entries_.begin() + index);
}

void TIconList::Clear() { entries_.clear(); }

int FirstItemWithBytesLost(const TIconList& items) {
    TMappedFileLooks looks;
    for (int i = 0; i < items.Count(); ++i)
        if (const TIcon* icon = items.GetIcon(i))
            // Where the bytes lie: images waiting unchecked are not read for it.
            for (int k = 0; k < icon->ImagesAsRead().Count(); ++k)
                if (!icon->ImagesAsRead()[k]->FileBytesIntact(nullptr, &looks)) return i;
    return -1;
}

std::vector<std::unique_ptr<TIcon>> TIconList::DetachIcons() {
    std::vector<std::unique_ptr<TIcon>> icons;
    // One element per entry, null where the entry had no icon, so index i of the result still
    // belongs to Name(i).
    for (Entry& e : entries_) icons.push_back(std::move(e.icon));
    return icons;
}

std::unique_ptr<TIcon> TIconList::TakeIcon(int index) {
    // at() throws on a bad index before anything changes; a negative one becomes a huge size_t and
    // throws as well.
    Entry& e = entries_.at(size_t(index));
    std::unique_ptr<TIcon> icon = std::move(e.icon);
    entries_.erase(entries_.begin() + index);
    return icon;
}

void TIconList::MoveIconTo(int index, TIconList& other) {
    // A copy, since Name returns a reference into the entry that TakeIcon erases.
    const QString name = Name(index);
    other.entries_.push_back({name, TakeIcon(index)});
}

void TIconList::MoveIcon(int from, int to) {
    if (from == to) return;
    if (from < 0 || from >= Count() || to < 0 || to >= Count()) return;
    // The target index counts in the list after the removal: moving 0 to 2 in A B C D leaves B C
    // D, then gives B C A D.
    Entry e = std::move(entries_[size_t(from)]);
    entries_.erase(entries_.begin() + from);
    entries_.insert(entries_.begin() + to, std::move(e));
}

void TIconList::MoveIconToIndex(TIconList& list, int index, int position, TIconList& other) {
    // Copied before TakeIcon erases the entry. When both lists are the same one, position counts
    // after the removal.
    const QString name = list.Name(index);
    std::unique_ptr<TIcon> icon = list.TakeIcon(index);
    other.InsertIcon(position, name, std::move(icon));
}

void TIconList::Reorder(const std::vector<int>& order) {
    std::vector<Entry> sorted;
    sorted.reserve(entries_.size());
    // Each index must occur exactly once and be in range, which is not checked here. An entry left
    // out is destroyed with its icon when entries_ is replaced.
    for (int k : order) sorted.push_back(std::move(entries_[size_t(k)]));
    entries_ = std::move(sorted);
}

// ---- "ICONS" ------------------------------------------------------------------------------

namespace {

void WriteText(TWriter& writer, const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // The length is in UTF-8 bytes, not characters: "é" is written as 2. No terminator follows.
    writer.WriteInteger(int32_t(utf8.size()));
    writer.Write(utf8.constData(), utf8.size());
}

QString ReadText(TReader& reader) {
    const int32_t n = reader.ReadInteger();
    // Checked before the buffer is made, so a damaged length raises an error instead of causing a
    // huge allocation.
    if (n < 0 || n > reader.Remaining()) throw EReadError(QStringLiteral("Invalid property value"));
    QByteArray utf8(n, '\0');
    reader.Read(utf8.data(), n);
    return QString::fromUtf8(utf8);
}

} // namespace

void TIconList::DefineProperties(TFiler& filer) {
    filer.DefineProperty(
        QStringLiteral("ICONS"), [this](TReader& r) { ReadIcons(r); }, [this](TWriter& w) { WriteIcons(w); },
        std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.icon != nullptr; }));
}

void TIconList::WriteIcons(TWriter& writer) const {
    int count = 0;
    // Counts just the entries the loop below writes; with skipped ones included, ReadIcons would
    // look for entries that are not there.
    for (const Entry& e : entries_) count += e.icon ? 1 : 0;
    // ReadIcons discards this value, the next one and the closing 0, but still reads them, so both
    // sides must keep all three.
    writer.WriteInteger(0);
    writer.WriteInteger(1);
    writer.WriteInteger(count);
    for (const Entry& e : entries_) {
        if (!e.icon) continue;
        WriteText(writer, e.name);
        e.icon->WriteComponentData(writer);
    }
    writer.WriteInteger(0);
}

void TIconList::ReadIcons(TReader& reader) {
    reader.ReadInteger();
    reader.ReadInteger();
    const int32_t count = reader.ReadInteger();
    // Every entry takes at least two bytes (its name's length and its image count).
    if (count < 0 || count > reader.Remaining() / 2) throw EReadError(QStringLiteral("Invalid property value"));
    // A bad count raises before the old list is lost; an error in a later entry leaves the entries
    // read up to then.
    Clear();
    for (int32_t k = 0; k < count; ++k) {
        auto icon = std::make_unique<TIcon>();
        const QString name = ReadText(reader);
        icon->ReadComponentData(reader);
        // AddIcon fills in an empty name: if the third stored entry has none, it comes back as
        // "Icon 3".
        AddIcon(name, std::move(icon));
    }
    reader.ReadInteger();
}

// ---- sorting ------------------------------------------------------------------------------

namespace {

// The number inside a name: everything but digits, signs and decimal points dropped; "." and
// "," both act as the decimal point.
std::optional<double> NumberInName(const QString& name, QString& stripped) {
    // "Icon 12,5" gives "12.5" and the value 12.5; "tool-7" gives -7. "v1.2.3" leaves "1.2.3",
    // which is no number, but the caller still gets that text to sort by.
    stripped.clear();
    for (QChar c : name)
        if (c.isDigit() && c.unicode() < 128) stripped += c;
        else if (c == u'+' || c == u'-') stripped += c;
        else if (c == u'.' || c == u',') stripped += u'.';
    bool ok = false;
    const double v = stripped.toDouble(&ok);
    if (!ok || stripped.isEmpty()) return std::nullopt;
    return v;
}

// A key that grows with the number of images reaching the largest value: largest first, then count.
template <typename F>
std::pair<int, int> LargestWithCount(const TIcon* icon, F value) {
    // Image values 64, 64 and 32 give {64, 2}. A missing icon or one without images keeps {0, 0}
    // and sorts first.
    std::pair<int, int> key{0, 0};
    if (!icon) return key;
    for (const auto& image : icon->Images()) {
        const int v = value(*image);
        if (v > key.first) key = {v, 1};
        else if (v == key.first) ++key.second;
    }
    return key;
}

} // namespace

void SortIconList(TIconList& list, int kind) {
    const int n = list.Count();
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // Stable, so items that compare equal keep their list order.
    auto sortBy = [&](auto less) { std::stable_sort(order.begin(), order.end(), less); };
    switch (kind) {
    case 1:
        std::reverse(order.begin(), order.end());
        break;
    case 2:
        sortBy([&](int a, int b) { return list.Name(a).compare(list.Name(b), Qt::CaseInsensitive) < 0; });
        break;
    case 3: {
        // Worked out once per item, as the comparison runs many times for each.
        std::vector<std::optional<double>> numbers(static_cast<size_t>(n));
        std::vector<QString> stripped(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) numbers[size_t(i)] = NumberInName(list.Name(i), stripped[size_t(i)]);
        sortBy([&](int a, int b) {
            // Names with a number come first, by value; the rest follow, by their stripped text.
            // "Alpha" and "Beta" both strip to nothing and so stay in list order.
            const auto &na = numbers[size_t(a)], &nb = numbers[size_t(b)];
            if (na && nb) return *na < *nb;
            if (na || nb) return bool(na);
            return stripped[size_t(a)].compare(stripped[size_t(b)], Qt::CaseInsensitive) < 0;
        });
        break;
    }
    case 4:
        sortBy([&](int a, int b) {
            auto count = [&](int i) { return list.GetIcon(i) ? list.GetIcon(i)->Images().Count() : 0; };
            return count(a) < count(b);
        });
        break;
    case 5:
    case 6: {
        std::vector<std::pair<int, int>> keys(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            keys[size_t(i)] = kind == 5 ? LargestWithCount(list.GetIcon(i),
                                                           [](const TIconImage& s) { return s.GetWidth() + s.GetHeight(); })
                                        : LargestWithCount(list.GetIcon(i),
                                                           [](const TIconImage& s) { return s.GetBitsPerPixel(); });
        // Pairs compare by largest value, then by count: {64, 1}, {64, 2}, {96, 1}.
        sortBy([&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
        break;
    }
    default:
        return;
    }
    list.Reorder(order);
}

// ---- TIconLibrary -------------------------------------------------------------------------

TIconLibrary::~TIconLibrary() {
    while (Icons.Count() > 0) Icons.Delete(Icons.Count() - 1);
}

QString TIconLibrary::CheckUniqueNames(bool allowNonUniqueNames) const {
    // Counting first and then walking the list makes the reported name the first duplicate in list
    // order, independent of the hash's order: A, B, C, B reports "B".
    QHash<QString, int> counts;
    for (int i = 0; i < Icons.Count(); ++i) ++counts[Icons.Name(i)];
    for (int i = 0; i < Icons.Count(); ++i) {
        if (counts[Icons.Name(i)] < 2) continue;
        const QString message =
            QStringLiteral("Please correct icon names. Non-unique icon name \"%1\" found.").arg(Icons.Name(i));
        if (!allowNonUniqueNames) throw Exception(message);
        return message;
    }
    return {};
}

} // namespace glint
