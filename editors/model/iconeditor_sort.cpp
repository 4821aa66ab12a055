/*
 * Computes new orders for an icon's images without moving them. Each result is a permutation: the
 * value at place i is the present index of the image that belongs there. The size and depth orders
 * are stable sorts, while the XP and Vista orders pick images by a fixed scheme and let AppendRest
 * add the remainder, so no image is lost.
 */
#include "editors/model/iconeditor_sort.h"

#include <QStringList>

#include <algorithm>
#include <numeric>

namespace glint {

namespace {

std::vector<int> Identity(int count)
{
    // A negative count gives an empty order instead of a huge allocation.
    std::vector<int> order(size_t(std::max(0, count)));
    std::iota(order.begin(), order.end(), 0);
    return order;
}

template <typename Less>
std::vector<int> SortedOrder(const std::vector<TSortKey>& images, Less less)
{
    std::vector<int> order = Identity(int(images.size()));
    // The sort is stable, so images with equal keys keep their present order and sorting again
    // changes nothing.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(images[size_t(a)], images[size_t(b)]); });
    return order;
}

// The rest of the images, in their present order, after those taken.
void AppendRest(std::vector<int>& order, const std::vector<bool>& taken)
{
    for (size_t i = 0; i < taken.size(); ++i)
        if (!taken[i])
            order.push_back(int(i));
}

} // namespace

std::vector<int> OrderBySize(const std::vector<TSortKey>& images)
{
    // Height plays no part. Width and depth pairs 32/8, 16/32 and 32/4 give the order 1, 2, 0.
    return SortedOrder(images, [](const TSortKey& a, const TSortKey& b) {
        return a.Width != b.Width ? a.Width < b.Width : a.BitCount < b.BitCount;
    });
}

std::vector<int> OrderByDepth(const std::vector<TSortKey>& images)
{
    // The same three pairs, 32/8, 16/32 and 32/4, give 2, 0, 1 here.
    return SortedOrder(images, [](const TSortKey& a, const TSortKey& b) {
        return a.BitCount != b.BitCount ? a.BitCount < b.BitCount : a.Width < b.Width;
    });
}

std::vector<int> ReversedOrder(int count)
{
    std::vector<int> order = Identity(count);
    std::reverse(order.begin(), order.end());
    return order;
}

std::vector<int> OrderForXP(const std::vector<TSortKey>& images, bool cursorWindow, QString& message)
{
    struct Row {
        int Side, Bits;
        bool Reported;
    };
    std::vector<Row> rows;
    // Rows run from low to high depth and, within a depth, from large to small. Side 24 has a
    // place in icons but is not reported when absent; in a cursor window it has no row, so such
    // images count as left over.
    for (const int bits : {4, 8, 32})
        for (const int side : {48, 32, 24, 16})
            if (side != 24)
                rows.push_back({side, bits, true});
            else if (!cursorWindow)
                rows.push_back({side, bits, false});

    std::vector<int> order;
    std::vector<bool> taken(images.size(), false);
    QStringList missing;
    for (const Row& row : rows) {
        bool found = false;
        for (size_t i = 0; i < images.size() && !found; ++i) {
            const TSortKey& k = images[i];
            // A row takes the first free match, so a second image of the same format stays untaken
            // and ends up in the rest.
            if (!taken[i] && k.Width == row.Side && k.Height == row.Side && k.BitCount == row.Bits) {
                taken[i] = true;
                order.push_back(int(i));
                found = true;
            }
        }
        if (!found && row.Reported)
            missing << QStringLiteral("%1x%1x%2bpp").arg(row.Side).arg(row.Bits);
    }
    // Has to be read before AppendRest, which fills the order up to the full count.
    const bool leftOver = order.size() < images.size();
    AppendRest(order, taken);

    message.clear();
    if (!missing.isEmpty())
        message = QStringLiteral("Not found: %1 formats.").arg(missing.join(QStringLiteral(", ")));
    if (leftOver) {
        if (!message.isEmpty())
            message += QLatin1Char('\n');
        message += QStringLiteral("Non-standard formats exists.");
    }
    return order;
}

std::vector<int> OrderForVista(const std::vector<TSortKey>& images, bool& changed)
{
    // Set before the early returns, which hand back the present order and so must report no
    // change.
    changed = false;
    const int n = int(images.size());
    if (n < 2)
        return Identity(n);
    const TSortKey& first = images.front();
    bool allSame = true, someFits = false;
    for (const TSortKey& k : images) {
        allSame = allSame && k.Width == first.Width && k.Height == first.Height && k.Depth == first.Depth;
        someFits = someFits || k.Height == first.Width;
    }
    if (allSame || !someFits)
        return Identity(n);

    std::vector<int> order;
    std::vector<bool> taken(images.size(), false);
    for (const int depth : {4, 8, 32}) {
        // Starting at 513 admits widths up to 512. The bound then drops to the width just taken,
        // so every pass finds the next smaller size and a duplicate is left to AppendRest: at 32
        // bits, squares of 48, 256 and 48 give 1, 0 and then 2.
        for (int bound = 513;;) {
            int best = -1;
            for (int i = 0; i < n; ++i) {
                const TSortKey& k = images[size_t(i)];
                if (!taken[size_t(i)] && k.Width == k.Height && k.Depth == depth && k.Width < bound &&
                    (best < 0 || k.Width > images[size_t(best)].Width))
                    best = i;
            }
            if (best < 0)
                break;
            taken[size_t(best)] = true;
            order.push_back(best);
            bound = images[size_t(best)].Width;
        }
    }
    AppendRest(order, taken);
    // Compares formats, not indices, so an order that merely swaps images of equal size and depth
    // does not count as a change.
    for (int i = 0; i < n && !changed; ++i) {
        const TSortKey& was = images[size_t(i)];
        const TSortKey& now = images[size_t(order[size_t(i)])];
        changed = was.Width != now.Width || was.Height != now.Height || was.Depth != now.Depth;
    }
    return order;
}

} // namespace glint
