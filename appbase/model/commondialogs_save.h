#pragma once
// Writing an icon, a cursor or an animation in the format chosen in a save dialog's type list.
// The routines take the chosen entry's extension, so they run without any window; the data
// module passes the extension of its dialog's selected entry.
#include <QString>

#include <cstdint>
#include <functional>

namespace glint {

class TIcon;
class TAniProject;
class TIconImage;
struct TColorSettings;

// The hot-spot question of cursor saves: x in the low half, y in the high half; false on Cancel.
// The data module installs the dialog; without one the question is answered with the value as
// it stands.
using THotSpotQuestion = std::function<bool(uint32_t& hotSpot)>;
extern THotSpotQuestion AskHotSpotQuestion;
// A save that wrote the file but left images out tells the user so; the data module installs
// the program's message.
using TSaveNotice = std::function<void(const QString& text)>;
extern TSaveNotice SaveNotice;

// The extension of a type-list entry's mask ("*.ico" -> "ico"), lower case.
QString FilterEntryExt(const QString& mask);
// The name the save routines write for a typed name and the entry's extension: the extension
// appended unless the name already ends with it (letter case ignored).
QString SaveTargetName(const QString& fileName, const QString& ext);

// Icon or image may be null (not both); image defaults to the icon's first image. The caller's
// image is never freed. fileName gets the extension; it becomes empty when the user cancelled
// the hot-spot question. An extension without a writer raises. Images written without
// transparency are drawn on the background colours' colour of their depth; XPM arrays are
// declared with xpmCharType (the setting xpmchartype).
void SaveIconAsFormat(const TIcon* icon, const TIconImage* image, const QString& ext,
                      const QString& resourceName, bool askHotSpot, QString& fileName,
                      const TColorSettings& backgrounds, const QString& xpmCharType);
// The same for cursor documents: "ico" and "cur" write a cursor file, "rc" a cursor script,
// "xbm" always asks for the hot spot.
void SaveCursorAsFormat(const TIcon* cursor, const TIconImage* image, const QString& ext,
                        const QString& resourceName, QString& fileName, const TColorSettings& backgrounds,
                        const QString& xpmCharType);
// "ani", "gif", and image strips "bmp", "png", "tga"; "icpr" is written by the animation editor
// itself and writes nothing here.
void SaveAnimationAsFormat(const TAniProject& project, const QString& ext, QString& fileName,
                           const TColorSettings& backgrounds);

} // namespace glint
