#pragma once
// Growable lists of plain values (bytes, 32-bit integers, integer and double points) kept in one
// contiguous block, with string-list, binary-stream and component-stream forms; and small
// routines for lists of owned object pointers.
#include "foundation/geometrytypes.h"
#include "platform/persistent.h"
#include "platform/propertystream.h"
#include "platform/streams.h"
#include <QStringList>
#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace glint {

// Count and capacity limit of every value list.
inline constexpr int32_t MaxListSize = 0x7FFFFFF;

// Raise EListError with the list messages.
[[noreturn]] void ListIndexError(int32_t index);
[[noreturn]] void ListCapacityError(int32_t n);
[[noreturn]] void ListCountError(int32_t n);

class TListCustom : public TPersistent {
public:
    int32_t Count() const { return count_; }
    int32_t Capacity() const { return capacity_; }

    virtual void SetCapacity(int32_t n) = 0;
    virtual void SetCount(int32_t n) = 0;
    // Sorts items lo..hi; lists without an order raise "Sort not available".
    virtual void Sort(int32_t lo, int32_t hi);
    virtual void Clear();
    virtual void Delete(int32_t index) = 0;
    virtual void Exchange(int32_t i, int32_t j) = 0;
    virtual void AppendFrom(const TPersistent* source);
    // Raises EReadError "Invalid stream format" on a damaged or short stream; the list is then
    // unchanged.
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) const = 0;

    using TPersistent::Assign;
    using TPersistent::AssignTo;
    // String-list forms: one item per line. A bad line raises EConvertError; the lines before it
    // stay converted.
    void Assign(const QStringList& lines);
    void AssignTo(QStringList& lines) const;
    void AppendFrom(const QStringList& lines);

    // Capacity steps 0, 4, 8, 12, 28, 44, ...
    void Grow();
    void SortAll();
    void Reverse();

protected:
    TListCustom() = default;
    TListCustom(const TListCustom&) = default;
    TListCustom& operator=(const TListCustom&) = default;

    [[noreturn]] void AppendError(const TPersistent* source) const;
    virtual void AddLines(const QStringList& lines) = 0;
    virtual void SaveLines(QStringList& lines) const = 0;

    int32_t count_ = 0;
    int32_t capacity_ = 0;
};

// The block handling shared by the four lists.
template <typename T>
class TListOf : public TListCustom {
public:
    TListOf() = default;
    TListOf(const TListOf& other) : TListCustom() { CopyFrom(other); }
    TListOf& operator=(const TListOf& other) {
        if (this != &other) CopyFrom(other);
        return *this;
    }
    TListOf(TListOf&& other) noexcept { Swap(other); }
    TListOf& operator=(TListOf&& other) noexcept {
        Swap(other);
        return *this;
    }

    void SetCapacity(int32_t n) override {
        if (n < count_ || n > MaxListSize) ListCapacityError(n);
        if (n == capacity_) return;
        std::unique_ptr<T[]> block;
        if (n > 0) {
            block = std::make_unique<T[]>(size_t(n));
            if (capacity_ > 0)
                std::memcpy(static_cast<void*>(block.get()), items_.get(), sizeof(T) * size_t(std::min(n, capacity_)));
        }
        items_ = std::move(block);
        capacity_ = n;
    }

    void SetCount(int32_t n) override {
        if (n < 0 || n > MaxListSize) ListCountError(n);
        if (n > capacity_) SetCapacity(n);
        if (n > count_)
            std::memset(static_cast<void*>(items_.get() + count_), 0, sizeof(T) * size_t(n - count_));
        count_ = n;
    }

    void Delete(int32_t index) override {
        CheckIndex(index);
        std::memmove(static_cast<void*>(items_.get() + index), items_.get() + index + 1,
                     sizeof(T) * size_t(count_ - index - 1));
        --count_;
    }

    void Exchange(int32_t i, int32_t j) override {
        CheckIndex(i);
        CheckIndex(j);
        std::swap(items_[i], items_[j]);
    }

    int32_t Add(const T& value) {
        if (count_ == capacity_) Grow();
        items_[count_] = value;
        return count_++;
    }

    T GetItem(int32_t i) const {
        CheckIndex(i);
        return items_[i];
    }
    void SetItem(int32_t i, const T& value) {
        CheckIndex(i);
        items_[i] = value;
    }

    // The block itself (null while the capacity is 0), for bulk work.
    T* Data() { return items_.get(); }
    const T* Data() const { return items_.get(); }

protected:
    void CheckIndex(int32_t i) const {
        if (i < 0 || i >= count_) ListIndexError(i);
    }

    void InsertItem(int32_t i, const T& value) {
        if (i < 0 || i > count_) ListIndexError(i);
        if (count_ == capacity_) Grow();
        std::memmove(static_cast<void*>(items_.get() + i + 1), items_.get() + i, sizeof(T) * size_t(count_ - i));
        items_[i] = value;
        ++count_;
    }

    int32_t IndexOfItem(const T& value) const {
        for (int32_t i = 0; i < count_; ++i)
            if (items_[i] == value) return i;
        return -1;
    }

    int32_t LastIndexOfItem(const T& value) const {
        for (int32_t i = count_ - 1; i >= 0; --i)
            if (items_[i] == value) return i;
        return -1;
    }

    void CopyFrom(const TListOf& source) {
        if (&source == this) return;
        SetCount(source.count_);
        if (count_) std::memcpy(static_cast<void*>(items_.get()), source.items_.get(), sizeof(T) * size_t(count_));
    }

    void AppendItems(const T* items, int32_t n) {
        if (n <= 0) return;
        if (int64_t(count_) + n > MaxListSize) ListCountError(int32_t(std::min<int64_t>(int64_t(count_) + n, INT32_MAX)));
        // The source may be this list's own block, which SetCount can move.
        std::vector<T> copy(items, items + n);
        int32_t old = count_;
        SetCount(count_ + n);
        std::memcpy(static_cast<void*>(items_.get() + old), copy.data(), sizeof(T) * size_t(n));
    }

    // Replaces the contents with n items from raw (already validated) memory.
    void ReplaceItems(const T* items, int32_t n) {
        SetCount(n);
        if (n) std::memcpy(static_cast<void*>(items_.get()), items, sizeof(T) * size_t(n));
    }

    // The quicksort of the lists: middle pivot, every swap through the virtual Exchange, and
    // through other's Exchange too when given (a parallel list dragged along).
    template <typename Less>
    void QuickSort(int32_t lo, int32_t hi, TListCustom* other, Less less) {
        if (lo > hi) return;
        if (lo < 0) ListIndexError(lo);
        if (hi >= count_) ListIndexError(hi);
        if (other && hi >= other->Count()) ListIndexError(hi);
        SortRange(lo, hi, other, less);
    }

private:
    template <typename Less>
    void SortRange(int32_t lo, int32_t hi, TListCustom* other, Less less) {
        for (;;) {
            const T pivot = items_[uint32_t(lo + hi) >> 1];
            int32_t i = lo, j = hi;
            do {
                while (less(items_[i], pivot)) ++i;
                while (less(pivot, items_[j])) --j;
                if (i <= j) {
                    Exchange(i, j);
                    if (other) other->Exchange(i, j);
                    ++i;
                    --j;
                }
            } while (i <= j);
            // lo..j and i..hi are disjoint, so the order in which they are sorted does not change
            // the outcome; recursing into the smaller one keeps the stack shallow.
            const bool left = lo < j, right = i < hi;
            if (left && right) {
                if (j - lo < hi - i) {
                    SortRange(lo, j, other, less);
                    lo = i;
                } else {
                    SortRange(i, hi, other, less);
                    hi = j;
                }
            } else if (left) {
                hi = j;
            } else if (right) {
                lo = i;
            } else {
                return;
            }
        }
    }

    void Swap(TListOf& other) noexcept {
        std::swap(items_, other.items_);
        std::swap(count_, other.count_);
        std::swap(capacity_, other.capacity_);
    }

    std::unique_ptr<T[]> items_;
};

// The overrides the four lists share. Kind (defined beside the implementation) names the class and
// gives the per-item forms: text, component-stream property, and the order of Sort when the items
// have one.
template <typename T, typename Kind>
class TValueList : public TListOf<T> {
public:
    QString ClassName() const override;

    using TListCustom::Assign;
    using TListCustom::AssignTo;
    using TListCustom::AppendFrom;
    void Assign(const TPersistent* source) override;
    void AssignTo(TPersistent& dest) const override;
    void AppendFrom(const TPersistent* source) override;
    void DefineProperties(TFiler& filer) override;

    void Sort(int32_t lo, int32_t hi) override;
    // The count as 32 bits, then the items as they lie in memory.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) const override;

protected:
    // The items of a list of another kind that converts into this one (Assign, AppendFrom);
    // false when source is no such list.
    virtual bool ConvertFrom(const TPersistent* source, std::vector<T>& items) const { return false; }
    // Fills a list of another kind from this one (AssignTo); false when dest is no such list.
    virtual bool ConvertTo(TPersistent& dest) const { return false; }

    void AddLines(const QStringList& lines) override;
    void SaveLines(QStringList& lines) const override;
};

struct TByteItems;
struct TLongintItems;
struct TPointItems;
struct TPoint2dItems;

class TListByte : public TValueList<uint8_t, TByteItems> {
public:
    // Count byte 0 (empty), 1..250 (the count), or 251 and the count as 32 bits; then the bytes.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) const override;
};

class TListLongint : public TValueList<int32_t, TLongintItems> {
public:
    // Sorts like Sort and makes every exchange in other too (any list with at least hi + 1 items).
    void SortWith(int32_t lo, int32_t hi, TListCustom& other);

    void Insert(int32_t i, int32_t value) { InsertItem(i, value); }
    int32_t IndexOf(int32_t value) const { return IndexOfItem(value); }
    void Fill(int32_t value);
    // Appends each value of other that is not yet in this list.
    void AddMissing(const TListLongint& other);
    int32_t MinValue() const;
    bool IsSubsetOf(const TListLongint& other) const;
};

// Sorted by X, then by Y. Converts from and to a TListLongint of X, Y pairs.
class TListPoint : public TValueList<TPoint, TPointItems> {
public:
    int32_t AddXY(int32_t x, int32_t y) { return Add(TPoint{x, y}); }
    void Insert(int32_t i, const TPoint& p) { InsertItem(i, p); }
    int32_t IndexOf(const TPoint& p) const { return IndexOfItem(p); }
    int32_t IndexOfXY(int32_t x, int32_t y) const { return IndexOfItem(TPoint{x, y}); }
    int32_t LastIndexOf(const TPoint& p) const { return LastIndexOfItem(p); }
    bool IsEqual(const TListPoint& other) const;

protected:
    bool ConvertFrom(const TPersistent* source, std::vector<TPoint>& items) const override;
    bool ConvertTo(TPersistent& dest) const override;
};

// Without an order. Converts from a TListPoint, and to one by rounding.
class TListPoint2d : public TValueList<TPoint2d, TPoint2dItems> {
protected:
    bool ConvertFrom(const TPersistent* source, std::vector<TPoint2d>& items) const override;
    bool ConvertTo(TPersistent& dest) const override;
};

extern template class TValueList<uint8_t, TByteItems>;
extern template class TValueList<int32_t, TLongintItems>;
extern template class TValueList<TPoint, TPointItems>;
extern template class TValueList<TPoint2d, TPoint2dItems>;

// "12;-7".
QString PointToStr(const TPoint& p);
// The first two runs of "0123456789+-" characters as x and y; EConvertError when malformed.
TPoint StrToPoint(const QString& text);
// Up to 15 significant digits with the locale's decimal separator, joined by ";".
QString Point2dToStr(const TPoint2d& p);
// Accepts both ',' and '.' as the decimal separator.
TPoint2d StrToPoint2d(const QString& text);
// Halves go to the even neighbour.
TPoint RoundPoint2d(const TPoint2d& p);

// Routines for lists of owned object pointers (std::vector<T*>, QList<T*>, ...).

// Frees every object once, even one listed several times, then empties the list.
template <typename List>
void FreeListObjects(List& list) {
    for (auto i = qsizetype(list.size()) - 1; i >= 0; --i) {
        auto* object = list[i];
        if (!object) continue;
        for (auto& entry : list)
            if (entry == object) entry = nullptr;
        delete object;
    }
    list.clear();
}

// Deletes entry i; its object is freed only when no other entry holds it.
template <typename List>
void DeleteListObject(List& list, int32_t i) {
    if (i < 0 || qsizetype(i) >= qsizetype(list.size())) ListIndexError(i);
    auto* object = list[i];
    bool shared = false;
    for (qsizetype k = 0; k < qsizetype(list.size()); ++k)
        if (k != i && list[k] == object) shared = true;
    list.erase(list.begin() + i);
    if (!shared) delete object;
}

template <typename List>
void CopyListItems(const List& source, List& dest) {
    if (&source != &dest) dest = source;
}

template <typename List>
void ExchangeLists(List& a, List& b) {
    List temp;
    CopyListItems(a, temp);
    CopyListItems(b, a);
    CopyListItems(temp, b);
}

} // namespace glint
