// PNG files of the graphics screen: screenshots of a chart and the golden
// images the tests compare against.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"

namespace zov {

// Writes the screen rectangle (x1, y1)-(x2, y2) (screen coordinates, both
// corners included, limited to the screen) as an 8-bit palette PNG with the
// 16 colours in use. osPath is a file-system path. Result 0, grNoInitGraph
// in text mode, grError for an empty rectangle, grIOerror when the file
// cannot be written. The file is written beside the target and renamed
// over it.
[[nodiscard]] int WriteGraphPng(const std::string& osPath, int x1, int y1, int x2, int y2);
// The whole screen.
[[nodiscard]] int WriteGraphPng(const std::string& osPath);
// The same PNG made in memory (bytes emptied first). Result as above.
[[nodiscard]] int GraphPngBytes(int x1, int y1, int x2, int y2, std::vector<std::uint8_t>& bytes);

// Any picture of colour indices 0..15 (rows rowStride bytes apart) as an
// 8-bit palette PNG in memory. Result 0, grError for an empty picture,
// grIOerror when libpng fails.
[[nodiscard]] int IndexedPngBytes(const std::uint8_t* pixels, int width, int height, int rowStride,
                                  const std::array<RgbColour, 16>& palette, std::vector<std::uint8_t>& bytes);

// A PNG file read as RGB pixels.
struct PngPicture {
  int width = 0;
  int height = 0;
  std::vector<RgbColour> pixels;  // width x height, row by row
};

// Reads any PNG (palette, grey or RGB; alpha is dropped). Result 0 or
// grIOerror / grError (not a readable PNG).
[[nodiscard]] int ReadPng(const std::string& osPath, PngPicture& picture);

// Compares the screen rectangle with top left corner (x, y) against the
// picture, pixel by pixel, by the colours the palette in use shows. Returns
// the number of differing pixels (pixels outside the screen all differ);
// firstDiff, when given, describes the first one.
long ComparePictureWithScreen(const PngPicture& picture, int x, int y,
                              std::string* firstDiff = nullptr);

}  // namespace zov
