/*
 * Checks the built shortcuts file through crudini, so the project's own ini reader plays no part.
 * Each menu item's stored number must equal the code KeySequenceToShortCut gives for its key text,
 * and an item listed with empty text must hold the code of an empty key sequence.
 */
#include "appbase/model/hotkeys.h"
#include "support/Oracle.h"

#include <QKeySequence>

#include <gtest/gtest.h>

namespace glint {
namespace {

// The default shortcuts file the build makes, read by another ini reader.
TEST(HotkeysDefaults, FileHoldsTheMenuShortcuts)
{
    const QString file = QStringLiteral(GLINT_BINARY_DIR "/data/hotkeys.def");
    struct Case {
        const char* item;
        const char* keys;
    };
    const Case cases[] = {
        {"aFileOpen", "Ctrl+O"},
        {"aEditUndo", "Ctrl+Z"},
        {"aDisplayGrid", "Ctrl+G"},
        {"aFileNewCursor", ""},
    };
    for (const Case& c : cases) {
        QByteArray out;
        ASSERT_TRUE(test::RunOracle(QStringLiteral("crudini"),
                                    {QStringLiteral("--get"), file, QStringLiteral("Hotkeys"), QLatin1String(c.item)},
                                    "crudini", &out));
        const int code = KeySequenceToShortCut(QKeySequence(QString::fromLatin1(c.keys)));
        EXPECT_EQ(out.trimmed(), QByteArray::number(code)) << c.item;
    }
    QByteArray open;
    test::RunOracle(QStringLiteral("crudini"), {QStringLiteral("--get"), file, QStringLiteral("Hotkeys"), QStringLiteral("aFileOpen")},
                    "crudini", &open);
    // A literal number, so that a change in KeySequenceToShortCut made together with the file
    // still shows: 16384 + 79 = 16463.
    EXPECT_EQ(open.trimmed(), QByteArray("16463")); // Ctrl (0x4000) + 'O'
}

} // namespace
} // namespace glint
