/*
 * Records the graphics screen's drawing operations as they happen and draws them again at any
 * size, as PNG or PDF through cairo or as SVG text written directly. DrawingRecorder is the
 * drawing observer while it lives and keeps the visible operations oldest first. A fill drops what
 * it covers, a repeated exclusive-or line removes its first copy, and a put-back rectangle
 * replaces what was drawn inside it with what it showed when saved. RenderDrawing maps screen
 * pixels to picture pixels by a scale per axis and draws the list in order, so later operations
 * paint over earlier ones.
 */
#include "platform/graphics/vector_picture.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/cp437.h"
#include "platform/files/result_codes.h"

namespace zov {

// The box is in screen pixels with both edges included. A text's box comes from its recorded left,
// top, width and height; a fill's or a line's comes from its two points, taken in either order.
int DrawingRecorder::Op::Left() const { return kind == Kind::Text ? text.left : std::min(x1, x2); }
int DrawingRecorder::Op::Top() const { return kind == Kind::Text ? text.top : std::min(y1, y2); }
int DrawingRecorder::Op::Right() const {
  // A line with thickness above 1 gets one extra column at the right and one extra row at the
  // bottom. For example, a thick line from (10,5) to (20,5) has Right 21 and Bottom 6.
  return kind == Kind::Text ? text.left + text.width - 1 : std::max(x1, x2) + (thickness > 1 ? 1 : 0);
}
int DrawingRecorder::Op::Bottom() const {
  return kind == Kind::Text ? text.top + text.height - 1 : std::max(y1, y2) + (thickness > 1 ? 1 : 0);
}

// The destructor unregisters so that the observer is not left pointing at a destroyed recorder.
DrawingRecorder::DrawingRecorder() { SetDrawingObserver(this); }
DrawingRecorder::~DrawingRecorder() { SetDrawingObserver(nullptr); }

void DrawingRecorder::DropInside(std::size_t from, int x1, int y1, int x2, int y2) {
  if (from >= ops_.size()) return;
  // Only operations whose whole box fits inside the rectangle are removed. One that reaches
  // outside stays, since part of it is still visible. The remaining operations keep their order.
  ops_.erase(std::remove_if(ops_.begin() + static_cast<std::ptrdiff_t>(from), ops_.end(),
                            [&](const Op& op) {
                              return op.Left() >= x1 && op.Right() <= x2 && op.Top() >= y1 && op.Bottom() <= y2;
                            }),
             ops_.end());
}

namespace {

// Fills and texts get the whole screen as their clip, so NeedsClip is false for them unless they
// reach past the screen edge.
DrawingRecorder::Op Unclipped(DrawingRecorder::Op op) {
  const int w = GraphWidth(), h = GraphHeight();
  op.clipX1 = 0;
  op.clipY1 = 0;
  op.clipX2 = w - 1;
  op.clipY2 = h - 1;
  return op;
}

}  // namespace

void DrawingRecorder::Filled(int x1, int y1, int x2, int y2, std::uint8_t colour) {
  // The new fill paints over every earlier operation lying wholly inside it, so those are dropped.
  // The fill is then recorded last, above the rest.
  DropInside(0, x1, y1, x2, y2);
  Op op;
  op.kind = Op::Kind::Fill;
  op.x1 = x1;
  op.y1 = y1;
  op.x2 = x2;
  op.y2 = y2;
  op.colour = colour;
  ops_.push_back(Unclipped(op));
}

void DrawingRecorder::LineDrawn(int x1, int y1, int x2, int y2, std::uint8_t colour, std::uint16_t pattern,
                                int thickness, int clipX1, int clipY1, int clipX2, int clipY2) {
  // A pattern with no set bits draws nothing.
  if (pattern == 0) return;
  Op op;
  op.kind = Op::Kind::Line;
  op.x1 = x1;
  op.y1 = y1;
  op.x2 = x2;
  op.y2 = y2;
  op.colour = colour;
  op.pattern = pattern;
  op.thickness = thickness;
  op.clipX1 = clipX1;
  op.clipY1 = clipY1;
  op.clipX2 = clipX2;
  op.clipY2 = clipY2;
  ops_.push_back(op);
}

void DrawingRecorder::LineXored(int x1, int y1, int x2, int y2, std::uint8_t colour, std::uint16_t pattern,
                                int thickness, int clipX1, int clipY1, int clipX2, int clipY2) {
  if (pattern == 0) return;
  // Drawing the same exclusive-or line again erases it on screen, so the newest matching
  // exclusive-or line is removed instead of recording a second copy. The clip rectangle takes no
  // part in the match.
  for (auto it = ops_.rbegin(); it != ops_.rend(); ++it) {
    const Op& o = *it;
    if (o.kind == Op::Kind::Line && o.xorLine && o.x1 == x1 && o.y1 == y1 && o.x2 == x2 && o.y2 == y2 &&
        o.colour == colour && o.pattern == pattern && o.thickness == thickness) {
      // std::next(it).base() is the forward iterator to the element the reverse iterator points
      // at.
      ops_.erase(std::next(it).base());
      return;
    }
  }
  // When there is no match the line is now visible. It is recorded like a normal line and marked
  // so that a later repeat can find it.
  LineDrawn(x1, y1, x2, y2, colour, pattern, thickness, clipX1, clipY1, clipX2, clipY2);
  ops_.back().xorLine = true;
}

void DrawingRecorder::TextDrawn(const DrawnText& text) {
  Op op;
  op.kind = Op::Kind::Text;
  op.text = text;
  op.colour = text.colour;
  ops_.push_back(Unclipped(op));
}

void DrawingRecorder::ImageSaved(const void* buffer, int x1, int y1, int x2, int y2) {
  // What the rectangle showed: every operation reaching into it.
  std::vector<Op>& shown = saved_[buffer];
  shown.clear();
  // This is an overlap test, not containment: an operation partly inside the rectangle is kept
  // whole here and is limited to the rectangle when put back.
  for (const Op& op : ops_)
    if (op.Right() >= x1 && op.Left() <= x2 && op.Bottom() >= y1 && op.Top() <= y2) shown.push_back(op);
}

void DrawingRecorder::ImagePut(const void* buffer, int x1, int y1, int x2, int y2) {
  const auto it = saved_.find(buffer);
  // A buffer that was never saved while recording, or was already put back, changes nothing.
  if (it == saved_.end()) return;
  // The rectangle shows again what it showed when saved: what was drawn
  // inside it since goes, the saved drawing comes back limited to it.
  DropInside(0, x1, y1, x2, y2);
  for (Op op : it->second) {
    op.clipX1 = std::max(op.clipX1, x1);
    op.clipY1 = std::max(op.clipY1, y1);
    op.clipX2 = std::min(op.clipX2, x2);
    op.clipY2 = std::min(op.clipY2, y2);
    // An operation whose clip no longer meets the rectangle would draw nothing, so it is skipped.
    if (op.clipX1 <= op.clipX2 && op.clipY1 <= op.clipY2) ops_.push_back(op);
  }
  // Each save is put back at most once. Putting the same buffer again does nothing until it is
  // saved again.
  saved_.erase(it);
}

namespace {

struct Scale {
  double x, y;
  // Line widths, and the step of a single-point line, use the mean of the two scales, so a picture
  // stretched unevenly still gets one width per line.
  double Line() const { return (x + y) / 2; }
};

// The runs of a line pattern as dash lengths in steps, and the offset
// that starts the pattern at its first bit.
void PatternDashes(std::uint16_t pattern, std::vector<double>& dashes, double& offset) {
  dashes.clear();
  offset = 0;
  // A full pattern is a solid line: no dashes and offset 0.
  if (pattern == 0xFFFF) return;
  // Rotate so that the pattern starts with a set bit after a clear one.
  int start = 0;
  while (start < 16 && !((pattern & (0x8000u >> start)) && !(pattern & (0x8000u >> ((start + 15) & 15))))) ++start;
  // Runs alternate and start with a set run, which the rotation ensures. For example, 0x0FF0 gives
  // start 4; the rotated bits are eight set then eight clear, so dashes are {8, 8} with offset 12.
  bool on = true;
  int run = 0;
  for (int i = 0; i < 16; ++i) {
    const bool bit = pattern & (0x8000u >> ((start + i) & 15));
    if (bit == on) {
      ++run;
    } else {
      dashes.push_back(run);
      on = bit;
      run = 1;
    }
  }
  dashes.push_back(run);
  if (dashes.size() % 2) dashes.push_back(0);
  // The dash cycle is 16 steps long, so an offset of 16 - start lands on the pattern's first bit.
  // Start 0 gives 16, which is the same as 0.
  offset = 16 - start;
}

// A recorded line at the picture's scale: through the middles of its end
// pixels, its width, its dashes (empty: solid) and their offset.
struct LineShape {
  double ax, ay, bx, by, width, offset;
};

LineShape ShapeOf(const DrawingRecorder::Op& op, const Scale& s, std::vector<double>& dashes) {
  // The end points sit at pixel centres, hence the +0.5. The width is three pixels for a thick
  // line and one for a thin line, times the mean scale.
  LineShape l{(op.x1 + 0.5) * s.x, (op.y1 + 0.5) * s.y, (op.x2 + 0.5) * s.x, (op.y2 + 0.5) * s.y,
              (op.thickness > 1 ? 3 : 1) * s.Line(), 0};
  // The pattern counts pixels along the longer axis.
  const int steps = std::max(std::abs(op.x2 - op.x1), std::abs(op.y2 - op.y1));
  // This turns steps into path length. A line from (0,0) to (10,5) at scale 1 has 10 steps over a
  // length of 11.18, so one step is 1.118 and a 4-bit dash covers four columns.
  const double step = steps > 0 ? std::hypot(l.bx - l.ax, l.by - l.ay) / steps : s.Line();
  PatternDashes(op.pattern, dashes, l.offset);
  for (double& d : dashes) d *= step;
  l.offset *= step;
  return l;
}

std::string TextUtf8(std::string_view cp437) {
  std::string out = Cp437ToTerminalUtf8(cp437);
  return out;
}

bool NeedsClip(const DrawingRecorder::Op& op) {
  // Only an operation that reaches past its clip needs a clip area, so most elements get none.
  return op.Left() < op.clipX1 || op.Top() < op.clipY1 || op.Right() > op.clipX2 || op.Bottom() > op.clipY2;
}

// ---- cairo (PNG, PDF)

cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
  // This is cairo's write callback. Each chunk is appended to the vector passed as the closure,
  // and success is always reported.
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

void SetColour(cairo_t* cr, const RgbColour& c) { cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0); }

void CairoText(cairo_t* cr, const DrawingRecorder::Op& op, const Scale& s) {
  const DrawnText& t = op.text;
  // Triplex texts use a bold serif face; every other font uses a monospaced face.
  const bool stroked = t.font == kTriplexFont;
  cairo_select_font_face(cr, stroked ? "DejaVu Serif" : "DejaVu Sans Mono", CAIRO_FONT_SLANT_NORMAL,
                         stroked ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  const std::string utf8 = TextUtf8(t.text);
  cairo_save(cr);
  // The size: capitals as tall as the screen font's; the width the
  // screen text took.
  const double along = t.vertical ? t.height : t.width;
  // For example, a text in a non-triplex font with charSize 1 has capRows 6 and a font size of 6 /
  // 0.73, about 8.2 screen pixels.
  const double capRows = stroked ? (t.baseLine - t.top) : 6.0 * t.charSize;
  const double size = capRows / 0.73;
  if (!t.vertical) {
    // After cairo_scale the font size and the text width stay in screen-pixel units.
    cairo_translate(cr, t.left * s.x, t.baseLine * s.y);
    cairo_scale(cr, s.x, s.y);
  } else {
    // A vertical text starts at the bottom of its box. Rotated a quarter turn counter-clockwise,
    // it reads upward.
    cairo_translate(cr, t.baseLine * s.x, (t.top + t.height) * s.y);
    cairo_scale(cr, s.x, s.y);
    cairo_rotate(cr, -M_PI / 2);
  }
  cairo_set_font_size(cr, size);
  cairo_text_extents_t te;
  cairo_text_extents(cr, utf8.c_str(), &te);
  // This stretches the text along its line so that it spans exactly the screen text's width. For
  // example, a width of 80 with an advance of 72 scales by 1.11. An empty text has advance 0 and
  // is left unscaled.
  if (te.x_advance > 0) cairo_scale(cr, along / te.x_advance, 1);
  cairo_move_to(cr, 0, 0);
  cairo_show_text(cr, utf8.c_str());
  cairo_restore(cr);
}

void CairoDraw(cairo_t* cr, const DrawingRecorder& drawing, const Scale& s) {
  const auto& palette = GraphPalette();
  std::vector<double> dashes;
  for (const DrawingRecorder::Op& op : drawing.Ops()) {
    // Saving and restoring around each operation keeps its clip, dash and width from reaching the
    // next one.
    cairo_save(cr);
    if (NeedsClip(op)) {
      cairo_rectangle(cr, op.clipX1 * s.x, op.clipY1 * s.y, (op.clipX2 - op.clipX1 + 1) * s.x,
                      (op.clipY2 - op.clipY1 + 1) * s.y);
      cairo_clip(cr);
    }
    // Only the low four bits of the colour pick a palette entry.
    SetColour(cr, palette[op.colour & 15]);
    switch (op.kind) {
      case DrawingRecorder::Op::Kind::Fill:
        // The corners are inclusive, hence +1: a fill from 0 to 9 covers 10 pixels times the
        // scale.
        cairo_rectangle(cr, op.x1 * s.x, op.y1 * s.y, (op.x2 - op.x1 + 1) * s.x, (op.y2 - op.y1 + 1) * s.y);
        cairo_fill(cr);
        break;
      case DrawingRecorder::Op::Kind::Line: {
        const LineShape l = ShapeOf(op, s, dashes);
        // An empty dash array turns dashing off, so a solid line drawn after a dashed one is not
        // dashed.
        cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), l.offset);
        // Square caps on solid lines extend each end by half the width so the end pixels are
        // covered. Butt caps on dashed lines keep the dash lengths exact.
        cairo_set_line_cap(cr, dashes.empty() ? CAIRO_LINE_CAP_SQUARE : CAIRO_LINE_CAP_BUTT);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_set_line_width(cr, l.width);
        cairo_move_to(cr, l.ax, l.ay);
        cairo_line_to(cr, l.bx, l.by);
        cairo_stroke(cr);
        break;
      }
      case DrawingRecorder::Op::Kind::Text: CairoText(cr, op, s); break;
    }
    cairo_restore(cr);
  }
}

// ---- SVG, written directly so that every text stays a text element

std::string Xml(std::string_view utf8) {
  std::string out;
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default:
        // Control bytes become spaces, while bytes from 0x80 upward pass through unchanged as
        // UTF-8.
        if (static_cast<unsigned char>(c) < 0x20) out += ' ';
        else out += c;
    }
  }
  return out;
}

std::string Hex(const RgbColour& c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r, c.g, c.b);
  return buf;
}

std::string Num(double v) {
  char buf[32];
  // Values get two decimals, then trailing zeros and a bare point are cut, so 2.50 becomes 2.5 and
  // 3.00 becomes 3.
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

std::string Svg(const DrawingRecorder& drawing, int width, int height, const Scale& s, const std::string& title) {
  const auto& palette = GraphPalette();
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // Width, height and viewBox are the picture's pixels, so every coordinate below is in picture
  // pixels.
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " +
         std::to_string(height) + "\">\n";
  out += "<title>" + Xml(title) + "</title>\n";
  std::vector<double> dashes;
  int clips = 0;
  for (const DrawingRecorder::Op& op : drawing.Ops()) {
    std::string clip;
    if (NeedsClip(op)) {
      // Each clipped operation gets its own clipPath, numbered c1, c2 and so on, written just
      // before the element that uses it.
      const std::string id = "c" + std::to_string(++clips);
      out += "<clipPath id=\"" + id + "\"><rect x=\"" + Num(op.clipX1 * s.x) + "\" y=\"" + Num(op.clipY1 * s.y) +
             "\" width=\"" + Num((op.clipX2 - op.clipX1 + 1) * s.x) + "\" height=\"" +
             Num((op.clipY2 - op.clipY1 + 1) * s.y) + "\"/></clipPath>\n";
      clip = " clip-path=\"url(#" + id + ")\"";
    }
    const std::string colour = Hex(palette[op.colour & 15]);
    switch (op.kind) {
      case DrawingRecorder::Op::Kind::Fill:
        out += "<rect x=\"" + Num(op.x1 * s.x) + "\" y=\"" + Num(op.y1 * s.y) + "\" width=\"" +
               Num((op.x2 - op.x1 + 1) * s.x) + "\" height=\"" + Num((op.y2 - op.y1 + 1) * s.y) + "\" fill=\"" +
               colour + "\"" + clip + "/>\n";
        break;
      case DrawingRecorder::Op::Kind::Line: {
        const LineShape l = ShapeOf(op, s, dashes);
        out += "<line x1=\"" + Num(l.ax) + "\" y1=\"" + Num(l.ay) + "\" x2=\"" + Num(l.bx) + "\" y2=\"" +
               Num(l.by) + "\" stroke=\"" + colour + "\" stroke-width=\"" + Num(l.width) + "\"";
        if (!dashes.empty()) {
          out += " stroke-dasharray=\"";
          for (std::size_t i = 0; i < dashes.size(); ++i) out += (i ? "," : "") + Num(dashes[i]);
          out += "\" stroke-dashoffset=\"" + Num(l.offset) + "\"";
        } else {
          out += " stroke-linecap=\"square\"";
        }
        out += clip + "/>\n";
        break;
      }
      case DrawingRecorder::Op::Kind::Text: {
        const DrawnText& t = op.text;
        const bool stroked = t.font == kTriplexFont;
        const double capRows = stroked ? (t.baseLine - t.top) : 6.0 * t.charSize;
        // This is the same size as in cairo, expressed in picture pixels because no scale
        // transform applies here.
        const double size = capRows / 0.73 * s.y;
        const double along = (t.vertical ? t.height * s.y : t.width * s.x);
        std::string place;
        if (!t.vertical)
          place = "x=\"" + Num(t.left * s.x) + "\" y=\"" + Num(t.baseLine * s.y) + "\"";
        else
          place = "x=\"0\" y=\"0\" transform=\"translate(" + Num(t.baseLine * s.x) + "," +
                  Num((t.top + t.height) * s.y) + ") rotate(-90)\"";
        // textLength with spacingAndGlyphs stretches the text to the screen text's width, as the
        // cairo scale does. xml:space keeps runs of spaces.
        out += "<text " + place + " font-family=\"" + (stroked ? "DejaVu Serif, serif" : "DejaVu Sans Mono, monospace") +
               "\"" + (stroked ? " font-weight=\"bold\"" : "") + " font-size=\"" + Num(size) + "\" textLength=\"" +
               Num(along) + "\" lengthAdjust=\"spacingAndGlyphs\" xml:space=\"preserve\" fill=\"" + colour + "\"" +
               clip + ">" + Xml(TextUtf8(t.text)) + "</text>\n";
        break;
      }
    }
  }
  out += "</svg>\n";
  return out;
}

}  // namespace

int RenderDrawing(const DrawingRecorder& drawing, int screenWidth, int screenHeight, int width, int height,
                  PictureFormat format, const std::string& titleUtf8, std::vector<std::uint8_t>& out) {
  out.clear();
  // A size that is not positive leaves out empty and reports kNotEnoughMemory.
  if (screenWidth <= 0 || screenHeight <= 0 || width <= 0 || height <= 0) return kNotEnoughMemory;
  // For example, a 640 x 480 screen drawn at 1280 x 960 gives a scale of 2 on both axes.
  const Scale s{static_cast<double>(width) / screenWidth, static_cast<double>(height) / screenHeight};
  if (format == PictureFormat::Svg) {
    const std::string svg = Svg(drawing, width, height, s, titleUtf8);
    out.assign(svg.begin(), svg.end());
    return 0;
  }
  cairo_surface_t* surface = nullptr;
  if (format == PictureFormat::Pdf) {
    // Points: the picture's pixels at 96 per inch.
    surface = cairo_pdf_surface_create_for_stream(AppendBytes, &out, width * 0.75, height * 0.75);
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, titleUtf8.c_str());
    cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_CREATOR, "ZOV");
  } else {
    surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  }
  cairo_t* cr = cairo_create(surface);
  // Drawing stays in picture pixels on the page, which is sized in points: 1280 pixels become 960
  // points.
  if (format == PictureFormat::Pdf) cairo_scale(cr, 0.75, 0.75);
  CairoDraw(cr, drawing, s);
  cairo_destroy(cr);
  cairo_status_t status = CAIRO_STATUS_SUCCESS;
  // The PNG is encoded from the finished image into out. PDF bytes reach out through the stream,
  // and finishing the surface completes them.
  if (format == PictureFormat::Png) status = cairo_surface_write_to_png_stream(surface, AppendBytes, &out);
  cairo_surface_finish(surface);
  // A failed PNG write is reported as it is; otherwise the surface's own status decides. Every
  // cairo failure maps to kNotEnoughMemory.
  if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_status(surface);
  cairo_surface_destroy(surface);
  return status == CAIRO_STATUS_SUCCESS ? 0 : kNotEnoughMemory;
}

}  // namespace zov
