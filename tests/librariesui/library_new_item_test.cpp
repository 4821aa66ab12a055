// A library's new icons start transparent, as File > New Icon's do: File > New Icon Library,
// Library > New Icon... answered 16 x 16 at every depth of the New Image dialog, and the saved
// library read by wrestool, each icon's image bits and mask read from the bytes wrestool gives.
#include "libraries/librarywindow.h"

#include "appbase/commondialogs.h"
#include "dialogs/iconfiledialogs.h"
#include "dialogs/newimage_dialogs.h"
#include "appbase/radiogroup.h"
#include "support/MainModule.h"
#include "support/Oracle.h"
#include "LibrarySaveTest.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace glint {
namespace {

using test::ChooseFile;
using test::RunOracle;

// Each .ico of the folder: its image's bit count, whether every colour bit (or, at 32 bits,
// every alpha byte) is 0, and whether every mask bit is set.
const char* kReadIcons = R"(
import glob, json, os, struct, sys
out = {}
for path in sorted(glob.glob(os.path.join(sys.argv[1], '*.ico'))):
    d = open(path, 'rb').read()
    size, offset = struct.unpack_from('<II', d, 6 + 8)
    img = d[offset:offset + size]
    hsize, w, h2, planes, bits = struct.unpack_from('<IiiHH', img, 0)
    h = h2 // 2
    used = struct.unpack_from('<I', img, 32)[0]
    n = used or (1 << bits if bits <= 8 else 0)
    start = hsize + 4 * n
    stride = ((w * bits + 31) // 32) * 4
    colour = img[start:start + stride * h]
    mstride = ((w + 31) // 32) * 4
    mask = img[start + stride * h:start + stride * h + mstride * h]
    if bits == 32:
        clear = all(colour[i + 3] == 0 for i in range(0, len(colour), 4))
    else:
        clear = all(colour[y * stride + x * bits // 8] == 0 for y in range(h) for x in range(w))
    full = all((mask[y * mstride + x // 8] >> (7 - x % 8)) & 1 for y in range(h) for x in range(w))
    out[os.path.basename(path)] = {'bits': bits, 'w': w, 'clear': clear, 'full': full}
print(json.dumps(out))
)";

class LibraryNewItem : public test::LibrarySaveTest {};

TEST_F(LibraryNewItem, NewIconsAreTransparentAtEveryDepth)
{
    test::AppSettings().Images.ChooseInitalImageFormat = true;
    test::AppSettings().Program.EditIconAfterCreateInLibrary = false;
    Trigger("aFileNewIconLib");
    auto* lib = dynamic_cast<TLibraryWindow*>(main->ActiveChild.data());
    ASSERT_TRUE(lib);
    // The dialog's colour entries, 1 to 32 bits.
    for (int k = 0; k < 5; ++k) {
        lib->DialogRunner = [k](QDialog& d) {
            auto* form = qobject_cast<TNewImageDialog*>(&d);
            if (!form)
                return int(QDialog::Rejected);
            form->rgSize->SetItemIndex(0); // 16 x 16
            form->rgColors->SetItemIndex(k);
            form->done(QDialog::Accepted);
            return form->result();
        };
        Trigger("aLibNewIcon");
    }
    lib->DialogRunner = {};
    ASSERT_EQ(lib->Items().Count(), 5) << errors.join(u'\n').toStdString();
    test::MainModule()->sdLib->Runner = ChooseFile(dir_.path(), QStringLiteral("new"), 2);
    Trigger("aFileSaveAs");
    test::MainModule()->sdLib->Runner = {};
    const QString saved = Path(QStringLiteral("new.icl"));
    ASSERT_TRUE(QFileInfo::exists(saved)) << errors.join(u'\n').toStdString();
    const QString out = Path(QStringLiteral("icons"));
    QDir().mkpath(out);
    ASSERT_TRUE(RunOracle(QStringLiteral("wrestool"),
                          {QStringLiteral("-x"), QStringLiteral("-t"), QStringLiteral("14"), QStringLiteral("-o"), out, saved},
                          "icoutils"));
    QByteArray json;
    ASSERT_TRUE(RunOracle(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QLatin1String(kReadIcons), out},
                          "python3", &json));
    const QJsonObject icons = QJsonDocument::fromJson(json).object();
    ASSERT_EQ(icons.size(), 5) << json.toStdString();
    std::multiset<int> seen;
    for (auto it = icons.begin(); it != icons.end(); ++it) {
        const QJsonObject icon = it.value().toObject();
        SCOPED_TRACE(it.key().toStdString() + " " + QJsonDocument(icon).toJson(QJsonDocument::Compact).toStdString());
        seen.insert(icon[QStringLiteral("bits")].toInt());
        EXPECT_EQ(icon[QStringLiteral("w")].toInt(), 16);
        EXPECT_TRUE(icon[QStringLiteral("clear")].toBool()) << "image bits 0 (alpha 0 at 32 bits)";
        EXPECT_TRUE(icon[QStringLiteral("full")].toBool()) << "every mask bit set";
    }
    EXPECT_EQ(seen, (std::multiset<int>{1, 4, 8, 24, 32}));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

} // namespace
} // namespace glint
