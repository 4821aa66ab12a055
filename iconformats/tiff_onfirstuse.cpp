// libtiff's entry points that the TIFF reader calls, opened on the first call: the program does
// not map libtiff and its chain (libwebp, libLerc, libjbig, libdeflate) at start-up.
#include <tiffio.h>

#include "platform/libraryonfirstuse.h"

#include <cstdarg>

// The parameter list and the argument names each come in their own parentheses, so that their
// commas stay inside one macro argument.
#define TIFF_CALL(ret, name, params, args) GLINT_ON_FIRST_USE(GLINT_TIFF_SONAME, ret, name, params, args)

TIFF_CALL(TIFFOpenOptions*, TIFFOpenOptionsAlloc, (void), ())
TIFF_CALL(void, TIFFOpenOptionsFree, (TIFFOpenOptions* o), (o))
TIFF_CALL(void, TIFFOpenOptionsSetMaxSingleMemAlloc, (TIFFOpenOptions* o, tmsize_t max), (o, max))
TIFF_CALL(void, TIFFOpenOptionsSetErrorHandlerExtR, (TIFFOpenOptions* o, TIFFErrorHandlerExtR h, void* user), (o, h, user))
TIFF_CALL(void, TIFFOpenOptionsSetWarningHandlerExtR, (TIFFOpenOptions* o, TIFFErrorHandlerExtR h, void* user), (o, h, user))
TIFF_CALL(TIFF*, TIFFClientOpenExt,
          (const char* name, const char* mode, thandle_t h, TIFFReadWriteProc read, TIFFReadWriteProc write,
           TIFFSeekProc seek, TIFFCloseProc close, TIFFSizeProc size, TIFFMapFileProc map,
           TIFFUnmapFileProc unmap, TIFFOpenOptions* o),
          (name, mode, h, read, write, seek, close, size, map, unmap, o))
TIFF_CALL(void, TIFFClose, (TIFF* t), (t))
TIFF_CALL(int, TIFFIsTiled, (TIFF* t), (t))
TIFF_CALL(uint32_t, TIFFNumberOfStrips, (TIFF* t), (t))
TIFF_CALL(uint32_t, TIFFNumberOfTiles, (TIFF* t), (t))
TIFF_CALL(tmsize_t, TIFFStripSize, (TIFF* t), (t))
TIFF_CALL(uint64_t, TIFFGetStrileOffset, (TIFF* t, uint32_t strile), (t, strile))
TIFF_CALL(uint64_t, TIFFGetStrileByteCount, (TIFF* t, uint32_t strile), (t, strile))
TIFF_CALL(tmsize_t, TIFFReadEncodedStrip, (TIFF* t, uint32_t strip, void* buffer, tmsize_t size), (t, strip, buffer, size))
TIFF_CALL(int, TIFFReadRGBAImageOriented, (TIFF* t, uint32_t w, uint32_t h, uint32_t* raster, int orientation, int stop),
          (t, w, h, raster, orientation, stop))
TIFF_CALL(int, TIFFVGetField, (TIFF* t, uint32_t tag, va_list ap), (t, tag, ap))
TIFF_CALL(int, TIFFVGetFieldDefaulted, (TIFF* t, uint32_t tag, va_list ap), (t, tag, ap))

// The variadic getters go through the library's va_list forms.
int TIFFGetField(TIFF* t, uint32_t tag, ...)
{
    va_list ap;
    // The tag decides how many pointers follow and of what type: one uint32_t* for
    // TIFFTAG_IMAGEWIDTH, three uint16_t** for TIFFTAG_COLORMAP. Nothing here checks them, so the
    // caller must match the tag.
    va_start(ap, tag);
    const int result = TIFFVGetField(t, tag, ap);
    va_end(ap);
    // 0 means the tag is not set and the outputs keep their values: LoadFromStream starts w and h
    // at 0 and so rejects a file without them.
    return result;
}

// Unlike TIFFGetField, an absent tag yields libtiff's default where it has one, such as
// ORIENTATION_TOPLEFT for TIFFTAG_ORIENTATION.
int TIFFGetFieldDefaulted(TIFF* t, uint32_t tag, ...)
{
    va_list ap;
    va_start(ap, tag);
    const int result = TIFFVGetFieldDefaulted(t, tag, ap);
    // The callee may have consumed ap, so it is only ended here, not read again.
    va_end(ap);
    return result;
}
