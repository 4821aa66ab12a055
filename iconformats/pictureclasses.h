#pragma once
// The picture classes of the registry (file extension to reader), registered by one call that
// every program makes at start: a unit nothing else refers to would otherwise be left out of a
// program by the linker, and its files detected but never read.
namespace glint {

// Every picture class below; calling it again changes nothing.
void RegisterPictureClasses();

// One per unit, each registering that unit's classes.
void RegisterAniPictures();
void RegisterBmpPictures();
void RegisterGifPictures();
void RegisterJpegPictures();
void RegisterJpeg2000Pictures();
void RegisterMetafilePictures();
void RegisterPcxPictures();
void RegisterPngPictures();
void RegisterProjectPictures();
void RegisterPsdPictures();
void RegisterTgaPictures();
void RegisterTiffPictures();
void RegisterWbmpPictures();
void RegisterXpmPictures();

} // namespace glint
