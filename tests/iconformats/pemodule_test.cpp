// PE modules against what pefile and wrestool read from mingw-built modules, and the writer's
// layout, in-place saving and refusals.
#include "iconformats/filekinds.h"
#include "iconformats/peloader.h"
#include "iconformats/pemodule.h"
#include "iconformats/resourcegraphics.h"
#include "pe_fixtures.h"
#include "platform/endian.h"
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace glint;
using namespace glint::test;

namespace {

QByteArray ReadAll(const QString& path) { return ReadWholeFile(path); }

// One resource in a form both readers can fill: numeric types and names are held as decimal text,
// and the content is reduced to its size and hash.
struct Item {
    QString type, name;
    int lang;
    int size;
    QString sha;
    // Size and hash stay out of the order, so a resource with wrong content still lines up with
    // its counterpart and is reported as a difference in content. Types compare as text, which
    // puts "14" before "3"; that does no harm, as both lists are sorted the same way.
    bool operator<(const Item& o) const {
        return std::tie(type, name, lang) < std::tie(o.type, o.name, o.lang);
    }
};

std::vector<Item> PefileItems(const QJsonObject& pe) {
    std::vector<Item> items;
    for (const auto& v : pe["resources"].toArray()) {
        const QJsonObject o = v.toObject();
        items.push_back({o["type"].toString(), o["name"].toString(), o["lang"].toInt(), o["size"].toInt(),
                         o["sha"].toString()});
    }
    std::sort(items.begin(), items.end());
    return items;
}

// Hashes the bytes as the module holds them and sorts the result like PefileItems, so the two
// lists can be compared index by index.
std::vector<Item> OurItems(const TResourceModule& m) {
    std::vector<Item> items;
    for (int i = 0; i < m.GetResourceCount(); ++i) {
        const TResourceDetails* d = m.GetResourceDetails(i);
        items.push_back({d->ResourceType(), d->ResourceName(), d->ResourceLanguage, int(d->Data().Bytes().size()),
                         Sha256(d->Data().Bytes())});
    }
    std::sort(items.begin(), items.end());
    return items;
}

void ExpectSameItems(const std::vector<Item>& ours, const std::vector<Item>& theirs, const QString& file) {
    // A failed ASSERT leaves this helper but not the calling test. It has to come first, because
    // the loop uses the size of one list to index both. Both lists must already be sorted.
    ASSERT_EQ(ours.size(), theirs.size()) << file.toStdString();
    for (size_t i = 0; i < ours.size(); ++i) {
        EXPECT_EQ(ours[i].type, theirs[i].type) << file.toStdString();
        EXPECT_EQ(ours[i].name, theirs[i].name) << file.toStdString();
        EXPECT_EQ(ours[i].lang, theirs[i].lang) << file.toStdString();
        EXPECT_EQ(ours[i].size, theirs[i].size) << file.toStdString() << " " << ours[i].name.toStdString();
        EXPECT_EQ(ours[i].sha, theirs[i].sha) << file.toStdString() << " " << ours[i].name.toStdString();
    }
}

int WrestoolGroupCount(const QString& path) {
    QByteArray out;
    RunOracle("wrestool", {"-l", "-t", "14", path}, "icoutils", &out);
    // wrestool lists each language of a group separately, so a group name in two languages counts
    // twice.
    return int(QString::fromLatin1(out).count(QStringLiteral("--type=14")));
}

// The sections pefile reads, by name.
std::map<QString, QString> SectionHashes(const QJsonObject& pe) {
    // Keyed by name, so two sections with the same name would leave one entry, that of the later
    // one.
    std::map<QString, QString> out;
    for (const auto& v : pe["sections"].toArray()) out[v.toObject()["name"].toString()] = v.toObject()["sha"].toString();
    return out;
}

// An icon group holding the images of an ICO file, added to the module.
void AddIconGroup(TResourceModule& module, const QString& name, int language, const QByteArray& ico) {
    // The new group comes with one default image, which is reused below for the first image of the
    // file. The ASSERTs return from this function, which must therefore stay void.
    auto* group = static_cast<TIconGroupResourceDetails*>(
        TResourceDetails::CreateNew(ResourceDetailsClassOf<TIconGroupResourceDetails>(), &module, language, name));
    ASSERT_NE(group, nullptr);
    // Replace the default image by the file's images.
    TIconCursorResourceDetails* first = group->GetImage(0);
    ASSERT_NE(first, nullptr);
    const auto* p = reinterpret_cast<const uint8_t*>(ico.constData());
    // An ICO file holds its image count at offset 4 and 16-byte entries from offset 6, so entry 1
    // starts at 22. Within an entry, the data size is at +8 and the data offset at +12.
    const int count = GetU16LE(p + 4);
    std::vector<TIconCursorResourceDetails*> images;
    for (int i = 0; i < count; ++i) {
        const uint8_t* e = p + 6 + 16 * i;
        const QByteArray data = ico.mid(GetU32LE(e + 12), GetU32LE(e + 8));
        // Further images become icon resources of their own, under a name that the module reports
        // as unused for type 3, in the language of the group.
        TIconCursorResourceDetails* image = i == 0 ? first
            : static_cast<TIconCursorResourceDetails*>(TResourceDetails::CreateNew(
                  ResourceDetailsClassOf<TIconResourceDetails>(), &module, language, module.GetUniqueResourceName("3")));
        TMemoryStream s(data);
        image->ChangeData(s);
        images.push_back(image);
    }
    // A directory of the file's images, in its order.
    TMemoryStream empty(QByteArray::fromHex("000001000000"));
    // The six bytes are a reserved word 0, type 1 for icons and a count of 0. The directory has to
    // be emptied before the images are added, since the first of them already has an entry as the
    // default image.
    group->ChangeData(empty);
    for (TIconCursorResourceDetails* image : images) group->AddImage(*image);
}

} // namespace

TEST(PeModules, EveryResourcePefileReadsIsDecoded) {
    const PeFixtures& f = PeFixtures::Get();
    for (const char* file : {"m32.dll", "app32.exe", "signed32.exe", "m64.dll", "app64.exe"}) {
        const QString path = f.Path(file);
        const auto theirs = PefileItems(Pefile(path));
        // Guards against an empty comparison: if pefile failed and the module loaded nothing, two
        // empty lists would match and the test would pass.
        ASSERT_GE(theirs.size(), 10u) << file;
        TLoadedResourceModule loaded;
        ASSERT_TRUE(loaded.LoadFromPath(path)) << loaded.LastError.toStdString();
        ExpectSameItems(OurItems(loaded), theirs, path);
        bool is64 = false;
        // Sets is64 from the file itself; the check below holds it against the file name, and the
        // rest of the loop branches on it.
        EXPECT_EQ(CountModuleIconGroups(path, is64), WrestoolGroupCount(path)) << file;
        EXPECT_EQ(is64, QString(file).contains("64"));
        TPEResourceModule module;
        // LoadFromFile reports a module it cannot take through LastError and leaves the list
        // empty, whereas LoadFromBytes throws, as a later test expects. A 64-bit module is refused
        // here although TLoadedResourceModule has just read it.
        module.LoadFromFile(path);
        if (is64) {
            EXPECT_EQ(module.LastError, "Invalid Windows Image");
            EXPECT_EQ(module.GetResourceCount(), 0);
            continue;
        }
        EXPECT_EQ(module.LastError, QString());
        ExpectSameItems(OurItems(module), theirs, path);
        // Bytes equal to wrestool's, item by item, and the named items keep their text flag.
        for (int i = 0; i < module.GetResourceCount(); ++i) {
            const TResourceDetails* d = module.GetResourceDetails(i);
            // Icons, icon groups and cursor groups are compared byte for byte with wrestool. The
            // other types were already compared by hash against pefile.
            if (d->ResourceType() != "3" && d->ResourceType() != "14" && d->ResourceType() != "12") continue;
            EXPECT_EQ(d->Data().Bytes(), WrestoolRaw(path, d->ResourceType(), d->ResourceName(), d->ResourceLanguage))
                << file << " " << d->ResourceType().toStdString() << "/" << d->ResourceName().toStdString();
            // The first character is enough here, because no text name in the fixtures starts with
            // a digit.
            EXPECT_EQ(d->NameIsText, !d->ResourceName()[0].isDigit());
        }
    }
}

TEST(PeModules, ItemsGetTheirPayloadClasses) {
    TPEResourceModule module;
    module.LoadFromFile(PeFixtures::Get().Path("m32.dll"));
    int groups = 0;
    for (int i = 0; i < module.GetResourceCount(); ++i) {
        TResourceDetails* d = module.GetResourceDetails(i);
        if (d->ResourceType() == "14") {
            auto* g = dynamic_cast<TIconGroupResourceDetails*>(d);
            ASSERT_NE(g, nullptr);
            ++groups;
            // Each entry of the group directory must lead to an image resource that exists in the
            // module.
            for (int k = 0; k < g->GetImageCount(); ++k) EXPECT_NE(g->GetImage(k), nullptr);
        }
        if (d->ResourceType() == "12") EXPECT_NE(dynamic_cast<TCursorGroupResourceDetails*>(d), nullptr);
        if (d->ResourceType() == "1") EXPECT_NE(dynamic_cast<TCursorResourceDetails*>(d), nullptr);
    }
    // Group 1 in English, group 1 in German and APPICON.
    EXPECT_EQ(groups, 3);
}

TEST(PeModules, AResourceOnlyImageIsWrittenWithTheFreshLayout) {
    const PeFixtures& f = PeFixtures::Get();
    const QString out = f.Path("ours.dll"), twin = f.Path("twin.dll");
    // The seed feeds the random part of the stub, so two modules with the same content but
    // different seeds show which bytes depend on it.
    for (uint32_t seed : {1u, 2u}) {
        TPEResourceModule module;
        module.Seed = seed;
        module.InitEmptyImage(".rsrc");
        AddIconGroup(module, "MAIN", 1033, ReadAll(f.Path("a.ico")));
        AddIconGroup(module, "2", 1031, ReadAll(f.Path("small.ico")));
        module.SaveToFile(seed == 1 ? out : twin);
    }
    const QByteArray bytes = ReadAll(out), other = ReadAll(twin);
    // The one section at file offset and address 0x200.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    const uint32_t pe = GetU32LE(p + 60);
    // The section table follows the 4-byte signature, the 20-byte COFF header and the 224-byte
    // optional header. With the PE header at 0xE0 that gives 224 + 24 + 224 = 472, and one 40-byte
    // section header ends at 512, which is the 0x200 expected below. Offset 12 of the header is
    // the section's address, offset 20 its place in the file.
    const uint32_t section = pe + 24 + 224;
    EXPECT_EQ(GetU32LE(p + section + 12), 0x200u);
    EXPECT_EQ(GetU32LE(p + section + 20), 0x200u);
    // Two saves differ only in the random stub bytes.
    ASSERT_EQ(bytes.size(), other.size());
    int differing = 0, outside = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes[i] != other[i]) {
            ++differing;
            // Bytes 152 to 199, counted from the start of the file; the stub follows the 64-byte
            // DOS header.
            const bool stub = i >= 64 + 88 && i < 64 + 136;
            // The checksum field lies 64 bytes into the optional header. It covers the stub as
            // well, so it may differ between the two files.
            const bool checksum = i >= pe + 24 + 64 && i < pe + 24 + 68;
            if (!stub && !checksum) ++outside;
        }
    // Without this check, a seed that had no effect would pass unnoticed.
    EXPECT_GT(differing, 0);
    EXPECT_EQ(outside, 0);

    const QJsonObject theirs = Pefile(out);
    EXPECT_EQ(theirs["stored"].toInteger(), theirs["checksum"].toInteger());
    EXPECT_EQ(WrestoolGroupCount(out), 2);
    TPEResourceModule back;
    back.LoadFromFile(out);
    ExpectSameItems(OurItems(back), PefileItems(theirs), out);
    const QByteArray ico = ReadAll(f.Path("a.ico"));
    // wrestool rebuilds the ICO file from the group: same images as the source.
    QTemporaryDir scratch;
    QByteArray listedOurs, listedSource;
    // MAIN exists in one language, so no filter is needed. The listings compare the order, sizes
    // and depths of the images, not their pixels.
    GroupIco(out, "MAIN", 0, scratch.path(), &listedOurs);
    RunOracle("icotool", {"-l", f.Path("a.ico")}, "icoutils", &listedSource);
    EXPECT_EQ(listedOurs, listedSource);
    EXPECT_NE(listedOurs.indexOf("--width=256 --height=256 --bit-depth=32"), -1);
}

TEST(PeModules, ResourceTreeEncodingEdgeCases) {
    // Encodes a list of type, name and text flag, each item with the same three bytes of data. The
    // module takes ownership of each item. 0x200 is the address at which a fresh image places its
    // section.
    auto encode = [](const std::vector<std::tuple<QString, QString, bool>>& items) {
        TPEResourceModule module;
        module.InitEmptyImage(".rsrc");
        for (const auto& [type, name, text] : items) {
            auto d = std::make_unique<TResourceDetails>(nullptr, 1033, name, type, 3,
                                                        reinterpret_cast<const uint8_t*>("abc"));
            d->NameIsText = text;
            module.AddResource(std::move(d));
        }
        return module.EncodeResources(0x200);
    };
    // No items: one empty root.
    EXPECT_EQ(encode({}), QByteArray(16, '\0'));
    // Named types first, then identifiers in list order.
    const QByteArray roots = encode({{"14", "1", false}, {"DIB", "1", false}, {"3", "1", false}});
    // A resource table starts with 16 bytes that hold the number of named entries at 12 and of
    // numbered ones at 14; entries of 8 bytes follow. DIB thus stands at 16, then 14 at 24 and 3
    // at 32: the numbers keep the order in which they were added and are not sorted.
    const uint8_t* r = reinterpret_cast<const uint8_t*>(roots.constData());
    EXPECT_EQ(GetU16LE(r + 12), 1);
    EXPECT_EQ(GetU16LE(r + 14), 2);
    // The high bit marks the value as the offset of a name string instead of a number.
    EXPECT_NE(GetU32LE(r + 16) & 0x80000000u, 0u);
    EXPECT_EQ(GetU32LE(r + 24), 14u);
    EXPECT_EQ(GetU32LE(r + 32), 3u);
    // Names: "7" read as text stays named, "007" and numbers above 65535 are not identifiers.
    struct Case { QString name; bool text; bool named; };
    // 65535 is the largest identifier. 4294967297 is 2^32 + 1, which would turn into 1 if it were
    // cut to 32 bits.
    for (const Case& c : {Case{"7", true, true}, Case{"7", false, false}, Case{"007", false, true},
                          Case{"65535", false, false}, Case{"65536", false, true}, Case{"4294967297", false, true}}) {
        const QByteArray b = encode({{"3", c.name, c.text}});
        const uint8_t* p = reinterpret_cast<const uint8_t*>(b.constData());
        // The root has one entry, at 16, whose second half is the offset of the name table. The
        // high bit, masked away here, says that the offset leads to another table and not to a
        // data entry.
        const uint32_t typeTable = GetU32LE(p + 20) & 0x7FFFFFFFu;
        EXPECT_EQ(GetU16LE(p + typeTable + 12), c.named ? 1 : 0) << c.name.toStdString();
        const uint32_t id = GetU32LE(p + typeTable + 16);
        // For a named entry this field holds a string offset, so comparing it with the number
        // makes sense for identifiers alone.
        if (!c.named) EXPECT_EQ(id, c.name.toUInt());
        // Decoding gives the name back.
        TPEResourceModule back;
        TPEResourceModule module;
        module.InitEmptyImage(".rsrc");
        auto d = std::make_unique<TResourceDetails>(nullptr, 1033, c.name, "3", 1, reinterpret_cast<const uint8_t*>("x"));
        d->NameIsText = c.text;
        module.AddResource(std::move(d));
        // The round trip goes through a complete image, so it covers the headers and the section
        // lookup as well as the tree.
        back.LoadFromBytes(module.Encode());
        ASSERT_EQ(back.GetResourceCount(), 1);
        EXPECT_EQ(back.GetResourceDetails(0)->ResourceName(), c.name);
        // The flag that comes back tells how the name was stored, not what was passed in: "007"
        // goes in as no text, is written as a string and returns as text.
        EXPECT_EQ(back.GetResourceDetails(0)->NameIsText, c.named);
    }
}

TEST(PeModules, DecodingCutsDataAtTheSectionEndAndRefusesWhatItCannotRead) {
    TPEResourceModule module;
    module.InitEmptyImage(".rsrc");
    const QByteArray payload(100, 'x');
    module.AddResource(std::make_unique<TResourceDetails>(nullptr, 1033, "1", "10", payload.size(),
                                                          reinterpret_cast<const uint8_t*>(payload.constData())));
    QByteArray image = module.Encode();
    // The data entry follows the three 24-byte tables; its size now claims far past the section.
    const uint32_t entry = 3 * 24;
    PutU32LE(reinterpret_cast<uint8_t*>(image.data()) + 0x200 + entry + 4, 0xFFFFFF00u);
    TPEResourceModule back;
    back.LoadFromBytes(image);
    ASSERT_EQ(back.GetResourceCount(), 1);
    // What the section holds behind the data's start (tables, entry, padding to 16 before it).
    const uint32_t virtualSize = GetU32LE(reinterpret_cast<const uint8_t*>(image.constData()) + 0xE0 + 24 + 224 + 8);
    // The 16-byte data entry ends at 72 + 16 = 88, and rounding up to 16 puts the data at 96. The
    // resource gets what remains from there to the end of the section, not the claimed size.
    EXPECT_EQ(back.GetResourceDetails(0)->Data().Size(), int64_t(virtualSize) - 96);

    struct Case { const char* what; std::function<void(QByteArray&)> damage; const char* message; };
    const Case cases[] = {
        {"DOS", [](QByteArray& b) { b[0] = 'X'; }, "Invalid DOS signature"},
        {"COFF", [](QByteArray& b) { b[0xE0] = 'X'; }, "Invalid COFF signature"},
        {"PE32+", [](QByteArray& b) { PutU16LE(reinterpret_cast<uint8_t*>(b.data()) + 0xE0 + 24, 0x20B); },
         "Invalid Windows Image"},
        {"named language",
         [](QByteArray& b) {
             // The language table is the third, after two of 24 bytes. The edit turns its one
             // numbered entry into a named one, whose string is a 16-bit length followed by UTF-16
             // characters at offset 96 of the section.
             uint8_t* lang = reinterpret_cast<uint8_t*>(b.data()) + 0x200 + 48;
             PutU16LE(lang + 12, 1);
             PutU16LE(lang + 14, 0);
             PutU32LE(lang + 16, 0x80000000u | 96);
             PutU16LE(lang - 48 + 96, 1); // the name "A" over the data
             PutU16LE(lang - 48 + 98, 'A');
         },
         "Unsupported non-integer language ID in resource"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh encoding, so one damage does not carry over into the next.
        QByteArray damaged = module.Encode();
        c.damage(damaged);
        TPEResourceModule m;
        try {
            m.LoadFromBytes(damaged);
            // Reached when the load did not throw. The failure is recorded without ending the
            // loop, so the remaining cases still run.
            ADD_FAILURE() << c.what;
        } catch (const EPEException& e) {
            EXPECT_EQ(e.Message(), c.message) << c.what;
        }
    }
}

TEST(PeModules, HostileTreesEndTheirBranch) {
    TPEResourceModule module;
    module.InitEmptyImage(".rsrc");
    module.AddResource(std::make_unique<TResourceDetails>(nullptr, 1033, "1", "3", 1, reinterpret_cast<const uint8_t*>("x")));
    const QByteArray good = module.Encode();
    struct Case { const char* what; int at; uint32_t value; };
    // Offsets count from the section at 0x200: 16 and 20 are the two halves of the root's entry,
    // 48 + 20 the target of the language entry, and 14 the root's count of numbered entries. The
    // value 0x80000000 means a table at offset 0, the root itself, so a reader that followed it
    // blindly would not come to an end.
    const Case cases[] = {
        {"root points at itself", 0x200 + 20, 0x80000000u},
        {"language level points back to the root", 0x200 + 48 + 20, 0x80000000u},
        {"table far outside", 0x200 + 20, 0x80000000u | 0x7FFFFFF0u},
        {"name far outside", 0x200 + 16, 0x80000000u | 0x7FFFFFF0u},
        {"huge entry count", 0x200 + 14, 0xFFFF},
    };
    for (const Case& c : cases) {
        QByteArray b = good;
        PutU32LE(reinterpret_cast<uint8_t*>(b.data()) + c.at, c.value);
        if (c.value == 0xFFFF) PutU16LE(reinterpret_cast<uint8_t*>(b.data()) + c.at, 0xFFFF);
        TPEResourceModule m;
        // A bad tree is no error for the load: it succeeds and gives no resources. Both readers
        // have to agree on that, so the second one is checked for a true result as well.
        EXPECT_NO_THROW(m.LoadFromBytes(b)) << c.what;
        EXPECT_EQ(m.GetResourceCount(), 0) << c.what;
        TLoadedResourceModule l;
        EXPECT_TRUE(l.LoadFromBytes(b)) << c.what;
        EXPECT_EQ(l.GetResourceCount(), 0) << c.what;
    }
}

TEST(PeModules, SavingInPlaceKeepsEverySectionButTheResources) {
    const PeFixtures& f = PeFixtures::Get();
    QTemporaryDir scratch;
    const QString exe = scratch.path() + "/app32.exe";
    // Saving rewrites the file in place, so the test works on a copy and leaves the shared fixture
    // as it was.
    QFile::copy(f.Path("app32.exe"), exe);
    const QJsonObject before = Pefile(exe);
    TPEResourceModule module;
    module.LoadFromFile(exe);
    ASSERT_EQ(module.LastError, QString());
    // Replace the group "APPICON" (16 pixels) by a far larger icon.
    for (int i = 0; i < module.GetResourceCount(); ++i) {
        TResourceDetails* d = module.GetResourceDetails(i);
        if (d->ResourceType() == "14" && d->ResourceName() == "APPICON") {
            // The loop ends right after the deletion, since the count and the positions behind i
            // have changed.
            module.DeleteResource(i);
            break;
        }
    }
    // The pixels alone take 128 * 128 * 3 = 49152 bytes, so the section has to grow. It can,
    // because it is the last one in this file.
    AddIconGroup(module, "APPICON", 1033, ReadAll(f.Path("large.ico")));
    module.SaveToFile(exe);

    const QJsonObject after = Pefile(exe);
    EXPECT_EQ(after["stored"].toInteger(), after["checksum"].toInteger());
    auto a = SectionHashes(before), b = SectionHashes(after);
    // The loop below visits the names found before the save, so an added section would show up
    // here and nowhere else.
    ASSERT_EQ(a.size(), b.size());
    for (const auto& [name, sha] : a)
        if (name != ".rsrc") EXPECT_EQ(b[name], sha) << name.toStdString();
    // Makes sure that the save wrote something; an untouched file would pass the loop above.
    EXPECT_NE(a[".rsrc"], b[".rsrc"]);
    EXPECT_GT(QFileInfo(exe).size(), QFileInfo(f.Path("app32.exe")).size());
    // wrestool rebuilds the new icon.
    QByteArray listed;
    // An outside tool has to find the new image through the group, which shows that the directory
    // and the image resource fit together.
    GroupIco(exe, "APPICON", 0, scratch.path(), &listed);
    EXPECT_NE(listed.indexOf("--width=128 --height=128"), -1) << listed.constData();
    // Every other item is still there.
    TPEResourceModule back;
    back.LoadFromFile(exe);
    ExpectSameItems(OurItems(back), PefileItems(after), exe);
}

TEST(PeModules, SavingRefusesWhatWouldDamageTheModule) {
    const PeFixtures& f = PeFixtures::Get();
    struct Case { const char* file; const char* message; };
    const Case cases[] = {
        // Resources before .reloc and symbols: a larger section has no room.
        {"m32.dll", "The resources no longer fit in the module's resource section"},
        {"signed32.exe", "The module is signed: saving changed resources would break its signature"},
    };
    for (const Case& c : cases) {
        QTemporaryDir scratch;
        const QString path = scratch.path() + "/" + c.file;
        QFile::copy(f.Path(c.file), path);
        // Taken before the refused save, so the check after it can show that not one byte has
        // changed.
        const QString sha = Sha256(ReadAll(path));
        TPEResourceModule module;
        module.LoadFromFile(path);
        ASSERT_EQ(module.LastError, QString()) << c.file;
        // Four copies of the six-image icon are far more than the padding of a section could take
        // up. For the signed module the size does not matter, as the expected message is about the
        // signature.
        for (int k = 0; k < 4; ++k) AddIconGroup(module, QString("BIG%1").arg(k), 1033, ReadAll(f.Path("a.ico")));
        try {
            module.SaveToFile(path);
            ADD_FAILURE() << c.file;
        } catch (const EPEException& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
        EXPECT_EQ(Sha256(ReadAll(path)), sha) << c.file;
        // One file in the folder means that the refused save left no temporary file beside the
        // module.
        EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files).size(), 1) << c.file;
    }
    // A change that fits is written where the section stands, even with sections after it.
    QTemporaryDir scratch;
    const QString dll = scratch.path() + "/m32.dll";
    QFile::copy(f.Path("m32.dll"), dll);
    const QJsonObject before = Pefile(dll);
    TPEResourceModule module;
    module.LoadFromFile(dll);
    // Removing a group makes the resources smaller, so they fit into the space they had even with
    // .reloc behind them.
    for (int i = 0; i < module.GetResourceCount(); ++i)
        if (module.GetResourceDetails(i)->ResourceName() == "APPICON") {
            module.DeleteResource(i);
            break;
        }
    module.SaveToFile(dll);
    const QJsonObject after = Pefile(dll);
    EXPECT_EQ(after["stored"].toInteger(), after["checksum"].toInteger());
    auto a = SectionHashes(before), b = SectionHashes(after);
    for (const auto& [name, sha] : a)
        if (name != ".rsrc") EXPECT_EQ(b[name], sha) << name.toStdString();
    // The section keeps its space in the file although its content shrank, so nothing behind it
    // has to move.
    EXPECT_EQ(QFileInfo(dll).size(), QFileInfo(f.Path("m32.dll")).size());
    EXPECT_EQ(WrestoolGroupCount(dll), WrestoolGroupCount(f.Path("m32.dll")) - 1);
}

TEST(PeModules, ChecksumMatchesPefileOnOddLengths) {
    const PeFixtures& f = PeFixtures::Get();
    QTemporaryDir scratch;
    // The checksum adds up 16-bit words. One extra byte leaves half a word at the end, and three
    // leave a whole word and a half; the last byte then counts as if a zero followed it.
    for (int extra : {0, 1, 3}) {
        QByteArray b = ReadAll(f.Path("app32.exe")) + QByteArray(extra, char(0xA5));
        const QString path = scratch.path() + QString("/odd%1.exe").arg(extra);
        WriteWholeFile(path, b);
        const uint32_t pe = GetU32LE(reinterpret_cast<const uint8_t*>(b.constData()) + 60);
        // The second argument is the offset of the checksum field, 24 + 64 bytes behind the PE
        // header. The field must not count towards its own value, and this file already has one
        // stored.
        EXPECT_EQ(int64_t(TPEModule::ImageChecksum(b, pe + 24 + 64)), Pefile(path)["checksum"].toInteger()) << extra;
    }
}

// A fresh image is written in parts (the headers, each item's data, its padding): items of odd
// length leave words split between parts, and the checksum is pefile's all the same.
TEST(PeModules, ChecksumOverItemsOfOddLengthsMatchesPefile) {
    QTemporaryDir scratch;
    const QString path = scratch.path() + "/odd.dll";
    TPEResourceModule module;
    // A fixed seed gives the saved file and the later Encode the same stub bytes; otherwise the
    // two could not be compared whole.
    module.Seed = 7;
    module.InitEmptyImage(".rsrc");
    int name = 0;
    // Each item has its own fill byte, 0xC1 for length 1 up to 0xC9 for length 9, so bytes that
    // end up in the wrong item change the result.
    for (int length : {1, 3, 2, 5, 7, 4, 9}) {
        const QByteArray data(length, char(0xC0 + length));
        module.AddResource(TResourceDetails::CreateResourceDetails(&module, 1033, QString::number(++name), "10", length,
                                                                   reinterpret_cast<const uint8_t*>(data.constData())));
    }
    module.SaveToFile(path);
    const QJsonObject theirs = Pefile(path);
    EXPECT_EQ(theirs["stored"].toInteger(), theirs["checksum"].toInteger());
    // The file written in parts must equal the image built in memory, checksum included.
    EXPECT_EQ(ReadAll(path), module.Encode());
}

TEST(PeModules, ProbeListsEachGroupWithItsOwnImages) {
    const QString probe = QString(GLINT_BINARY_DIR) + "/tools/glint-probe";
    ASSERT_TRUE(QFile::exists(probe)) << "build the glint-probe tool first";
    const PeFixtures& f = PeFixtures::Get();
    for (const char* file : {"m64.dll", "app32.exe"}) {
        QTemporaryDir out;
        QByteArray listing;
        ASSERT_TRUE(RunOracle(probe, {"-o", out.path(), f.Path(file)}, "(built here)", &listing));
        const QString text = QString::fromLatin1(listing);
        // The group "1" in two languages: each language with its own images.
        const int german = text.indexOf("icon group 1, language 1031\n");
        const int english = text.indexOf("icon group 1, language 1033\n");
        ASSERT_GE(german, 0) << text.toStdString();
        ASSERT_GE(english, 0) << text.toStdString();
        // The search starts at the German heading. That group comes from small.ico and has one
        // image, so the next check expects no image 1 for it.
        EXPECT_NE(text.indexOf("icon-1-1031-image 0: 16x16, 1 bpp", german), -1) << text.toStdString();
        EXPECT_EQ(text.indexOf("icon-1-1031-image 1:"), -1) << text.toStdString();
        // Index 5 is the PNG, the last image of a.ico, which the probe marks as packed.
        EXPECT_NE(text.indexOf("icon-1-1033-image 5: 256x256, 32 bpp, packed"), -1) << text.toStdString();
        EXPECT_NE(text.indexOf("cursor group ARROW, language 1033\n"), -1) << text.toStdString();
        EXPECT_NE(text.indexOf("hot spot 3,5"), -1) << text.toStdString();
        // The groups' images, those of the library items (the loader stand-in of the 64-bit
        // module reads each name once) and those of the two cursors of the cursor library.
        const int library = QString(file) == "m64.dll" ? 1 + 1 : 1 + 1 + 6;
        // The groups give 1 + 1 + 6 icon images and 2 + 2 cursor images, 12 together, and the
        // cursor library 4 more. With the library items that makes 18 files for m64.dll and 24 for
        // app32.exe.
        EXPECT_EQ(QDir(out.path()).entryList({"*.png"}).size(), 1 + 1 + 6 + 2 + 2 + library + 2 + 2)
            << text.toStdString();
        EXPECT_NE(text.indexOf("cursor library: 2 cursors"), -1) << text.toStdString();
    }
}
