// The 8 x 8 bitmap font of the graphics screen: one byte per row, bit 7 is
// the leftmost pixel, all 256 CP437 codes.
#pragma once

#include <cstdint>

namespace zov {

extern const std::uint8_t kFont8x8[256][8];

}  // namespace zov
