// Writes the blend table file (data/blend.dat) from the over rule; run by the build.
#include "graphics/blendtable.h"
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkblend OUTPUT\n");
        return 2;
    }
    const auto& table = glint::ComputedBlendTable();
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(table.data(), 1, table.size(), f) != table.size() || std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
