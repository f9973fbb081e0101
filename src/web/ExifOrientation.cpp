/*
 * Reads the EXIF orientation from a JPEG's APP1 payload and turns a decoded RGB picture upright by
 * it. ExifOrientationFromApp1 walks the first image file directory of the TIFF block through
 * TiffReader, which reads integers in the header's byte order. ApplyOrientation builds the upright
 * picture pixel by pixel, asking StoredPixelFor which stored pixel each upright position shows.
 */
#include "web/ExifOrientation.h"

#include <cstdint>

namespace {

constexpr char kExifHeader[] = "Exif\0\0";
constexpr int kExifHeaderSize = 6;
constexpr int kTiffHeaderSize = 8;
constexpr int kIfdEntrySize = 12;
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShortType = 3;

// Reads TIFF integers in the byte order the TIFF header names.
class TiffReader {
public:
    TiffReader(QByteArrayView tiff, bool bigEndian) : tiff_(tiff), bigEndian_(bigEndian) {}

    // Subtracts count from the size instead of adding it to offset, so a huge offset read from the
    // file cannot overflow the sum.
    bool has(qsizetype offset, qsizetype count) const
    {
        return offset >= 0 && count >= 0 && offset <= tiff_.size() - count;
    }

    std::uint16_t u16(qsizetype offset) const
    {
        const auto a = std::uint8_t(tiff_[offset]);
        const auto b = std::uint8_t(tiff_[offset + 1]);
        return bigEndian_ ? std::uint16_t(a << 8 | b) : std::uint16_t(b << 8 | a);
    }

    // Built from two 16-bit halves: little-endian bytes 08 00 00 00 give high = u16(offset + 2) =
    // 0 and low = u16(offset) = 8, so 8.
    std::uint32_t u32(qsizetype offset) const
    {
        const std::uint32_t high = u16(offset + (bigEndian_ ? 0 : 2));
        const std::uint32_t low = u16(offset + (bigEndian_ ? 2 : 0));
        return high << 16 | low;
    }

private:
    QByteArrayView tiff_;
    bool bigEndian_;
};

}  // namespace

int ExifOrientationFromApp1(QByteArrayView payload)
{
    if (!payload.startsWith(QByteArrayView(kExifHeader, kExifHeaderSize))) {
        return kUprightOrientation;
    }
    const QByteArrayView tiff = payload.sliced(kExifHeaderSize);
    if (tiff.size() < kTiffHeaderSize) {
        return kUprightOrientation;
    }
    const bool bigEndian = tiff.startsWith("MM");
    if (!bigEndian && !tiff.startsWith("II")) {
        return kUprightOrientation;
    }
    const TiffReader reader(tiff, bigEndian);
    // TIFF offsets count from the start of the TIFF header, that is from tiff, not from the APP1
    // payload.
    const qsizetype ifd = reader.u32(4);
    if (!reader.has(ifd, 2)) {
        return kUprightOrientation;
    }
    const int entries = reader.u16(ifd);
    // Entries are 12 bytes each, after the 2-byte count; a count larger than the data stops at the
    // first entry that runs past it.
    for (int i = 0; i < entries; ++i) {
        const qsizetype entry = ifd + 2 + qsizetype(i) * kIfdEntrySize;
        if (!reader.has(entry, kIfdEntrySize)) {
            break;
        }
        // Only a SHORT orientation is read; its value is the first two bytes of the entry's value
        // field, at entry + 8.
        if (reader.u16(entry) == kOrientationTag && reader.u16(entry + 2) == kShortType) {
            const int value = reader.u16(entry + 8);
            return value >= 1 && value <= 8 ? value : kUprightOrientation;
        }
    }
    return kUprightOrientation;
}

bool OrientationSwapsSides(int orientation)
{
    return orientation >= 5 && orientation <= 8;
}

void StoredPixelFor(int orientation, int storedWidth, int storedHeight, int uprightX, int uprightY, int& storedX,
                    int& storedY)
{
    // Example, orientation 6 on a stored 4 x 3 picture: upright (0, 0) reads stored (0, 2), the
    // bottom-left pixel, and upright (2, 0) reads stored (0, 0), a quarter turn clockwise.
    const int lastX = storedWidth - 1;
    const int lastY = storedHeight - 1;
    switch (orientation) {
    case 2:
        storedX = lastX - uprightX;
        storedY = uprightY;
        break;
    case 3:
        storedX = lastX - uprightX;
        storedY = lastY - uprightY;
        break;
    case 4:
        storedX = uprightX;
        storedY = lastY - uprightY;
        break;
    case 5:
        storedX = uprightY;
        storedY = uprightX;
        break;
    case 6:
        storedX = uprightY;
        storedY = lastY - uprightX;
        break;
    case 7:
        storedX = lastX - uprightY;
        storedY = lastY - uprightX;
        break;
    case 8:
        storedX = lastX - uprightY;
        storedY = uprightX;
        break;
    default:
        storedX = uprightX;
        storedY = uprightY;
        break;
    }
}

RgbBitmap ApplyOrientation(const RgbBitmap& stored, int orientation)
{
    RgbBitmap upright;
    const bool swap = OrientationSwapsSides(orientation);
    upright.width = swap ? stored.height : stored.width;
    upright.height = swap ? stored.width : stored.height;
    // Same byte count either way, since only the sides swap.
    upright.pixels.resize(stored.pixels.size());
    for (int y = 0; y < upright.height; ++y) {
        for (int x = 0; x < upright.width; ++x) {
            int sx = 0;
            int sy = 0;
            StoredPixelFor(orientation, stored.width, stored.height, x, y, sx, sy);
            const std::uint8_t* from = stored.pixel(sx, sy);
            std::uint8_t* to = upright.pixel(x, y);
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
        }
    }
    return upright;
}
