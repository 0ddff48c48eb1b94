/*
 * Saves a bitmap as a PNG file and reads one back, converting between packed pixel words, alpha in
 * the top byte, and the byte samples stb works with. Writing goes through two memory buffers, the
 * samples and then the encoded file, and touches the disk only once encoding has succeeded.
 * Reading decodes first, then resizes the caller's bitmap to fit. Both report failure as false.
 */
#include "runtime/gfx/png_file.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "platform/atomic_file.h"

namespace jsfx {

bool write_png_file(const raster::Bitmap& bitmap, const std::string& path, bool opaque) {
    const int w = bitmap.width(), h = bitmap.height();
    if (w < 1 || h < 1) return false;
    // An opaque picture needs no alpha channel: three bytes a pixel keep the file a quarter smaller.
    const int channels = opaque ? 3 : 4;
    std::vector<unsigned char> samples;
    try {
        samples.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * channels);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int y = 0; y < h; ++y) {
        // Rows are found by row_span, not by width, and the product is signed; the samples on the
        // other side are packed without gaps.
        const raster::Pixel* row = bitmap.bits() + static_cast<std::ptrdiff_t>(y) * bitmap.row_span();
        unsigned char* out = samples.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * channels;
        for (int x = 0; x < w; ++x, out += channels) {
            // The casts keep the low byte, so 0xFF112233 gives 11, 22, 33 in hex, then FF when
            // alpha is kept.
            out[0] = static_cast<unsigned char>(row[x] >> 16);
            out[1] = static_cast<unsigned char>(row[x] >> 8);
            out[2] = static_cast<unsigned char>(row[x]);
            if (!opaque) out[3] = static_cast<unsigned char>(row[x] >> 24);
        }
    }
    struct Sink {
        std::vector<unsigned char> bytes;
        bool failed = false;
    } sink;
    // Called by the encoder with successive pieces of the file. An exception must not travel
    // through the C library, so running out of memory is noted in the sink instead.
    const auto append = [](void* context, void* data, int size) {
        auto* out = static_cast<Sink*>(context);
        const auto* begin = static_cast<const unsigned char*>(data);
        try {
            out->bytes.insert(out->bytes.end(), begin, begin + size);
        } catch (const std::bad_alloc&) {
            out->failed = true;
        }
    };
    // The encoder cannot see a failed append, so its success alone does not prove the bytes are
    // complete.
    if (!stbi_write_png_to_func(append, &sink, w, h, channels, samples.data(), w * channels) || sink.failed) return false;
    const bool ok = platform::write_file_atomically(path, sink.bytes.data(), sink.bytes.size());
    return ok;
}

bool read_png_file(const std::string& path, raster::Bitmap& bitmap) {
    int w = 0, h = 0, channels = 0;
    unsigned char* pixels = stbi_load(path.c_str(), &w, &h, &channels, 4);
    if (!pixels) return false;
    bitmap.resize(w, h);
    // The size is compared after the resize because the loop writes h rows of w pixels.
    const bool ok = bitmap.width() == w && bitmap.height() == h;
    if (ok) {
        for (int y = 0; y < h; ++y) {
            const unsigned char* in = pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4;
            raster::Pixel* row = bitmap.bits() + static_cast<std::ptrdiff_t>(y) * bitmap.row_span();
            for (int x = 0; x < w; ++x, in += 4)
                row[x] = (raster::Pixel{in[3]} << 24) | (raster::Pixel{in[0]} << 16) | (raster::Pixel{in[1]} << 8) | in[2];
        }
    }
    // Reached whether or not the resize worked, so the decoded buffer is freed in both cases; a
    // return added above would have to free it too.
    stbi_image_free(pixels);
    return ok;
}

}  // namespace jsfx
