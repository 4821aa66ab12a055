#pragma once
// File kinds by size and first bytes, and the icon-group counts of Windows modules.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace glint {

class TStream;

// The codes every open path dispatches on; 3 and 24 are never returned by DetectFileKind.
// What each kind is read and written with: iconformats/fileformats.h.
enum TFileKind : int {
    fkUnknown = 0,          // also files of 1 to 4 bytes
    fkIcon = 1,             // sub-value: directory type 0/1/2, or 4 for the old single-image layout
    fkModule = 2,           // sub-value: 1 NE (16-bit), 2 PE (32/64-bit)
    fkAnimatedCursor = 4,
    fkJpeg = 5,             // sub-value: colour components of the first frame, -1 when none found
    fkBmp = 6,
    fkGif = 7,
    fkPng = 8,
    fkPsd = 9,              // sub-value: the version
    fkRiffPalette = 10,
    fkIconCollection = 11,
    fkTga = 12,
    fkProject = 13,         // sub-value: the flag byte after the magic
    fkPcx = 14,
    fkTiff = 15,            // sub-value 42
    fkMacIcon = 16,
    fkZip = 17,
    fkRar = 18,
    fkRes32 = 19,
    fkRes16 = 20,
    fkTooLarge = 21,        // or a Mac file without icon types
    fkEmpty = 22,           // empty or missing
    fkCannotOpen = 23,
    fkAnimatedGif = 24,     // a GIF of several frames, marked so by the main window
    fkCmykJpeg = 25,        // sub-value 4
    // Kinds from here on are given by the format registry to the entries it adds.
    fkFirstRegistered = 64,
};

// The largest icon or JPEG the kind check passes on; a larger one is fkTooLarge.
constexpr int64_t LargestEditorFile = 52428800;

// Never raises. While a TFileMappingStream::TReadOnce of the path lives, the kind is looked for
// in its bytes and the file is not opened again.
void DetectFileKind(const QString& path, TFileKind& kind, int& subValue);
// The same over a stream from its start; the stream's size stands for the file size.
void DetectStreamKind(TStream& stream, TFileKind& kind, int& subValue);

// Probes over an open file. Each puts the position back where it found it, except
// GetJpegComponents, which walks from offset 0 and stops where the walk ended.
bool IsTgaHeader(TStream& file, int64_t size);
bool HasMacIconTypes(TStream& file, int64_t size);
bool IsMacResourceLayout(TStream& file);
int GetJpegComponents(TStream& file);

// Icon groups of a 16-bit (NE) or 32/64-bit (PE32, PE32+) module: the count, or -1 when the
// file is no such module or has no resource table. is64 is set for PE32+.
int CountModuleIconGroups(const QString& path, bool& is64);
bool HasModuleIconGroups(const QString& path);
// The same walks over a module held in memory.
int CountModuleIconGroups(const uint8_t* data, size_t size, bool& is64);
bool HasModuleIconGroups(const uint8_t* data, size_t size);
// Both in one walk.
int CountModuleIconGroups(const uint8_t* data, size_t size, bool& is64, bool& hasGroups);

// Why a module's resources cannot all be read: its headers or resource table are damaged, or the
// file ends before its resources do. Empty for a whole module and for a file that is no module.
QString ModuleResourceDamage(const QString& path);
QString ModuleResourceDamage(const uint8_t* data, size_t size);
// The damage of a module file that ends, at held bytes, before its resources do.
QString ModuleCutShort(int64_t held);
// A module's damage with, when groups is above 0, that so many of its icon groups name images it
// does not hold.
QString WithGroupsWithoutImages(const QString& damage, int groups);

} // namespace glint
