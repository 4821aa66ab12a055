/*
 * Implements the item-specific side of the typed lists: copying between list types, sorting, and
 * storing as a binary stream, a filer property or text lines. Loading from a stream or a property
 * goes through a local buffer: the count is checked against the bytes left, the items are read,
 * and only then does ReplaceItems change the list. The text forms rest on ParseInt, ParseFloat and
 * FloatToStrGeneral, and malformed text raises EConvertError. Readers take the fields in the order
 * the writers put them, so the two sides of a form must change together.
 */
#include "foundation/alist.h"
#include "platform/Arith.h"
#include <QLocale>
#include <bit>
#include <charconv>
#include <cmath>
#include <vector>

namespace glint {

// The stream forms copy blocks as they lie in memory, which is the little-endian file layout.
static_assert(std::endian::native == std::endian::little);

void ListIndexError(int32_t index) {
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}
void ListCapacityError(int32_t n) {
    throw EListError(QStringLiteral("List capacity out of bounds (%1)").arg(n));
}
void ListCountError(int32_t n) {
    throw EListError(QStringLiteral("List count out of bounds (%1)").arg(n));
}

namespace {

[[noreturn]] void InvalidStream() { throw EReadError(QStringLiteral("Invalid stream format")); }

// A short read counts as damage and raises EReadError. A count of zero does not touch the stream,
// so an empty vector's data pointer may be passed.
void ReadExact(TStream& stream, void* buffer, int64_t count) {
    if (count > 0 && stream.Read(buffer, count) != count) InvalidStream();
}

// The four bytes go straight into the integer, which relies on the little-endian assertion above.
int32_t ReadCount32(TStream& stream) {
    int32_t count;
    ReadExact(stream, &count, sizeof count);
    return count;
}

// The items of a stream form, read only once the count is known to fit the bytes left, so that
// a damaged count neither allocates much nor leaves the list half-loaded.
template <typename T>
std::vector<T> ReadBlock(TStream& stream, int64_t count) {
    // The count is bounded before its byte size is compared, and the product is taken in 64 bits.
    // Three TPoint items, for example, need 24 bytes; with 23 left the load stops before the
    // vector is allocated.
    if (count < 0 || count > MaxListSize || count * int64_t(sizeof(T)) > stream.Remaining())
        InvalidStream();
    std::vector<T> items(static_cast<size_t>(count));
    ReadExact(stream, items.data(), count * int64_t(sizeof(T)));
    return items;
}

// The count of a property, checked against the bytes left; each item takes at least minBytes.
int32_t ReadPropertyCount(TReader& reader, int64_t minBytes) {
    int32_t count = reader.ReadInteger();
    // minBytes is only a lower bound, because property values are read one at a time and may take
    // more. With minBytes 4, a count of 10 is refused when fewer than 40 bytes remain.
    if (count < 0 || count > MaxListSize || count * minBytes > reader.Remaining()) InvalidStream();
    return count;
}

[[noreturn]] void IntError(const QString& text) {
    throw EConvertError(QStringLiteral("'%1' is not a valid integer value").arg(text));
}
[[noreturn]] void FloatError(const QString& text) {
    throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
}

// Decimal with leading blanks and a sign, or hexadecimal after "$" or "0x".
int32_t ParseInt(const QString& text) {
    qsizetype i = 0, n = text.size();
    while (i < n && text[i] == u' ') ++i;
    bool negative = false;
    // The sign is taken before the base prefix, so "-$10" is read as -16.
    if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Catches text that has no digits at all: an empty string, a lone sign, or a bare "$" or "0x".
    if (i >= n) IntError(text);
    // Hexadecimal may fill all 32 bits, so "$FFFFFFFF" gives -1. Decimal keeps to the signed
    // range: "-2147483648" is accepted while "2147483648" raises.
    const uint64_t limit = base == 16 ? 0xFFFFFFFFu : negative ? 0x80000000u : 0x7FFFFFFFu;
    uint64_t value = 0;
    for (; i < n; ++i) {
        char16_t c = text[i].unicode();
        int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                    : base == 16 && c >= u'a' && c <= u'f' ? c - u'a' + 10
                    : base == 16 && c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                         : -1;
        if (digit < 0) IntError(text);
        value = value * uint64_t(base) + uint64_t(digit);
        // Tested after every digit, so value is at most 32 bits wide before the next
        // multiplication and the 64-bit sum cannot wrap, however long the text is.
        if (value > limit) IntError(text);
    }
    uint32_t bits = uint32_t(value);
    // Negated as unsigned, because 2147483648 has no positive int32_t form; 0 minus 0x80000000
    // wraps to the bits of the lowest integer.
    return int32_t(negative ? 0u - bits : bits);
}

QChar DecimalSeparator() {
    QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QChar(u'.') : point[0];
}

// Blanks around, a sign, digits with one decimal separator, an optional exponent.
double ParseFloat(const QString& text, QChar separator) {
    // The number is rebuilt in ascii with "." as its decimal point, because std::from_chars
    // ignores the locale and would not know the caller's separator.
    QString t = text.trimmed();
    std::string ascii;
    qsizetype i = 0, n = t.size();
    // Copies a run of digits to ascii and returns its length; zero tells the caller that a
    // required digit is missing.
    auto digits = [&] {
        qsizetype start = i;
        while (i < n && t[i] >= u'0' && t[i] <= u'9') ascii += char(t[i++].unicode());
        return i - start;
    };
    if (i < n && (t[i] == u'+' || t[i] == u'-')) {
        // A leading plus is skipped, not copied, since std::from_chars accepts a plus only in the
        // exponent.
        if (t[i] == u'-') ascii += '-';
        ++i;
    }
    qsizetype mantissa = digits();
    if (i < n && t[i] == separator) {
        ascii += '.';
        ++i;
        mantissa += digits();
    }
    // mantissa counts the digits on both sides of the separator, so ".5" and "5." pass while "."
    // alone raises.
    if (mantissa == 0) FloatError(text);
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ascii += 'e';
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-')) ascii += char(t[i++].unicode());
        if (digits() == 0) FloatError(text);
    }
    // Anything left over is an error, such as the second separator in "1.2.3".
    if (i != n) FloatError(text);
    double value = 0;
    auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // The syntax has been checked by now, so this mainly catches values outside the range of
    // double, such as "1e999".
    if (ec != std::errc() || end != ascii.data() + ascii.size()) FloatError(text);
    return value;
}

// The general form of 15 significant digits: fixed point unless the exponent is 15 or more or
// the magnitude below 0.00001, where it turns scientific ("1.5E-7").
QString FloatToStrGeneral(double value, QChar separator) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0) return QStringLiteral("0");
    char buffer[64];
    // One digit before the point and 14 after it make the 15 significant digits. 1234.5 becomes
    // "1.23450000000000e+03", from which the code below keeps the digits "12345" and the exponent
    // 3.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    std::string s(buffer, result.ptr);
    QString out;
    size_t pos = 0;
    if (s[pos] == '-') {
        out += u'-';
        ++pos;
    }
    std::string digits;
    for (; pos < s.size() && s[pos] != 'e'; ++pos)
        if (s[pos] != '.') digits += s[pos];
    int exponent = std::stoi(s.substr(pos + 1));
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // Here 0.00000015 has the digits "15" and the exponent -7, and comes out as "1.5E-7".
    if (exponent >= 15 || exponent < -5) {
        out += QChar(digits[0]);
        if (digits.size() > 1) out += separator + QString::fromLatin1(digits.substr(1));
        out += u'E';
        out += QString::number(exponent);
    } else if (exponent >= 0) {
        while (int(digits.size()) < exponent + 1) digits += '0';
        // The first exponent + 1 digits are the whole part. 1200 has lost its zeros to the
        // trimming above and is padded from "12" back to "1200"; 1234.5 splits into "1234" and
        // "5".
        out += QString::fromLatin1(digits.substr(0, size_t(exponent + 1)));
        if (int(digits.size()) > exponent + 1)
            out += separator + QString::fromLatin1(digits.substr(size_t(exponent + 1)));
    } else {
        out += u'0';
        out += separator;
        // The exponent tells how many zeros follow the separator: 0.00015 has the exponent -4, so
        // three zeros go before "15".
        out += QString(-exponent - 1, u'0');
        out += QString::fromLatin1(digits);
    }
    return out;
}

// The next run of characters from set at or after pos; pos ends after it.
QString NextRun(const QString& text, qsizetype& pos, const QString& set) {
    while (pos < text.size() && !set.contains(text[pos])) ++pos;
    // When no character of the set is left, start equals the end of the text and the result is
    // empty, which ParseInt and ParseFloat both refuse. A missing coordinate is therefore an
    // error, not a zero.
    qsizetype start = pos;
    while (pos < text.size() && set.contains(text[pos])) ++pos;
    return text.mid(start, pos - start);
}

// Orders by X and then by Y, so points with equal X still have a definite order.
bool PointLess(const TPoint& a, const TPoint& b) { return a.X < b.X || (a.X == b.X && a.Y < b.Y); }

} // namespace

// ---- TListCustom -------------------------------------------------------------------------------

void TListCustom::Sort(int32_t, int32_t) { throw EListError(QStringLiteral("Sort not available")); }

// The count is dropped first so that the capacity is not asked to go below the number of items.
void TListCustom::Clear() {
    SetCount(0);
    SetCapacity(0);
}

// The base refuses every source. A null source is tolerated only as far as the message, where it
// appears as "nil".
void TListCustom::AppendFrom(const TPersistent* source) {
    QString sourceName = source ? source->ClassName() : QStringLiteral("nil");
    throw EConvertError(QStringLiteral("Cannot add a %1 to a %2").arg(sourceName, ClassName()));
}

// The typed AppendFrom methods end here for a source they cannot convert. A null source arrives
// here too, because dynamic_cast of a null pointer gives null.
void TListCustom::AppendError(const TPersistent* source) const {
    QString sourceName = source ? source->ClassName() : QStringLiteral("nil");
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(sourceName, ClassName()));
}

// The old items are dropped before the first line is parsed, and the AddLines methods in this unit
// add each line as they parse it. If a line raises, the list holds the lines that came before it.
void TListCustom::Assign(const QStringList& lines) {
    Clear();
    AddLines(lines);
}

void TListCustom::AssignTo(QStringList& lines) const {
    lines.clear();
    SaveLines(lines);
}

void TListCustom::AppendFrom(const QStringList& lines) { AddLines(lines); }

// Grows by 4 up to a capacity of 8 and by 16 after that: 0, 4, 8, 12, 28, 44.
void TListCustom::Grow() { SetCapacity(capacity_ + (capacity_ <= 8 ? 4 : 16)); }

void TListCustom::SortAll() {
    // Sort takes inclusive bounds. Lists with fewer than two items return without calling it, so a
    // list type that keeps the base Sort raises only from two items on.
    if (count_ > 1) Sort(0, count_ - 1);
}

void TListCustom::Reverse() {
    if (count_ < 2) return;
    // With 5 items the pairs are 0-4, 1-3 and the middle item with itself; with 4 items they are
    // 0-3 and 1-2, so no pair is swapped back.
    for (int32_t i = 0; i <= (count_ - 1) / 2; ++i) Exchange(i, count_ - 1 - i);
}

// ---- TListByte ---------------------------------------------------------------------------------

void TListByte::Assign(const TPersistent* source) {
    if (auto* list = dynamic_cast<const TListByte*>(source))
        CopyFrom(*list);
    else
        TPersistent::Assign(source);
}

void TListByte::AssignTo(TPersistent& dest) const {
    if (auto* list = dynamic_cast<TListByte*>(&dest))
        list->CopyFrom(*this);
    else
        TPersistent::AssignTo(dest);
}

void TListByte::AppendFrom(const TPersistent* source) {
    if (auto* list = dynamic_cast<const TListByte*>(source))
        AppendItems(list->Data(), list->Count());
    else
        AppendError(source);
}

void TListByte::DefineProperties(TFiler& filer) {
    filer.DefineProperty(
        QStringLiteral("Bytes"),
        [this](TReader& reader) {
            // The property holds the count and then the raw bytes as one block. They are read into
            // a local vector first, so a read that raises leaves the list as it was.
            int32_t count = ReadPropertyCount(reader, 1);
            std::vector<uint8_t> items(static_cast<size_t>(count));
            reader.Read(items.data(), count);
            ReplaceItems(items.data(), count);
        },
        [this](TWriter& writer) {
            writer.WriteInteger(count_);
            writer.Write(Data(), count_);
        },
        count_ > 0);
}

void TListByte::Sort(int32_t lo, int32_t hi) {
    QuickSort(lo, hi, nullptr, [](uint8_t a, uint8_t b) { return a < b; });
}

void TListByte::LoadFromStream(TStream& stream) {
    uint8_t mark;
    ReadExact(stream, &mark, 1);
    // Marks 0 to 250 are the count itself, 251 announces a 32-bit count, and higher marks are
    // refused. A negative 32-bit count is caught by ReadBlock.
    int64_t count = mark;
    if (mark == 251)
        count = ReadCount32(stream);
    else if (mark > 251)
        InvalidStream();
    std::vector<uint8_t> items = ReadBlock<uint8_t>(stream, count);
    ReplaceItems(items.data(), int32_t(count));
}

void TListByte::SaveToStream(TStream& stream) const {
    // Must agree with LoadFromStream on the limit of 250, since 251 is the mark for the long form.
    // A list of 300 bytes starts with 251, 44, 1, 0, 0.
    if (count_ <= 250) {
        stream.WriteU8(uint8_t(count_));
    } else {
        stream.WriteU8(251);
        stream.WriteI32LE(count_);
    }
    stream.WriteBuffer(Data(), count_);
}

void TListByte::AddLines(const QStringList& lines) {
    // The cast keeps the low eight bits of the parsed number: "255" is stored as 255 and "-1" as
    // 255 too.
    for (const QString& line : lines) Add(uint8_t(ParseInt(line)));
}

void TListByte::SaveLines(QStringList& lines) const {
    for (int32_t i = 0; i < count_; ++i) lines.append(QString::number(Data()[i]));
}

// ---- TListLongint ------------------------------------------------------------------------------

void TListLongint::Assign(const TPersistent* source) {
    if (auto* list = dynamic_cast<const TListLongint*>(source))
        CopyFrom(*list);
    else
        TPersistent::Assign(source);
}

void TListLongint::AssignTo(TPersistent& dest) const {
    if (auto* list = dynamic_cast<TListLongint*>(&dest))
        list->CopyFrom(*this);
    else
        TPersistent::AssignTo(dest);
}

void TListLongint::AppendFrom(const TPersistent* source) {
    if (auto* list = dynamic_cast<const TListLongint*>(source))
        AppendItems(list->Data(), list->Count());
    else
        AppendError(source);
}

void TListLongint::DefineProperties(TFiler& filer) {
    filer.DefineProperty(
        QStringLiteral("Longs"),
        [this](TReader& reader) {
            // Each value is written through WriteInteger, so the block's exact length is unknown
            // here and 2 bytes per item serves as the floor.
            int32_t count = ReadPropertyCount(reader, 2);
            std::vector<int32_t> items(static_cast<size_t>(count));
            for (auto& item : items) item = reader.ReadInteger();
            ReplaceItems(items.data(), count);
        },
        [this](TWriter& writer) {
            writer.WriteInteger(count_);
            for (int32_t i = 0; i < count_; ++i) writer.WriteInteger(Data()[i]);
        },
        count_ > 0);
}

void TListLongint::Sort(int32_t lo, int32_t hi) {
    QuickSort(lo, hi, nullptr, [](int32_t a, int32_t b) { return a < b; });
}

void TListLongint::SortWith(int32_t lo, int32_t hi, TListCustom& other) {
    // Uses the same ascending comparison as Sort, but hands the other list to QuickSort where Sort
    // passes null.
    QuickSort(lo, hi, &other, [](int32_t a, int32_t b) { return a < b; });
}

void TListLongint::LoadFromStream(TStream& stream) {
    int32_t count = ReadCount32(stream);
    std::vector<int32_t> items = ReadBlock<int32_t>(stream, count);
    ReplaceItems(items.data(), count);
}

void TListLongint::SaveToStream(TStream& stream) const {
    stream.WriteI32LE(count_);
    // Widened before the multiplication so that the byte size of a long list does not overflow 32
    // bits.
    stream.WriteBuffer(Data(), int64_t(count_) * 4);
}

void TListLongint::Fill(int32_t value) { std::fill(Data(), Data() + count_, value); }

void TListLongint::AddMissing(const TListLongint& other) {
    // The length of other is taken once, before anything is added. IndexOf searches this list as
    // it grows, so repeats in other go in once: adding 2, 2, 3 to a list holding 1 gives 1, 2, 3.
    for (int32_t i = 0, n = other.Count(); i < n; ++i) {
        int32_t value = other.Data()[i];
        if (IndexOf(value) < 0) Add(value);
    }
}

int32_t TListLongint::MinValue() const {
    // An empty list has no minimum; std::min_element would return the end pointer, which must not
    // be dereferenced.
    if (count_ == 0) ListIndexError(0);
    return *std::min_element(Data(), Data() + count_);
}

bool TListLongint::IsSubsetOf(const TListLongint& other) const {
    // Order and repeats do not matter: 1, 1 is a subset of a list holding a single 1. An empty
    // list is a subset of any list.
    for (int32_t i = 0; i < count_; ++i)
        if (other.IndexOf(Data()[i]) < 0) return false;
    return true;
}

void TListLongint::AddLines(const QStringList& lines) {
    for (const QString& line : lines) Add(ParseInt(line));
}

void TListLongint::SaveLines(QStringList& lines) const {
    lines.reserve(lines.size() + count_);
    for (int32_t i = 0; i < count_; ++i) lines.append(QString::number(Data()[i]));
}

// ---- TListPoint --------------------------------------------------------------------------------

void TListPoint::Assign(const TPersistent* source) {
    // Assigning the list to itself is a no-op.
    if (source == this) return;
    if (auto* list = dynamic_cast<const TListPoint*>(source)) {
        CopyFrom(*list);
    } else if (auto* longs = dynamic_cast<const TListLongint*>(source)) {
        // The integers are taken in pairs as X and Y, and an odd last one is dropped: 1, 2, 3, 4,
        // 5 gives the points 1;2 and 3;4.
        int32_t n = longs->Count() / 2;
        SetCount(n);
        for (int32_t i = 0; i < n; ++i) Data()[i] = TPoint{longs->Data()[2 * i], longs->Data()[2 * i + 1]};
    } else {
        TPersistent::Assign(source);
    }
}

void TListPoint::AssignTo(TPersistent& dest) const {
    if (auto* list = dynamic_cast<TListPoint*>(&dest)) {
        list->Assign(this);
    } else if (auto* longs = dynamic_cast<TListLongint*>(&dest)) {
        // Doubled in 64 bits because a 32-bit product could wrap to a negative count. The points
        // 3;4 and 5;6 become the integers 3, 4, 5, 6.
        longs->SetCount(int32_t(std::min<int64_t>(int64_t(count_) * 2, INT32_MAX)));
        for (int32_t i = 0; i < count_; ++i) {
            longs->Data()[2 * i] = Data()[i].X;
            longs->Data()[2 * i + 1] = Data()[i].Y;
        }
    } else {
        TPersistent::AssignTo(dest);
    }
}

void TListPoint::AppendFrom(const TPersistent* source) {
    if (auto* list = dynamic_cast<const TListPoint*>(source)) {
        AppendItems(list->Data(), list->Count());
    } else if (auto* longs = dynamic_cast<const TListLongint*>(source)) {
        // Pairs the integers as Assign does, but collects the points first so that they can be
        // appended as one block.
        std::vector<TPoint> points(size_t(longs->Count() / 2));
        for (size_t i = 0; i < points.size(); ++i)
            points[i] = TPoint{longs->Data()[2 * i], longs->Data()[2 * i + 1]};
        AppendItems(points.data(), int32_t(points.size()));
    } else {
        AppendError(source);
    }
}

void TListPoint::DefineProperties(TFiler& filer) {
    filer.DefineProperty(
        QStringLiteral("Points"),
        [this](TReader& reader) {
            // The floor of 4 is two integers of at least 2 bytes each, matching the one used for
            // "Longs".
            int32_t count = ReadPropertyCount(reader, 4);
            std::vector<TPoint> items(static_cast<size_t>(count));
            for (auto& item : items) {
                item.X = reader.ReadInteger();
                item.Y = reader.ReadInteger();
            }
            ReplaceItems(items.data(), count);
        },
        [this](TWriter& writer) {
            writer.WriteInteger(count_);
            for (int32_t i = 0; i < count_; ++i) {
                writer.WriteInteger(Data()[i].X);
                writer.WriteInteger(Data()[i].Y);
            }
        },
        count_ > 0);
}

void TListPoint::Sort(int32_t lo, int32_t hi) { QuickSort(lo, hi, nullptr, PointLess); }

void TListPoint::LoadFromStream(TStream& stream) {
    int32_t count = ReadCount32(stream);
    // The items are stored as whole TPoint records, X before Y in 8 bytes, so the record's layout
    // is part of the file format.
    std::vector<TPoint> items = ReadBlock<TPoint>(stream, count);
    ReplaceItems(items.data(), count);
}

void TListPoint::SaveToStream(TStream& stream) const {
    stream.WriteI32LE(count_);
    stream.WriteBuffer(Data(), int64_t(count_) * int64_t(sizeof(TPoint)));
}

bool TListPoint::IsEqual(const TListPoint& other) const {
    // The counts are compared first, which keeps std::equal from reading past the end of a shorter
    // other list. Points must match in order as well as in value.
    return count_ == other.count_ && std::equal(Data(), Data() + count_, other.Data());
}

void TListPoint::AddLines(const QStringList& lines) {
    for (const QString& line : lines) Add(StrToPoint(line));
}

void TListPoint::SaveLines(QStringList& lines) const {
    for (int32_t i = 0; i < count_; ++i) lines.append(PointToStr(Data()[i]));
}

// ---- TListPoint2d ------------------------------------------------------------------------------

void TListPoint2d::Assign(const TPersistent* source) {
    if (auto* list = dynamic_cast<const TListPoint2d*>(source)) {
        CopyFrom(*list);
    } else if (auto* points = dynamic_cast<const TListPoint*>(source)) {
        // Widening to double is exact, since a double represents every 32-bit integer.
        SetCount(points->Count());
        for (int32_t i = 0; i < count_; ++i)
            Data()[i] = TPoint2d{double(points->Data()[i].X), double(points->Data()[i].Y)};
    } else {
        TPersistent::Assign(source);
    }
}

void TListPoint2d::AssignTo(TPersistent& dest) const {
    if (auto* list = dynamic_cast<TListPoint2d*>(&dest)) {
        list->CopyFrom(*this);
    } else if (auto* points = dynamic_cast<TListPoint*>(&dest)) {
        points->SetCount(count_);
        // This direction goes through RoundPoint2d, so the fractions are lost.
        for (int32_t i = 0; i < count_; ++i) points->Data()[i] = RoundPoint2d(Data()[i]);
    } else {
        TPersistent::AssignTo(dest);
    }
}

void TListPoint2d::AppendFrom(const TPersistent* source) {
    if (auto* list = dynamic_cast<const TListPoint2d*>(source)) {
        AppendItems(list->Data(), list->Count());
    } else if (auto* points = dynamic_cast<const TListPoint*>(source)) {
        std::vector<TPoint2d> converted(size_t(points->Count()));
        for (size_t i = 0; i < converted.size(); ++i)
            converted[i] = TPoint2d{double(points->Data()[i].X), double(points->Data()[i].Y)};
        AppendItems(converted.data(), int32_t(converted.size()));
    } else {
        AppendError(source);
    }
}

void TListPoint2d::DefineProperties(TFiler& filer) {
    filer.DefineProperty(
        QStringLiteral("Point2ds"),
        [this](TReader& reader) {
            int32_t count = ReadPropertyCount(reader, 4);
            std::vector<TPoint2d> items(static_cast<size_t>(count));
            for (auto& item : items) {
                item.X = reader.ReadFloat();
                item.Y = reader.ReadFloat();
            }
            ReplaceItems(items.data(), count);
        },
        [this](TWriter& writer) {
            writer.WriteInteger(count_);
            for (int32_t i = 0; i < count_; ++i) {
                writer.WriteFloat(Data()[i].X);
                writer.WriteFloat(Data()[i].Y);
            }
        },
        count_ > 0);
}

void TListPoint2d::LoadFromStream(TStream& stream) {
    int32_t count = ReadCount32(stream);
    // As with TPoint, the record is the file layout: two doubles, 16 bytes for each point.
    std::vector<TPoint2d> items = ReadBlock<TPoint2d>(stream, count);
    ReplaceItems(items.data(), count);
}

void TListPoint2d::SaveToStream(TStream& stream) const {
    stream.WriteI32LE(count_);
    stream.WriteBuffer(Data(), int64_t(count_) * int64_t(sizeof(TPoint2d)));
}

void TListPoint2d::AddLines(const QStringList& lines) {
    for (const QString& line : lines) Add(StrToPoint2d(line));
}

void TListPoint2d::SaveLines(QStringList& lines) const {
    for (int32_t i = 0; i < count_; ++i) lines.append(Point2dToStr(Data()[i]));
}

// ---- Point texts -------------------------------------------------------------------------------

QString PointToStr(const TPoint& p) { return QStringLiteral("%1;%2").arg(p.X).arg(p.Y); }

// Any characters outside the set separate the numbers, so "12;-5" and "(12, -5)" both give 12 and
// -5. "12-5" is a single run, which ParseInt refuses.
TPoint StrToPoint(const QString& text) {
    static const QString set = QStringLiteral("0123456789+-");
    qsizetype pos = 0;
    int32_t x = ParseInt(NextRun(text, pos, set));
    int32_t y = ParseInt(NextRun(text, pos, set));
    return TPoint{x, y};
}

// The semicolon parts the coordinates because a comma may be the decimal separator of the locale.
QString Point2dToStr(const TPoint2d& p) {
    QChar separator = DecimalSeparator();
    return FloatToStrGeneral(p.X, separator) + u';' + FloatToStrGeneral(p.Y, separator);
}

TPoint2d StrToPoint2d(const QString& text) {
    QChar separator = DecimalSeparator();
    QString t = text;
    // Both "," and "." count as the decimal separator, so "1.5;2,5" reads as 1.5 and 2.5 under
    // either locale. A comma therefore cannot part the coordinates: "1,2" is the single number
    // 1.2, and the missing Y raises.
    for (QChar& c : t)
        if (c == u',' || c == u'.') c = separator;
    const QString set = QStringLiteral("0123456789+-.,") + separator;
    qsizetype pos = 0;
    double x = ParseFloat(NextRun(t, pos, set), separator);
    double y = ParseFloat(NextRun(t, pos, set), separator);
    return TPoint2d{x, y};
}

TPoint RoundPoint2d(const TPoint2d& p) { return TPoint{Round(p.X), Round(p.Y)}; }

} // namespace glint
