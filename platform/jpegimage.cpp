/*
 * Decodes JPEG data into the picture's bitmap and encodes the bitmap back, both through memory
 * buffers on libjpeg. Loading reads the header, applies the size and length limits, then fills a
 * local bitmap row by row, which replaces the picture's own at the end. Saving feeds 24-bit rows
 * to the encoder and hands the finished buffer to the stream. A fatal libjpeg error leaves either
 * path as EJPEGError, and the local guards release libjpeg's memory on the way out.
 */
#include "platform/jpegimage.h"
#include "platform/streams.h"
#include <algorithm>
#include <limits>
#include <cstdio>
#include <jpeglib.h>
#include <vector>

namespace glint {

namespace {

// libjpeg's fatal errors become exceptions; its objects are destroyed by the guards below.
[[noreturn]] void ErrorExit(j_common_ptr info) {
    char text[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, text);
    throw EJPEGError(QString::fromLatin1(text));
}
void NoOutput(j_common_ptr) {}

// Runs as libjpeg's progress callback. A multi-scan file has its scans read inside
// jpeg_start_decompress, so the count is stopped here, at scan 501, before any row comes out.
void CountScans(j_common_ptr info) {
    auto* d = reinterpret_cast<j_decompress_ptr>(info);
    if (info->is_decompressor && d->input_scan_number > TJPEGImage::MaxScans)
        throw EJPEGError(QStringLiteral("JPEG image has too many scans"));
}

struct Decompressor {
    jpeg_decompress_struct info{};
    jpeg_error_mgr error{};
    jpeg_progress_mgr progress{};
    Decompressor() {
        // The error manager goes in first because creating the object can already report an error.
        info.err = jpeg_std_error(&error);
        error.error_exit = ErrorExit;
        error.output_message = NoOutput;
        jpeg_create_decompress(&info);
        // Set after jpeg_create_decompress, which zeroes the structure except for its error
        // manager and client data.
        progress.progress_monitor = CountScans;
        info.progress = &progress;
    }
    ~Decompressor() { jpeg_destroy_decompress(&info); }
};

struct Compressor {
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    // Null with size 0 makes jpeg_mem_dest allocate the output itself with malloc, hence std::free
    // in the destructor.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    Compressor() {
        info.err = jpeg_std_error(&error);
        error.error_exit = ErrorExit;
        error.output_message = NoOutput;
        jpeg_create_compress(&info);
    }
    ~Compressor() {
        jpeg_destroy_compress(&info);
        std::free(buffer);
    }
};

// Rounds to nearest for factors of 0 to 255: 200 x 205 = 41000 gives 161, where plain division
// would give 160.
inline uint8_t MulDiv255(int a, int b) { return uint8_t((a * b + 127) / 255); }

} // namespace

void TJPEGImage::LoadFromStream(TStream& stream) {
    // jpeg_mem_src keeps a pointer to these bytes without copying them, so they must outlive the
    // decoder.
    const QByteArray bytes = stream.ReadBytes(stream.Remaining());
    Decompressor d;
    jpeg_mem_src(&d.info, reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&d.info, TRUE);
    const uint32_t w = d.info.image_width, h = d.info.image_height;
    if (w > uint32_t(TBitmap::MaxSide) || h > uint32_t(TBitmap::MaxSide) || int64_t(w) * h > MaxPixels)
        throw EJPEGError(QStringLiteral("JPEG image is too large"));
    // Huffman coding spends at least one bit on each 8 x 8 block a scan covers: a stream with fewer
    // bits than its smallest component has blocks is cut short so far that nearly all of the picture
    // would be made up, at the cost of decoding every block. (Arithmetic coding has no such floor.)
    if (!d.info.arith_code) {
        // An 8000 x 8000 grey image has 1000 x 1000 blocks, so fewer than 125000 bytes are
        // refused.
        int64_t blocks = std::numeric_limits<int64_t>::max();
        for (int i = 0; i < d.info.num_components; ++i)
            blocks = std::min(blocks, int64_t(d.info.comp_info[i].width_in_blocks) * d.info.comp_info[i].height_in_blocks);
        if (int64_t(bytes.size()) * 8 < blocks)
            throw EJPEGError(QStringLiteral("JPEG image is cut short: %1 bytes cannot hold %2 x %3 pixels")
                                 .arg(bytes.size()).arg(w).arg(h));
    }
    const J_COLOR_SPACE in = d.info.jpeg_color_space;
    const bool grey = in == JCS_GRAYSCALE;
    const bool cmyk = in == JCS_CMYK || in == JCS_YCCK;
    // Must be chosen between reading the header and starting. libjpeg turns YCCK into CMYK but not
    // CMYK into RGB, so the loop below does that step.
    d.info.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&d.info);
    TBitmap image(int(w), int(h), grey ? pf8bit : pf24bit);
    if (grey) {
        std::vector<TColor> ramp(256);
        for (int i = 0; i < 256; ++i) ramp[size_t(i)] = TColor(i) * 0x010101;
        image.SetPaletteColors(ramp);
    }
    // Adobe's CMYK files store every sample inverted.
    const bool inverted = cmyk && d.info.saw_Adobe_marker;
    std::vector<uint8_t> row(size_t(w) * 4);
    while (d.info.output_scanline < h) {
        const int y = int(d.info.output_scanline);
        JSAMPROW target = cmyk ? row.data() : image.ScanLine(y);
        jpeg_read_scanlines(&d.info, &target, 1);
        if (!cmyk) continue;
        uint8_t* dst = image.ScanLine(y);
        for (uint32_t x = 0; x < w; ++x, dst += 3) {
            const uint8_t* p = &row[x * 4];
            // Ink amounts c, m, y, k (0 none); red = (255 - c) x (255 - k) / 255.
            const int c = inverted ? 255 - p[0] : p[0], m = inverted ? 255 - p[1] : p[1];
            const int yy = inverted ? 255 - p[2] : p[2], k = inverted ? 255 - p[3] : p[3];
            // With inverted samples 200 for cyan and 205 for black, c is 55 and k is 50, so red is
            // 200 x 205 / 255 = 161.
            dst[2] = MulDiv255(255 - c, 255 - k);
            dst[1] = MulDiv255(255 - m, 255 - k);
            dst[0] = MulDiv255(255 - yy, 255 - k);
        }
    }
    jpeg_finish_decompress(&d.info);
    // An exception anywhere above leaves the previous picture in place.
    bitmap_->Swap(image);
}

void TJPEGImage::SaveToStream(TStream& stream) {
    std::unique_ptr<TBitmap> copy;
    const TBitmap* image = bitmap_.get();
    if (image->PixelFormat() != pf24bit) {
        copy = image->Clone();
        copy->SetPixelFormat(pf24bit);
        image = copy.get();
    }
    if (image->Empty()) throw EJPEGError(QStringLiteral("Empty JPEG image"));
    Compressor c;
    jpeg_mem_dest(&c.info, &c.buffer, &c.size);
    c.info.image_width = JDIMENSION(image->Width());
    c.info.image_height = JDIMENSION(image->Height());
    c.info.input_components = 3;
    c.info.in_color_space = JCS_EXT_BGR;
    // The defaults depend on in_color_space and set a quality of their own, so they come after the
    // one and before the other.
    jpeg_set_defaults(&c.info);
    jpeg_set_quality(&c.info, std::clamp(CompressionQuality, 1, 100), TRUE);
    jpeg_start_compress(&c.info, TRUE);
    while (c.info.next_scanline < c.info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(image->ScanLine(int(c.info.next_scanline)));
        jpeg_write_scanlines(&c.info, &row, 1);
    }
    // Stores the final address and length in c.buffer and c.size, so the write must follow it.
    jpeg_finish_compress(&c.info);
    stream.WriteBuffer(c.buffer, int64_t(c.size));
}

} // namespace glint
