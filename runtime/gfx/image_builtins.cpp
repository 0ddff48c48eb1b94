// Image slots and the image built-ins: gfx_setimgdim, gfx_getimgdim, gfx_loadimg, gfx_blit.
#include <stb_image.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

#include "runtime/gfx/convert.h"
#include "runtime/gfx/gfx_builtins.h"
#include "runtime/gfx/gfx_context.h"
#include "runtime/gfx/gfx_state.h"
#include "runtime/gfx/raster/blend.h"
#include "runtime/gfx/raster/raster.h"

namespace jsfx {

namespace {

constexpr int kind_blit = 10, kind_setimgdim = 11;
constexpr uint8_t png_signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Owns the decoder's buffer, so each return from load_png after decoding frees it; a null pointer
// is fine for stbi_image_free. It must not be copied, as both copies would free the same buffer.
struct DecodedPng {
    stbi_uc* pixels = nullptr;
    int width = 0, height = 0;
    ~DecodedPng() { stbi_image_free(pixels); }
};

}  // namespace

double GfxContext::set_image_size(double slot_value, double w, double h) {
    // Pending shapes have to be drawn before a size changes, because the rasterizer discards a
    // batch whose target no longer has the size it was gathered for.
    flush_hq_batch();
    const int slot = gfxconv::image_slot(slot_value);
    if (slot < 0) return 0.0;
    std::unique_ptr<raster::Bitmap>& image = images[static_cast<std::size_t>(slot)];
    if (image) {
        try {
            // The count is kept per bitmap address and raised before the resize. If its entry
            // cannot be allocated, the cache is switched off rather than left running with a
            // missed change.
            ++cache.draw_counts[image.get()];
        } catch (const std::bad_alloc&) {
            cache.disabled = true;
        }
    }
    // One side below 1 empties the whole image, so 100 x 0 becomes 0 x 0; otherwise each side is
    // limited on its own, which can change the proportions.
    int nw = gfxconv::trunc_coord(w), nh = gfxconv::trunc_coord(h);
    if (nw < 1 || nh < 1)
        nw = nh = 0;
    else
        nw = std::min(nw, max_image_side), nh = std::min(nh, max_image_side);
    // An existing bitmap is resized in place, so its address, the key of draw_counts, stays the
    // same.
    if (image) return image->resize(nw, nh) ? 1.0 : 0.0;
    std::unique_ptr<raster::Bitmap> made(new (std::nothrow) raster::Bitmap(nw, nh));
    // The size is compared because a constructed bitmap may still not have the size asked for. The
    // slot is filled only after this check, so a failure leaves it empty.
    if (!made || made->width() != nw || made->height() != nh) return 0.0;
    image = std::move(made);
    return 1.0;
}

// An invalid slot number and an empty slot both report 0 x 0.
void GfxContext::image_size(double slot_value, int& w, int& h) const {
    const int slot = gfxconv::image_slot(slot_value);
    const raster::Bitmap* image = slot >= 0 ? images[static_cast<std::size_t>(slot)].get() : nullptr;
    w = image ? image->width() : 0;
    h = image ? image->height() : 0;
}

double GfxContext::load_png(int slot, const uint8_t* bytes, uint64_t count) {
    flush_hq_batch();
    if (slot < 0 || slot >= image_count || count == 0 || !bytes) return -1.0;
    // stb_image also decodes other formats, so the signature is what limits this to PNG. The
    // length is tested first, which keeps memcmp from reading past a short buffer.
    if (count < sizeof png_signature || std::memcmp(bytes, png_signature, sizeof png_signature) != 0) return -1.0;
    // The decoder takes the length as an int, so a larger count would not survive the cast.
    if (count > static_cast<uint64_t>(INT_MAX)) return -1.0;
    DecodedPng png;
    int channels = 0;
    // The final 4 asks for RGBA samples whatever the file holds, which is why the copy loop steps
    // four bytes a pixel and ignores channels.
    png.pixels = stbi_load_from_memory(bytes, static_cast<int>(count), &png.width, &png.height, &channels, 4);
    if (!png.pixels || png.width < 1 || png.height < 1) return -1.0;
    std::unique_ptr<raster::Bitmap>& image = images[static_cast<std::size_t>(slot)];
    if (image) {
        image->resize(png.width, png.height);
    } else {
        image.reset(new (std::nothrow) raster::Bitmap(png.width, png.height));
        if (!image) return -1.0;
    }
    // Covers both paths above, a resize and a new bitmap. The copy loop below relies on it, since
    // it writes png.height rows of png.width pixels.
    if (image->width() != png.width || image->height() != png.height) return -1.0;
    try {
        ++cache.draw_counts[image.get()];
    } catch (const std::bad_alloc&) {
        cache.disabled = true;
    }
    const raster::Surface s = image->surface();
    for (int y = 0; y < png.height; ++y) {
        const stbi_uc* in = png.pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(png.width) * 4;
        // A flipped bitmap takes the picture's rows in reverse: with three rows, row 0 goes to row
        // 2.
        raster::Pixel* out = s.row(image->is_flipped() ? png.height - 1 - y : y);
        // Samples arrive as R, G, B, A bytes and are packed with alpha on top: 11 22 33 FF in hex
        // becomes 0xFF112233.
        for (int x = 0; x < png.width; ++x, in += 4)
            out[x] = (raster::Pixel{in[3]} << 24) | (raster::Pixel{in[0]} << 16) | (raster::Pixel{in[1]} << 8) | in[2];
    }
    return slot;
}

void GfxContext::blit(Program& p, int n, double* const* a) {
    raster::Bitmap* dest = resolve_dest(true, p.gfx_dest);
    if (!dest) return;
    const double source_number = arg(n, a, 0);
    raster::Bitmap* source = resolve_dest(false, source_number);
    if (!source) return;
    // Noted now because source may be swapped for the scratch copy below, while the blend flags
    // still depend on where the pixels came from.
    const bool source_is_framebuffer = source == &framebuffer;
    // Shapes gathered earlier must be in the pixels before this copy reads from or draws over
    // them.
    flush_hq_batch();

    // Later defaults build on earlier values: the target size falls back to scale times the source
    // size, so a source width of 100 at scale 2 draws 200 wide. Once a target width or height is
    // passed, scale no longer affects that side.
    const double scale = arg(n, a, 1, 1.0), rotation = arg(n, a, 2, 0.0);
    double srcx = arg(n, a, 3, 0.0), srcy = arg(n, a, 4, 0.0);
    double srcw = arg(n, a, 5, source->width()), srch = arg(n, a, 6, source->height());
    const double destx = arg(n, a, 7, p.gfx_x), desty = arg(n, a, 8, p.gfx_y);
    const double destw = arg(n, a, 9, scale * srcw), desth = arg(n, a, 10, scale * srch);
    const double rotxoffs = arg(n, a, 11, 0.0), rotyoffs = arg(n, a, 12, 0.0);
    const bool has_source_rect = n >= 4;

    mark_drawn(dest, p);

    // A copy within one image reads the pixels as they were: the source rectangle goes through a scratch
    // copy first when the two rectangles touch.
    if (source == dest && has_source_rect && !(destx > srcx + srcw) && !(srcx > destx + destw) &&
        !(desty > srcy + srch) && !(srcy > desty + desth)) {
        // The scratch bitmap is created once and kept for later calls. The overlap test above uses
        // strict comparisons, so rectangles that merely share an edge come here too.
        if (!blit_temp) blit_temp.reset(new (std::nothrow) raster::Bitmap());
        if (!blit_temp) return;
        // The scratch gets the full size of the source, and the rectangle is copied to its own
        // position at full alpha in copy mode. The source coordinates therefore stay valid once
        // source points at the scratch.
        blit_temp->resize(source->width(), source->height());
        if (blit_temp->width() != source->width() || blit_temp->height() != source->height()) return;
        raster::scaled_blit(blit_temp->surface(), source->read_surface(), gfxconv::trunc_coord(srcx),
                            gfxconv::trunc_coord(srcy), gfxconv::trunc_coord(srcw), gfxconv::trunc_coord(srch),
                            to_float(srcx), to_float(srcy), to_float(srcw), to_float(srch), 1.0f, raster::mode_copy);
        source = blit_temp.get();
    }

    const int flags = gfx_blit_flags(p, source_is_framebuffer);
    const int dx = gfxconv::trunc_coord(destx), dy = gfxconv::trunc_coord(desty);
    const int dw = gfxconv::trunc_coord(destw), dh = gfxconv::trunc_coord(desth);
    const raster::Surface target = dest->surface();
    // Angles this close to zero take the plain scaling paths, which do not use the rotation
    // offsets.
    if (std::fabs(rotation) > 1e-9) {
        raster::rotated_blit(target, source->read_surface(), dx, dy, dw, dh, to_float(srcx), to_float(srcy),
                             to_float(srcw), to_float(srch), to_float(rotation), to_float(p.gfx_a), flags,
                             to_float(rotxoffs), to_float(rotyoffs));
    } else if (source != dest && source != &framebuffer && source != blit_temp.get()) {
        // An image drawn the same way frame after frame (a backdrop scaled to the window) is sampled once.
        raster::scaled_blit(target, source->read_surface(), source->generation(), blit_memos, dx, dy, dw, dh,
                            to_float(srcx), to_float(srcy), to_float(srcw), to_float(srch), to_float(p.gfx_a), flags);
    } else {
        // Drawn without the memos: the source is the framebuffer, the scratch copy or the target
        // itself.
        raster::scaled_blit(target, source->read_surface(), dx, dy, dw, dh, to_float(srcx), to_float(srcy),
                            to_float(srcw), to_float(srch), to_float(p.gfx_a), flags);
    }
}

namespace builtins {

double gfx_setimgdim(Program& p, double* image, double* w, double* h) {
    GfxContext* g = p.gfx;
    if (!g || !image || !w || !h) return 0.0;
    if (g->cache.recording) {
        double* args[3] = {image, w, h};
        // Recorded and still carried out at once, because the script needs the real result and
        // later calls need the new size. gfx_blit differs: a call that was recorded is not drawn
        // there.
        g->record_call(p, kind_setimgdim, 3, args, nullptr);
    }
    return g->set_image_size(*image, *w, *h);
}

// The outputs are written even without a graphics context or image, as 0, so the script does not
// keep stale sizes. The return value is the height.
double gfx_getimgdim(Program& p, double* image, double* w, double* h) {
    int iw = 0, ih = 0;
    if (p.gfx && image) p.gfx->image_size(*image, iw, ih);
    if (w) *w = iw;
    if (h) *h = ih;
    return ih;
}

double gfx_loadimg(Program& p, double* image, double* file) {
    GfxContext* g = p.gfx;
    if (!g || !image || !file) return -1.0;
    // A load is not recorded like the other calls; going live comes before the file lookup, so it
    // happens even when the file is not found.
    if (g->cache.recording) g->go_live(p, "gfx_loadimg", true);
    const EmbeddedFile* found = p.find_embedded_file(*file);
    if (!found) return -1.0;
    return g->load_png(gfxconv::image_slot(*image), found->data, found->size);
}

// The result is the first argument in all cases, whether the call was drawn, recorded or ignored
// for having fewer than three arguments.
double gfx_blit(Program& p, int n, double* const* a) {
    const double result = arg(n, a, 0);
    GfxContext* g = p.gfx;
    if (!g || n < 3) return result;
    if (g->cache.recording && g->record_call(p, kind_blit, n, a, nullptr)) return result;
    g->blit(p, n, a);
    return result;
}

}  // namespace builtins

}  // namespace jsfx
