#pragma once
// The image orders of the editors' sort commands, free of widgets: each returns the new order as
// the old positions (new position k holds old image order[k]).
#include <QString>

#include <vector>

namespace glint {

struct TSortKey {
    int Width = 0, Height = 0;
    int BitCount = 0; // the directory entry's bit count
    int Depth = 0;    // the image's colour depth
};

// Width ascending, then bit count; bit count ascending, then width.
std::vector<int> OrderBySize(const std::vector<TSortKey>& images);
std::vector<int> OrderByDepth(const std::vector<TSortKey>& images);
std::vector<int> ReversedOrder(int count);
// The order Windows XP expects (the cursor window's table has no 24 px rows); message receives
// the missing formats and the note on images outside the table, empty when there is nothing to say.
std::vector<int> OrderForXP(const std::vector<TSortKey>& images, bool cursorWindow, QString& message);
// The order Windows Vista expects: square images of 4, 8 and 32 bits, each depth from its largest
// side (up to 512) down, one per side; the rest after them. changed is false when the icon is left
// as it was (fewer than two images, all of one format, or none as high as the first is wide) or
// no position holds another format than before.
std::vector<int> OrderForVista(const std::vector<TSortKey>& images, bool& changed);

} // namespace glint
