/*
 * Checks how address lists are saved and loaded. Addresses are packed by replacing common
 * fragments with single control characters, then written as a version byte and two counted lists,
 * and the whole payload is compressed and locked with kUrlListLockKey. Payload and WritePayload
 * work below the list functions, so tests can look at the raw bytes or supply bytes that saving
 * would not produce. Loading returns 0 for a good file and 1 for an unreadable one or another
 * version; files that cannot be opened or created raise exceptions.
 */
#include "foundation/internet_urllist.h"
#include "foundation/compression.h"
#include "platform/endian.h"
#include "support/Oracle.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace glint;

namespace {

// Returns a value, so it can only use EXPECT: after a failure the test goes on with whatever was
// expanded.
QByteArray Payload(const QString& path) {
    TMemoryStream out;
    const TCodingResult r = ExpandFileToStream(path, kUrlListLockKey, out);
    EXPECT_TRUE(r.Succeeded()) << r.ErrorMessage().toStdString();
    return out.Bytes();
}

// The ASSERT leaves only this helper; the calling test carries on.
void WritePayload(const QString& path, const QByteArray& payload) {
    TMemoryStream s(payload);
    ASSERT_TRUE(CompressStreamToFile(s, kUrlListLockKey, path).Succeeded());
}

} // namespace

TEST(UrlList, PackAndUnpack) {
    struct Case {
        const char* address;
        QString packed;
    } cases[] = {
        {"http://www.example.com/icons/a.ico", QString::fromUtf16(u"\u0001\u0003example\u0004\u0008/a\u0016")},
        {"https://free.net/search.php", QString::fromUtf16(u"\u0002\u000f\u0006\u0017\u0013")},
        {"ftp://host/x", "ftp://host/x"}, // none of the fragments: unchanged
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(PackUrl(c.address), c.packed);
        EXPECT_EQ(UnpackUrl(c.packed), c.address);
    }
}

TEST(UrlList, TwoEmptyListsGiveThePaddedPayload) {
    QTemporaryDir dir;
    const QString path = dir.filePath("inet.dta");
    ASSERT_EQ(SaveUrlListFile({}, nullptr, path), 0);
    // Version 0, two zero counts, then a filler string: FC announces a two-byte length, low byte
    // first, so 00 01 means 256 zero bytes. A null second list is written as an empty one.
    const QByteArray expected = QByteArray("\x00\x00\x00\xfc\x00\x01", 6) + QByteArray(256, '\0');
    EXPECT_EQ(Payload(path).toHex(), expected.toHex());
    // Locked with the list's key.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray head = f.read(kCompressHeaderSize);
    EXPECT_EQ(head.mid(5, 3), "IDD");
    EXPECT_EQ(GetU32LE(reinterpret_cast<const uint8_t*>(head.constData()) + 17), 2u);
    EXPECT_TRUE(IsUrlListFile(path));
}

TEST(UrlList, LongAddressNeedsNoPaddingAndRoundTrips) {
    QTemporaryDir dir;
    const QString path = dir.filePath("inet.dat");
    // Six characters plus 294 make 300, too long for a one-byte length. None of the packed
    // fragments occurs in it, so it is stored as it stands.
    const QString longOne = "ftp://" + QString(294, 'q');
    const QStringList first = {longOne, "http://www.example.com/icons/", "plain"};
    const QStringList second = {"https://images.example.org/gallery/index.html"};
    ASSERT_EQ(SaveUrlListFile(first, &second, path), 0);
    const QByteArray payload = Payload(path);
    // version, count 3, then the 300-character address unchanged: FC 2C 01 and its bytes.
    EXPECT_EQ(payload.left(5).toHex(), QByteArray("\x00\x03\xfc\x2c\x01", 5).toHex());
    EXPECT_EQ(payload.mid(5, 300), longOne.toLatin1());
    EXPECT_FALSE(payload.endsWith(QByteArray(256, '\0')));

    QStringList a = {"stale"}, b = {"stale"};
    EXPECT_EQ(LoadUrlListFile(a, &b, path), 0);
    EXPECT_EQ(a, first);
    EXPECT_EQ(b, second);
    // Without a second list only the first part is read.
    QStringList only;
    EXPECT_EQ(LoadUrlListFile(only, nullptr, path), 0);
    EXPECT_EQ(only, first);
}

TEST(UrlList, AnotherVersionIsReportedButRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("v1.dat");
    QByteArray payload("\x01\x01\x03\x01\x03x", 6);
    payload += QByteArray("\x00", 1) + QByteArray("\xfc\x00\x01", 3) + QByteArray(256, '\0');
    WritePayload(path, payload);
    QStringList a, b = {"stale"};
    // Here 1 comes with filled lists, so the return value alone does not tell a caller that
    // nothing was read.
    EXPECT_EQ(LoadUrlListFile(a, &b, path), 1);
    EXPECT_EQ(a, QStringList{"http://www.x"});
    EXPECT_TRUE(b.isEmpty());
}

TEST(UrlList, UnreadableFilesGiveOneAndEmptyLists) {
    QTemporaryDir dir;
    const QString wrongKey = dir.filePath("wrongkey.dat");
    {
        // The literal is split because "\x03abc" would be read as one long hex escape. The payload
        // itself is well formed, so only the key can make loading fail.
        TMemoryStream s(QByteArray("\x00\x01\x03" "abc\x00", 6) + QByteArray(300, ' '));
        ASSERT_TRUE(CompressStreamToFile(s, kUrlListLockKey + 1, wrongKey).Succeeded());
    }
    const QString truncated = dir.filePath("truncated.dat");
    // Announces five addresses but holds one whole one. That first "abc" must not stay in the list
    // when the rest turns out to be unreadable.
    WritePayload(truncated, QByteArray("\x00\x05\x03" "abc", 6) + QByteArray(200, '\xfe'));
    const QString foreign = dir.filePath("foreign.dat");
    test::WriteWholeFile(foreign, QByteArray("\x00\x09", 2)); // raw bytes: count 9 of nothing
    const QString damaged = dir.filePath("damaged.dat");
    {
        const QStringList list = {"http://www.example.com/icons/"};
        ASSERT_EQ(SaveUrlListFile(list, &list, damaged), 0);
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(30);
        char c;
        f.getChar(&c);
        // Reading moved the position on by one, so it is set back to overwrite the same byte.
        // Flipping one bit is certain to change it.
        f.seek(30);
        f.putChar(char(c ^ 0x40));
    }
    for (const QString& path : {wrongKey, truncated, foreign, damaged}) {
        SCOPED_TRACE(path.toStdString());
        QStringList a = {"stale"}, b = {"stale"};
        EXPECT_EQ(LoadUrlListFile(a, &b, path), 1);
        EXPECT_TRUE(a.isEmpty());
        EXPECT_TRUE(b.isEmpty());
    }
    QStringList a;
    // A missing file is not reported as 1 but raised as an exception.
    EXPECT_THROW(LoadUrlListFile(a, nullptr, dir.filePath("missing.dat")), EFOpenError);
}

TEST(UrlList, AddressThatDoesNotSurvivePackingStopsTheWriting) {
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.dat");
    struct Case {
        QString address;
        QString message;
    } cases[] = {
        {QString::fromUtf16(u"http://a\u0003b"), QString::fromUtf16(u"s1<>s11 http://a\u0003b, http://awww.b")},
    };
    for (const Case& c : cases) {
        try {
            // The bad address sits in the second list behind a good first one, so the check must
            // cover both lists. It must also come before the file is created, as the test for its
            // existence shows.
            const QStringList second = {c.address};
            SaveUrlListFile({"fine"}, &second, path);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_FALSE(QFile::exists(path));
    }
    EXPECT_THROW(SaveUrlListFile({}, nullptr, dir.filePath("no/such/dir/x.dat")), EFCreateError);

    // A character outside Windows-1252 is stored in UTF-8 and comes back.
    const QStringList wide = {QString::fromUtf16(u"http://a\u4e00.cn/\u0416")};
    ASSERT_EQ(SaveUrlListFile(wide, nullptr, path), 0);
    QStringList back;
    ASSERT_EQ(LoadUrlListFile(back, nullptr, path), 0);
    EXPECT_EQ(back, wide);
}

TEST(UrlList, IsUrlListFileChecksSizeAndSignature) {
    QTemporaryDir dir;
    // Five bytes, so "IDD" brings the size to 8 and one more byte to the smallest accepted size,
    // 9. The upper bound is exclusive: 5 + 2097146 = 2097151 bytes pass, 2097152 do not. Filler of
    // "x" passes too, so the contents behind the signature are not examined.
    const QByteArray sig(kCompressSignature, 5);
    struct Case {
        const char* name;
        QByteArray bytes;
        bool expected;
    } cases[] = {
        {"8 bytes", sig + "IDD", false},
        {"9 bytes", sig + "IDD0", true},
        {"just under 2 MiB", sig + QByteArray(2 * 1024 * 1024 - 6, 'x'), true},
        {"2 MiB", sig + QByteArray(2 * 1024 * 1024 - 5, 'x'), false},
        {"no signature", QByteArray(100, 'P'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        test::WriteWholeFile(path, c.bytes);
        EXPECT_EQ(IsUrlListFile(path), c.expected);
    }
    // A missing file is simply not a list file; unlike loading, this check does not throw.
    EXPECT_FALSE(IsUrlListFile(dir.filePath("missing")));
}
