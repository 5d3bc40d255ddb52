// Pictures of the graphics screen's drawing rather than of its pixels: a
// recorder watches every drawing operation (lines, filled rectangles,
// texts, saved and restored rectangles) and writes the drawing again with
// cairo at any size as PNG, SVG or PDF. Lines keep their colour, pattern
// and thickness; texts stay text, drawn in a scalable face at their place
// and width, so a picture at twice the size is drawn at twice the size,
// not enlarged.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/graphics/graphics.h"

namespace zov {

enum class PictureFormat { Png, Svg, Pdf };

class DrawingRecorder final : public DrawingObserver {
 public:
  struct Op {
    enum class Kind { Fill, Line, Text } kind = Kind::Fill;
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // corners; a line's end points
    std::uint8_t colour = 0;
    std::uint16_t pattern = 0xFFFF;
    int thickness = 1;
    bool xorLine = false;  // drawn in exclusive-or mode
    int clipX1 = 0, clipY1 = 0, clipX2 = 0, clipY2 = 0;
    DrawnText text;
    // The box the operation covers.
    int Left() const;
    int Top() const;
    int Right() const;
    int Bottom() const;
  };

  // Starts watching the graphics library; stops when destroyed.
  DrawingRecorder();
  ~DrawingRecorder() override;
  DrawingRecorder(const DrawingRecorder&) = delete;
  DrawingRecorder& operator=(const DrawingRecorder&) = delete;

  void Filled(int x1, int y1, int x2, int y2, std::uint8_t colour) override;
  void LineDrawn(int x1, int y1, int x2, int y2, std::uint8_t colour, std::uint16_t pattern, int thickness,
                 int clipX1, int clipY1, int clipX2, int clipY2) override;
  // An exclusive-or line is shown until the same line is drawn again so.
  void LineXored(int x1, int y1, int x2, int y2, std::uint8_t colour, std::uint16_t pattern, int thickness,
                 int clipX1, int clipY1, int clipX2, int clipY2) override;
  void TextDrawn(const DrawnText& text) override;
  void ImageSaved(const void* buffer, int x1, int y1, int x2, int y2) override;
  void ImagePut(const void* buffer, int x1, int y1, int x2, int y2) override;

  // The operations still visible, oldest first: one covered wholly by a
  // later fill, or drawn inside a rectangle that was put back afterwards,
  // is gone.
  const std::vector<Op>& Ops() const { return ops_; }

 private:
  // Drops the operations from index `from` on that lie wholly inside the
  // rectangle.
  void DropInside(std::size_t from, int x1, int y1, int x2, int y2);
  std::vector<Op> ops_;
  std::map<const void*, std::vector<Op>> saved_;  // buffer -> what its rectangle showed
};

// The recorded drawing of a screen of screenWidth x screenHeight pixels
// drawn at width x height in a format, with the 16 colours of the palette
// in use. title: the document's title (SVG and PDF). 0 or a DOS-style error
// (the bytes are in `out`).
[[nodiscard]] int RenderDrawing(const DrawingRecorder& drawing, int screenWidth, int screenHeight, int width,
                                int height, PictureFormat format, const std::string& titleUtf8,
                                std::vector<std::uint8_t>& out);

}  // namespace zov
