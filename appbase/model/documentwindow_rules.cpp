/*
 * Computes captions, menu entries, the next tab and the colours passed between editors from the
 * arguments given, keeping no state. SameFile also asks the file system, and HandOverColors writes
 * into the caller's kept colours.
 */
#include "appbase/model/documentwindow_rules.h"

#include "foundation/strings.h"

#include <QFileInfo>

#include <algorithm>

namespace glint {

bool SameFile(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (a == b)
        return true;
    // canonicalFilePath is empty for a file that does not exist, so without the empty check two
    // different missing files would count as one.
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

QString ShortenCaption(const QString& text)
{
    return ShortenMiddle(text, kMaxCaption);
}

QString TabCaptionText(const QString& caption)
{
    return ReplaceAll(caption, QStringLiteral("&"), QStringLiteral("&&"));
}

QString MainCaptionText(const QString& documentCaption, bool hasDocument)
{
    return hasDocument ? kProductName + QStringLiteral(" - ") + documentCaption : kProductName;
}

QString UniqueCaption(const QString& name, const QStringList& captions)
{
    for (int n = 1;; ++n) {
        const QString candidate = name + QLatin1Char(' ') + QString::number(n);
        // The prefix test also rejects a number that begins a longer one: with "Icon 12" open,
        // "Icon 1" is taken and "Icon 2" is returned.
        const bool taken = std::any_of(captions.begin(), captions.end(),
                                       [&](const QString& c) { return c.startsWith(candidate); });
        if (!taken)
            return candidate;
    }
}

int WindowMenuLastItem(int documentCount)
{
    return std::min(documentCount - 1, 8);
}

bool WindowMenuShowsAll(int documentCount)
{
    return documentCount > 8;
}

QString WindowMenuCaption(int index, const QString& caption)
{
    // The caption goes in last, so a "%1" inside it is not replaced by the number.
    return QStringLiteral("&%1. %2").arg(index + 1).arg(caption);
}

int CycleTab(int current, int count, bool forward)
{
    if (count < 2)
        return -1;
    if (forward)
        return current + 1 >= count ? 0 : current + 1;
    return current <= 0 ? count - 1 : current - 1;
}

void HandOverColors(const TLeavingColors& leaving, TKeptColors& kept)
{
    if (!leaving.IsEditor) {
        kept.A = 0xFFFFFF;
        return;
    }
    kept.A = leaving.A;
    kept.B = leaving.B;
    if (leaving.Image32) {
        kept.AlphaA = leaving.AlphaA;
        kept.AlphaB = leaving.AlphaB;
    }
}

} // namespace glint
