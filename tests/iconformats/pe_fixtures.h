/*
 * Builds a set of small Windows modules once per test process and asks outside tools what they
 * hold, so that tests can compare the program's reading with independent ones. PeFixtures::Get
 * runs the whole build on first use, into a temporary directory that later calls share. The build
 * goes from pictures through icons, a resource script and object files to linked modules, and
 * later steps read the files that earlier ones left. The free functions run the tools on a path
 * and hand back their output; Pefile needs the script that the build writes, so it goes through
 * Get too.
 */
#pragma once
// Windows modules built at test time with Debian's mingw-w64 tools from a resource script and
// icotool-made icons and cursors, and the oracles that read them: python3-pefile and wrestool.
#include "support/Oracle.h"
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace glint::test {

// The modules: m32.dll, m64.dll (resources before .reloc, symbols kept), app32.exe and app64.exe
// (stripped, no relocations: resources last), signed32.exe (app32.exe signed by osslsigncode).
// Icons: a.ico (1, 4, 8, 24, 32 bits and a 256-pixel PNG), small.ico (16 px), large.ico (a
// 128-pixel 24-bit image), c.cur (two images, hot spot 3,5).
class PeFixtures {
public:
    static const PeFixtures& Get() {
        // The static is initialised on the first call, so the first test that asks pays for the
        // slow build, and the directory is removed when the process ends. A test that saves into
        // one of these modules must work on a copy, or later tests would read the altered file.
        static std::unique_ptr<PeFixtures> f = [] {
            // The constructor is private, so std::make_unique could not call it; this lambda
            // stands in a member function and may.
            auto p = std::unique_ptr<PeFixtures>(new PeFixtures);
            p->Build();
            return p;
        }();
        return *f;
    }
    QString Path(const QString& name) const { return dir_.path() + "/" + name; }
    QString Dir() const { return dir_.path(); }

private:
    PeFixtures() = default;
    void Build() {
        const QString d = dir_.path() + "/";
        auto convert = [](QStringList args) { RunOracle("convert-im6.q16", args, "imagemagick"); };
        // The number of colours decides the depth of each icon image: two colours here fit 1 bit,
        // the 12 and 200 below fit 4 and 8 bits. The seeds keep the plasma pictures the same from
        // run to run.
        convert({"-size", "16x16", "xc:none", "-fill", "red", "-draw", "rectangle 2,2 10,10", "PNG32:" + d + "b1.png"});
        convert({"-seed", "1", "-size", "32x32", "plasma:fractal", "-colors", "12", "PNG32:" + d + "b4.png"});
        convert({"-seed", "2", "-size", "48x48", "plasma:fractal", "-colors", "200", "PNG32:" + d + "b8.png"});
        convert({"-seed", "3", "-size", "64x64", "plasma:fractal", "PNG32:" + d + "b24.png"});
        convert({"-size", "24x24", "radial-gradient:red-none", "PNG32:" + d + "b32.png"});
        convert({"-seed", "4", "-size", "256x256", "plasma:fractal", "-alpha", "set", "-channel", "A", "-evaluate",
                 "set", "60%", "+channel", "PNG32:" + d + "big.png"});
        convert({"-seed", "5", "-size", "128x128", "plasma:fractal", "PNG32:" + d + "b128.png"});
        // The images keep the order of the arguments, which puts the 256-pixel one last, at index
        // 5. The -r option stores that PNG as it is instead of converting it to a bitmap.
        RunOracle("icotool", {"-c", "-o", d + "a.ico", d + "b1.png", d + "b4.png", d + "b8.png", d + "b24.png",
                              d + "b32.png", "-r", d + "big.png"}, "icoutils");
        RunOracle("icotool", {"-c", "-o", d + "small.ico", d + "b1.png"}, "icoutils");
        RunOracle("icotool", {"-c", "-o", d + "large.ico", d + "b128.png"}, "icoutils");
        RunOracle("icotool", {"-c", "--cursor", "-X", "3", "-Y", "5", "-o", d + "c.cur", d + "b1.png", d + "b32.png"},
                  "icoutils");
        // Language 9 with sublanguage 1 is 1 * 1024 + 9 = 1033, and 7 with 1 is 1031. Icon group 1
        // therefore exists twice under one name, with six images in English and one in German.
        WriteWholeFile(d + "res.rc",
                       "LANGUAGE 9, 1\n"
                       "1 ICON \"a.ico\"\n"
                       "APPICON ICON \"small.ico\"\n"
                       "7 CURSOR \"c.cur\"\n"
                       "ARROW CURSOR \"c.cur\"\n"
                       "LANGUAGE 7, 1\n"
                       "1 ICON \"small.ico\"\n"
                       "LANGUAGE 9, 1\n"
                       "1 VERSIONINFO\nBEGIN\nEND\n");
        // The two variables have no initial value, so they take address space but no bytes in the
        // file. The mask keeps the index within the 4096 bytes of the buffer.
        WriteWholeFile(d + "dll.c",
                       "int counter;\nstatic char buffer[4096];\n"
                       "__declspec(dllexport) int add(int a, int b) { buffer[a & 4095] = (char)b; return a + b + counter; }\n");
        WriteWholeFile(d + "main.c", "int counter;\nint main(int argc, char** argv) { return argc + counter; }\n");
        for (const char* bits : {"32", "64"}) {
            const QString prefix = QString(bits) == "32" ? "i686-w64-mingw32-" : "x86_64-w64-mingw32-";
            const char* gcc = QString(bits) == "32" ? "gcc-mingw-w64-i686-win32" : "gcc-mingw-w64-x86-64-win32";
            const QString obj = d + "res" + bits + ".o";
            RunOracle(prefix + "windres", {"-I", d, d + "res.rc", "-O", "coff", "-o", obj}, gcc);
            RunOracle(prefix + "gcc", {"-shared", d + "dll.c", obj, "-o", d + "m" + bits + ".dll"}, gcc);
            // With neither symbols nor relocations behind them, the resources can grow at the end
            // of the file, which the test that saves a larger icon needs.
            RunOracle(prefix + "gcc", {"-s", "-Wl,--disable-reloc-section", d + "main.c", obj, "-o",
                                       d + "app" + bits + ".exe"}, gcc);
        }
        // The key is left unencrypted by -nodes, so the signing step needs no password.
        RunOracle("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", d + "key.pem", "-out",
                              d + "cert.pem", "-subj", "/CN=Glintmark test", "-days", "2"}, "openssl");
        RunOracle("osslsigncode", {"sign", "-certs", d + "cert.pem", "-key", d + "key.pem", "-in", d + "app32.exe",
                                   "-out", d + "signed32.exe"}, "osslsigncode");
        // The script walks the three levels type, name and language. An entry without a text name
        // gives its number as text, so type 14 becomes "14", the form the tests compare.
        // "checksum" is computed from the file, "stored" is the value in its header.
        WriteWholeFile(d + "pe.py", R"(import hashlib, json, sys
import pefile
pe = pefile.PE(sys.argv[1])
def key(e):
    return str(e.name) if e.name is not None else str(e.id)
res = []
if hasattr(pe, 'DIRECTORY_ENTRY_RESOURCE'):
    for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        for n in t.directory.entries:
            for l in n.directory.entries:
                s = l.data.struct
                data = pe.get_data(s.OffsetToData, s.Size)
                res.append({'type': key(t), 'name': key(n), 'lang': l.id, 'size': s.Size,
                            'sha': hashlib.sha256(data).hexdigest()})
sections = [{'name': s.Name.rstrip(b'\0').decode('latin-1'), 'va': s.VirtualAddress, 'raw': s.SizeOfRawData,
             'sha': hashlib.sha256(s.get_data()).hexdigest()} for s in pe.sections]
print(json.dumps({'checksum': pe.generate_checksum(), 'stored': pe.OPTIONAL_HEADER.CheckSum,
                  'resources': res, 'sections': sections}))
)");
    }
    QTemporaryDir dir_;
};

// What pefile reads from a module.
inline QJsonObject Pefile(const QString& path) {
    // Output that is not a JSON object gives an empty object, so a caller has to check that it got
    // any resources.
    QByteArray out;
    RunOracle("/usr/bin/python3", {PeFixtures::Get().Path("pe.py"), path}, "python3-pefile", &out);
    return QJsonDocument::fromJson(out).object();
}

inline QString Sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The raw bytes wrestool extracts for one resource.
inline QByteArray WrestoolRaw(const QString& path, const QString& type, const QString& name, int language) {
    QByteArray out;
    // A leading + tells wrestool that the argument is a text name: MAIN becomes +MAIN, while 14
    // stays a number. The first character decides, so neither string may be empty.
    const QString t = type.at(0).isDigit() ? type : "+" + type;
    const QString n = name.at(0).isDigit() ? name : "+" + name;
    RunOracle("wrestool", {"-x", "--raw", "-t", t, "-n", n, "-L", QString::number(language), path}, "icoutils",
              &out);
    return out;
}

// The ICO file wrestool rebuilds from the icon group of the name (and language, when given),
// written into folder, and icotool's listing of it.
inline QByteArray GroupIco(const QString& module, const QString& name, int language, const QString& folder,
                           QByteArray* listing = nullptr) {
    QStringList args{"-x", "-t", "14", "-n", name.at(0).isDigit() ? name : "+" + name};
    // Language 0 means no filter, which is enough for a name that exists in one language.
    if (language) args << "-L" << QString::number(language);
    QByteArray ico;
    RunOracle("wrestool", args << module, "icoutils", &ico);
    // The file name is fixed, so a second call with the same folder replaces the first result.
    const QString path = folder + "/group.ico";
    WriteWholeFile(path, ico);
    if (listing) RunOracle("icotool", {"-l", path}, "icoutils", listing);
    return ico;
}

} // namespace glint::test
