// What the window module hands to the program that loads it, and the size
// both draw the text screen at. Private to the window back end.
#pragma once

#include <string>

#include "platform/machine/console.h"

namespace zov {

// What the module hands to the core.
struct WindowModuleEntry {
  int version;
  std::string (*start)(bool withMouse);
  int (*screenshot)(const std::string& osPath);
  void (*size)(int& width, int& height);
  void (*resize)(int width, int height);
  void (*toggleFullScreen)();
  bool (*fullScreen)();
};
constexpr int kWindowModuleVersion = 2;

inline constexpr int kTextWidth = kScreenCols * 8;    // 640
inline constexpr int kTextHeight = kScreenRows * 16;  // 400

}  // namespace zov
