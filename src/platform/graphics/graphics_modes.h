// The screen modes of the graphics library's drivers: what InitGraph opens
// and what the program sizes its screen by before it does.
#pragma once

#include "platform/graphics/graphics.h"

namespace zov {

struct GraphMode {
  int driver, mode, width, height, maxColour;
};

inline constexpr GraphMode kGraphModes[] = {
    {kCga, kCgaHi, 640, 200, 1},
    {kEga, kEgaHi, 640, 350, 15},
    {kVga, kEgaHi, 640, 350, 15},  // the EGA/VGA driver's 640 x 350 mode
    {kVga, kVgaHi, 640, 480, 15},
    {kHercMono, kHercMonoHi, 720, 348, 1},
};

// A driver's mode; nullptr for a mode the driver lacks.
constexpr const GraphMode* FindGraphMode(int driver, int mode) {
  for (const GraphMode& m : kGraphModes)
    if (m.driver == driver && m.mode == mode) return &m;
  return nullptr;
}

}  // namespace zov
