#pragma once
// A DLL built by mingw with three icons of sizes 16, 32 and 48, each its own colour, written as
// whole.dll into the folder (with its sources beside it).
#include "iconformats/icon.h"
#include "support/Oracle.h"
#include "support/SolidIcon.h"

#include <QDir>
#include <QString>

#include <gtest/gtest.h>

namespace glint::test {

inline QString BuildThreeIconModule(const QDir& dir)
{
    QByteArray rc;
    const uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu};
    for (int i = 0; i < 3; ++i) {
        SolidIcon({16, 32, 48}, colours[i])->SaveToFile(dir.filePath(QStringLiteral("i%1.ico").arg(i)));
        rc += QStringLiteral("%1 ICON \"i%2.ico\"\n").arg(i + 1).arg(i).toLatin1();
    }
    WriteWholeFile(dir.filePath("res.rc"), rc);
    WriteWholeFile(dir.filePath("dll.c"), "__declspec(dllexport) int add(int a, int b) { return a + b; }\n");
    const char* gcc = "gcc-mingw-w64-x86-64-win32";
    EXPECT_TRUE(RunOracle(QStringLiteral("x86_64-w64-mingw32-windres"),
                          {QStringLiteral("-I"), dir.path(), dir.filePath("res.rc"), QStringLiteral("-O"),
                           QStringLiteral("coff"), QStringLiteral("-o"), dir.filePath("res.o")},
                          gcc));
    EXPECT_TRUE(RunOracle(QStringLiteral("x86_64-w64-mingw32-gcc"),
                          {QStringLiteral("-shared"), dir.filePath("dll.c"), dir.filePath("res.o"), QStringLiteral("-o"),
                           dir.filePath("whole.dll")},
                          gcc));
    return dir.filePath("whole.dll");
}

} // namespace glint::test
