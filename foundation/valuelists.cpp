/*
 * Supplies what four typed lists (bytes, integers, integer points and real points) do with whole
 * contents: streams, stored properties, text lines, conversion and sorting. TValueList holds the
 * common steps and takes the item-specific ones from a Kind struct such as TByteItems. Loading
 * reads and checks everything into a temporary vector and then replaces the list in one step, so
 * damaged data throws before the list changes. Text lines are added one at a time instead, so a
 * bad line throws with the earlier ones already in the list.
 */
#include "foundation/valuelists.h"
#include "platform/arith.h"
#include <QLocale>
#include <bit>
#include <charconv>
#include <cmath>
#include <vector>

namespace glint {

// The stream forms copy blocks as they lie in memory, which is the little-endian file layout.
static_assert(std::endian::native == std::endian::little);

// Does not return; MinValue relies on this to stay away from an empty list.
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

void ReadExact(TStream& stream, void* buffer, int64_t count) {
    // A count of 0 makes no call at all, so the null pointer an empty vector may give is never
    // handed to the stream. A short read counts as damage.
    if (count > 0 && stream.Read(buffer, count) != count) InvalidStream();
}

int32_t ReadCount32(TStream& stream) {
    int32_t count;
    // The bytes land directly in the integer, which is right only on the little-endian machine
    // asserted above.
    ReadExact(stream, &count, sizeof count);
    return count;
}

// The items of a stream form, read only once the count is known to fit the bytes left, so that
// a damaged count neither allocates much nor leaves the list half-loaded.
template <typename T>
std::vector<T> ReadBlock(TStream& stream, int64_t count) {
    // The range tests come first, so the product is formed only for a plausible count, and in 64
    // bits. Three 32-bit items need 12 bytes left in the stream.
    if (count < 0 || count > MaxListSize || count * int64_t(sizeof(T)) > stream.Remaining())
        InvalidStream();
    std::vector<T> items(static_cast<size_t>(count));
    ReadExact(stream, items.data(), count * int64_t(sizeof(T)));
    return items;
}

// The count of a property, checked against the bytes left; each item takes at least minBytes.
int32_t ReadPropertyCount(TReader& reader, int64_t minBytes) {
    int32_t count = reader.ReadInteger();
    // Items of a property vary in size, so the test uses the smallest: ten items of at least 2
    // bytes need 20 bytes left. It rejects absurd counts early; the actual reading still has to
    // succeed.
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
    // The sign comes before any prefix, so "-$10" is -16.
    if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    int base = 10;
    if (i < n && text[i] == u'$') {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // Catches a text without digits, such as "", "+" or "$", which the loop below would accept as
    // 0.
    if (i >= n) IntError(text);
    // A negative decimal may be one larger in magnitude, as the range runs from -2147483648 to
    // 2147483647. Hexadecimal may fill all 32 bits.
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
        // Tested after each digit, so a long text is refused before value can overflow.
        if (value > limit) IntError(text);
    }
    uint32_t bits = uint32_t(value);
    // The sign is applied to unsigned bits, where even 0x80000000 can be negated. "$FFFFFFFF"
    // becomes -1.
    return int32_t(negative ? 0u - bits : bits);
}

QChar DecimalSeparator() {
    QString point = QLocale().decimalPoint();
    // The locale gives its decimal point as a text; one character is used, with '.' for an empty
    // text.
    return point.isEmpty() ? QChar(u'.') : point[0];
}

// Blanks around, a sign, digits with one decimal separator, an optional exponent.
double ParseFloat(const QString& text, QChar separator) {
    QString t = text.trimmed();
    // The number is rewritten in the form from_chars takes, which knows no locale and refuses a
    // leading plus: "+1,5" with ',' as the separator becomes "1.5".
    std::string ascii;
    qsizetype i = 0, n = t.size();
    // Copies a run of digits, moves i behind it and returns its length, so that the callers can
    // tell when digits are missing.
    auto digits = [&] {
        qsizetype start = i;
        while (i < n && t[i] >= u'0' && t[i] <= u'9') ascii += char(t[i++].unicode());
        return i - start;
    };
    if (i < n && (t[i] == u'+' || t[i] == u'-')) {
        if (t[i] == u'-') ascii += '-';
        ++i;
    }
    qsizetype mantissa = digits();
    if (i < n && t[i] == separator) {
        ascii += '.';
        ++i;
        // Digits on both sides are counted together, so ".5" and "5." pass while a lone separator
        // fails.
        mantissa += digits();
    }
    if (mantissa == 0) FloatError(text);
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        ascii += 'e';
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-')) ascii += char(t[i++].unicode());
        // An exponent mark needs digits behind it: "1e" and "1e+" are refused.
        if (digits() == 0) FloatError(text);
    }
    // Anything left over, such as a second separator, makes the whole text invalid.
    if (i != n) FloatError(text);
    double value = 0;
    auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    // The form is already checked, so what fails here is mainly a value outside the range of a
    // double, such as 1e999.
    if (ec != std::errc() || end != ascii.data() + ascii.size()) FloatError(text);
    return value;
}

// The general form of 15 significant digits: fixed point unless the exponent is 15 or more or
// the magnitude below 0.00001, where it turns scientific ("1.5E-7").
QString FloatToStrGeneral(double value, QChar separator) {
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Negative zero also compares equal to 0 and so loses its sign.
    if (value == 0) return QStringLiteral("0");
    char buffer[64];
    // One digit before the point and 14 behind it make 15 significant digits, rounded: 0.1 + 0.2
    // gives 3.00000000000000e-01 and ends as "0.3".
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    std::string s(buffer, result.ptr);
    QString out;
    size_t pos = 0;
    if (s[pos] == '-') {
        out += u'-';
        ++pos;
    }
    // Splits the text into bare digits and an exponent. 1234.5 arrives as 1.23450000000000e+03 and
    // gives "12345" and 3 once the trailing zeros are gone.
    std::string digits;
    for (; pos < s.size() && s[pos] != 'e'; ++pos)
        if (s[pos] != '.') digits += s[pos];
    int exponent = std::stoi(s.substr(pos + 1));
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    // 0.00001 has the exponent -5 and is still written in fixed point.
    if (exponent >= 15 || exponent < -5) {
        out += QChar(digits[0]);
        if (digits.size() > 1) out += separator + QString::fromLatin1(digits.substr(1));
        out += u'E';
        out += QString::number(exponent);
    } else if (exponent >= 0) {
        while (int(digits.size()) < exponent + 1) digits += '0';
        // The first exponent + 1 digits are the whole part: "12345" with exponent 3 splits into
        // 1234 and 5. For 1200 the digits "12" have just been padded to "1200", and no fraction
        // follows.
        out += QString::fromLatin1(digits.substr(0, size_t(exponent + 1)));
        if (int(digits.size()) > exponent + 1)
            out += separator + QString::fromLatin1(digits.substr(size_t(exponent + 1)));
    } else {
        out += u'0';
        out += separator;
        // Zeros between the separator and the first digit: exponent -3 needs two, so 0.0015 comes
        // out right from the digits "15".
        out += QString(-exponent - 1, u'0');
        out += QString::fromLatin1(digits);
    }
    return out;
}

// The next run of characters from set at or after pos; pos ends after it.
QString NextRun(const QString& text, qsizetype& pos, const QString& set) {
    while (pos < text.size() && !set.contains(text[pos])) ++pos;
    // pos stays behind the run, so the next call takes the next number. At the end of the text the
    // run is empty, which ParseInt and ParseFloat refuse.
    qsizetype start = pos;
    while (pos < text.size() && set.contains(text[pos])) ++pos;
    return text.mid(start, pos - start);
}

} // namespace

// ---- TListCustom -------------------------------------------------------------------------------

void TListCustom::Sort(int32_t, int32_t) { throw EListError(QStringLiteral("Sort not available")); }

void TListCustom::Clear() {
    // The count goes down first, so the capacity is not set below it.
    SetCount(0);
    SetCapacity(0);
}

// The base class knows no item type and can only refuse; TValueList overrides this. A null source
// is allowed and appears as "nil" in the message.
void TListCustom::AppendFrom(const TPersistent* source) {
    QString sourceName = source ? source->ClassName() : QStringLiteral("nil");
    throw EConvertError(QStringLiteral("Cannot add a %1 to a %2").arg(sourceName, ClassName()));
}

void TListCustom::AppendError(const TPersistent* source) const {
    QString sourceName = source ? source->ClassName() : QStringLiteral("nil");
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(sourceName, ClassName()));
}

void TListCustom::Assign(const QStringList& lines) {
    // The old items are gone before the lines are parsed, so after a bad line the list holds just
    // the lines before it.
    Clear();
    AddLines(lines);
}

void TListCustom::AssignTo(QStringList& lines) const {
    lines.clear();
    SaveLines(lines);
}

void TListCustom::AppendFrom(const QStringList& lines) { AddLines(lines); }

// Grows in fixed steps, not by doubling: 0, 4, 8, 12, 28, 44.
void TListCustom::Grow() { SetCapacity(capacity_ + (capacity_ <= 8 ? 4 : 16)); }

void TListCustom::SortAll() {
    // Both bounds are inclusive. Fewer than two items need no sorting, so even a list without an
    // order does not throw here for them.
    if (count_ > 1) Sort(0, count_ - 1);
}

void TListCustom::Reverse() {
    if (count_ < 2) return;
    // With 5 items the last round exchanges item 2 with itself, so Exchange has to allow equal
    // indexes. With 4 items the pairs are 0 and 3, then 1 and 2.
    for (int32_t i = 0; i <= (count_ - 1) / 2; ++i) Exchange(i, count_ - 1 - i);
}

// ---- The per-item forms of the four lists ------------------------------------------------------

struct TByteItems {
    // What a Kind gives to TValueList: a class name, a property name with the least size of a
    // stored item, block reading and writing, and the text forms. Less is optional; a Kind without
    // it makes a list that cannot be sorted.
    static constexpr const char* Name = "TListByte";
    static constexpr const char* Property = "Bytes";
    static constexpr int64_t PropertyMinBytes = 1;
    static void ReadItems(TReader& reader, uint8_t* items, int32_t count) { reader.Read(items, count); }
    static void WriteItems(TWriter& writer, const uint8_t* items, int32_t count) { writer.Write(items, count); }
    // The parsed integer is cut to its low 8 bits: "300" gives 44 and "-1" gives 255.
    static uint8_t FromText(const QString& line) { return uint8_t(ParseInt(line)); }
    static QString ToText(uint8_t value) { return QString::number(value); }
    static bool Less(uint8_t a, uint8_t b) { return a < b; }
};

struct TLongintItems {
    static constexpr const char* Name = "TListLongint";
    static constexpr const char* Property = "Longs";
    static constexpr int64_t PropertyMinBytes = 2;
    static void ReadItems(TReader& reader, int32_t* items, int32_t count) {
        for (int32_t i = 0; i < count; ++i) items[i] = reader.ReadInteger();
    }
    static void WriteItems(TWriter& writer, const int32_t* items, int32_t count) {
        for (int32_t i = 0; i < count; ++i) writer.WriteInteger(items[i]);
    }
    static int32_t FromText(const QString& line) { return ParseInt(line); }
    static QString ToText(int32_t value) { return QString::number(value); }
    static bool Less(int32_t a, int32_t b) { return a < b; }
};

// Points are stored in properties as X then Y, each by the filer's routine for its type.
template <typename P, auto Read, auto Write>
struct TXYItems {
    // Read and Write are member function pointers passed as template arguments, so one body serves
    // integer and real coordinates. The order X, Y must stay the same here and in WriteItems, or
    // stored points come back swapped.
    static void ReadItems(TReader& reader, P* items, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            items[i].X = (reader.*Read)();
            items[i].Y = (reader.*Read)();
        }
    }
    static void WriteItems(TWriter& writer, const P* items, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            (writer.*Write)(items[i].X);
            (writer.*Write)(items[i].Y);
        }
    }
};

struct TPointItems : TXYItems<TPoint, &TReader::ReadInteger, &TWriter::WriteInteger> {
    static constexpr const char* Name = "TListPoint";
    static constexpr const char* Property = "Points";
    // Twice the figure of TLongintItems, as a point is stored as two integers.
    static constexpr int64_t PropertyMinBytes = 4;
    static TPoint FromText(const QString& line) { return StrToPoint(line); }
    static QString ToText(const TPoint& p) { return PointToStr(p); }
    // Orders by X and uses Y only for equal X: (1,9), (2,0), (2,5).
    static bool Less(const TPoint& a, const TPoint& b) { return a.X < b.X || (a.X == b.X && a.Y < b.Y); }
};

// Has no Less, so sorting a list of real points ends in the exception of TListCustom::Sort.
struct TPoint2dItems : TXYItems<TPoint2d, &TReader::ReadFloat, &TWriter::WriteFloat> {
    static constexpr const char* Name = "TListPoint2d";
    static constexpr const char* Property = "Point2ds";
    static constexpr int64_t PropertyMinBytes = 4;
    static TPoint2d FromText(const QString& line) { return StrToPoint2d(line); }
    static QString ToText(const TPoint2d& p) { return Point2dToStr(p); }
};

// ---- TValueList --------------------------------------------------------------------------------

template <typename T, typename Kind>
QString TValueList<T, Kind>::ClassName() const {
    return QString::fromLatin1(Kind::Name);
}

// A list of the same type is copied directly, a type known to ConvertFrom goes through the
// temporary vector, and anything else is left to TPersistent. A null source fails the dynamic_cast
// and so takes one of the later branches.
template <typename T, typename Kind>
void TValueList<T, Kind>::Assign(const TPersistent* source) {
    std::vector<T> converted;
    if (auto* list = dynamic_cast<const TValueList*>(source))
        this->CopyFrom(*list);
    else if (ConvertFrom(source, converted))
        this->ReplaceItems(converted.data(), int32_t(converted.size()));
    else
        TPersistent::Assign(source);
}

// The mirror of Assign, driven by the target's type: a list of the same type copies, ConvertTo
// handles its own targets, and TPersistent gets the rest.
template <typename T, typename Kind>
void TValueList<T, Kind>::AssignTo(TPersistent& dest) const {
    if (auto* list = dynamic_cast<TValueList*>(&dest))
        list->CopyFrom(*this);
    else if (!ConvertTo(dest))
        TPersistent::AssignTo(dest);
}

template <typename T, typename Kind>
void TValueList<T, Kind>::AppendFrom(const TPersistent* source) {
    // Filled completely before anything is appended, so the list grows by the whole converted
    // source or not at all.
    std::vector<T> converted;
    if (auto* list = dynamic_cast<const TValueList*>(source))
        this->AppendItems(list->Data(), list->Count());
    else if (ConvertFrom(source, converted))
        this->AppendItems(converted.data(), int32_t(converted.size()));
    else
        this->AppendError(source);
}

template <typename T, typename Kind>
void TValueList<T, Kind>::DefineProperties(TFiler& filer) {
    // The two handlers must agree on the layout: the count, then the items in the Kind's form.
    // Both capture this, so they may run only while the list exists. The last argument is true
    // only when the list has items.
    filer.DefineProperty(
        QString::fromLatin1(Kind::Property),
        [this](TReader& reader) {
            int32_t count = ReadPropertyCount(reader, Kind::PropertyMinBytes);
            std::vector<T> items(static_cast<size_t>(count));
            Kind::ReadItems(reader, items.data(), count);
            this->ReplaceItems(items.data(), count);
        },
        [this](TWriter& writer) {
            writer.WriteInteger(this->count_);
            Kind::WriteItems(writer, this->Data(), this->count_);
        },
        this->count_ > 0);
}

template <typename T, typename Kind>
void TValueList<T, Kind>::Sort(int32_t lo, int32_t hi) {
    // Decided at compile time: for a Kind without Less the first branch is discarded, as it would
    // not compile.
    if constexpr (requires(const T& a) { Kind::Less(a, a); })
        this->QuickSort(lo, hi, nullptr, Kind::Less);
    else
        TListCustom::Sort(lo, hi);
}

template <typename T, typename Kind>
void TValueList<T, Kind>::LoadFromStream(TStream& stream) {
    // The layout is a 32-bit count followed by the items as they lie in memory, so two integers
    // take 4 + 8 = 12 bytes. SaveToStream must keep to the same form.
    int32_t count = ReadCount32(stream);
    std::vector<T> items = ReadBlock<T>(stream, count);
    this->ReplaceItems(items.data(), count);
}

template <typename T, typename Kind>
void TValueList<T, Kind>::SaveToStream(TStream& stream) const {
    stream.WriteI32LE(this->count_);
    stream.WriteBuffer(this->Data(), int64_t(this->count_) * int64_t(sizeof(T)));
}

template <typename T, typename Kind>
void TValueList<T, Kind>::AddLines(const QStringList& lines) {
    // Each line is added as soon as it is parsed, which keeps the items before a faulty line.
    for (const QString& line : lines) this->Add(Kind::FromText(line));
}

template <typename T, typename Kind>
void TValueList<T, Kind>::SaveLines(QStringList& lines) const {
    // Lines already in the target stay; AssignTo clears them beforehand when they are not wanted.
    lines.reserve(lines.size() + this->count_);
    for (int32_t i = 0; i < this->count_; ++i) lines.append(Kind::ToText(this->Data()[i]));
}

// The members are defined in this source file, so other files can link only to the combinations
// instantiated here. A new list type needs its own line.
template class TValueList<uint8_t, TByteItems>;
template class TValueList<int32_t, TLongintItems>;
template class TValueList<TPoint, TPointItems>;
template class TValueList<TPoint2d, TPoint2dItems>;

// ---- TListByte ---------------------------------------------------------------------------------

void TListByte::LoadFromStream(TStream& stream) {
    uint8_t mark;
    ReadExact(stream, &mark, 1);
    // Short lists save three bytes through this mark: 0 to 250 is the count itself, 251 announces
    // a 32-bit count, and higher values are invalid.
    int64_t count = mark;
    if (mark == 251)
        count = ReadCount32(stream);
    else if (mark > 251)
        InvalidStream();
    std::vector<uint8_t> items = ReadBlock<uint8_t>(stream, count);
    ReplaceItems(items.data(), int32_t(count));
}

void TListByte::SaveToStream(TStream& stream) const {
    // The counterpart of the loading rule: 200 items take 1 + 200 bytes, 300 items take 1 + 4 +
    // 300.
    if (count_ <= 250) {
        stream.WriteU8(uint8_t(count_));
    } else {
        stream.WriteU8(251);
        stream.WriteI32LE(count_);
    }
    stream.WriteBuffer(Data(), count_);
}

// ---- TListLongint ------------------------------------------------------------------------------

void TListLongint::SortWith(int32_t lo, int32_t hi, TListCustom& other) {
    // The order is the same as in Sort, which passes nullptr where other goes here.
    QuickSort(lo, hi, &other, TLongintItems::Less);
}

void TListLongint::Fill(int32_t value) { std::fill(Data(), Data() + count_, value); }

void TListLongint::AddMissing(const TListLongint& other) {
    for (int32_t i = 0, n = other.Count(); i < n; ++i) {
        int32_t value = other.Data()[i];
        // The search also sees values added in earlier rounds, so duplicates in other arrive once:
        // {1} with {2, 2, 3} becomes {1, 2, 3}. Each value costs a search through the list.
        if (IndexOf(value) < 0) Add(value);
    }
}

int32_t TListLongint::MinValue() const {
    // For an empty range min_element returns the end pointer, which must not be read.
    if (count_ == 0) ListIndexError(0);
    return *std::min_element(Data(), Data() + count_);
}

// Repeats do not count, so {2, 2} is a subset of {2, 5}. An empty list is a subset of any list.
bool TListLongint::IsSubsetOf(const TListLongint& other) const {
    for (int32_t i = 0; i < count_; ++i)
        if (other.IndexOf(Data()[i]) < 0) return false;
    return true;
}

// ---- TListPoint --------------------------------------------------------------------------------

bool TListPoint::ConvertFrom(const TPersistent* source, std::vector<TPoint>& items) const {
    auto* longs = dynamic_cast<const TListLongint*>(source);
    if (!longs) return false;
    // Two integers make one point; an odd last one is dropped, so 5 integers give 2 points.
    items.resize(size_t(longs->Count() / 2));
    for (size_t i = 0; i < items.size(); ++i) items[i] = TPoint{longs->Data()[2 * i], longs->Data()[2 * i + 1]};
    return true;
}

bool TListPoint::ConvertTo(TPersistent& dest) const {
    auto* longs = dynamic_cast<TListLongint*>(&dest);
    if (!longs) return false;
    // The doubling is done in 64 bits and capped, so a huge count reaches SetCount as a large
    // positive number and not as a wrapped one. The size must be set before the loop writes
    // through Data().
    longs->SetCount(int32_t(std::min<int64_t>(int64_t(count_) * 2, INT32_MAX)));
    for (int32_t i = 0; i < count_; ++i) {
        longs->Data()[2 * i] = Data()[i].X;
        longs->Data()[2 * i + 1] = Data()[i].Y;
    }
    return true;
}

bool TListPoint::IsEqual(const TListPoint& other) const {
    // The counts are compared first because std::equal takes the second range to be as long as the
    // first.
    return count_ == other.count_ && std::equal(Data(), Data() + count_, other.Data());
}

// ---- TListPoint2d ------------------------------------------------------------------------------

bool TListPoint2d::ConvertFrom(const TPersistent* source, std::vector<TPoint2d>& items) const {
    auto* points = dynamic_cast<const TListPoint*>(source);
    if (!points) return false;
    items.resize(size_t(points->Count()));
    for (size_t i = 0; i < items.size(); ++i)
        items[i] = TPoint2d{double(points->Data()[i].X), double(points->Data()[i].Y)};
    return true;
}

bool TListPoint2d::ConvertTo(TPersistent& dest) const {
    auto* points = dynamic_cast<TListPoint*>(&dest);
    if (!points) return false;
    points->SetCount(count_);
    // Fractions are lost in this direction, while ConvertFrom is exact, as a double holds every
    // 32-bit integer.
    for (int32_t i = 0; i < count_; ++i) points->Data()[i] = RoundPoint2d(Data()[i]);
    return true;
}

// ---- Point texts -------------------------------------------------------------------------------

QString PointToStr(const TPoint& p) { return QStringLiteral("%1;%2").arg(p.X).arg(p.Y); }

TPoint StrToPoint(const QString& text) {
    static const QString set = QStringLiteral("0123456789+-");
    qsizetype pos = 0;
    // Each call moves pos, so X has to be read in a statement before Y. Any other characters may
    // stand between the numbers: "12;-7" and "(12, -7)" give the same point.
    int32_t x = ParseInt(NextRun(text, pos, set));
    int32_t y = ParseInt(NextRun(text, pos, set));
    return TPoint{x, y};
}

QString Point2dToStr(const TPoint2d& p) {
    QChar separator = DecimalSeparator();
    // The coordinates are joined with ';' because a comma may be the decimal separator.
    return FloatToStrGeneral(p.X, separator) + u';' + FloatToStrGeneral(p.Y, separator);
}

TPoint2d StrToPoint2d(const QString& text) {
    QChar separator = DecimalSeparator();
    QString t = text;
    // Either mark is taken as the decimal separator, whatever the locale: "1.5;2,25" gives 1.5 and
    // 2.25. A comma therefore cannot part the coordinates: "1,2" is one number, and the missing
    // second one throws.
    for (QChar& c : t)
        if (c == u',' || c == u'.') c = separator;
    // The locale's own separator is added in case it is neither ',' nor '.'; without it a number
    // would be cut in two there.
    const QString set = QStringLiteral("0123456789+-.,") + separator;
    qsizetype pos = 0;
    double x = ParseFloat(NextRun(t, pos, set), separator);
    double y = ParseFloat(NextRun(t, pos, set), separator);
    return TPoint2d{x, y};
}

TPoint RoundPoint2d(const TPoint2d& p) { return TPoint{Round(p.X), Round(p.Y)}; }

} // namespace glint
