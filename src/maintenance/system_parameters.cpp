#include "maintenance/system_parameters.h"

#include <algorithm>

#include "base/strings.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/lists.h"
#include "platform/files/result_codes.h"
#include "ui/boxes.h"
#include "ui/folder_lock.h"
#include "ui/edit_field.h"
#include "ui/screen.h"
#include "ui/screen_state.h"

namespace zov {

std::string NormaliseDirectory(std::string_view typed) {
  std::string d = Trim(typed);
  if (d.size() > 70) d.resize(70);
  std::replace(d.begin(), d.end(), '\\', '/');
  if (!d.empty() && d.back() != '/') d += '/';
  return d;
}

namespace {

constexpr int kKeyEnter = key::kEnter, kKeyEsc = key::kEsc, kKeyF1 = scan::kF1, kKeyUp = scan::kUp, kKeyPgUp = scan::kPgUp, kKeyDown = scan::kDown,
              kKeyPgDn = scan::kPgDn, kKeyDel = scan::kDel;
constexpr int kOkField = 8;
constexpr int kValueColumn = 30;
const std::string kPathTemplate(70, 'X');

// Screen row of each entry (index = entry number).
constexpr int kRow[9] = {0, 6, 7, 8, 9, 10, 11, 12, 21};

bool InOkFrame(int col, int row) { return col >= 38 && col <= 43 && row >= 20 && row <= 22; }

// Stores the parameter record under the data folder's lock.
int SaveParameters() {
  DataFolderLock lock;
  if (!LockForWriting(lock)) return kLockBusy;
  return SaveConfig(Data().Config);
}

void DeskColours() {
  TextColor(TheMachine().ScreenPalette.DeskText);
  TextBackground(TheMachine().ScreenPalette.DeskBack);
}

void ValueColours() {
  TextColor(TheMachine().ScreenPalette.FieldBack);
  TextBackground(TheMachine().ScreenPalette.DeskBack);
}

void ShowStatus(int field) {
  switch (field) {
    case 2:
      StatusLine("            in das die            -Datei geschrieben werden soll",
                 " Directory,            Aktientitel");
      break;
    case 4:
      StatusLine("            in das die     -Dateien geschrieben werden sollen", " Directory,            Kurs");
      break;
    case 5: StatusLine("    :  9 Nadler     :  24 Nadler", " <0>             <1>"); break;
    case 6:
      StatusLine("           auf das bei einer                geschrieben werden soll",
                 " Laufwerk,                   Datensicherung");
      break;
    case 7:
      StatusLine("    :  Globalerfassung      :  Börsenplatzerfassung     :  Einzelerfassung"_cp,
                 " <A>                     <B>                         <E> ");
      break;
    default:
      StatusLine("                      : Beenden           : Parameter sichern",
                 "                 <ESC>                 <S>");
      break;
  }
}

std::string ValueText(int field) {
  switch (field) {
    case 2: return Data().Config.TitlePath.Str();
    case 4: return Data().Config.PricePath.Str();
    case 5: return std::string(1, static_cast<char>('0' + Data().Config.PrinterType % 10));
    case 6: return Data().Config.BackupDrive.Str();
    case 7: return std::string(1, Data().Config.EntryMode);
    default: return "Ok";
  }
}

int ValueColumn(int field) { return field == 2 || field == 4 ? 6 : field == kOkField ? 40 : kValueColumn; }

// The desk inside the desktop's frame (which runs along column 1 and 79
// and row 24): what the screen clears.
constexpr int kDeskLeft = 2, kDeskTop = 4, kDeskRight = 78, kDeskBottom = 23;

// Writes a value; a path row is cleared behind it up to the frame (the
// field was wider).
void DrawValue(int field) {
  Window(1, 1, 80, 25);
  ValueColours();
  const std::string text = ValueText(field);
  WriteAt(ValueColumn(field), kRow[field], text);
  if (field == 2 || field == 4) {
    const int end = ValueColumn(field) + static_cast<int>(text.size());
    if (end <= kDeskRight) WriteAt(end, kRow[field], std::string(static_cast<std::size_t>(kDeskRight - end + 1), ' '));
  }
}

void DrawScreen() {
  Window(kDeskLeft, kDeskTop, kDeskRight, kDeskBottom);
  DeskColours();
  ClrScr();
  Window(1, 1, 80, 25);
  WriteAt(3, 6, "Pfad der Titeldatei     :");
  WriteAt(3, 8, "Pfad der Kursdateien    :");
  WriteAt(3, 10, "Druckertyp              :");
  WriteAt(3, 11, "Backup/Restore-Laufwerk :");
  WriteAt(3, 12, "Kurserfassungsart       :");
  TextColor(TheMachine().ScreenPalette.DeskFrame);
  DrawFrame(38, 20, 43, 22, 0);
  for (int f : {2, 4, 5, 6, 7, kOkField}) DrawValue(f);
}

// A number as the fields give it: leading blanks skipped, anything that is
// not a number counts as 0.
int FieldInteger(std::string_view text) {
  std::string t = Trim(text);
  if (t.empty() || !std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; })) return 0;
  return t.size() > 3 ? 999 : std::stoi(t);
}

// A press of the left or right button not yet handled; false when none.
bool TakeClick(int& col, int& row, bool& left) {
  if (!TheMachine().MousePresent) return false;
  int count = 0, x = 0, y = 0;
  MousePressInfo(kLeftButton, count, x, y);
  left = count > 0;
  if (!left) {
    MousePressInfo(kRightButton, count, x, y);
    if (count == 0) return false;
  }
  col = x / 8 + 1;
  row = y / 8 + 1;
  return true;
}

// What a click means on this screen. A click on an entry's row makes that
// entry current (as a Down from the entry before it); a click on a mark of
// the status line types that mark into the current field (text) or gives
// its key.
void ApplyClick(int col, int row, bool left, int& current, int& key, std::string* text) {
  key = 0;
  if (!left) {
    if (InOkFrame(col, row)) key = kKeyEsc;
    return;
  }
  if (InOkFrame(col, row)) {
    current = kOkField;
    key = kKeyEnter;
    return;
  }
  for (int f : {2, 4, 5, 6, 7})
    if (row == kRow[f]) {
      current = f - 1;
      key = kKeyDown;
      return;
    }
  if (row != 25) return;
  if (current == 5 && text) {
    if (col >= 2 && col <= 4) *text = "0";
    if (col >= 18 && col <= 20) *text = "1";
  } else if (current == 7 && text) {
    if (col >= 2 && col <= 4) *text = "A";
    if (col >= 26 && col <= 28) *text = "B";
    if (col >= 54 && col <= 56) *text = "E";
  } else if (current == kOkField) {
    if (col >= 18 && col <= 22) key = kKeyEsc;
    if (col >= 40 && col <= 42) key = kKeyDel;
  }
}

// The mouse check: a pending click replaces the last key.
void MouseCheck(int& current, int& key, std::string* text = nullptr) {
  if (!TheMachine().MousePresent || !TheMachine().MouseEvent) return;
  int col = 0, row = 0;
  bool left = false;
  if (TakeClick(col, row, left)) ApplyClick(col, row, left, current, key, text);
  else key = 0;
  TheMachine().MouseEvent = false;
}

// The field editor ends on a click with Enter (left) or F1 (right); the
// click itself then decides.
void ClickAfterField(int& current, int& key, std::string* text = nullptr) {
  if (key == kKeyEnter || key == kKeyF1) {
    int col = 0, row = 0;
    bool left = false;
    if (TakeClick(col, row, left)) ApplyClick(col, row, left, current, key, text);
  }
  MouseCheck(current, key, text);
}

class ParameterScreen {
 public:
  void Run();

 private:
  void Next() { current_ = std::min(current_ + 1 == 3 ? 4 : current_ + 1, kOkField); }
  void Prev() { current_ = std::max(current_ - 1 == 3 ? 2 : current_ - 1, 2); }
  void EditPath(int field);
  void EditPrinterType();
  void EditBackupDrive();
  void EditEntryMode();
  void WaitOk();

  int current_ = kOkField;
  int key_ = 0;
  bool cancel_ = false;
  bool done_ = false;
};

void ParameterScreen::EditPath(int field) {
  int editing = field;
  std::string text = ValueText(field);
  EditField(6, kRow[field], text, kPathTemplate, key_);
  ClickAfterField(current_, key_);
  // A directory inside the data folder is kept relative to it, so the
  // folder works wherever it is copied or moved.
  std::string path = DataFolderRelative(NormaliseDirectory(text));
  if (field == 4) {
    Data().Config.PricePath.Set(path);
  } else if (path != Data().Config.TitlePath.View()) {
    // The title list follows the title directory; a directory where no
    // title file can be opened keeps the old one.
    std::string old = Data().Config.TitlePath.Str();
    Data().Config.TitlePath.Set(path);
    if (LoadTitleList() != 0) {
      Data().Config.TitlePath.Set(old);
      (void)LoadTitleList();  // the title file it came from; the message says what failed
      ShowMessageLines("Datei-Fehler", "", "  Die Titeldatei kann dort nicht angelegt werden!");
      current_ = editing;
      key_ = 0;
    }
  }
  DrawValue(field);
}

void ParameterScreen::EditPrinterType() {
  std::string text = ValueText(5);
  for (;;) {
    EditField(kValueColumn, kRow[5], text, "9", key_);
    ClickAfterField(current_, key_, &text);
    if (FieldInteger(text) < 2) break;
  }
  Data().Config.PrinterType = static_cast<std::uint8_t>(FieldInteger(text));
  DrawValue(5);
}

void ParameterScreen::EditBackupDrive() {
  std::string text = Data().Config.BackupDrive.Str().substr(0, 1);
  // Only a drive letter names a drive: any other character keeps the field
  // open. An emptied field keeps the drive, a drive needs its letter.
  for (;;) {
    EditField(kValueColumn, kRow[6], text, "A", key_);
    ClickAfterField(current_, key_);
    std::string letter = UpCaseStr(Trim(text)).substr(0, 1);
    if (letter.empty()) break;
    if (letter[0] >= 'A' && letter[0] <= 'Z') {
      Data().Config.BackupDrive.Set(letter + ":");
      break;
    }
  }
  DrawValue(6);
}

void ParameterScreen::EditEntryMode() {
  std::string text = ValueText(7);
  for (;;) {
    EditField(kValueColumn, kRow[7], text, "A", key_);
    ClickAfterField(current_, key_, &text);
    char c = text.empty() ? ' ' : UpCaseChar(text[0]);
    if (c == 'A' || c == 'B' || c == 'E') {
      Data().Config.EntryMode = c;
      break;
    }
  }
  DrawValue(7);
}

void ParameterScreen::WaitOk() {
  Window(1, 1, 80, 25);
  TextColor(TheMachine().ScreenPalette.FieldText + 128);
  TextBackground(TheMachine().ScreenPalette.FieldBack);
  WriteAt(40, kRow[kOkField], "Ok");
  ShowMouse();
  int code = 0;
  for (;;) {
    if (TheMachine().MouseEvent) {
      int field = current_;
      MouseCheck(field, code);
      if (field != current_ && code == kKeyDown) {
        current_ = field;
        break;
      }
    } else if (KeyPressed()) {
      char c = ReadKey();
      if (c == 0) {
        code = static_cast<unsigned char>(ReadKey());
      } else {
        switch (UpCaseChar(c)) {
          case 'H': code = kKeyUp; break;
          case 'I': code = kKeyPgUp; break;
          case 'P': code = kKeyDown; break;
          case 'Q': code = kKeyPgDn; break;
          case 'S': code = kKeyDel; break;
          default: code = static_cast<unsigned char>(c); break;
        }
      }
    }
    if (code == kKeyEnter || code == kKeyEsc || code == kKeyUp || code == kKeyPgUp || code == kKeyDown ||
        code == kKeyPgDn || code == kKeyDel)
      break;
    code = 0;
  }
  DrawValue(kOkField);
  key_ = code;
  if (code == kKeyEnter) {
    if (AskJaNein("Parameter speichern ? ", true) && SaveParameters() != 0)
      ShowMessageLines("Datei-Fehler", "", "  Die Parameter konnten nicht gesichert werden!");
    done_ = true;
  } else if (code == kKeyEsc) {
    cancel_ = true;
  }
}

void ParameterScreen::Run() {
  DrawScreen();
  ShowMouse();
  while (!done_) {
    MouseCheck(current_, key_);
    switch (key_) {
      case kKeyEnter:
      case kKeyDown: Next(); break;
      case kKeyUp: Prev(); break;
      case kKeyPgUp: current_ = 2; break;
      case kKeyPgDn: current_ = kOkField; break;
      case kKeyEsc: cancel_ = true; break;
      case kKeyDel:
        if (SaveParameters() != 0)
          ShowMessageLines("Datei-Fehler", "", "  Die Parameter konnten nicht gesichert werden!");
        else
          ShowMessageLines("", "", "         Parameter erfolgreich gesichert");
        break;
      default: break;
    }
    if (!cancel_) {
      ShowStatus(current_);
      switch (current_) {
        case 2:
        case 4: EditPath(current_); break;
        case 5: EditPrinterType(); break;
        case 6: EditBackupDrive(); break;
        case 7: EditEntryMode(); break;
        default: WaitOk(); break;
      }
    }
    if (cancel_ && !done_) {
      if (AskJaNein("Eingabe abbrechen?", true)) return;
      cancel_ = false;
      key_ = 0;
    }
  }
}

}  // namespace

void SystemParameters() {
  ScreenStateGuard guard(KeepScreen::StateOnly, WindowAfter::WholeScreen);
  StatusLine("               der Systemparameter ", "  Modifizieren ");
  ScreenHeader("Parameter");
  ParameterScreen screen;
  screen.Run();
}

}  // namespace zov
