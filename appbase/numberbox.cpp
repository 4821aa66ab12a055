/*
 * Lets a number outside the range be typed and reads it as the nearest limit. Both overrides use
 * one parser, which strips prefix and suffix and reports unfinished input apart from wrong input:
 * validate accepts whatever number it parses, and valueFromText does the clamping.
 */
#include "appbase/numberbox.h"

#include "foundation/strings.h"

#include <algorithm>

namespace glint {

namespace {

// The number without the box's prefix and suffix; false when it is no whole decimal number (an
// optional sign, then digits) of 32 bits.
bool ReadTyped(const QString& text, const QString& prefix, const QString& suffix, int& value, bool& partial)
{
    QString t = text;
    if (!prefix.isEmpty() && t.startsWith(prefix))
        t.remove(0, prefix.size());
    if (!suffix.isEmpty() && t.endsWith(suffix))
        t.chop(suffix.size());
    t = t.trimmed();
    partial = t.isEmpty() || t == QLatin1String("-") || t == QLatin1String("+");
    // Leaving here also keeps front() below off an empty string.
    if (partial)
        return false;
    const qsizetype digits = t.size() - (t.front() == u'-' || t.front() == u'+' ? 1 : 0);
    if (!std::all_of(t.end() - digits, t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return false;
    return ValInt(t, value);
}

} // namespace

QValidator::State TNumberBox::validate(QString& text, int&) const
{
    int value = 0;
    bool partial = false;
    if (ReadTyped(text, prefix(), suffix(), value, partial))
        return QValidator::Acceptable;
    return partial ? QValidator::Intermediate : QValidator::Invalid;
}

int TNumberBox::valueFromText(const QString& text) const
{
    int value = 0;
    bool partial = false;
    // Unfinished text such as a lone "-" reads as the minimum.
    if (!ReadTyped(text, prefix(), suffix(), value, partial))
        return minimum();
    return std::clamp(value, minimum(), maximum());
}

} // namespace glint
