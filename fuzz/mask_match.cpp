// File-name masks and UTF-8 texts come from users and from files. Input: one flag byte
// (bit 0 fold case, bit 1 read the texts as UTF-8 instead of code page 1251), then the name,
// a line feed, the mask. Each result is checked against an independent answer.
#include "foundation/strings.h"
#include "foundation/cyrillictext.h"
#include "platform/codepage.h"
#include <QStringDecoder>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace glint;

namespace {

std::vector<char32_t> Points(const QString& s) {
    std::vector<char32_t> out;
    for (qsizetype k = 0; k < s.size(); ++k) {
        if (s[k].isHighSurrogate() && k + 1 < s.size() && s[k + 1].isLowSurrogate()) {
            out.push_back(QChar::surrogateToUcs4(s[k], s[k + 1]));
            ++k;
        } else {
            out.push_back(s[k].unicode());
        }
    }
    return out;
}

char32_t Upper(char32_t c) {
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 0x430 && c <= 0x44F) return c - 0x20; // Cyrillic a..ya
    if (c == 0x451) return 0x401;                  // yo
    return c;
}

bool Letter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= 0x410 && c <= 0x44F) || c == 0x401 ||
           c == 0x451;
}

// Dynamic programming over (mask position, name position), one row at a time.
bool Reference(const QString& name, const QString& mask, bool fold) {
    if (name == mask || mask == QStringLiteral("*")) return true;
    if (name.isEmpty() || mask.isEmpty()) return false;
    std::vector<char32_t> s = Points(name), m = Points(mask);
    if (fold) {
        for (auto& c : s) c = Upper(c);
        for (auto& c : m) c = Upper(c);
    }
    const size_t n = s.size();
    std::vector<char> next(n + 1, 0), cur(n + 1, 0);
    next[n] = 1; // empty mask rest matches only the empty name rest
    for (size_t i = m.size(); i-- > 0;) {
        const char32_t mc = m[i];
        for (size_t p = n + 1; p-- > 0;) {
            if (mc == '*') {
                cur[p] = next[p] || (p < n && cur[p + 1]);
            } else if (p == n) {
                cur[p] = 0;
            } else {
                const char32_t c = s[p];
                const bool one = c == mc || mc == '@' || (mc == '#' && c >= '0' && c <= '9') ||
                                 (mc == '?' && Letter(c));
                cur[p] = one && next[p + 1];
            }
        }
        std::swap(cur, next);
    }
    return next[0];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray all(reinterpret_cast<const char*>(data), qsizetype(size));

    // Strict UTF-8: same text as Qt's decoder when the input is valid, empty when it is not.
    {
        const QString ours = Utf8ToWide(all);
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                         QStringDecoder::Flag::ConvertInitialBom);
        const QString theirs = decoder.decode(all);
        if (decoder.hasError()) {
            if (!ours.isEmpty()) std::abort();
        } else if (ours != theirs || (!all.isEmpty() && ours.toUtf8() != all)) {
            std::abort();
        }
    }

    if (size < 1) return 0;
    const uint8_t flags = data[0];
    const QByteArray rest = all.mid(1);
    const qsizetype cut = rest.indexOf('\n');
    const QByteArray nameBytes = cut < 0 ? rest : rest.left(cut);
    const QByteArray maskBytes = cut < 0 ? QByteArray() : rest.mid(cut + 1);
    const bool fold = flags & 1;
    const QString name = (flags & 2) ? Utf8ToWide(nameBytes) : FromCp1251(nameBytes);
    const QString mask = (flags & 2) ? Utf8ToWide(maskBytes) : FromCp1251(maskBytes);
    if (MatchesFileMask(name, mask, fold) != Reference(name, mask, fold)) std::abort();
    return 0;
}
