#include "ui/edit_field.h"

#include <algorithm>
#include <vector>

#include "platform/console.h"
#include "platform/cp437.h"
#include "ui/boxes.h"
#include "ui/screen.h"

namespace zov {

bool InsertMode = false;

namespace {

constexpr unsigned char kUe = 0x81, kAe = 0x84, kAeUp = 0x8E, kOe = 0x94, kOeUp = 0x99, kUeUp = 0x9A;

bool IsUmlaut(unsigned char c) {
  return c == kUe || c == kAe || c == kAeUp || c == kOe || c == kOeUp || c == kUeUp;
}

// The keys that count as typed characters at all.
bool InCharacterSet(unsigned char c) {
  return (c >= ' ' && c <= ':') || c == '?' || (c >= 'A' && c <= '~') || IsUmlaut(c);
}

// The field's layout, worked out once per call (positions are 1-based).
struct FieldLayout {
  int width = 0;
  int dotPos = 0;
  int dotCount = 0;
  bool numeric = false;
  char kind = 'X';
  std::string tmpl;

  explicit FieldLayout(std::string_view t) : tmpl(t) {
    width = static_cast<int>(t.size());
    for (int i = 1; i <= width; ++i) {
      if (t[static_cast<std::size_t>(i - 1)] != '.') continue;
      if (dotPos == 0) dotPos = i;
      ++dotCount;
    }
    for (char c : t)
      if (c != '.') {
        kind = c;
        break;
      }
    numeric = !t.empty() && t[0] == '9' && dotCount <= 1;
  }

  bool IsDot(int pos) const { return pos >= 1 && pos <= width && tmpl[static_cast<std::size_t>(pos - 1)] == '.'; }

  bool Allowed(unsigned char c) const {
    switch (kind) {
      case '9':
        if (c == ' ' || (c >= '0' && c <= '9')) return true;
        return dotCount == 1 && (c == ',' || c == '.');
      case 'A':
        return c == ' ' || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsUmlaut(c);
      default:
        return InCharacterSet(c);
    }
  }

  // Blanks with the template's dots.
  std::string BlankValue() const {
    std::string v(static_cast<std::size_t>(width), ' ');
    for (int i = 1; i <= width; ++i)
      if (IsDot(i)) v[static_cast<std::size_t>(i - 1)] = '.';
    return v;
  }

  // The positions at or after `from` that hold characters (not dots).
  std::vector<int> CharPositions(int from) const {
    std::vector<int> p;
    for (int i = std::max(from, 1); i <= width; ++i)
      if (!IsDot(i)) p.push_back(i);
    return p;
  }
};

char& At(std::string& v, int pos) { return v[static_cast<std::size_t>(pos - 1)]; }

// Removes the character at pos; the later characters move one place left,
// jumping across the template dots, and a blank fills the last position.
void RemoveAt(const FieldLayout& f, std::string& v, int pos) {
  std::vector<int> p = f.CharPositions(pos);
  if (p.empty()) return;
  for (std::size_t i = 0; i + 1 < p.size(); ++i) At(v, p[i]) = At(v, p[i + 1]);
  At(v, p.back()) = ' ';
}

// Inserts c at pos; the later characters move one place right across the
// dots and the last one falls off.
void InsertAt(const FieldLayout& f, std::string& v, int pos, char c) {
  std::vector<int> p = f.CharPositions(pos);
  if (p.empty()) return;
  for (std::size_t i = p.size() - 1; i > 0; --i) At(v, p[i]) = At(v, p[i - 1]);
  At(v, p[0]) = c;
}

void Beep() { WriteChar('\a'); }

void ShowValue(int x, int y, const std::string& value, int width) {
  HideMouse();
  std::string shown = value;
  if (static_cast<int>(shown.size()) < width) shown.append(static_cast<std::size_t>(width) - shown.size(), ' ');
  WriteAt(x, y, shown);
}

}  // namespace

void EditField(int x, int y, std::string& value, std::string_view tmpl, int& key) {
  const FieldLayout f(tmpl);
  const int d = f.width;

  const std::uint8_t savedAttr = TextAttr();
  const bool pointerWasShown = MouseShown();
  SetCursorShape(InsertMode ? kCursorHalfBlock : kCursorUnderline);
  TextColor(ScreenPalette.FieldText);
  TextBackground(ScreenPalette.FieldBack);

  const std::string entryValue = value;
  if (static_cast<int>(value.size()) > d) value.resize(static_cast<std::size_t>(d));
  for (int i = static_cast<int>(value.size()) + 1; i <= d; ++i) value += f.IsDot(i) ? '.' : ' ';

  HideMouse();
  WriteAt(x, y, std::string(static_cast<std::size_t>(d), ' '));
  WriteAt(x, y, value);
  int cursor = 1;
  GotoXY(x, y);
  ShowMouse();
  // Keys typed ahead belong to this field: a fast typist does not wait
  // for it to appear.

  bool untouched = true;
  bool done = false;
  int code = 0;

  auto stepRight = [&] {
    if (cursor < d) cursor += f.IsDot(cursor + 1) ? 2 : 1;
    if (cursor > d) cursor = d;
  };

  while (!done) {
    bool extended = false;
    bool haveInput = false;
    if (MouseEvent) {
      int count = 0, mx = 0, my = 0;
      if (MouseLeftDown()) {
        code = key::kEnter;
        haveInput = true;
        MouseEvent = false;
      } else {
        MousePressInfo(kRightButton, count, mx, my);
        if (count > 0) {
          code = scan::kF1;
          extended = true;
          haveInput = true;
          MouseEvent = false;
        }
      }
    } else if (KeyPressed()) {
      const int k = ReadKeyCode();
      extended = key::IsExtended(k);
      code = key::Folded(k);
      haveInput = true;
    }
    if (!haveInput) continue;

    if (!extended && InCharacterSet(static_cast<unsigned char>(code))) {
      char c = static_cast<char>(code);
      if (untouched) {
        untouched = false;
        value = f.BlankValue();
        cursor = 1;
      }
      if (!f.Allowed(static_cast<unsigned char>(c))) {
        Beep();
      } else {
        if (f.numeric && c == ',') c = '.';
        // A point jumps to the template's decimal point; in a field
        // without one it is an ordinary character ("Dt. Bank").
        if (c == '.' && f.dotPos > 0) {
          if (cursor <= f.dotPos) {
            std::string typed = value.substr(0, static_cast<std::size_t>(cursor - 1));
            std::string v(static_cast<std::size_t>(f.dotPos - cursor), ' ');
            v += typed;
            v += '.';
            v.append(static_cast<std::size_t>(d - f.dotPos), ' ');
            value = v;
            cursor = f.dotPos;
          } else {
            Beep();
          }
        } else if (!InsertMode) {
          if (cursor >= 1 && cursor <= d) At(value, cursor) = c;
        } else if (d >= 1 && At(value, d) != ' ') {
          Beep();
        } else {
          InsertAt(f, value, cursor, c);
        }
        stepRight();
      }
    } else if (!extended) {
      switch (code) {
        case key::kEnter:
          done = true;
          if (untouched && cursor == 1) value = entryValue;
          break;
        case key::kEsc: {
          if (AskJaNein("Eingabe abbrechen ? "_cp, true)) {
            done = true;
            value = entryValue;
          } else {
            SetCursorShape(InsertMode ? kCursorHalfBlock : kCursorUnderline);
          }
          break;
        }
        case ';':  // ends the field like F1, with the same code
          done = true;
          break;
        case key::kBackspace:
          if (cursor > 1) {
            untouched = false;
            int p = cursor - 1;
            if (f.IsDot(p) && p > 1) --p;
            RemoveAt(f, value, p);
            cursor = p;
          } else {
            Beep();
          }
          break;
        case key::kCtrlG:
          untouched = false;
          RemoveAt(f, value, cursor);
          break;
        case key::kCtrlV:
          untouched = false;
          InsertMode = !InsertMode;
          SetCursorShape(InsertMode ? kCursorHalfBlock : kCursorUnderline);
          break;
        default:
          break;
      }
    } else {
      switch (code) {
        case scan::kF1:
        case scan::kUp:
        case scan::kPgUp:
        case scan::kDown:
        case scan::kPgDn:
          done = true;
          break;
        case scan::kDel:
          untouched = false;
          RemoveAt(f, value, cursor);
          break;
        case scan::kIns:
          untouched = false;
          InsertMode = !InsertMode;
          SetCursorShape(InsertMode ? kCursorHalfBlock : kCursorUnderline);
          break;
        case scan::kHome:
          untouched = false;
          cursor = 1;
          break;
        case scan::kEnd:
          untouched = false;
          cursor = d;
          while (cursor > 1 && At(value, cursor) == ' ') --cursor;
          // Stops on the first blank after the text (an empty field: at 1).
          if (cursor < d && !(cursor == 1 && At(value, 1) == ' ')) stepRight();
          break;
        case scan::kLeft:
          if (cursor > 1) {
            untouched = false;
            cursor -= (cursor > 2 && f.IsDot(cursor - 1)) ? 2 : 1;
          }
          break;
        case scan::kRight:
          if (cursor < d) {
            untouched = false;
            stepRight();
          }
          break;
        default:
          break;
      }
    }
    ShowValue(x, y, value, d);
    GotoXY(x + cursor - 1, y);
    ShowMouse();
  }

  // A number comes back right-aligned before the decimal point, with the
  // missing decimals as zeros. A text whose first blank lies after the
  // decimal point (a preset that is no number, as "n.notiert ") cannot be
  // aligned: it comes back as it stands, for the caller to refuse.
  if (f.numeric) {
    int dotPos = f.dotPos == 0 ? d + 1 : f.dotPos;
    std::size_t blank = value.find(' ');
    int i = blank == std::string::npos ? 0 : static_cast<int>(blank) + 1;
    if (cursor < dotPos && i > 1 && i <= dotPos) {
      std::string v(static_cast<std::size_t>(dotPos - i), ' ');
      v += value.substr(0, static_cast<std::size_t>(i - 1));
      v += std::string_view(".00000000").substr(0, static_cast<std::size_t>(d - dotPos + 1));
      value = v;
    }
  }
  ShowValue(x, y, value, d);
  key = code;
  if (pointerWasShown) ShowMouse();
  else HideMouse();
  SetCursorShape(kCursorHidden);
  SetTextAttr(savedAttr);
}

}  // namespace zov
