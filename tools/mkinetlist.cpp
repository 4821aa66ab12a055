// Writes the address list of the internet icon search beside the program. It ships empty: the
// addresses come from the site in the setting InetListSite when a search has used up the list.
//   mkinetlist INET-DAT
#include "foundation/internet_urllist.h"

#include <QFile>
#include <QStringList>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkinetlist INET-DAT\n");
        return 2;
    }
    try {
        const QStringList none;
        if (glint::SaveUrlListFile(none, &none, QFile::decodeName(argv[1])) != 0) {
            std::fprintf(stderr, "mkinetlist: the list could not be compressed\n");
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mkinetlist: %s\n", e.what());
        return 1;
    }
    return 0;
}
