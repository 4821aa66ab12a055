/*
 * Repairs an image list's layout record in place, one field after another.
 */
#include "dialogs/model/imagelist_dialog_model.h"

namespace glint {

void NormalizeImageListInfo(TImageListInfo& info)
{
    if (info.Width < 1)
        info.Width = 16;
    if (info.Height < 1)
        info.Height = 16;
    if (info.BPP == 0)
        info.BPP = 24;
    // Tested after the depth default, so a depth of 0 has become 24 and loses its palette file
    // too.
    if (info.BPP != 8)
        info.PalFile.clear();
    if (info.Arrange != QLatin1Char('H') && info.Arrange != QLatin1Char('R') && info.Arrange != QLatin1Char('V'))
        info.Arrange = QLatin1Char('H');
}

} // namespace glint
