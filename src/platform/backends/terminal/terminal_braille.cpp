#include "platform/backends/terminal/terminal_braille.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>

#include "base/cp437.h"

namespace zov {
namespace {

// The bit of a dot in a Braille character, by column (0, 1) and row (0..3).
constexpr std::uint8_t kDotBit[2][4] = {{0x01, 0x02, 0x04, 0x40}, {0x08, 0x10, 0x20, 0x80}};

enum : std::uint8_t { kNoDot = 0, kLineDot = 1, kGridDot = 2 };

// The arms of a box-drawing character in a cell.
enum : std::uint8_t { kArmLeft = 1, kArmRight = 2, kArmUp = 4, kArmDown = 8 };

// The box-drawing character with the arms given (a lone arm as its line).
char32_t BoxChar(std::uint8_t arms) {
  static constexpr char32_t kChars[16] = {
      U' ',      U'\u2500', U'\u2500', U'\u2500',  // -, L, R, LR
      U'\u2502', U'\u2518', U'\u2514', U'\u2534',  // U, LU, RU, LRU
      U'\u2502', U'\u2510', U'\u250C', U'\u252C',  // D, LD, RD, LRD
      U'\u2502', U'\u2524', U'\u251C', U'\u253C',  // UD, LUD, RUD, LRUD
  };
  return kChars[arms & 15];
}

// A line drawn as a frame: solid, level or upright, and at least this many
// cells long. Series lines are made of short pieces and stay dots.
constexpr int kFrameCells = 3;

class ArtCanvas {
 public:
  ArtCanvas(int screenW, int screenH, int cols, int rows)
      : w_(screenW), h_(screenH), cols_(cols), rows_(rows), dotsW_(2 * cols), dotsH_(4 * rows),
        dotKind_(static_cast<std::size_t>(dotsW_) * dotsH_, kNoDot),
        lineColour_(static_cast<std::size_t>(cols) * rows, 0),
        lineSeq_(static_cast<std::size_t>(cols) * rows, 0), frameArms_(static_cast<std::size_t>(cols) * rows, 0),
        frameColour_(static_cast<std::size_t>(cols) * rows, 0), frameSeq_(static_cast<std::size_t>(cols) * rows, 0),
        textLine_(static_cast<std::size_t>(cols) * rows, INT_MIN),
        cells_(static_cast<std::size_t>(cols) * rows) {}

  void Draw(const DrawingRecorder::Op& op) {
    using Kind = DrawingRecorder::Op::Kind;
    ++seq_;
    if (op.kind == Kind::Fill) Fill(op);
    else if (op.kind == Kind::Line) Line(op);
    else Text(op, true);
  }

  // Places a text in its own row when that row is free there (or its line
  // has a row already); false when it must wait to move.
  bool TextInItsRow(const DrawingRecorder::Op& op) { return Text(op, false); }

  std::vector<BrailleCell> Cells() {
    for (int r = 0; r < rows_; ++r)
      for (int c = 0; c < cols_; ++c) {
        BrailleCell& cell = cells_[Cell(c, r)];
        if (cell.kind == BrailleCell::Kind::Text) continue;
        std::uint8_t lines = 0, grid = 0;
        for (int dx = 0; dx < 2; ++dx)
          for (int dy = 0; dy < 4; ++dy) {
            const std::uint8_t k = dotKind_[Dot(2 * c + dx, 4 * r + dy)];
            if (k == kLineDot) lines |= kDotBit[dx][dy];
            if (k == kGridDot) grid |= kDotBit[dx][dy];
          }
        const std::size_t i = Cell(c, r);
        if (frameArms_[i] && (!lines || frameSeq_[i] > lineSeq_[i])) {
          cell.kind = BrailleCell::Kind::Frame;
          cell.ch = BoxChar(frameArms_[i]);
          cell.fg = frameColour_[i];
        } else if (lines) {
          cell.kind = BrailleCell::Kind::Dots;
          cell.ch = 0x2800 + lines;
          cell.fg = lineColour_[Cell(c, r)];
        } else if (grid) {
          cell.kind = BrailleCell::Kind::Grid;
          cell.ch = 0x2800 + grid;
          cell.fg = kArtGridColour;
        } else {
          cell.kind = BrailleCell::Kind::Blank;
          cell.ch = U' ';
        }
      }
    return cells_;
  }

 private:
  std::size_t Dot(int x, int y) const { return static_cast<std::size_t>(y) * dotsW_ + x; }
  std::size_t Cell(int c, int r) const { return static_cast<std::size_t>(r) * cols_ + c; }
  int DotX(int px) const { return std::clamp(px * dotsW_ / w_, 0, dotsW_ - 1); }
  int DotY(int py) const { return std::clamp(py * dotsH_ / h_, 0, dotsH_ - 1); }
  // The cell whose middle shows screen pixel column/row px/py.
  int CellCol(int px) const { return std::clamp(px * cols_ / w_, 0, cols_ - 1); }
  int CellRow(int py) const { return std::clamp(py * rows_ / h_, 0, rows_ - 1); }
  int MidX(int c) const { return (2 * c + 1) * w_ / (2 * cols_); }
  int MidY(int r) const { return (2 * r + 1) * h_ / (2 * rows_); }
  // The first cell whose middle lies at or after px, and the last at or before.
  int FirstCol(int px) const { const int c = CellCol(px); return MidX(c) < px ? c + 1 : c; }
  int LastCol(int px) const { const int c = CellCol(px); return MidX(c) > px ? c - 1 : c; }
  int FirstRow(int py) const { const int r = CellRow(py); return MidY(r) < py ? r + 1 : r; }
  int LastRow(int py) const { const int r = CellRow(py); return MidY(r) > py ? r - 1 : r; }
  // True when cell (c, r) reaches into the clip rectangle of op.
  bool CellInClip(const DrawingRecorder::Op& op, int c, int r) const {
    const int x1 = c * w_ / cols_, x2 = (c + 1) * w_ / cols_ - 1;
    const int y1 = r * h_ / rows_, y2 = (r + 1) * h_ / rows_ - 1;
    return x2 >= op.clipX1 && x1 <= op.clipX2 && y2 >= op.clipY1 && y1 <= op.clipY2;
  }

  void SetDot(int x, int y, std::uint8_t kind, std::uint8_t colour) {
    dotKind_[Dot(x, y)] = kind;
    if (kind == kLineDot) {
      lineColour_[Cell(x / 2, y / 4)] = colour;
      lineSeq_[Cell(x / 2, y / 4)] = seq_;
    }
  }

  // The colour an exclusive-or line shows over a cell's background.
  static std::uint8_t XorColour(std::uint8_t colour, std::uint8_t bg) {
    const std::uint8_t shown = static_cast<std::uint8_t>((colour ^ bg) & 15);
    return shown == bg ? colour : shown;
  }

  // A solid level or upright line across kFrameCells cells or more, as
  // box-drawing characters; false for every other line.
  bool FrameLine(const DrawingRecorder::Op& op) {
    if (op.pattern != 0xFFFF || (op.x1 != op.x2 && op.y1 != op.y2)) return false;
    const bool level = op.y1 == op.y2;
    const int from = level ? CellCol(std::max(std::min(op.x1, op.x2), op.clipX1))
                           : CellRow(std::max(std::min(op.y1, op.y2), op.clipY1));
    const int to = level ? CellCol(std::min(std::max(op.x1, op.x2), op.clipX2))
                         : CellRow(std::min(std::max(op.y1, op.y2), op.clipY2));
    if (to - from + 1 < kFrameCells) return false;
    const int at = level ? CellRow(op.y1) : CellCol(op.x1);
    if (level ? (op.y1 < op.clipY1 || op.y1 > op.clipY2) : (op.x1 < op.clipX1 || op.x1 > op.clipX2)) return true;
    for (int k = from; k <= to; ++k) {
      const std::size_t i = level ? Cell(k, at) : Cell(at, k);
      const std::uint8_t before = level ? kArmLeft : kArmUp, after = level ? kArmRight : kArmDown;
      frameArms_[i] |= static_cast<std::uint8_t>((k > from ? before : 0) | (k < to ? after : 0));
      frameColour_[i] = op.xorLine ? XorColour(op.colour, cells_[i].bg) : op.colour;
      frameSeq_[i] = seq_;
    }
    return true;
  }

  void Fill(const DrawingRecorder::Op& op) {
    const int x1 = std::max(op.Left(), op.clipX1), x2 = std::min(op.Right(), op.clipX2);
    const int y1 = std::max(op.Top(), op.clipY1), y2 = std::min(op.Bottom(), op.clipY2);
    if (x1 > x2 || y1 > y2) return;
    const int c1 = FirstCol(x1), c2 = LastCol(x2), r1 = FirstRow(y1), r2 = LastRow(y2);
    if (c1 > c2 || r1 > r2) {
      // Smaller than a cell: a mark of dots (or dots cleared).
      for (int y = DotY(y1); y <= DotY(y2); ++y)
        for (int x = DotX(x1); x <= DotX(x2); ++x) SetDot(x, y, op.colour ? kLineDot : kNoDot, op.colour);
      return;
    }
    for (int r = r1; r <= r2; ++r)
      for (int c = c1; c <= c2; ++c) {
        cells_[Cell(c, r)] = BrailleCell{U' ', 0, op.colour, BrailleCell::Kind::Blank};
        textLine_[Cell(c, r)] = INT_MIN;
        frameArms_[Cell(c, r)] = 0;
        for (int dy = 0; dy < 4; ++dy)
          for (int dx = 0; dx < 2; ++dx) dotKind_[Dot(2 * c + dx, 4 * r + dy)] = kNoDot;
      }
  }

  void Line(const DrawingRecorder::Op& op) {
    if (FrameLine(op)) return;
    const bool grid = op.pattern != 0xFFFF;
    const std::uint8_t kind = grid ? kGridDot : kLineDot;
    int x = DotX(op.x1), y = DotY(op.y1);
    const int xe = DotX(op.x2), ye = DotY(op.y2);
    const int cx1 = DotX(op.clipX1), cx2 = DotX(op.clipX2), cy1 = DotY(op.clipY1), cy2 = DotY(op.clipY2);
    const int dx = std::abs(xe - x), dy = -std::abs(ye - y), sx = x < xe ? 1 : -1, sy = y < ye ? 1 : -1;
    int err = dx + dy;
    for (int step = 0;; ++step) {
      // A patterned line shows every other dot: dotted, whatever its pattern.
      if (x >= cx1 && x <= cx2 && y >= cy1 && y <= cy2 && (!grid || step % 2 == 0)) {
        // Grid dots never cover the dots of a line.
        if (!grid || dotKind_[Dot(x, y)] != kLineDot)
          SetDot(x, y, kind, op.xorLine ? XorColour(op.colour, cells_[Cell(x / 2, y / 4)].bg) : op.colour);
      }
      if (x == xe && y == ye) break;
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y += sy;
      }
    }
  }

  void PutChar(const DrawingRecorder::Op& op, int c, int r, unsigned char ch, int line) {
    if (c < 0 || c >= cols_ || r < 0 || r >= rows_ || !CellInClip(op, c, r)) return;
    BrailleCell& cell = cells_[Cell(c, r)];
    cell = BrailleCell{kCp437ToUnicode[ch == 0 ? ' ' : ch], op.colour, cell.bg, BrailleCell::Kind::Text};
    if (cell.ch == 0) cell.ch = U' ';
    textLine_[Cell(c, r)] = line;
  }

  bool Text(const DrawingRecorder::Op& op, bool mayMove) {
    const DrawnText& t = op.text;
    const int n = static_cast<int>(t.text.size());
    if (n == 0) return true;
    if (t.vertical) {
      // Written upwards: the first character at the bottom.
      const int c = CellCol(t.left + t.width / 2);
      int bottom = CellRow(t.top + t.height - 1);
      bottom = std::min(rows_ - 1, std::max(bottom, n - 1));
      for (int i = 0; i < n; ++i)
        PutChar(op, c, bottom - i, static_cast<unsigned char>(t.text[static_cast<std::size_t>(i)]), INT_MIN + 1);
      return true;
    }
    // The characters round the middle of the text's box, the whole text
    // inside the terminal's width.
    const int centre = (t.left + t.width / 2) * cols_ / w_;
    const int first = std::clamp(centre - n / 2, 0, std::max(0, cols_ - n));
    const int row = CellRow(t.top + t.height / 2);
    // A line of text whose row holds another line moves to the nearest
    // free row, so that lines closer together than a cell stay readable.
    // Every text on that base line goes to the row its line took.
    const auto taken = lineRow_.find(t.baseLine);
    int chosen = taken != lineRow_.end() ? taken->second : row;
    for (int k = 0; k <= (mayMove ? 4 : 0) && taken == lineRow_.end(); ++k) {
      const int r = row + ((k & 1) ? (k + 1) / 2 : -(k / 2));
      if (r < 0 || r >= rows_) continue;
      bool free = true;
      for (int i = 0; i < n && free; ++i) {
        const int c = first + i;
        if (c >= cols_) break;
        const int owner = textLine_[Cell(c, r)];
        free = owner == INT_MIN || owner == t.baseLine;
      }
      if (free) {
        chosen = r;
        break;
      }
      if (!mayMove) return false;
    }
    lineRow_[t.baseLine] = chosen;
    for (int i = 0; i < n; ++i)
      PutChar(op, first + i, chosen, static_cast<unsigned char>(t.text[static_cast<std::size_t>(i)]), t.baseLine);
    return true;
  }

  int w_, h_, cols_, rows_, dotsW_, dotsH_;
  std::vector<std::uint8_t> dotKind_;
  std::vector<std::uint8_t> lineColour_;
  std::vector<unsigned> lineSeq_;  // the operation that set a cell's last line dot
  std::vector<std::uint8_t> frameArms_, frameColour_;
  std::vector<unsigned> frameSeq_;
  unsigned seq_ = 0;
  std::vector<int> textLine_;
  std::map<int, int> lineRow_;  // base line -> the row its texts show in
  std::vector<BrailleCell> cells_;
};

}  // namespace

std::vector<BrailleCell> RenderBrailleArt(const std::vector<DrawingRecorder::Op>& ops, int screenWidth,
                                          int screenHeight, int cols, int rows) {
  if (screenWidth <= 0 || screenHeight <= 0 || cols <= 0 || rows <= 0) return {};
  using Kind = DrawingRecorder::Op::Kind;
  ArtCanvas canvas(screenWidth, screenHeight, cols, rows);
  // The drawing first, then the texts over it: a text takes whole cells,
  // and texts closer together than a cell move apart, so they are placed
  // once the boxes under them are there: first every text whose own row is
  // free, then the others move to the nearest free row, so that a text
  // that fits where it was drawn (a key bar's, a hint bar's) keeps its
  // place. A text a later fill covered (its middle pixel) is gone.
  std::vector<std::size_t> texts, moving;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (ops[i].kind == Kind::Text) texts.push_back(i);
    else canvas.Draw(ops[i]);
  }
  for (std::size_t i : texts) {
    const DrawnText& t = ops[i].text;
    const int mx = t.left + t.width / 2, my = t.top + t.height / 2;
    bool covered = false;
    for (std::size_t j = i + 1; j < ops.size() && !covered; ++j) {
      const DrawingRecorder::Op& f = ops[j];
      covered = f.kind == Kind::Fill && mx >= std::max(f.Left(), f.clipX1) && mx <= std::min(f.Right(), f.clipX2) &&
                my >= std::max(f.Top(), f.clipY1) && my <= std::min(f.Bottom(), f.clipY2);
    }
    if (!covered && !canvas.TextInItsRow(ops[i])) moving.push_back(i);
  }
  for (std::size_t i : moving) canvas.Draw(ops[i]);
  return canvas.Cells();
}

}  // namespace zov
