/*
 * Writes small JPEG files in memory with libjpeg for tests, and reads or patches a few header
 * fields in them. MakeJpeg turns an RgbBitmap into samples for the chosen colour model and sets up
 * libjpeg for that colour space, quality and progression. It can write an EXIF orientation as an
 * APP1 marker, then copies libjpeg's memory output into a QByteArray. The bitmap builders give
 * three bytes per pixel. The readers walk the marker segments from the start of the file to the
 * first frame header or quantisation table.
 */
#include "JpegFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

// Writes the low 16 bits in the requested byte order; 0x0112 becomes 01 12 in big-endian order and
// 12 01 in little-endian order.
void appendU16(QByteArray& out, int value, bool bigEndian)
{
    const char high = char(value >> 8 & 0xFF);
    const char low = char(value & 0xFF);
    out += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1} : QByteArray{&low, 1} + QByteArray{&high, 1};
}

void appendU32(QByteArray& out, int value, bool bigEndian)
{
    // The high half goes first for big-endian output and last for little-endian output, so 8
    // little-endian becomes 08 00 00 00.
    appendU16(out, bigEndian ? value >> 16 : value & 0xFFFF, bigEndian);
    appendU16(out, bigEndian ? value & 0xFFFF : value >> 16, bigEndian);
}

// Converts each RGB triple into one row of the layout MakeJpeg declares: 3, 1 or 4 samples per
// pixel.
std::vector<std::uint8_t> samplesFor(const RgbBitmap& picture, FixtureColour colour)
{
    std::vector<std::uint8_t> samples;
    for (std::size_t i = 0; i < picture.pixels.size(); i += 3) {
        const std::uint8_t r = picture.pixels[i];
        const std::uint8_t g = picture.pixels[i + 1];
        const std::uint8_t b = picture.pixels[i + 2];
        switch (colour) {
        case FixtureColour::Rgb: samples.insert(samples.end(), {r, g, b}); break;
        // Grey output keeps only the red channel as the grey level.
        case FixtureColour::Gray: samples.push_back(r); break;
        case FixtureColour::AdobeCmyk:
        case FixtureColour::Ycck:
            // Adobe's convention: the ink values stored inverted.
            samples.insert(samples.end(), {r, g, b, 255});
            break;
        case FixtureColour::PlainCmyk:
            // Plain CMYK stores true ink amounts with no black, so red (255,0,0) becomes
            // (0,255,255,0), against (255,0,0,255) in the Adobe layout.
            samples.insert(samples.end(), {std::uint8_t(255 - r), std::uint8_t(255 - g), std::uint8_t(255 - b), 0});
            break;
        }
    }
    return samples;
}

}  // namespace

QByteArray ExifOrientationPayload(int orientation, bool bigEndian)
{
    // The explicit length keeps both zero bytes, which a plain C string would cut off.
    QByteArray payload("Exif\0\0", 6);
    payload += bigEndian ? "MM" : "II";
    appendU16(payload, 42, bigEndian);
    // Offset of the first IFD, counted from the byte-order mark: it follows the 8-byte TIFF header
    // directly.
    appendU32(payload, 8, bigEndian);
    appendU16(payload, 1, bigEndian);       // one entry
    appendU16(payload, 0x0112, bigEndian);  // orientation
    appendU16(payload, 3, bigEndian);       // SHORT
    appendU32(payload, 1, bigEndian);       // one value
    appendU16(payload, orientation, bigEndian);
    // Pads the 16-bit value to fill the entry's 4-byte value field; the whole payload is 32 bytes.
    appendU16(payload, 0, bigEndian);
    appendU32(payload, 0, bigEndian);  // no next IFD
    return payload;
}

QByteArray MakeJpeg(const RgbBitmap& picture, const FixtureOptions& options)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    // libjpeg allocates the output buffer and grows it as needed; it is released with std::free
    // once the bytes have been copied.
    jpeg_mem_dest(&cinfo, &output, &outputSize);
    cinfo.image_width = JDIMENSION(picture.width);
    cinfo.image_height = JDIMENSION(picture.height);
    const bool cmyk = options.colour == FixtureColour::AdobeCmyk || options.colour == FixtureColour::PlainCmyk
        || options.colour == FixtureColour::Ycck;
    cinfo.input_components = options.colour == FixtureColour::Gray ? 1 : cmyk ? 4 : 3;
    cinfo.in_color_space = options.colour == FixtureColour::Gray ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the input layout must be set before it. The YCCK
    // and Adobe-marker settings come after it so the defaults do not overwrite them.
    jpeg_set_defaults(&cinfo);
    if (options.colour == FixtureColour::Ycck) {
        jpeg_set_colorspace(&cinfo, JCS_YCCK);
    }
    if (options.colour == FixtureColour::PlainCmyk) {
        // Without the Adobe marker, readers get no hint that the samples follow the inverted Adobe
        // convention.
        cinfo.write_Adobe_marker = FALSE;
    }
    // With TRUE the quantisation values are kept within baseline limits.
    jpeg_set_quality(&cinfo, options.quality, TRUE);
    if (options.progressive) {
        // Progressive output is written with an SOF2 frame marker, which ReadFrameInfo reports as
        // not baseline.
        jpeg_simple_progression(&cinfo);
    }
    jpeg_start_compress(&cinfo, TRUE);
    // Markers must be written after jpeg_start_compress and before the first scanline.
    if (options.orientation > 0) {
        const QByteArray exif = ExifOrientationPayload(options.orientation, options.bigEndianExif);
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(exif.constData()),
                          unsigned(exif.size()));
    }
    std::vector<std::uint8_t> samples = samplesFor(picture, options.colour);
    // Bytes per row of samples: width times samples per pixel, matching what samplesFor produced.
    const std::size_t stride = std::size_t(picture.width) * cinfo.input_components;
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = samples.data() + cinfo.next_scanline * stride;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray jpeg(reinterpret_cast<const char*>(output), qsizetype(outputSize));
    std::free(output);
    return jpeg;
}

RgbBitmap SolidBitmap(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    RgbBitmap bitmap{width, height, {}};
    // Appends one triple per pixel, width × height in all.
    for (int i = 0; i < width * height; ++i) {
        bitmap.pixels.insert(bitmap.pixels.end(), {r, g, b});
    }
    return bitmap;
}

RgbBitmap QuadrantBitmap(int width, int height)
{
    RgbBitmap bitmap{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // For an odd width such as 5, width / 2 is 2, so the middle column belongs to the
            // right half.
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            std::uint8_t* p = bitmap.pixel(x, y);
            p[0] = (!bottom && !right) || (bottom && right) ? 255 : 0;
            p[1] = (!bottom && right) || (bottom && right) ? 255 : 0;
            p[2] = bottom ? 255 : 0;
        }
    }
    return bitmap;
}

RgbBitmap GradientBitmap(int width, int height)
{
    RgbBitmap bitmap{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = bitmap.pixel(x, y);
            // Red runs from 0 at the left edge to 255 at the right; std::max keeps a one-pixel
            // width from dividing by zero.
            p[0] = std::uint8_t(x * 255 / std::max(1, width - 1));
            p[1] = std::uint8_t(y * 255 / std::max(1, height - 1));
            // Blue wraps every 256 steps along the diagonal.
            p[2] = std::uint8_t((x + y) & 0xFF);
        }
    }
    return bitmap;
}

namespace {

// Offset of the length field of the first segment with the given marker, or -1.
qsizetype segmentOffset(const QByteArray& jpeg, auto isWanted)
{
    // Skips the two-byte start-of-image marker.
    qsizetype at = 2;
    // Stops at the end of the data or at the first byte that is not a marker prefix.
    while (at + 4 <= jpeg.size() && std::uint8_t(jpeg[at]) == 0xFF) {
        const std::uint8_t marker = std::uint8_t(jpeg[at + 1]);
        if (isWanted(marker)) {
            return at + 2;
        }
        // The length counts itself but not the two marker bytes, so the next marker starts 2 +
        // length bytes on.
        at += 2 + (std::uint8_t(jpeg[at + 2]) << 8 | std::uint8_t(jpeg[at + 3]));
    }
    return -1;
}

// Covers the four non-differential Huffman start-of-frame markers: baseline, extended, progressive
// and lossless.
bool isFrame(std::uint8_t marker)
{
    return marker >= 0xC0 && marker <= 0xC3;
}

}  // namespace

FrameInfo ReadFrameInfo(const QByteArray& jpeg)
{
    const qsizetype at = segmentOffset(jpeg, isFrame);
    if (at < 0) {
        return {};
    }
    FrameInfo info;
    // After the 2-byte length and 1-byte precision come the height and then the width, each
    // big-endian.
    info.height = std::uint8_t(jpeg[at + 3]) << 8 | std::uint8_t(jpeg[at + 4]);
    info.width = std::uint8_t(jpeg[at + 5]) << 8 | std::uint8_t(jpeg[at + 6]);
    // The marker byte sits just before the length field, and only 0xC0 counts as baseline.
    info.baseline = std::uint8_t(jpeg[at - 1]) == 0xC0;
    return info;
}

// Takes the file by value and patches only the four size bytes of the copy.
QByteArray WithFrameSize(QByteArray jpeg, int width, int height)
{
    const qsizetype at = segmentOffset(jpeg, isFrame);
    jpeg[at + 3] = char(height >> 8);
    jpeg[at + 4] = char(height & 0xFF);
    jpeg[at + 5] = char(width >> 8);
    jpeg[at + 6] = char(width & 0xFF);
    return jpeg;
}

int FirstQuantisationValue(const QByteArray& jpeg)
{
    const qsizetype at = segmentOffset(jpeg, [](std::uint8_t marker) { return marker == 0xDB; });
    // Skips the length field and the table's precision-and-id byte, which gives the first value of
    // an 8-bit table.
    return at < 0 ? -1 : std::uint8_t(jpeg[at + 3]);
}
