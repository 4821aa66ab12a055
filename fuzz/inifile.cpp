// Ini text from outside: parse, read every key, edit, and check that the bytes of a file nobody
// edited come back unchanged.
#include "platform/inifile.h"

#include <QStringList>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    glint::TMemIniFile ini(QStringLiteral("/nonexistent/fuzz.ini"));
    ini.LoadFromBytes(bytes);
    if (ini.ToBytes() != bytes)
        std::abort();
    QStringList sections, keys;
    ini.ReadSections(sections);
    for (const QString& s : sections) {
        ini.ReadSection(s, keys);
        for (const QString& k : keys)
            (void)ini.ReadInteger(s, k, 0);
    }
    try {
        const QString sec = sections.isEmpty() ? QStringLiteral("S") : sections.first();
        ini.WriteString(sec, QStringLiteral("FuzzKey"), QStringLiteral("v\u00e9\u0416"));
        if (ini.ReadString(sec, QStringLiteral("fuzzkey"), QString()) != QStringLiteral("v\u00e9\u0416"))
            std::abort();
        ini.EraseSection(sec);
        if (ini.SectionExists(sec))
            std::abort();
    } catch (const glint::EIniFileException&) {
        // names from the file may be unusable for writing; that is a clean refusal
    }
    return 0;
}
