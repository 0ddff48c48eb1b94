// jsfx::CachedFont: a platform font face with a glyph cache, measured and drawn line by line.
#pragma once

namespace jsfx {

class CachedFont {
public:
    CachedFont() = default;
};

}  // namespace jsfx
