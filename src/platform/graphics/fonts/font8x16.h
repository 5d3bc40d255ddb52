// An 8 x 16 bitmap font of all 256 CP437 codes (bit 7 is the leftmost
// pixel) for back ends that draw the text screen themselves.
#pragma once

#include <cstdint>

namespace zov {

extern const std::uint8_t kFont8x16[256][16];

}  // namespace zov
