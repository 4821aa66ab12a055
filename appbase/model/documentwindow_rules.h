#pragma once
// The rules of document captions, the "Open Files" list and tab cycling, apart from any window.
#include "platform/colors.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace glint {

inline constexpr int kMaxCaption = 40;
inline const QString kProductName = QStringLiteral("Glintmark");

// Two names of one file: the same text, or the same file once links and dots are resolved.
bool SameFile(const QString& a, const QString& b);

// Longer than 40 characters: the first 19, "...", the last 20.
QString ShortenCaption(const QString& text);
// A tab shows "&" literally: every "&" doubled.
QString TabCaptionText(const QString& caption);
// "Glintmark - caption", or the product name alone for no document.
QString MainCaptionText(const QString& documentCaption, bool hasDocument);
// name + " " + N for the first N = 1, 2, ... that begins no caption of the list.
QString UniqueCaption(const QString& name, const QStringList& captions);

// The "Open Files" menu for D documents: items 0..WindowMenuLastItem are shown (-1: none), and
// "&All Files..." is shown above eight documents.
int WindowMenuLastItem(int documentCount);
bool WindowMenuShowsAll(int documentCount);
QString WindowMenuCaption(int index, const QString& caption);
// The tab after (or before) current, wrapping; -1 with fewer than two tabs.
int CycleTab(int current, int count, bool forward);

// The drawing colours handed from the editor left to the editor entered.
struct TKeptColors {
    TColor A = 0xFFFFFF;
    TColor B = 0;
    uint8_t AlphaA = 255;
    uint8_t AlphaB = 0;
};
// What the document being left gives: an editor its colours (alphas only from a 32-bit image);
// anything else, or nothing, makes colour A white.
struct TLeavingColors {
    bool IsEditor = false;
    TColor A = 0, B = 0;
    uint8_t AlphaA = 255, AlphaB = 0;
    bool Image32 = false;
};
void HandOverColors(const TLeavingColors& leaving, TKeptColors& kept);

} // namespace glint
