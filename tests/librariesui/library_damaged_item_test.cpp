// A library item whose PNG image cannot be decoded: the grid shows it crossed out from its first
// paint on, and saving the library (as a collection and as a module) writes its bytes unchanged.
#include "libraries/librarywindow.h"
#include "libraries/librarygrid.h"

#include "iconformats/icon.h"
#include "iconformats/iconlibrary.h"
#include "iconformats/iconimage.h"
#include "shell/mainwindow.h"
#include "shell/mainwindow_open.h"
#include "appbase/appstate.h"
#include "appbase/model/settings.h"
#include "appbase/commondialogs.h"
#include "support/MainModule.h"
#include "dialogs/iconfiledialogs.h"
#include "support/Oracle.h"
#include "support/SolidIcon.h"
#include "LibrarySaveTest.h"
#include "support/ProgramSettings.h"

#include <QFileDialog>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace glint {
namespace {

// The first PNG stream of bytes, from its signature to the end of its IEND chunk.
QByteArray FirstPng(const QByteArray& bytes, qsizetype* at = nullptr)
{
    // Both searches give -1 when nothing is found, and the search for IEND starts at the
    // signature, so an IEND that stands earlier in the file is not taken.
    const qsizetype start = bytes.indexOf("\x89PNG\r\n\x1a\n");
    const qsizetype end = start < 0 ? -1 : bytes.indexOf("IEND", start);
    if (at)
        *at = start;
    // The index in end is that of the chunk's type name, so 8 more bytes take in its four letters
    // and the four-byte CRC behind them. With the signature at 100 and IEND at 300 the result is
    // 208 bytes long. Without a signature or an IEND it is empty.
    return end < 0 ? QByteArray() : bytes.mid(start, end + 8 - start);
}

// A TColor keeps red in its lowest byte and blue in its third, so 0x0000FF becomes pure red; a
// fourth byte is ignored.
QColor ColorOf(TColor c) { return QColor(int(c & 0xFF), int(c >> 8 & 0xFF), int(c >> 16 & 0xFF)); }

class DamagedItem : public test::LibrarySaveTest {
protected:
    void SetUp() override
    {
        LibrarySaveTest::SetUp();
        // A module whose second item is a 48 px image stored as PNG, then its deflate data spoilt.
        TIconLibrary icl;
        icl.Icons.AddIcon(QStringLiteral("GOOD"), test::SolidIcon({48}, 0xFF00FF00));
        auto broken = test::SolidIcon({48}, 0xFFFF0000);
        // Only this item is marked Packed, and the test relies on that: FirstPng takes the first
        // PNG stream in the written file, which has to be the one of BROKEN.
        broken->Images()[0]->Packed = true;
        icl.Icons.AddIcon(QStringLiteral("BROKEN"), std::move(broken));
        icl.Write32BitFile(Path("damaged.icl"));
        QByteArray bytes = test::ReadWholeFile(Path("damaged.icl"));
        qsizetype at = -1;
        const QByteArray png = FirstPng(bytes, &at);
        ASSERT_FALSE(png.isEmpty());
        const qsizetype idat = png.indexOf("IDAT");
        // The four bytes before the type name are read next as the chunk's length, so the name has
        // to lie far enough inside the stream.
        ASSERT_GT(idat, 4);
        const quint32 length = qFromBigEndian<quint32>(png.constData() + idat - 4);
        ASSERT_GT(length, 8u);
        // The stream's place in the file, the type name's place in the stream and the name's own
        // four bytes add up to the first data byte. Only the data is overwritten: the length field
        // and the other chunks stay, so the file keeps its size and layout and just the decoding
        // fails.
        for (quint32 i = 0; i < length; ++i)
            bytes[at + idat + 4 + qsizetype(i)] = char(0xFF);
        test::WriteWholeFile(Path("damaged.icl"), bytes);
        // Cut out again because png is a copy made before the bytes were spoilt.
        damaged = FirstPng(bytes);
    }
    // The spoilt PNG stream exactly as it stands in damaged.icl; the loaded image and both saved
    // files are compared with it.
    QByteArray damaged;
};

TEST_F(DamagedItem, IsCrossedOutAtOnceAndSavedUnchanged)
{
    auto* lib = dynamic_cast<TLibraryWindow*>(main->Opening().OpenDocument(Path("damaged.icl")));
    ASSERT_TRUE(lib);
    ASSERT_EQ(Names(*lib), QStringList({"GOOD", "BROKEN"}));
    main->Action(QStringLiteral("aDisplayIcon48"))->trigger();
    for (int i = 0; i < lib->Items().Count(); ++i)
        lib->Items().GetIcon(i)->Selected = false;
    TLibraryGrid& grid = lib->Grid();
    // Emptying the cache makes the grab below paint the items anew instead of reusing pictures
    // made when the window opened.
    grid.DropImageCache();
    // The first picture the grid paints of the item.
    const QImage shot = grid.viewport()->grab().toImage();
    const TRect& box = grid.Geometry.ImageRect;
    // ImageRect is relative to a cell, so half the sum of its edges is added to the cell's origin
    // and the result turned into viewport coordinates. With an origin of 100 and edges at 10 and
    // 58, x is 134 before FromContent.
    auto centre = [&](int item) {
        const TPoint o = grid.Geometry.CellOrigin(item);
        return grid.FromContent(QPoint(o.X + (box.Left + box.Right) / 2, o.Y + (box.Top + box.Bottom) / 2));
    };
    EXPECT_EQ(QColor(shot.pixel(centre(0))), QColor(0, 255, 0));
    EXPECT_EQ(QColor(shot.pixel(centre(1))), QColor(255, 0, 0)) << "the cross";
    // An image 48 px wide reaches 24 px from its centre, so the offsets 12 and 20 stay inside the
    // box while missing the arms of the cross.
    EXPECT_EQ(QColor(shot.pixel(centre(1) + QPoint(12, 0))), ColorOf(test::AppSettings().Colors.IcoNo)) << "the missing image's box";
    EXPECT_EQ(QColor(shot.pixel(centre(1) + QPoint(0, 20))), ColorOf(test::AppSettings().Colors.IcoNo));
    // Painted again: the same.
    grid.DropImageCache();
    EXPECT_TRUE(grid.viewport()->grab().toImage() == shot);
    ASSERT_EQ(lib->Items().GetIcon(1)->Images().Count(), 1);
    // Painting must leave the stored bytes as they were, although they could not be decoded.
    EXPECT_EQ(lib->Items().GetIcon(1)->Images()[0]->Data(), damaged);

    struct Target {
        const char* name;
        // Counts the dialog's name filters from 1, hence the subtraction below.
        int entry;
        const char* file;
    };
    for (const Target& t : {Target{"copy", 1, "copy.icc"}, Target{"copy", 2, "copy.icl"}}) {
        test::MainModule()->sdLib->Runner = [&](QDialog& d) {
            auto& fd = static_cast<QFileDialog&>(d);
            fd.setDirectory(dir_.path());
            fd.selectNameFilter(fd.nameFilters().value(t.entry - 1));
            // The name is given without an extension; the file looked for afterwards has the one
            // that belongs to the chosen filter.
            fd.selectFile(QString::fromLatin1(t.name));
            d.accept();
            return fd.result();
        };
        main->Action(QStringLiteral("aFileSaveAs"))->trigger();
        ASSERT_TRUE(errors.isEmpty()) << t.file << ": " << errors.join(u'\n').toStdString();
        // The raw file is searched first, so the check does not depend on how the library is read
        // back.
        EXPECT_TRUE(test::ReadWholeFile(Path(QString::fromLatin1(t.file))).contains(damaged)) << t.file;
        auto* back = dynamic_cast<TLibraryWindow*>(main->Opening().OpenDocument(Path(QString::fromLatin1(t.file))));
        ASSERT_TRUE(back) << t.file;
        ASSERT_EQ(Names(*back), QStringList({"GOOD", "BROKEN"})) << t.file;
        ASSERT_EQ(back->Items().GetIcon(1)->Images().Count(), 1) << t.file;
        EXPECT_EQ(back->Items().GetIcon(1)->Images()[0]->Data(), damaged) << t.file;
        // Opening the saved file brought another window to the front. Save As works on the active
        // one, so the next round would otherwise save the copy instead of this library.
        lib->ShowAndActivate();
    }
}

} // namespace
} // namespace glint
