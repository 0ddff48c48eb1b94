// The four sprite sheets compiled into the program, checked for what the draw code relies on: their
// sizes and colour formats, turning sprites that stay inside their circle and sit centred in their
// rectangles, a dark display window, and the plate's knobs, footswitch and jacks where the code draws
// over them and takes the pointer. Positions are layout units (two sheet pixels each).
#include <gtest/gtest.h>
#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "resources/embedded_sheets.h"

namespace {

struct Image {
    int width = 0, height = 0, channels = 0;  // channels as stored in the file
    std::vector<uint8_t> rgba;                // decoded to four channels, rows top-down

    int alpha(int x, int y) const { return rgba[(static_cast<size_t>(y) * width + x) * 4 + 3]; }
    // Luma of the sRGB values, 0..1.
    double luma(int x, int y) const {
        const uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
        return (0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 255.0;
    }
    double luma_clamped(double x, double y) const {
        const int ix = std::clamp(static_cast<int>(std::lround(x)), 0, width - 1);
        const int iy = std::clamp(static_cast<int>(std::lround(y)), 0, height - 1);
        return luma(ix, iy);
    }
};

enum SheetId { plate = 0, parts = 1, back = 2, back_parts = 3 };

struct Format {
    const char* name;
    int width, height, channels;
};
const Format formats[4] = {
    {"TOLVANEK Plate.png", 1024, 1536, 3},
    {"TOLVANEK Parts.png", 600, 728, 4},
    {"TOLVANEK Back.png", 1024, 1536, 3},
    {"TOLVANEK Back Parts.png", 440, 128, 4},
};

// The decoded sheet; its pixels stay empty when it does not decode to the expected size, so the probes
// below stop at their emptiness check instead of reading outside the picture.
const Image& sheet(int id) {
    static std::unique_ptr<Image> cache[4];
    if (!cache[id]) {
        const auto& s = tolvanek::resources::sheet(id);
        auto img = std::make_unique<Image>();
        if (s.size > 0 && s.size < (1u << 30)) {
            const auto* bytes = reinterpret_cast<const stbi_uc*>(s.data);
            const int size = static_cast<int>(s.size);
            stbi_info_from_memory(bytes, size, &img->width, &img->height, &img->channels);
            int w = 0, h = 0, n = 0;
            stbi_uc* pixels = stbi_load_from_memory(bytes, size, &w, &h, &n, 4);
            if (pixels && w == formats[id].width && h == formats[id].height)
                img->rgba.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
            stbi_image_free(pixels);
        }
        cache[id] = std::move(img);
    }
    return *cache[id];
}

TEST(SpriteSheets, SizesAndColourFormats) {
    uint64_t total = 0;
    for (int id = 0; id < 4; ++id) {
        const Format& f = formats[id];
        SCOPED_TRACE(f.name);
        EXPECT_STREQ(tolvanek::resources::sheet(id).name, f.name);
        const Image& img = sheet(id);
        EXPECT_EQ(img.width, f.width);
        EXPECT_EQ(img.height, f.height);
        EXPECT_EQ(img.channels, f.channels);
        EXPECT_FALSE(img.rgba.empty()) << "does not decode";
        total += tolvanek::resources::sheet(id).size;
    }
    EXPECT_LT(total, 4u * 1024 * 1024) << "the sheets make the plug-in binary heavy";
}

// A sprite's rectangle on its sheet, in sheet pixels.
struct SpriteRect {
    SheetId id;
    const char* what;
    int x, y, w, h;
};

// Every sprite the code turns about its centre: the knob layers and the trimmer rotors (all square).
const SpriteRect turning[] = {
    {parts, "PITCH shading", 0, 400, 172, 172},     {parts, "PITCH top", 0, 200, 172, 172},
    {parts, "OCTAVE shading", 172, 400, 116, 116},  {parts, "OCTAVE top", 172, 200, 116, 116},
    {parts, "LOW CUT shading", 288, 400, 82, 82},   {parts, "LOW CUT top", 288, 200, 82, 82},
    {parts, "HIGH CUT shading", 370, 400, 82, 82},  {parts, "HIGH CUT top", 370, 200, 82, 82},
    {back_parts, "MIX trimmer", 0, 0, 116, 116},    {back_parts, "V1 trimmer", 128, 0, 52, 52},
    {back_parts, "V2 trimmer", 188, 0, 52, 52},     {back_parts, "V3 trimmer", 248, 0, 52, 52},
    {back_parts, "DRY/WET trimmer", 308, 0, 52, 52},
};

// A turned sprite sweeps its corners around: anything opaque outside the inscribed circle would show
// as a square edge turning with the knob.
TEST(SpriteSheets, TurningSpritesAreTransparentOutsideTheirCircle) {
    for (const SpriteRect& t : turning) {
        SCOPED_TRACE(t.what);
        const Image& img = sheet(t.id);
        ASSERT_FALSE(img.rgba.empty());
        const double c = t.w / 2.0;
        int opaque_outside = 0;
        for (int y = 0; y < t.h; ++y)
            for (int x = 0; x < t.w; ++x)
                if (std::hypot(x + 0.5 - c, y + 0.5 - c) > c && img.alpha(t.x + x, t.y + y) != 0) ++opaque_outside;
        EXPECT_EQ(opaque_outside, 0);
        EXPECT_EQ(img.alpha(t.x, t.y), 0);
        EXPECT_EQ(img.alpha(t.x + t.w - 1, t.y + t.h - 1), 0);
    }
}

// The code turns each sprite about its rectangle's centre; an off-centre disc would wobble.
TEST(SpriteSheets, TurningSpritesAreCentredWithinOnePixel) {
    for (const SpriteRect& t : turning) {
        SCOPED_TRACE(t.what);
        const Image& img = sheet(t.id);
        ASSERT_FALSE(img.rgba.empty());
        double sum = 0, sx = 0, sy = 0;
        for (int y = 0; y < t.h; ++y)
            for (int x = 0; x < t.w; ++x) {
                const double a = img.alpha(t.x + x, t.y + y);
                sum += a, sx += a * (x + 0.5), sy += a * (y + 0.5);
            }
        ASSERT_GT(sum, 0.0) << "empty sprite";
        EXPECT_NEAR(sx / sum, t.w / 2.0, 1.0);
        EXPECT_NEAR(sy / sum, t.h / 2.0, 1.0);
    }
}

// The code multiplies the row-400 layer and adds the row-200 layer over the plate's knob body: the first
// must be nearly white (it only darkens the turning shading), the second nearly black with the pointer
// mark pointing straight up at angle 0. Swapped or inverted layers would black out or wash out a knob.
TEST(SpriteSheets, KnobLayersCarryShadingAndAnUprightPointer) {
    struct Case {
        const char* what;
        int x, size;
    } cases[] = {{"PITCH", 0, 172}, {"OCTAVE", 172, 116}, {"LOW CUT", 288, 82}, {"HIGH CUT", 370, 82}};
    const Image& img = sheet(parts);
    ASSERT_FALSE(img.rgba.empty());
    const auto mean_luma = [&](int x0, int y0, int x1, int y1) {
        double sum = 0, weight = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const double a = img.alpha(x, y) / 255.0;
                sum += a * img.luma(x, y), weight += a;
            }
        return weight > 0 ? sum / weight : 0.0;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int s = c.size, half = s / 2, strip = std::max(2, s / 40);
        EXPECT_GT(mean_luma(c.x, 400, c.x + s, 400 + s), 0.85) << "shading layer is not mostly white";
        EXPECT_LT(mean_luma(c.x, 200, c.x + s, 200 + s), 0.15) << "top layer is not mostly black";
        // a narrow strip from the centre to the rim, straight up, against the same strip straight down
        const double up = mean_luma(c.x + half - strip, 200 + s / 10, c.x + half + strip, 200 + half - s / 8);
        const double down = mean_luma(c.x + half - strip, 200 + half + s / 8, c.x + half + strip, 200 + s - s / 10);
        EXPECT_GT(up, 0.2) << "no pointer mark above the centre";
        EXPECT_GT(up, 3 * down);
    }
}

// The parts copied over the plate (levers, slides, the lit footswitch) carry their soft shadows with
// them; a shadow that still shows at the rectangle's border would end in a straight seam on screen.
TEST(SpriteSheets, CopiedPartsFadeOutBeforeTheirBorder) {
    const SpriteRect cases[] = {
        {parts, "footswitch lit", 0, 0, 200, 200},   {parts, "STEP/FREE slide", 520, 0, 62, 48},
        {parts, "TUNE/OCT up", 256, 0, 128, 128},    {parts, "TUNE/OCT down", 384, 0, 128, 128},
        {parts, "PLAY/MIX up", 256, 600, 128, 128},  {parts, "PLAY/MIX down", 384, 600, 128, 128},
        {back_parts, "HARMONY lever", 376, 0, 47, 50}, {back_parts, "SPREAD lever", 376, 64, 55, 39},
    };
    for (const SpriteRect& c : cases) {
        SCOPED_TRACE(c.what);
        const Image& img = sheet(c.id);
        ASSERT_FALSE(img.rgba.empty());
        int worst = 0;
        for (int i = 0; i < c.w; ++i)
            worst = std::max({worst, img.alpha(c.x + i, c.y), img.alpha(c.x + i, c.y + c.h - 1)});
        for (int j = 0; j < c.h; ++j)
            worst = std::max({worst, img.alpha(c.x, c.y + j), img.alpha(c.x + c.w - 1, c.y + j)});
        EXPECT_LE(worst, 8);
    }
}

// The LED display, tuner and status lines are drawn into these windows: they must be empty and dark.
TEST(SpriteSheets, DisplayWindowsAreDark) {
    struct Case {
        SheetId id;
        const char* what;
        double x0, y0, x1, y1;
    } cases[] = {
        {plate, "face display window", 125, 174, 383, 234},
        {back, "board display", 168, 180, 324, 256},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Image& img = sheet(c.id);
        ASSERT_FALSE(img.rgba.empty());
        double sum = 0;
        int n = 0;
        for (int y = static_cast<int>(c.y0 * 2); y < c.y1 * 2; ++y)
            for (int x = static_cast<int>(c.x0 * 2); x < c.x1 * 2; ++x) sum += img.luma(x, y), ++n;
        EXPECT_LT(sum / n, 0.10);
    }
}

// Mean luminance step across a circle of radius r (sheet pixels) centred on (cx, cy), continuous
// pixel coordinates: how strongly a round edge of that size lies there.
double ring_edge(const Image& img, double cx, double cy, double r) {
    constexpr int steps = 256;
    double sum = 0;
    for (int i = 0; i < steps; ++i) {
        const double a = 2 * M_PI * i / steps, dx = std::cos(a), dy = std::sin(a);
        const auto at = [&](double rr) { return img.luma_clamped(cx - 0.5 + rr * dx, cy - 0.5 + rr * dy); };
        sum += std::fabs(at(r + 3) - at(r - 3));
    }
    return sum / steps;
}

// The knobs' bright metal centres and the footswitch cap are round edges; each is searched for around
// the point where the code turns the knob layers or draws the footswitch sprites, and must be found
// there, within two layout units.
TEST(SpriteSheets, PlateKnobsAndFootswitchSitWhereTheCodeDrawsThem) {
    struct Case {
        const char* what;
        double x, y, radius;  // layout units; radius of the round edge looked for
    } cases[] = {
        {"PITCH knob", 254.5, 311, 16.4}, {"OCTAVE knob", 254.5, 481, 10.8},
        {"LOW CUT knob", 156, 609, 7.4},  {"HIGH CUT knob", 357.5, 609, 7.4},
        {"footswitch cap", 255.5, 618, 21},
    };
    const Image& img = sheet(plate);
    ASSERT_FALSE(img.rgba.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        double best = -1, bx = 0, by = 0;
        for (int dy = -10; dy <= 10; ++dy)
            for (int dx = -10; dx <= 10; ++dx) {
                const double e = ring_edge(img, c.x * 2 + dx, c.y * 2 + dy, c.radius * 2);
                if (e > best) best = e, bx = dx / 2.0, by = dy / 2.0;
            }
        EXPECT_GT(best, 0.15) << "no clear round edge near the point";
        EXPECT_LE(std::hypot(bx, by), 2.0) << "found at an offset of " << bx << ", " << by;
    }
}

// The jacks: a dark cable leaves each side of the picture at the jack's height, and the plug's metal
// shines inside the jack zone while the floor above and below it does not.
TEST(SpriteSheets, PlateJacksAndCablesSitInTheirZones) {
    struct Case {
        const char* what;
        int edge_column;      // sheet pixel column at the picture's edge
        double zone_x0, zone_x1;  // layout x of the plug, outside the box
    } cases[] = {
        {"input jack", 0, 48, 84},
        {"output jack", 1023, 432, 466},
    };
    const Image& img = sheet(plate);
    ASSERT_FALSE(img.rgba.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // the darkest 6-unit stretch of the edge column between y 100 and 350
        double darkest = 1e9;
        int at = 0;
        for (int y = 200; y + 12 <= 700; ++y) {
            double s = 0;
            for (int k = 0; k < 12; ++k) s += img.luma(c.edge_column, y + k);
            if (s < darkest) darkest = s, at = y + 6;
        }
        EXPECT_GT(at / 2.0, 180.0);
        EXPECT_LT(at / 2.0, 250.0);
        const auto brightest = [&](double y0, double y1) {
            double m = 0;
            for (int y = static_cast<int>(y0 * 2); y < y1 * 2; ++y)
                for (int x = static_cast<int>(c.zone_x0 * 2); x < c.zone_x1 * 2; ++x) m = std::max(m, img.luma(x, y));
            return m;
        };
        const double plug = brightest(180, 250);
        EXPECT_GT(plug, 0.85) << "no metal highlight in the jack zone";
        EXPECT_GT(plug, brightest(120, 170) + 0.1);
        EXPECT_GT(plug, brightest(260, 310) + 0.1);
    }
}

}  // namespace
