/*
 * Turns a clipped rectangle of the graphics screen into a one-page PDF held in memory. The
 * palette-indexed pixels are copied into an RGB24 cairo image, and a cairo PDF surface streams its
 * bytes into the caller's vector through AppendBytes while the heading is drawn as text and the
 * image is scaled below it. The vector is emptied first and again on any cairo failure, so it
 * holds a document only when 0 is returned.
 */
#include "platform/print/screen_pdf.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cstddef>

#include "platform/graphics/graphics.h"
#include "platform/files/result_codes.h"

namespace zov {
namespace {

// cairo's write callback: the closure is the output vector, and each chunk is appended in order
// until the vector holds the whole PDF.
cairo_status_t AppendBytes(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(closure);
  out->insert(out->end(), data, data + length);
  return CAIRO_STATUS_SUCCESS;
}

// One line of text at the left margin; returns the baseline of the next.
double Heading(cairo_t* cr, const std::string& text, double x, double y, double size, bool bold) {
  if (text.empty()) return y;
  cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_move_to(cr, x, y + size);
  cairo_show_text(cr, text.c_str());
  // The next baseline is 1.6 sizes down; the 16-point title at the 42.5-point margin moves y to
  // 68.1.
  return y + size * 1.6;
}

}  // namespace

int ScreenAreaPdf(const ScreenArea& area, const std::string& titleUtf8, const std::string& lineUtf8,
                  PaperSize paper, std::vector<std::uint8_t>& out) {
  out.clear();
  const int w = GraphWidth(), h = GraphHeight();
  const std::uint8_t* pixels = GraphPixels();
  if (!pixels || w <= 0 || h <= 0) return kNoSuchRecord;
  // Clipping: on a 640-wide screen, X1 -5 and X2 700 become 0..639, so pw is 640.
  const int x1 = std::max(0, area.X1), y1 = std::max(0, area.Y1);
  const int x2 = std::min(w - 1, area.X2), y2 = std::min(h - 1, area.Y2);
  if (x1 > x2 || y1 > y2) return kNoSuchRecord;
  const int pw = x2 - x1 + 1, ph = y2 - y1 + 1;

  // The screen's pixels in their colours.
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_RGB24, pw, ph);
  cairo_surface_flush(image);
  unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  const auto& palette = GraphPalette();
  for (int y = 0; y < ph; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    const std::uint8_t* src = pixels + static_cast<std::ptrdiff_t>(y + y1) * w + x1;
    for (int x = 0; x < pw; ++x) {
      // Only the low four bits pick a palette entry; each RGB24 pixel is stored as 0x00RRGGBB.
      const RgbColour& c = palette[src[x] & 15];
      row[x] = (static_cast<std::uint32_t>(c.r) << 16) | (static_cast<std::uint32_t>(c.g) << 8) | c.b;
    }
  }
  // Needed after writing through the data pointer, so that cairo uses the new pixels.
  cairo_surface_mark_dirty(image);

  // The page in points; the margins 15 mm.
  const EscpPaper dims = PaperDimensions(paper);
  // ESC/P units become points (72 per inch).
  const double pageW = dims.Width * 72.0 / kEscpUnitsPerInch, pageH = dims.Height * 72.0 / kEscpUnitsPerInch;
  const double margin = 15 / 25.4 * 72;
  cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(AppendBytes, &out, pageW, pageH);
  cairo_pdf_surface_set_metadata(pdf, CAIRO_PDF_METADATA_TITLE, titleUtf8.c_str());
  cairo_t* cr = cairo_create(pdf);
  cairo_set_source_rgb(cr, 0, 0, 0);
  double y = Heading(cr, titleUtf8, margin, margin, 16, true);
  y = Heading(cr, lineUtf8, margin, y, 11, false);
  // The picture across the width, its pixels' aspect kept as on the screen
  // (4 : 3 for the whole screen).
  const double across = pageW - 2 * margin;
  // scaleY keeps the whole screen at 4:3; for 640x350 it is scaleX*1920/1400, about 1.37 scaleX.
  const double scaleX = across / pw, scaleY = scaleX * (3.0 * w) / (4.0 * h);
  cairo_save(cr);
  cairo_translate(cr, margin, y + 6);
  // The vertical scale is capped so that the picture, starting 6 points below the heading, ends at
  // the bottom margin.
  cairo_scale(cr, scaleX, std::min(scaleY, (pageH - margin - y - 6) / ph));
  cairo_set_source_surface(cr, image, 0, 0);
  // Crisp pixels rather than a blur between them.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_show_page(cr);
  const cairo_status_t status = cairo_status(cr);
  cairo_destroy(cr);
  // Finishing sends the rest of the PDF through AppendBytes, and its status catches a failure
  // there.
  cairo_surface_finish(pdf);
  const cairo_status_t finished = cairo_surface_status(pdf);
  cairo_surface_destroy(pdf);
  cairo_surface_destroy(image);
  if (status != CAIRO_STATUS_SUCCESS || finished != CAIRO_STATUS_SUCCESS) {
    out.clear();
    return kDeviceFault;
  }
  return 0;
}

}  // namespace zov
