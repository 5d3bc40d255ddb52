// PNG output of the graphics screen and PNG input for comparisons, through
// libpng's simplified API (no setjmp handling needed).
#include "platform/graphics/png_writer.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/files/files.h"

namespace zov {

// Encodes one-byte colour indices as a 16-entry palette PNG in memory. rowStride is the distance
// between row starts, so a sub-rectangle of a wider buffer can be passed. On failure bytes is
// empty: grError for no pixels or a non-positive size, grIOerror when libpng fails.
int IndexedPngBytes(const std::uint8_t* pixels, int width, int height, int rowStride,
                    const std::array<RgbColour, 16>& palette, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  if (!pixels || width <= 0 || height <= 0) return grError;
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = 16;
  std::uint8_t colourMap[16 * 3];
  for (int i = 0; i < 16; ++i) {
    colourMap[3 * i] = palette[static_cast<std::size_t>(i)].r;
    colourMap[3 * i + 1] = palette[static_cast<std::size_t>(i)].g;
    colourMap[3 * i + 2] = palette[static_cast<std::size_t>(i)].b;
  }
  // Colour indices above 15 cannot occur; the callers hold 0..15.
  png_alloc_size_t size = 0;
  // This first pass only sizes the output, so the vector is allocated once before the real write.
  if (!png_image_write_get_memory_size(image, size, 0, pixels, rowStride, colourMap)) {
    png_image_free(&image);
    return grIOerror;
  }
  bytes.resize(size);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, pixels, rowStride, colourMap)) {
    png_image_free(&image);
    bytes.clear();
    return grIOerror;
  }
  // The write reports the bytes it actually used through size, and shrinking to that drops any
  // slack in the estimate.
  bytes.resize(size);
  return grOk;
}

// Swaps reversed corners, clamps them to the screen, then encodes with the framebuffer width as
// stride. For example, (700, -5, 600, 10) on 640 x 480 becomes x 600..639, y 0..10. A rectangle
// wholly off screen gives grError.
int GraphPngBytes(int x1, int y1, int x2, int y2, std::vector<std::uint8_t>& bytes) {
  bytes.clear();
  const std::uint8_t* pixels = GraphPixels();
  if (!pixels) return grNoInitGraph;
  const int width = GraphWidth(), height = GraphHeight();
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, width - 1);
  y2 = std::min(y2, height - 1);
  if (x1 > x2 || y1 > y2) return grError;
  // Rows of the framebuffer, started at (x1, y1).
  return IndexedPngBytes(pixels + static_cast<std::size_t>(y1) * width + x1, x2 - x1 + 1, y2 - y1 + 1, width,
                         GraphPalette(), bytes);
}

int WriteGraphPng(const std::string& osPath, int x1, int y1, int x2, int y2) {
  std::vector<std::uint8_t> bytes;
  if (const int rc = GraphPngBytes(x1, y1, x2, y2, bytes); rc != grOk) return rc;
  // Made in memory, then written beside the target and renamed over it (a
  // link under that name is replaced, never written through).
  return WriteFileAtomic(osPath, bytes.data(), bytes.size()) == 0 ? grOk : grIOerror;
}

// In text mode this still returns grNoInitGraph, because the pixel pointer is checked before the
// empty rectangle is.
int WriteGraphPng(const std::string& osPath) {
  return WriteGraphPng(osPath, 0, 0, GraphWidth() - 1, GraphHeight() - 1);
}

// Decodes to packed 8-bit RGB. It returns grIOerror when the file can't be opened as PNG and
// grError when decoding fails; picture is unchanged in both cases.
int ReadPng(const std::string& osPath, PngPicture& picture) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, osPath.c_str())) return grIOerror;
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> rgb(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return grError;
  }
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.pixels.resize(static_cast<std::size_t>(picture.width) * picture.height);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i)
    picture.pixels[i] = {rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]};
  return grOk;
}

// Counts picture pixels whose colour differs from the screen, with the picture's top left at
// screen (x, y). Screen colours go through the current palette, so a changed background shows as
// differences. Pixels off the screen, or every pixel in text mode, count as differing even where
// the picture is black. firstDiff gets the position and both colours of the first mismatch in row
// order.
long ComparePictureWithScreen(const PngPicture& picture, int x, int y, std::string* firstDiff) {
  const std::uint8_t* pixels = GraphPixels();
  const int width = GraphWidth(), height = GraphHeight();
  const auto& palette = GraphPalette();
  long differ = 0;
  for (int r = 0; r < picture.height; ++r)
    for (int c = 0; c < picture.width; ++c) {
      const RgbColour want = picture.pixels[static_cast<std::size_t>(r) * picture.width + c];
      const int sx = x + c, sy = y + r;
      bool same = false;
      RgbColour got{0, 0, 0};
      if (pixels && sx >= 0 && sy >= 0 && sx < width && sy < height) {
        got = palette[pixels[static_cast<std::size_t>(sy) * width + sx] & 15];
        same = got.r == want.r && got.g == want.g && got.b == want.b;
      }
      if (same) continue;
      if (differ++ == 0 && firstDiff) {
        char text[120];
        std::snprintf(text, sizeof text, "(%d, %d): screen %02X%02X%02X, picture %02X%02X%02X", sx, sy,
                      got.r, got.g, got.b, want.r, want.g, want.b);
        *firstDiff = text;
      }
    }
  return differ;
}

}  // namespace zov
