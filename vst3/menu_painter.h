// Pop-up menu panels drawn with the plug-in's own raster layer and fonts, so menus look the same in
// every host and need no toolkit.
#pragma once

#include <memory>

#include "platform/fonts.h"
#include "platform/window/window.h"
#include "runtime/gfx/text/cached_font.h"

namespace jsfx::vst3 {

class MenuPainter final : public platform::MenuPainter {
public:
    static constexpr int font_height = 15;
    static constexpr int row_height = 24;
    static constexpr int separator_height = 9;
    static constexpr int border = 1;

    // Fonts come from `library` (made on first use when null); without any font the rows stay blank.
    explicit MenuPainter(std::shared_ptr<platform::FontLibrary> library);

    platform::MenuPanel layout(const std::vector<platform::MenuItem>& items) override;
    void paint(const std::vector<platform::MenuItem>& items, const platform::MenuPanel& panel, int highlighted,
               uint32_t* pixels, int span) override;

private:
    CachedFont font_;
};

}  // namespace jsfx::vst3
