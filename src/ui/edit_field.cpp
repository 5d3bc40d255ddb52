#include "ui/edit_field.h"

#include <algorithm>
#include <vector>

#include "platform/machine/console.h"
#include "base/cp437.h"
#include "ui/boxes.h"
#include "ui/screen.h"
#include "ui/screen_state.h"

namespace zov {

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

// The state of one field while it is edited, with one handler per key.
// Positions are 1-based; the value always holds the template's width.
class FieldEditor {
 public:
  FieldEditor(std::string_view tmpl, std::string& value) : f_(tmpl), value_(value), entry_(value) {
    const int d = f_.width;
    if (static_cast<int>(value_.size()) > d) value_.resize(static_cast<std::size_t>(d));
    for (int i = static_cast<int>(value_.size()) + 1; i <= d; ++i) value_ += f_.IsDot(i) ? '.' : ' ';
  }

  int Width() const { return f_.width; }
  int Cursor() const { return cursor_; }
  bool Done() const { return done_; }

  // Takes one key: an ordinary key's character, or an extended key's scan
  // code with extended set.
  void Key(int code, bool extended) {
    if (!extended && InCharacterSet(static_cast<unsigned char>(code))) return Type(static_cast<char>(code));
    if (!extended) {
      switch (code) {
        case key::kEnter: return Enter();
        case key::kEsc: return Escape();
        case ';': return Finish();  // ends the field like F1, with the same code
        case key::kBackspace: return Backspace();
        case key::kCtrlG: return DeleteHere();
        case key::kCtrlV: return ToggleInsert();
        default: return;
      }
    }
    switch (code) {
      case scan::kF1:
      case scan::kUp:
      case scan::kPgUp:
      case scan::kDown:
      case scan::kPgDn: return Finish();
      case scan::kDel: return DeleteHere();
      case scan::kIns: return ToggleInsert();
      case scan::kHome: return Home();
      case scan::kEnd: return End();
      case scan::kLeft: return Left();
      case scan::kRight: return Right();
      default: return;
    }
  }

  // A number comes back right-aligned before the decimal point, with the
  // missing decimals as zeros. A text whose first blank lies after the
  // decimal point (a preset that is no number, as "n.notiert ") cannot be
  // aligned: it comes back as it stands, for the caller to refuse.
  void AlignNumber() {
    if (!f_.numeric) return;
    const int d = f_.width;
    int dotPos = f_.dotPos == 0 ? d + 1 : f_.dotPos;
    std::size_t blank = value_.find(' ');
    int i = blank == std::string::npos ? 0 : static_cast<int>(blank) + 1;
    if (cursor_ < dotPos && i > 1 && i <= dotPos) {
      std::string v(static_cast<std::size_t>(dotPos - i), ' ');
      v += value_.substr(0, static_cast<std::size_t>(i - 1));
      v += std::string_view(".00000000").substr(0, static_cast<std::size_t>(d - dotPos + 1));
      value_ = v;
    }
  }

 private:
  void StepRight() {
    const int d = f_.width;
    if (cursor_ < d) cursor_ += f_.IsDot(cursor_ + 1) ? 2 : 1;
    if (cursor_ > d) cursor_ = d;
  }

  // The first typed character replaces the whole value.
  void Type(char c) {
    if (untouched_) {
      untouched_ = false;
      value_ = f_.BlankValue();
      cursor_ = 1;
    }
    if (!f_.Allowed(static_cast<unsigned char>(c))) return Beep();
    if (f_.numeric && c == ',') c = '.';
    const int d = f_.width;
    // A point jumps to the template's decimal point; in a field without
    // one it is an ordinary character ("Dt. Bank").
    if (c == '.' && f_.dotPos > 0) {
      JumpToDot();
    } else if (!TheMachine().InsertMode) {
      if (cursor_ >= 1 && cursor_ <= d) At(value_, cursor_) = c;
    } else if (d >= 1 && At(value_, d) != ' ') {
      Beep();
    } else {
      InsertAt(f_, value_, cursor_, c);
    }
    StepRight();
  }

  // What stands before the cursor moves to just before the decimal point.
  void JumpToDot() {
    if (cursor_ > f_.dotPos) return Beep();
    std::string typed = value_.substr(0, static_cast<std::size_t>(cursor_ - 1));
    std::string v(static_cast<std::size_t>(f_.dotPos - cursor_), ' ');
    v += typed;
    v += '.';
    v.append(static_cast<std::size_t>(f_.width - f_.dotPos), ' ');
    value_ = v;
    cursor_ = f_.dotPos;
  }

  // Enter on the untouched field keeps the value it came with.
  void Enter() {
    done_ = true;
    if (untouched_ && cursor_ == 1) value_ = entry_;
  }

  void Escape() {
    if (AskJaNein("Eingabe abbrechen ? "_cp, true)) {
      done_ = true;
      value_ = entry_;
    } else {
      SetCursorShape(TheMachine().InsertMode ? kCursorHalfBlock : kCursorUnderline);
    }
  }

  void Finish() { done_ = true; }

  void Backspace() {
    if (cursor_ <= 1) return Beep();
    untouched_ = false;
    int p = cursor_ - 1;
    if (f_.IsDot(p) && p > 1) --p;
    RemoveAt(f_, value_, p);
    cursor_ = p;
  }

  void DeleteHere() {
    untouched_ = false;
    RemoveAt(f_, value_, cursor_);
  }

  void ToggleInsert() {
    untouched_ = false;
    TheMachine().InsertMode = !TheMachine().InsertMode;
    SetCursorShape(TheMachine().InsertMode ? kCursorHalfBlock : kCursorUnderline);
  }

  void Home() {
    untouched_ = false;
    cursor_ = 1;
  }

  // Stops on the first blank after the text (an empty field: at 1).
  void End() {
    untouched_ = false;
    cursor_ = f_.width;
    while (cursor_ > 1 && At(value_, cursor_) == ' ') --cursor_;
    if (cursor_ < f_.width && !(cursor_ == 1 && At(value_, 1) == ' ')) StepRight();
  }

  void Left() {
    if (cursor_ <= 1) return;
    untouched_ = false;
    cursor_ -= (cursor_ > 2 && f_.IsDot(cursor_ - 1)) ? 2 : 1;
  }

  void Right() {
    if (cursor_ >= f_.width) return;
    untouched_ = false;
    StepRight();
  }

  const FieldLayout f_;
  std::string& value_;
  const std::string entry_;
  int cursor_ = 1;
  bool untouched_ = true;
  bool done_ = false;
};

// The field's input: a key, or the mouse as a key (the left button held
// is Enter, a right click F1). False when there was none. A click that
// is neither (the left button already let go) is spent: the keys are read
// again, and the field does not spin on it.
bool ReadFieldInput(int& code, bool& extended) {
  if (TheMachine().MouseEvent) {
    if (MouseLeftDown()) {
      TheMachine().MouseEvent = false;
      code = key::kEnter;
      extended = false;
      return true;
    }
    int count = 0, mx = 0, my = 0;
    MousePressInfo(kRightButton, count, mx, my);
    TheMachine().MouseEvent = false;
    if (count == 0) return false;
    code = scan::kF1;
    extended = true;
    return true;
  }
  if (!KeyPressed()) return false;
  const int k = ReadKeyCode();
  extended = key::IsExtended(k);
  code = key::Folded(k);
  return true;
}

}  // namespace

void EditField(int x, int y, std::string& value, std::string_view tmpl, int& key) {
  ScreenStateGuard guard;
  SetCursorShape(TheMachine().InsertMode ? kCursorHalfBlock : kCursorUnderline);
  TextColor(TheMachine().ScreenPalette.FieldText);
  TextBackground(TheMachine().ScreenPalette.FieldBack);

  FieldEditor field(tmpl, value);
  const int d = field.Width();
  HideMouse();
  WriteAt(x, y, std::string(static_cast<std::size_t>(d), ' '));
  WriteAt(x, y, value);
  GotoXY(x, y);
  ShowMouse();
  // Keys typed ahead belong to this field: a fast typist does not wait
  // for it to appear.

  int code = 0;
  while (!field.Done()) {
    bool extended = false;
    if (!ReadFieldInput(code, extended)) continue;
    field.Key(code, extended);
    ShowValue(x, y, value, d);
    GotoXY(x + field.Cursor() - 1, y);
    ShowMouse();
  }
  field.AlignNumber();
  ShowValue(x, y, value, d);
  key = code;
  SetCursorShape(kCursorHidden);
}

}  // namespace zov
