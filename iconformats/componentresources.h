#pragma once
// Reads compiled resource files (.res) and component palette images (.dcr, of the 32-bit RES
// layout or the old 16-bit layout) into icon libraries, cursor libraries or one icon, without
// changing the files.
#include <QString>

namespace glint {

class TIcon;
class TCursorLibrary;
class TIconLibrary;
class TMemoryStream;
class TStream;

// Files under this size are not read at all.
constexpr int MinDcrFileSize = 76;

// The icons found are added to the library. A 32-bit file that yields none through the resource
// reader is walked entry by entry for bitmaps; errors of that walk and of the 16-bit path reach
// the caller. Files of another kind or too short add nothing.
void LoadDcrFileToIconLibrary(const QString& fileName, TIconLibrary& library);
// The same over a stream standing for the file, from its start.
void LoadDcrStreamToIconLibrary(TStream& stream, TIconLibrary& library);
// The cursors of a 32-bit file; nothing the file holds raises (a file that cannot be opened does).
void LoadDcrFileToCursorLibrary(const QString& fileName, TCursorLibrary& library);
void LoadDcrStreamToCursorLibrary(TStream& stream, TCursorLibrary& library);
// Every image of every icon the file gives is appended to the icon's images.
void LoadDcrFileToIcon(const QString& fileName, TIcon& icon);

// The resource reader: one icon per icon or cursor group and one per bitmap. A group takes the
// images its directory names; images no directory claims form icons by position (those since the
// previous group go to the next group that claims none). Damaged items are skipped. True when an
// icon was added.
bool LoadResIconsToLibrary(TStream& stream, TIconLibrary& library);
// The same for cursor images and cursor groups only.
bool LoadResCursorsToLibrary(TStream& stream, TCursorLibrary& library);

// Checks the first resource of a 16-bit file and copies it into out: name, flags, data size,
// bitmap header, colour table and the pixel data, completed with zeros where the file ends early.
// Raises Exception with the reason.
void ReadDcr16Bitmap(TStream& file, TMemoryStream& out);
// One icon from such a copy, named after the resource.
void LoadDcr16EntryToLibrary(TMemoryStream& stream, TIconLibrary& library);

} // namespace glint
