// Photo upload resize: ResizePhoto for a 12-megapixel and a 640 x 480 JPEG, next to the time
// libjpeg alone needs to decode the same file at full size and encode the 120 x 90 result
// (the floor), both in memory and with the file read and the result written. Goal: within
// 1.3 times the floor.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include <jpeglib.h>

#include "web/JpegCodec.h"
#include "web/PhotoResize.h"

namespace {

// Fifteen samples per step; after sorting, medianMs returns index 7.
constexpr int kRuns = 15;

double medianMs(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Gradients with grain, so the file compresses like a photo rather than a flat test card.
RgbBitmap photoLikeBitmap(int width, int height)
{
    // The bitmap holds three bytes per pixel, row by row. The size is computed in size_t, so 4000
    // x 3000 x 3 = 36,000,000 bytes is not multiplied in int.
    RgbBitmap bitmap{width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 3)};
    // Seed 7 makes every call produce the same picture, so both sizes give stable JPEG sizes from
    // run to run.
    std::mt19937 random(7);
    std::uniform_int_distribution<int> grain(-12, 12);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = bitmap.pixel(x, y);
            // Red rises left to right, green top to bottom and blue along the diagonal; at x =
            // 2000 of 4000, red is 127.
            const int base[3] = {x * 255 / width, y * 255 / height, (x + y) * 255 / (width + height)};
            for (int c = 0; c < 3; ++c) {
                // Grain of up to ±12 is clamped to 0..255, so a value near an edge saturates
                // instead of wrapping in the byte.
                p[c] = std::uint8_t(std::clamp(base[c] + grain(random), 0, 255));
            }
        }
    }
    return bitmap;
}

// libjpeg alone: full-size decode into one buffer, then the small picture encoded in memory;
// with an output path, the result is also written there as a plain program would.
void libjpegFloor(const QByteArray& jpeg, int outWidth, int outHeight, const char* outputPath = nullptr)
{
    jpeg_decompress_struct dinfo;
    jpeg_error_mgr errors;
    dinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&dinfo);
    jpeg_mem_src(&dinfo, reinterpret_cast<const unsigned char*>(jpeg.constData()), jpeg.size());
    jpeg_read_header(&dinfo, TRUE);
    // Requesting RGB output gives three bytes per pixel, which is what stride assumes.
    dinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&dinfo);
    const std::size_t stride = std::size_t(dinfo.output_width) * 3;
    std::vector<unsigned char> pixels(stride * dinfo.output_height);
    std::vector<JSAMPROW> rows(dinfo.output_height);
    for (JDIMENSION y = 0; y < dinfo.output_height; ++y) {
        rows[y] = pixels.data() + y * stride;
    }
    // jpeg_read_scanlines may return fewer rows than asked, so the loop resumes at output_scanline
    // until every row is filled.
    while (dinfo.output_scanline < dinfo.output_height) {
        jpeg_read_scanlines(&dinfo, rows.data() + dinfo.output_scanline, dinfo.output_height - dinfo.output_scanline);
    }
    jpeg_finish_decompress(&dinfo);
    jpeg_destroy_decompress(&dinfo);

    jpeg_compress_struct cinfo;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    // jpeg_mem_dest allocates the buffer with malloc and stores its address and size here, which
    // is why std::free releases it at the end.
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    jpeg_mem_dest(&cinfo, &output, &outputSize);
    cinfo.image_width = JDIMENSION(outWidth);
    cinfo.image_height = JDIMENSION(outHeight);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kPhotoJpegQuality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    // Each written row is the same row of the full-size picture. The encoder reads only outWidth
    // pixels from it, so no resampling is timed: the floor counts decode and encode alone.
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = pixels.data() + cinfo.next_scanline * stride;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    if (outputPath) {
        if (std::FILE* file = std::fopen(outputPath, "wb")) {
            std::fwrite(output, 1, outputSize, file);
            std::fclose(file);
        }
    }
    std::free(output);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened yields an empty array.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // The result is true only if every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

void measure(const char* name, int width, int height, const QString& folder)
{
    // The source JPEG is built once per size and shared by all four timed steps.
    const QByteArray jpeg = EncodeJpeg(photoLikeBitmap(width, height));
    const QString path = folder + QStringLiteral("/photo.jpg");
    // fitted is the size FitPercent chooses for the photo box, and the floor encodes at that size.
    const QSize fitted =
        ScaledSizeByPercent(QSize(width, height), FitPercent(QSize(width, height), kPhotoBoxWidth, kPhotoBoxHeight));
    // Like ResizePhoto, the floor writes its result over the file it read.
    const QByteArray floorOutput = QFile::encodeName(path);
    std::vector<double> floor;
    std::vector<double> floorWithFiles;
    std::vector<double> inMemory;
    std::vector<double> resize;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        libjpegFloor(jpeg, fitted.width(), fitted.height());
        floor.push_back(timer.nsecsElapsed() / 1e6);

        // The source is rewritten before each file-based step, because both the floor with files
        // and ResizePhoto leave the small result in its place.
        if (!writeFile(path, jpeg)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        timer.restart();
        libjpegFloor(readFile(path), fitted.width(), fitted.height(), floorOutput.constData());
        floorWithFiles.push_back(timer.nsecsElapsed() / 1e6);

        timer.restart();
        // The encoded result is discarded; only decode, fit and encode are timed.
        EncodeJpeg(DecodeFittedPhoto(jpeg, kPhotoBoxWidth, kPhotoBoxHeight));
        inMemory.push_back(timer.nsecsElapsed() / 1e6);

        if (!writeFile(path, jpeg)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        timer.restart();
        ResizePhoto(path, false);
        resize.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double floorMs = medianMs(floor);
    const double floorFilesMs = medianMs(floorWithFiles);
    const double inMemoryMs = medianMs(inMemory);
    const double resizeMs = medianMs(resize);
    std::printf("%s, %d x %d, %lld bytes\n", name, width, height, static_cast<long long>(jpeg.size()));
    // A ratio of 1.3 or less on either line meets the goal.
    std::printf("  in memory:   libjpeg floor %8.2f ms   decode, fit, encode %8.2f ms   ratio %.2f\n", floorMs,
                inMemoryMs, inMemoryMs / floorMs);
    std::printf("  with files:  libjpeg floor %8.2f ms   ResizePhoto         %8.2f ms   ratio %.2f\n", floorFilesMs,
                resizeMs, resizeMs / floorFilesMs);
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Each measure reuses photo.jpg in this folder, and the folder is removed when main returns.
    QTemporaryDir folder;
    std::printf("median of %d runs\n", kRuns);
    measure("12-megapixel photo", 4000, 3000, folder.path());
    measure("640 x 480 photo", 640, 480, folder.path());
    return 0;
}
