#pragma once
// Names in several scripts and the bytes a file holds for each: Windows-1252 where the page holds
// the name, UTF-8 otherwise. The bytes are written out by hand (or by Qt's own UTF-8 encoder), not
// by the program's encoder.
#include <QByteArray>
#include <QString>

#include <vector>

namespace glint::test {

struct ScriptName {
    const char* what;
    QString text;
    QByteArray stored;
};

inline const std::vector<ScriptName>& ScriptNames()
{
    static const std::vector<ScriptName> names = [] {
        auto utf8 = [](const char16_t* s) {
            const QString text = QString::fromUtf16(s);
            return ScriptName{"", text, text.toUtf8()};
        };
        std::vector<ScriptName> out;
        out.push_back({"Latin", QStringLiteral("Layer 1"), QByteArray("Layer 1")});
        out.push_back({"accented Latin", QString::fromUtf16(u"Caf\u00e9 No\u00ebl \u20ac"),
                       QByteArray("Caf\xe9 No\xebl \x80")});
        ScriptName cyrillic = utf8(u"\u0421\u043b\u043e\u0439 1");
        cyrillic.what = "Cyrillic";
        out.push_back(cyrillic);
        ScriptName cjk = utf8(u"\u56fe\u5c42 2");
        cjk.what = "CJK";
        out.push_back(cjk);
        ScriptName mixed = utf8(u"\u0421\u043b\u043e\u0439 1 \u56fe\u5c42");
        mixed.what = "Cyrillic and CJK";
        out.push_back(mixed);
        ScriptName emoji = utf8(u"Icon \U0001F3A8");
        emoji.what = "emoji";
        out.push_back(emoji);
        // An old file's Windows-1252 bytes that are not UTF-8, 0x81 (no character in the page)
        // included: read as the page, they go back the same.
        out.push_back({"Windows-1252 bytes, not UTF-8", QString::fromUtf16(u"Na\u00efve \u2018x\u2019 \u0081"),
                       QByteArray("Na\xefve \x91x\x92 \x81")});
        // Its Windows-1252 bytes C3 A9 would read back as UTF-8 "é": stored as UTF-8.
        out.push_back({"page bytes that look like UTF-8", QString::fromUtf16(u"\u00c3\u00a9tude"),
                       QByteArray("\xc3\x83\xc2\xa9tude")});
        return out;
    }();
    return names;
}

} // namespace glint::test
