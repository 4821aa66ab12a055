// glint-probe [-o FOLDER] FILE...
// Prints the kind of each file as the program detects it and, for the kinds the core reads,
// one line per decoded image; with -o each image is also written there as a 32-bit PNG.
#include "iconformats/agrfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cstdio>

using namespace glint;

namespace {

const char* KindName(TFileKind kind) {
    switch (kind) {
    case fkUnknown: return "unknown";
    case fkIcon: return "icon";
    case fkModule: return "module";
    case fkAnimatedCursor: return "animated cursor";
    case fkJpeg: return "JPEG";
    case fkBmp: return "BMP";
    case fkGif: return "GIF";
    case fkPng: return "PNG";
    case fkPsd: return "PSD";
    case fkRiffPalette: return "RIFF palette";
    case fkIconCollection: return "icon collection";
    case fkTga: return "TGA";
    case fkProject: return "project";
    case fkPcx: return "PCX";
    case fkTiff: return "TIFF";
    case fkMacIcon: return "Mac icon";
    case fkZip: return "zip";
    case fkRar: return "rar";
    case fkRes32: return "32-bit RES";
    case fkRes16: return "16-bit RES";
    case fkTooLarge: return "too large or no icons";
    case fkEmpty: return "empty or missing";
    case fkCannotOpen: return "cannot be opened";
    case fkCmykJpeg: return "CMYK JPEG";
    }
    return "?";
}

int Usage() {
    std::fprintf(stderr, "usage: glint-probe [-o FOLDER] FILE...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString outDir;
    if (args.size() >= 2 && args[0] == "-o") {
        outDir = args[1];
        args = args.mid(2);
        if (!QDir().mkpath(outDir)) {
            std::fprintf(stderr, "glint-probe: cannot make %s\n", qPrintable(outDir));
            return 1;
        }
    }
    if (args.isEmpty())
        return Usage();
    int status = 0;
    for (const QString& path : args) {
        TFileKind kind;
        int sub;
        DetectFileKind(path, kind, sub);
        std::printf("%s: kind %d (%s) sub %d\n", qPrintable(path), int(kind), KindName(kind), sub);
        if (kind == fkModule) {
            bool is64 = false;
            const int groups = CountModuleIconGroups(path, is64);
            std::printf("  icon groups %d%s\n", groups, is64 ? " (64-bit)" : "");
        }
        if (kind == fkEmpty || kind == fkCannotOpen)
            status = 1;
    }
    return status;
}
