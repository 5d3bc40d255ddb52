/*
 * Lets the terminal show the graphics screen as a picture. QueryTerminalImages sends the queries
 * from TermImageQueries and feeds the answers to ParseTermReplies until the device attributes
 * arrive. ChooseTermGraphics then picks a protocol from what was found, and ComputeTermImageLayout
 * fixes the picture's cells and scale. TermImageEncoder::Update scales each frame into canvas_,
 * compares it with sent_ and sentPalette_, and passes the changed cell rows to EncodeRows.
 * EncodeRows emits them as sixel, or as a palette PNG in base64 for kitty and iTerm2.
 */
#include "platform/backends/terminal/terminal_image.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/graphics/png_writer.h"

namespace zov {

// The name is lowercased into a copy first, so "SIXEL" matches "sixel"; on no match mode is left
// untouched.
bool ParseTermGraphics(std::string_view name, TermGraphics& mode) {
  std::string n;
  for (char c : name) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const struct { const char* name; TermGraphics mode; } kNames[] = {
      {"auto", TermGraphics::kAuto},   {"text", TermGraphics::kText},   {"sixel", TermGraphics::kSixel},
      {"kitty", TermGraphics::kKitty}, {"iterm2", TermGraphics::kIterm2},
      {"blocks", TermGraphics::kBlocks},
  };
  for (const auto& e : kNames)
    if (n == e.name) {
      mode = e.mode;
      return true;
    }
  return false;
}

// kAuto and any value not listed give "auto", so each of the six names round-trips through
// ParseTermGraphics.
const char* TermGraphicsName(TermGraphics mode) {
  switch (mode) {
    case TermGraphics::kText: return "text";
    case TermGraphics::kSixel: return "sixel";
    case TermGraphics::kKitty: return "kitty";
    case TermGraphics::kIterm2: return "iterm2";
    case TermGraphics::kBlocks: return "blocks";
    default: return "auto";
  }
}

// The device attributes query must stay last: its answer is what ParseTermReplies takes as the end
// of all answers.
std::string TermImageQueries() {
  return "\033_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\033\\"  // kitty: answers "OK" when it shows pictures
         "\033[>0q"                                     // XTVERSION: the terminal's name
         "\033[16t"                                     // cell size in pixels
         "\033[c";                                      // device attributes: 4 = sixel
}

// Walks the bytes once; every byte that is not part of a recognised answer goes to typed. A
// sequence cut off at the end stops the walk, so the caller reparses the whole buffer once more
// bytes have come.
TermImageSupport ParseTermReplies(std::string_view r, bool& complete, std::string* typed) {
  TermImageSupport s;
  complete = false;
  auto keep = [&](std::string_view bytes) {
    if (typed) typed->append(bytes);
  };
  for (std::size_t i = 0; i < r.size(); ++i) {
    // A lone Esc as the very last byte also lands here and is kept as typed.
    if (r[i] != '\033' || i + 1 >= r.size()) {
      keep(r.substr(i, 1));
      continue;
    }
    std::size_t j = i + 2;
    if (r[i + 1] == '_') {  // kitty: ESC _ G i=31;OK ESC backslash
      std::size_t end = r.find("\033\\", j);
      if (end == std::string_view::npos) break;
      std::string_view body = r.substr(j, end - j);
      if (body.rfind("Gi=31", 0) == 0 && body.find(";OK") != std::string_view::npos) s.kitty = true;
      // end points at the Esc of the terminator; the loop's ++i then steps past its backslash.
      i = end + 1;
    } else if (r[i + 1] == 'P') {  // XTVERSION: ESC P > | name ESC backslash
      std::size_t end = r.find("\033\\", j);
      if (end == std::string_view::npos) break;
      std::string_view body = r.substr(j, end - j);
      if (body.find("iTerm2") != std::string_view::npos || body.find("WezTerm") != std::string_view::npos)
        s.iterm2 = true;
      i = end + 1;
    } else if (r[i + 1] == '[') {
      // The final byte of a CSI sequence is the first letter or '~'; no final byte yet means the
      // answer is incomplete.
      std::size_t k = j;
      while (k < r.size() && !std::isalpha(static_cast<unsigned char>(r[k])) && r[k] != '~') ++k;
      if (k >= r.size()) break;
      std::string_view params = r.substr(j, k - j);
      int kind = 0, h = 0, w = 0;
      // Only the "?" form is the device attributes answer. The first field (the device class, 62
      // in "?62;1;4c") is skipped, and then "1" and "4" are checked, where "4" sets sixel.
      if (r[k] == 'c' && !params.empty() && params[0] == '?') {
        complete = true;
        // ESC [ ? 6 2 ; 1 ; 4 ; ... c: attribute 4 is sixel graphics.
        std::size_t p = 1;
        bool first = true;
        while (p <= params.size()) {
          std::size_t q = params.find(';', p);
          if (q == std::string_view::npos) q = params.size();
          if (!first && params.substr(p, q - p) == "4") s.sixel = true;
          first = false;
          p = q + 1;
        }
      } else if (r[k] == 't' && std::sscanf(std::string(params).c_str(), "%d;%d;%d", &kind, &h, &w) == 3 &&
                 kind == 6) {
        if (h > 0 && w > 0) {
          s.cellW = w;
          s.cellH = h;
        }
      } else {
        // Any other CSI sequence is a key and is kept whole, final byte included.
        keep(r.substr(i, k + 1 - i));  // a key: a cursor key, a function key
      }
      i = k;
    } else {
      keep(r.substr(i, 1));  // Esc of a key (Alt with a letter, F1 as Esc O P)
    }
  }
  return s;
}

// Every Esc inside is doubled, so "\033[c" becomes "\033Ptmux;\033\033[c\033\\".
std::string TmuxPassthrough(std::string_view bytes) {
  std::string out = "\033Ptmux;";
  out.reserve(bytes.size() + 16);
  for (char c : bytes) {
    if (c == '\033') out += '\033';
    out += c;
  }
  out += "\033\\";
  return out;
}

namespace {

// A monotonic clock, so a change of the wall clock cannot stretch or cut the wait.
std::uint64_t MonoMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::uint64_t>(ts.tv_sec) * 1000 + static_cast<std::uint64_t>(ts.tv_nsec / 1000000);
}

// Retries after a signal interrupts the write; any other failure or a zero write drops the rest
// silently.
void WriteAll(int fd, const std::string& s) {
  const char* p = s.data();
  std::size_t left = s.size();
  while (left > 0) {
    ssize_t n = write(fd, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace

TermImageSupport QueryTerminalImages(int fdIn, int fdOut, int timeoutMs, bool inTmux, std::string* typed) {
  std::string q = TermImageQueries();
  WriteAll(fdOut, inTmux ? TmuxPassthrough(q) : q);
  std::string replies;
  // One deadline for the whole exchange: each poll waits only the time left, so the total wait
  // stays within timeoutMs.
  const std::uint64_t until = MonoMs() + static_cast<std::uint64_t>(timeoutMs);
  bool complete = false;
  TermImageSupport s;
  for (;;) {
    const std::uint64_t now = MonoMs();
    if (now >= until) break;
    pollfd p{fdIn, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(until - now)) <= 0) break;
    char buf[512];
    ssize_t n = read(fdIn, buf, sizeof buf);
    if (n <= 0) break;
    replies.append(buf, static_cast<std::size_t>(n));
    // Answers may arrive split over reads, so the whole buffer is parsed again after each read.
    s = ParseTermReplies(replies, complete);
    if (complete) break;
  }
  // Keys are collected in one last parse, not during the loop, so none is appended twice.
  if (typed) {
    typed->clear();
    s = ParseTermReplies(replies, complete, typed);
  }
  return s;
}

TermGraphics ChooseTermGraphics(TermGraphics wanted, const TermImageSupport& support) {
  if (wanted != TermGraphics::kAuto) return wanted;
  if (support.kitty) return TermGraphics::kKitty;
  if (support.sixel) return TermGraphics::kSixel;
  if (support.iterm2) return TermGraphics::kIterm2;
  return TermGraphics::kText;
}

// For 80x25 cells of 10x20 pixels and a 640x200 picture, 24 rows are free, giving 800x480 pixels.
// Rows doubled make 640x400, k = 1 and the image is 640x400. That is scaleY 2, 64x20 cells, placed
// at col 8, row 2.
TermImageLayout ComputeTermImageLayout(int termCols, int termRows, int cellW, int cellH, int pictureW,
                                       int pictureH) {
  TermImageLayout l;
  l.cellW = std::max(1, cellW);
  l.cellH = std::max(1, cellH);
  const int rowsAvail = std::max(1, termRows - 1);
  const int availW = std::max(1, termCols) * l.cellW, availH = rowsAvail * l.cellH;
  const int rowFactor = pictureH <= 200 ? 2 : 1;  // 200-line screens show each row twice
  const int pw = std::max(1, pictureW), ph = std::max(1, pictureH * rowFactor);
  const int k = std::min(availW / pw, availH / ph);
  if (k >= 1) {
    l.imageW = pw * k;
    l.imageH = ph * k;
  } else {
    // Too big at scale 1: one fractional factor for both axes keeps the proportions.
    const double f = std::min(static_cast<double>(availW) / pw, static_cast<double>(availH) / ph);
    l.imageW = std::max(1, static_cast<int>(pw * f));
    l.imageH = std::max(1, static_cast<int>(ph * f));
  }
  l.scaleX = static_cast<double>(l.imageW) / std::max(1, pictureW);
  l.scaleY = static_cast<double>(l.imageH) / std::max(1, pictureH);
  // Partial cells count as whole ones.
  l.cols = (l.imageW + l.cellW - 1) / l.cellW;
  l.rows = (l.imageH + l.cellH - 1) / l.cellH;
  l.col = std::max(0, (termCols - l.cols) / 2);
  l.row = std::max(0, (rowsAvail - l.rows) / 2);
  return l;
}

TermImageEncoder::TermImageEncoder(TermGraphics mode) : mode_(mode) {}

TermImageEncoder::~TermImageEncoder() = default;

// Each three bytes give four digits. A tail of one byte gives two digits and "==", e.g. {0x4D}
// becomes "TQ==", and a tail of two bytes gives three digits and "=".
std::string Base64(const std::vector<std::uint8_t>& bytes) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += kDigits[(v >> 6) & 63];
    out += kDigits[v & 63];
  }
  if (i < bytes.size()) {
    const bool two = i + 1 < bytes.size();
    const std::uint32_t v = (bytes[i] << 16) | (two ? bytes[i + 1] << 8 : 0);
    out += kDigits[v >> 18];
    out += kDigits[(v >> 12) & 63];
    out += two ? kDigits[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// An empty sent_ and a zero layout_ make the next Update send the whole picture.
void TermImageEncoder::Reset() {
  sent_.clear();
  layout_ = TermImageLayout{};
}

std::string TermImageEncoder::Update(const TermImageLayout& layout, const std::uint8_t* pixels, int width,
                                     int height, const std::array<RgbColour, 16>& palette) {
  // Bad input or an empty layout sends nothing and leaves the remembered state alone.
  if (!pixels || width <= 0 || height <= 0 || layout.cols <= 0 || layout.rows <= 0) return "";
  const bool relayout = layout.col != layout_.col || layout.row != layout_.row || layout.cols != layout_.cols ||
                        layout.rows != layout_.rows || layout.cellW != layout_.cellW ||
                        layout.cellH != layout_.cellH || layout.imageW != layout_.imageW ||
                        layout.imageH != layout_.imageH;
  layout_ = layout;
  // The canvas covers whole cells; beyond imageW and imageH it stays colour index 0.
  const int cw = layout.cols * layout.cellW, ch = layout.rows * layout.cellH;
  palette_ = palette;
  canvas_.assign(static_cast<std::size_t>(cw) * ch, 0);
  // Nearest neighbour: each framebuffer pixel becomes a block of whole
  // pixels where the scale is a whole number.
  std::vector<int> srcX(static_cast<std::size_t>(layout.imageW));
  // The source column of each target column is worked out once and reused for every row.
  for (int x = 0; x < layout.imageW; ++x)
    srcX[static_cast<std::size_t>(x)] = std::min(width - 1, static_cast<int>(x * width / layout.imageW));
  int lastSy = -1;
  for (int y = 0; y < layout.imageH; ++y) {
    const int sy = std::min(height - 1, static_cast<int>(static_cast<long>(y) * height / layout.imageH));
    std::uint8_t* dst = &canvas_[static_cast<std::size_t>(y) * cw];
    // Target rows that map to the same source row copy the row above, e.g. every second row of a
    // 200-line screen with doubled rows.
    if (sy == lastSy) {
      std::memcpy(dst, dst - cw, static_cast<std::size_t>(layout.imageW));
      continue;
    }
    lastSy = sy;
    const std::uint8_t* src = pixels + static_cast<std::size_t>(sy) * width;
    // The mask keeps each value a valid index into the sixteen colours.
    for (int x = 0; x < layout.imageW; ++x) dst[x] = src[srcX[static_cast<std::size_t>(x)]] & 15;
  }
  // The cell rows that changed since the last picture.
  int first = 0, last = layout.rows - 1;
  const bool samePalette = std::memcmp(sentPalette_.data(), palette_.data(), sizeof palette_) == 0;
  sentPalette_ = palette_;
  // Kitty is left out of the band search because each update deletes all pictures and must send
  // the whole one again. Otherwise one band is cw*cellH bytes, and a change in cell rows 3 to 5
  // sends just rows 3..5.
  if (!relayout && samePalette && sent_.size() == canvas_.size() && mode_ != TermGraphics::kKitty) {
    const std::size_t band = static_cast<std::size_t>(cw) * layout.cellH;
    first = layout.rows;
    last = -1;
    for (int r = 0; r < layout.rows; ++r)
      if (std::memcmp(&canvas_[r * band], &sent_[r * band], band) != 0) {
        first = std::min(first, r);
        last = r;
      }
    if (last < 0) return "";
  } else if (!relayout && samePalette && sent_ == canvas_) {
    return "";
  }
  sent_ = canvas_;
  std::string out;
  if (mode_ == TermGraphics::kKitty) out += "\033_Ga=d,d=a\033\\";  // the old picture goes
  char pos[32];
  // Terminal positions count from 1, hence the +1 on the cell row and column.
  std::snprintf(pos, sizeof pos, "\033[%d;%dH", layout.row + first + 1, layout.col + 1);
  out += pos;
  out += EncodeRows(first, last - first + 1);
  return tmux_ ? TmuxPassthrough(out) : out;
}

// The header and raster attributes are followed by the sixteen registers in percent, rounded: 255
// becomes 100, 128 becomes 50.
std::string EncodeSixel(const std::uint8_t* pixels, int width, int height, const std::array<RgbColour, 16>& palette) {
  std::string out;
  out.reserve(static_cast<std::size_t>(width) * height / 4);
  char buf[64];
  std::snprintf(buf, sizeof buf, "\033P0;1;0q\"1;1;%d;%d", width, height);
  out += buf;
  for (int i = 0; i < 16; ++i) {
    const RgbColour& c = palette[static_cast<std::size_t>(i)];
    std::snprintf(buf, sizeof buf, "#%d;2;%d;%d;%d", i, (c.r * 100 + 127) / 255, (c.g * 100 + 127) / 255,
                  (c.b * 100 + 127) / 255);
    out += buf;
  }
  // For each colour and column, a six-bit mask of which rows of the current band hold that colour.
  std::vector<std::uint8_t> bits(static_cast<std::size_t>(16) * width);
  // Runs of four or more use the repeat form: ten full columns become "!10~".
  auto run = [&](int count, char ch) {
    if (count >= 4) {
      std::snprintf(buf, sizeof buf, "!%d", count);
      out += buf;
      out += ch;
    } else {
      out.append(static_cast<std::size_t>(count), ch);
    }
  };
  // Bands of six pixel rows; '$' goes back to the band's start for the next colour, '-' moves down
  // to the next band.
  for (int y0 = 0; y0 < height; y0 += 6) {
    std::fill(bits.begin(), bits.end(), 0);
    // A bit set for each colour used in the band, so absent colours send nothing.
    unsigned present = 0;
    for (int r = 0; r < 6 && y0 + r < height; ++r) {
      const std::uint8_t* row = pixels + static_cast<std::size_t>(y0 + r) * width;
      for (int x = 0; x < width; ++x) {
        const int c = row[x] & 15;
        bits[static_cast<std::size_t>(c) * width + x] |= static_cast<std::uint8_t>(1 << r);
        present |= 1u << c;
      }
    }
    bool firstColour = true;
    for (int c = 0; c < 16; ++c) {
      if (!(present & (1u << c))) continue;
      if (!firstColour) out += '$';
      firstColour = false;
      std::snprintf(buf, sizeof buf, "#%d", c);
      out += buf;
      const std::uint8_t* b = &bits[static_cast<std::size_t>(c) * width];
      // Trailing empty columns need not be sent.
      int end = width;
      while (end > 0 && b[end - 1] == 0) --end;
      int x = 0;
      while (x < end) {
        int n = 1;
        while (x + n < end && b[x + n] == b[x]) ++n;
        // A sixel character is 63 plus the mask, so mask 63 is '~'.
        run(n, static_cast<char>(63 + b[x]));
        x += n;
      }
    }
    out += '-';
  }
  out += "\033\\";
  return out;
}

std::string TermImageEncoder::EncodeRows(int firstRow, int rowCount) {
  const int cw = layout_.cols * layout_.cellW;
  const int ph = rowCount * layout_.cellH;
  // The band starts firstRow cell rows down and spans rowCount cell rows of pixels.
  const std::uint8_t* band = &canvas_[static_cast<std::size_t>(firstRow) * layout_.cellH * cw];
  // Sixel: the sixteen colours as colour registers, so that terminals with
  // sixteen registers (a VT340) show them right.
  if (mode_ == TermGraphics::kSixel) return EncodeSixel(band, cw, ph, palette_);
  // kitty and iTerm2: the band as a palette PNG of the sixteen colours.
  std::vector<std::uint8_t> png;
  // If the PNG cannot be made, nothing is sent.
  if (IndexedPngBytes(band, cw, ph, cw, palette_, png) != 0) return "";
  const std::string data = Base64(png);
  std::string out;
  char head[96];
  if (mode_ == TermGraphics::kKitty) {
    // Chunks of at most 4096 base64 bytes; q=2 keeps the terminal's
    // answers out of the keyboard input, C=1 leaves the cursor where it is.
    constexpr std::size_t kChunk = 4096;
    // For 9000 base64 bytes there are chunks at 0, 4096 and 8192 with m=1, 1, 0. Only the first
    // carries the picture's keys, and append stops at the end of data.
    for (std::size_t at = 0; at < data.size(); at += kChunk) {
      const bool more = at + kChunk < data.size();
      if (at == 0)
        std::snprintf(head, sizeof head, "\033_Ga=T,f=100,q=2,C=1,m=%d;", more ? 1 : 0);
      else
        std::snprintf(head, sizeof head, "\033_Gm=%d;", more ? 1 : 0);
      out += head;
      out.append(data, at, kChunk);
      out += "\033\\";
    }
    return out;
  }
  // Width and height are in cells, with aspect kept off, so the band fills exactly cols x rowCount
  // cells. BEL ends the sequence.
  std::snprintf(head, sizeof head, "\033]1337;File=inline=1;size=%zu;width=%d;height=%d;preserveAspectRatio=0:",
                png.size(), layout_.cols, rowCount);
  out += head;
  out += data;
  out += '\a';
  return out;
}

}  // namespace zov
