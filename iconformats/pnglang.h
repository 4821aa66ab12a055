/*
 * Supplies the wording for PNG failures as constants and declares the lookup that turns a zlib
 * status code into text. The constants are inline, so all source files that include them share one
 * definition. They are complete messages with two exceptions: the decompression text is a prefix
 * that needs a status text after it, and the pixel-limit text holds numbered markers to be filled
 * in first.
 */
#pragma once
// Message texts of the PNG picture class. They are shown to the user and compared by callers,
// so they stay exactly as worded here, spelling included.

namespace glint::pnglang {

inline constexpr const char* EPngInvalidCRCText =
    "This \"Portable Network Graphics\" image is not valid because it contains invalid pieces of data (crc error)";
inline constexpr const char* EPNGInvalidIHDRText =
    "The \"Portable Network Graphics\" image could not be loaded because one of its main piece of data (ihdr) might be corrupted";
inline constexpr const char* EPNGMissingMultipleIDATText =
    "This \"Portable Network Graphics\" image is invalid because it has missing image parts.";
// Ends in a space because the status text follows directly: status -3 gives "Description: data
// error (-3)", while an unknown status adds nothing.
inline constexpr const char* EPNGZLIBErrorText =
    "Could not decompress the image because it contains invalid compressed data.\r\n Description: ";
inline constexpr const char* EPNGInvalidPaletteText =
    "The \"Portable Network Graphics\" image contains an invalid palette.";
// The compiler joins the two literals, so the space that opens the second one is what separates
// the sentences.
inline constexpr const char* EPNGInvalidFileHeaderText =
    "The file being readed is not a valid \"Portable Network Graphics\" image because it contains an invalid header."
    " This file may be corruped, try obtaining it again.";
// The line break belongs to the text, so a comparison has to include it.
inline constexpr const char* EPNGIHDRNotFirstText =
    "This \"Portable Network Graphics\" image is not supported or it might be invalid.\r\n(IHDR chunk is not the first)";
// The limit is written into the text, unlike the pixel limit below, so a changed limit means a
// changed text here.
inline constexpr const char* EPNGSizeExceedsText =
    "This \"Portable Network Graphics\" image is not supported because either it's width or height exceeds the maximum size, which is 65535 pixels length.";
// %1 x %2: the image's sides; %3: the pixel limit.
inline constexpr const char* EPNGTooManyPixelsText =
    "This \"Portable Network Graphics\" image is not supported because its %1 x %2 pixels exceed the maximum of %3 pixels.";
inline constexpr const char* EPNGUnknownPalEntryText = "There is no such palette entry.";
inline constexpr const char* EPNGUnknownCriticalChunkText =
    "This \"Portable Network Graphics\" image contains an unknown critical part which could not be decoded.";
inline constexpr const char* EPNGUnknownCompressionText =
    "This \"Portable Network Graphics\" image is encoded with an unknown compression scheme which could not be decoded.";
inline constexpr const char* EPNGUnknownInterlaceText =
    "This \"Portable Network Graphics\" image uses an unknown interlace scheme which could not be decoded.";
inline constexpr const char* EPNGCannotAssignChunkText = "The chunks must be compatible to be assigned.";
inline constexpr const char* EPNGNoImageDataText = "This \"Portable Network Graphics\" image contains no data.";
inline constexpr const char* EPNGCannotChangeSizeText =
    "The \"Portable Network Graphics\" image can not be resize by changing width and height properties. Try assigning the image from a bitmap.";
inline constexpr const char* EPNGOutMemoryText =
    "Some operation could not be performed because the system is out of resources. Close some windows and try again.";

// zlib status texts appended to the decompression message, by status code.
const char* ZLibStatusText(int status);

} // namespace glint::pnglang
