// Resource containers: the class registry and factory, lookups, names, sorting and dirty flags.
#include "iconformats/resourcemodule.h"
#include "platform/sharedbytes.h"
#include "tests/iconformats/memory_module.h"
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace glint {
namespace {

using test::TMemoryModule;

// A DIB class: serves "DIB" and recognises bitmap files by their first bytes.
class TDibLike : public TResourceDetails {
public:
    using TResourceDetails::TResourceDetails;
    static QString GetBaseType() { return QStringLiteral("DIB"); }
    // Since raw data is refused here, an item of type "10" can become a TDibLike only through
    // SupportsDataType.
    static bool SupportsRCData(const QString&, int64_t, const uint8_t*) { return false; }
    // The size is tested first, so data shorter than two bytes is never read.
    static bool SupportsDataType(int64_t size, const uint8_t* data) { return size >= 2 && data[0] == 'B' && data[1] == 'M'; }
    // Writes a single byte, by which the factory test can tell that CreateNew called InitNew.
    void InitNew() override { Data().WriteU8(7); }
};

// Serves raw data ("10") but refuses all of it.
class TPickyRaw : public TResourceDetails {
public:
    using TResourceDetails::TResourceDetails;
    static QString GetBaseType() { return QStringLiteral("10"); }
    static bool SupportsRCData(const QString&, int64_t, const uint8_t*) { return false; }
    static bool SupportsDataType(int64_t, const uint8_t*) { return false; }
};

// Serves "3" but its constructor fails.
class TBroken : public TResourceDetails {
public:
    // The base is complete before the throw, so the factory has to cope with a constructor failing
    // late. Items without data are still built.
    TBroken(TResourceModule* o, int l, const QString& n, const QString& t, int64_t s, const uint8_t* d)
        : TResourceDetails(o, l, n, t, s, d) {
        if (s > 0) throw Exception(QStringLiteral("broken"));
    }
    static QString GetBaseType() { return QStringLiteral("3"); }
    static bool SupportsRCData(const QString&, int64_t, const uint8_t*) { return false; }
    static bool SupportsDataType(int64_t, const uint8_t*) { return false; }
};

// The registry outlives a single test, so the classes are registered only while this object lives.
// Other tests then get their items without them.
struct Registered {
    Registered() {
        RegisterResourceDetails(ResourceDetailsClassOf<TPickyRaw>());
        RegisterResourceDetails(ResourceDetailsClassOf<TBroken>());
        RegisterResourceDetails(ResourceDetailsClassOf<TDibLike>());
        // The second registration is deliberate: the destructor unregisters the class once, and
        // that must remove both.
        RegisterResourceDetails(ResourceDetailsClassOf<TDibLike>());
    }
    ~Registered() {
        UnregisterResourceDetails(ResourceDetailsClassOf<TPickyRaw>());
        UnregisterResourceDetails(ResourceDetailsClassOf<TBroken>());
        UnregisterResourceDetails(ResourceDetailsClassOf<TDibLike>());
    }
};

TEST(ResourceDetails, FactoryPicksTheFittingClass) {
    Registered r;
    TMemoryModule m;
    struct Case {
        const char* type;
        QByteArray data;
        bool dib;
    } cases[] = {
        {"DIB", "xx", false},           // named types are matched by their data only
        {"PICTURE", "BM\x01\x02", true}, // named type: recognised by its data
        {"10", "abc", false},           // the raw-data class refuses it
        {"10", "BMxx", true},           // ... and then the data decides
        {"3", "abc", false},            // a failing constructor ends the first step
        {"PICTURE", "PK", false},
    };
    // A refused or failed class must not cost the item anything: it is still created, with its
    // data and type unchanged.
    for (const auto& c : cases) {
        TResourceDetails* d = m.Add(QString::fromLatin1(c.type), "1", c.data);
        EXPECT_EQ(dynamic_cast<TDibLike*>(d) != nullptr, c.dib) << c.type << " " << c.data.constData();
        EXPECT_EQ(dynamic_cast<TPickyRaw*>(d), nullptr);
        EXPECT_EQ(d->Data().Bytes(), c.data);
        EXPECT_EQ(d->ResourceType(), QString::fromLatin1(c.type));
    }
    // CreateNew: the base type, InitNew's data, appended; CreateNewAt inserts.
    TResourceDetails* n = TResourceDetails::CreateNew(ResourceDetailsClassOf<TDibLike>(), &m, 1033, "NEW");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(m.IndexOfResource(n), m.GetResourceCount() - 1);
    EXPECT_EQ(n->ResourceType(), QStringLiteral("DIB"));
    EXPECT_EQ(n->Data().Size(), 1);
    // Index 0 puts the item before all those added above, where CreateNew would have placed it
    // last.
    TResourceDetails* at = TResourceDetails::CreateNewAt(ResourceDetailsClassOf<TDibLike>(), &m, 1033, "AT", 0);
    EXPECT_EQ(m.IndexOfResource(at), 0);
}

TEST(ResourceDetails, UnregisterRemovesEveryOccurrence) {
    {
        // The object is destroyed at the end of this block, so the registry has been cleaned up
        // before the module is used.
        Registered r;
    }
    TMemoryModule m;
    // The data begins with "BM", so a registration left behind would be picked and the cast would
    // succeed.
    EXPECT_EQ(dynamic_cast<TDibLike*>(m.Add("DIB", "1", "BM")), nullptr);
}

TEST(ResourceDetails, NamesLookupsAndOrder) {
    TMemoryModule m;
    EXPECT_EQ(m.GetUniqueResourceName("3"), QStringLiteral("1"));
    m.Add("3", "1");
    m.Add("3", "7");
    m.Add("3", "abc");
    m.Add("14", "50");
    // The highest number of the same type plus one: 7 gives 8, and the gap at 2 is not filled.
    // "abc" is no number, and "50" belongs to type 14.
    EXPECT_EQ(m.GetUniqueResourceName("3"), QStringLiteral("8"));
    m.Add("ICON", "X");
    // Type and name must both match in case, as the two failing lookups after this one show.
    EXPECT_NE(m.FindResource("ICON", "X"), nullptr);
    EXPECT_EQ(m.FindResource("icon", "X"), nullptr);
    EXPECT_EQ(m.FindResource("ICON", "x"), nullptr);

    EXPECT_EQ(ResourceNameToInt("0042"), 42);
    EXPECT_EQ(ResourceNameToInt(""), -1);
    EXPECT_EQ(ResourceNameToInt("-1"), -1);
    EXPECT_EQ(ResourceNameToInt("1a"), -1);
    // All digits, but beyond the range of a 32-bit int. This raises an error, while text that is
    // no number gives -1.
    EXPECT_THROW(ResourceNameToInt("99999999999"), EConvertError);

    TMemoryModule s;
    for (const char* t : {"14", "3", "DIB"}) s.Add(t, "1");
    for (const char* n : {"b", "A", "10", "9"}) s.Add("3", n);
    std::vector<TResourceDetails*> order;
    for (auto& i : s.items) order.push_back(i.get());
    // The comparison returns a negative, zero or positive number; std::sort needs a strict "less
    // than", so equal items must give false.
    std::sort(order.begin(), order.end(), [](auto* a, auto* b) { return CompareResourceDetails(*a, *b) < 0; });
    QStringList got;
    for (auto* d : order) got << d->ResourceType() + "/" + d->ResourceName();
    // Text comes before numbers, for types as for names. Text names ignore case (A before b), and
    // numbers go by value, so 9 precedes 10 and type 3 precedes 14.
    EXPECT_EQ(got.join(' '), QStringLiteral("DIB/1 3/A 3/b 3/1 3/9 3/10 14/1"));
}

TEST(ResourceDetails, SavingToAFileClearsDirtyFlagsAndStreamsDoNot) {
    TMemoryModule m;
    // Renaming marks the item as changed, and that is the flag both saves are checked against.
    m.Add("3", "1")->SetResourceName("2");
    m.Dirty = true;
    TMemoryStream s;
    m.SaveToStream(s);
    EXPECT_TRUE(m.items[0]->Dirty);
    QTemporaryDir dir;
    m.SaveToFile(dir.filePath("m.bin"));
    EXPECT_FALSE(m.items[0]->Dirty);
    EXPECT_FALSE(m.Dirty);

    TMemoryModule plain;
    TMemoryStream t;
    try {
        plain.LoadFromStream(t);
        // Reached only if loading returned without an exception, which would otherwise pass
        // unnoticed.
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Module doesn't support streaming"));
    }
}

// An item made from bytes inside a live share keeps a view of those bytes; bytes that reach
// beyond every share, and any after the share ended, are copied.
TEST(ResourceDetails, ItemsMadeInsideASharedBlockShareItsBytes) {
    QByteArray whole(128, '\0');
    // Each byte holds its own index, so a view that starts at the wrong offset also fails the
    // comparison of contents. The filling comes before the share, because writing to a QByteArray
    // later could move its data.
    for (int i = 0; i < whole.size(); ++i) whole[i] = char(i);
    // Covers the first 64 of the 128 bytes at the same address, so pointers taken from whole below
    // 64 lie inside the share.
    const QByteArray front = SharedBytes(whole, 0, 64);
    const QByteArray other(16, 'x');
    // Passes a bare pointer and a size, so the item can learn of the owning block only from a live
    // TShareData.
    const auto make = [](const QByteArray& bytes, int from, int size) {
        return std::make_unique<TResourceDetails>(nullptr, 0, QStringLiteral("1"), QStringLiteral("3"), size,
                                                  reinterpret_cast<const uint8_t*>(bytes.constData()) + from);
    };
    // The bytes are held by reference, since a copy could blur which block a pointer belongs to.
    // Of the cases, 60 + 8 = 68 passes the end at 64 and must be copied, although whole itself
    // goes on.
    const struct {
        const char* what;
        const QByteArray& bytes;
        int from, size;
        bool shared;
    } cases[] = {
        {"inside", whole, 8, 16, true},
        {"the whole block", front, 0, 64, true},
        {"across the block's end", whole, 60, 8, false},
        {"outside every block", other, 0, 16, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared outside the inner block so that the item outlives the share; its view has to
        // stay valid afterwards.
        std::unique_ptr<TResourceDetails> item;
        {
            const TResourceDetails::TShareData share(front);
            item = make(c.bytes, c.from, c.size);
        }
        const QByteArray& data = item->Data().Bytes();
        EXPECT_EQ(data, c.bytes.mid(c.from, c.size));
        // Equal contents do not tell a view from a copy, so the addresses are compared.
        EXPECT_EQ(data.constData() == c.bytes.constData() + c.from, c.shared);
        // The same call after the share has ended must copy in every case, even for bytes that
        // were shared a moment ago.
        EXPECT_NE(make(c.bytes, c.from, c.size)->Data().Bytes().constData(), c.bytes.constData() + c.from)
            << "no share lives";
    }
}

} // namespace
} // namespace glint
