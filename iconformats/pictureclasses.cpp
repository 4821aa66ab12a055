/*
 * Runs the registration function of each picture unit in a fixed order, once per process.
 */
#include "iconformats/pictureclasses.h"
#include "iconformats/iconpicture.h"

namespace glint {

void RegisterPictureClasses() {
    // A function-local static is initialised exactly once even when threads arrive together, so
    // later calls skip the whole list.
    static const bool done = [] {
        RegisterExIconFormats();
        RegisterAniPictures();
        RegisterBmpPictures();
        RegisterGifPictures();
        RegisterJpegPictures();
        RegisterJpeg2000Pictures();
        RegisterMetafilePictures();
        RegisterPcxPictures();
        RegisterPngPictures();
        RegisterProjectPictures();
        RegisterPsdPictures();
        RegisterTgaPictures();
        RegisterTiffPictures();
        RegisterWbmpPictures();
        RegisterXpmPictures();
        return true;
    }();
    (void)done;
}

} // namespace glint
