#include "support/Oracle.h"

#include <QString>

#include <gtest/gtest.h>

namespace glint {
namespace {

// The strips beside the program, as an independent reader sees them.
TEST(Strips, ToolbarAndMenuStripsHoldWholeCells)
{
    struct Case {
        const char* file;
        int height;
        int minCells;
    };
    const Case cases[] = {{"buttons.png", 30, 114}, {"menu.png", 16, 114}, {"data/welcome.png", 48, 10}};
    for (const Case& c : cases) {
        QByteArray out;
        ASSERT_TRUE(test::RunOracle(QStringLiteral("identify-im6.q16"),
                                    {QStringLiteral("-format"), QStringLiteral("%w %h"),
                                     QStringLiteral(GLINT_BINARY_DIR "/") + QLatin1String(c.file)},
                                    "imagemagick", &out))
            << c.file;
        const QList<QByteArray> wh = out.trimmed().split(' ');
        ASSERT_EQ(wh.size(), 2) << c.file;
        const int w = wh[0].toInt(), h = wh[1].toInt();
        EXPECT_EQ(h, c.height) << c.file;
        EXPECT_EQ(w % h, 0) << c.file;
        EXPECT_GE(w / h, c.minCells) << c.file;
    }
    QByteArray out;
    ASSERT_TRUE(test::RunOracle(QStringLiteral("identify-im6.q16"),
                                {QStringLiteral("-format"), QStringLiteral("%w %z\\n"),
                                 QStringLiteral(GLINT_BINARY_DIR "/data/blue-bg-64.ico")},
                                "imagemagick", &out));
    for (const char* side : {"16", "30", "48"})
        EXPECT_TRUE(out.contains(QByteArray(side) + ' ')) << side << ": " << out.toStdString();
}

} // namespace
} // namespace glint
