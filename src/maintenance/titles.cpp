/*
 * Holds the maintenance dialogs that add, change, delete and list stock titles, and the rules they
 * keep. Each dialog opens a DialogFrame, then runs passes that each end by asking whether to stop;
 * between passes the saved screen is restored. Writes happen under a DataFolderLock from
 * LockForWriting: the file on disk changes first, and the in-memory list under Data().Titles
 * follows only on success. The list is kept sorted by upper-case name, which TitleNameTaken relies
 * on. EditTitle edits the seven fields as texts and copies them back into the record when it ends.
 */
#include "maintenance/titles.h"

#include <cstdint>
#include <string>

#include "base/number_format.h"
#include "base/strings.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/files/files.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/lists.h"
#include "store/price_file.h"
#include "ui/boxes.h"
#include "ui/folder_lock.h"
#include "ui/edit_field.h"
#include "ui/pickers.h"
#include "ui/printer.h"
#include "ui/screen.h"
#include "ui/screen_state.h"

namespace zov {
namespace {

constexpr int kKeyEnter = key::kEnter, kKeyEsc = key::kEsc, kKeyUp = scan::kUp, kKeyDown = scan::kDown;
// The number of edited fields; per-field arrays hold one more entry because index 0 stays unused.
constexpr int kFieldCount = 7;

// Its length is the width of the Aktienname field, both in EditTitle and when NewTitle asks for
// the name alone.
constexpr std::string_view kNameTemplate = "XXXXXXXXXXXXXXXXXXXXXXXXX";

// The label is written at kLabelColumn; the length of the template is the width of the field.
struct FieldInfo {
  std::string_view Label;
  std::string_view Template;
};

// Index 0 unused: fields are numbered 1 to 7 as on the screen.
constexpr std::array<FieldInfo, kFieldCount + 1> kFields = {{
    {"", ""},
    {"Aktienname   : ", kNameTemplate},
    {"Branche      : ", "XXXXXXXXXXXXXXXXXXXX"},
    {"IndexKz      : ", "X"},
    {"Boersenplatz : ", "XXXXXXXXXXXXXXX"},
    {"Nennwert     : ", "XXXXXXXXXX"},
    {"WPK          : ", "XXXXXX"},
    {"ReutersKz    : ", "XXXXX"},
}};

// Each label is 15 characters, so a label starting in column 3 ends in column 17 and its field
// starts in column 18; field f sits on row kFirstRow + f - 1, so field 7 is on row 12.
constexpr int kLabelColumn = 3;
constexpr int kFieldColumn = 18;
constexpr int kFirstRow = 6;

void DeskColours() {
  TextColor(TheMachine().ScreenPalette.DeskText);
  TextBackground(TheMachine().ScreenPalette.DeskBack);
}

void FieldColours() {
  TextColor(TheMachine().ScreenPalette.FieldText);
  TextBackground(TheMachine().ScreenPalette.FieldBack);
}

// Field numbers follow the screen order of kFields; any number outside 1 to 7 gives an empty text.
std::string FieldText(const TitleRecord& rec, int field) {
  switch (field) {
    case 1: return rec.Aktienname.Str();
    case 2: return rec.Branche.Str();
    case 3: return rec.IndexKz.Str();
    case 4: return rec.Boersenplatz.Str();
    case 5: return rec.Nennwert.Str();
    case 6: return rec.WPK.Str();
    case 7: return rec.ReutersKz.Str();
  }
  return {};
}

// Stores an edited text without the blanks the field editor fills it with.
void SetFieldText(TitleRecord& rec, int field, std::string_view text) {
  std::string t = TrimRight(text);
  switch (field) {
    case 1: rec.Aktienname.Set(t); break;
    case 2: rec.Branche.Set(t); break;
    case 3: rec.IndexKz.Set(t); break;
    case 4: rec.Boersenplatz.Set(t); break;
    case 5: rec.Nennwert.Set(t); break;
    case 6: rec.WPK.Set(t); break;
    case 7: rec.ReutersKz.Set(t); break;
  }
}

// The whole template width is blanked first so a shorter text leaves nothing of the old one; a
// longer text is cut, e.g. "12345678" in a 6-wide field shows "123456".
void ShowField(int column, int row, std::string_view text, std::string_view tmpl) {
  FieldColours();
  WriteAt(column, row, std::string(tmpl.size(), ' '));
  WriteAt(column, row, text.substr(0, tmpl.size()));
}

void WriteLabels() {
  DeskColours();
  for (int f = 1; f <= kFieldCount; ++f) WriteAt(kLabelColumn, kFirstRow + f - 1, kFields[f].Label);
}

// Names are compared without trailing blanks and without case; the list order, the duplicate check
// and the rename check all use this form.
std::string UpperName(std::string_view name) { return UpCaseStr(TrimRight(name)); }

// The frame every title dialog opens with and closes.
class DialogFrame {
 public:
  // The status line and header are drawn before the screen is saved, so Restore brings them back
  // together with the empty desk.
  DialogFrame(std::string_view status, std::string_view highlights, std::string_view header) {
    StatusLine(status, highlights);
    ScreenHeader(header);
    SaveScreen(saved_);
    ShowMouse();
  }
  DialogFrame(const DialogFrame&) = delete;
  DialogFrame& operator=(const DialogFrame&) = delete;
  // Back to the screen as it was opened, for the next pass.
  void Restore() {
    Window(1, 1, 80, 25);
    RestoreScreen(saved_);
  }

 private:
  ScreenStateGuard state_{KeepScreen::StateOnly, WindowAfter::WholeScreen};
  ScreenCopy saved_;
};

// `what` is the middle line of the box; callers pad it with leading blanks to centre it.
void DiskError(std::string_view what) {
  ShowMessageLines("Kritischer Disketten/Plattenfehler", "       Es ist ein Fehler aufgetreten beim ",
                   what, "               Bitte überprüfen."_cp);
}

void MemoryError() {
  ShowMessageLines("Kritischer Speicherfehler", "       Es ist ein Fehler aufgetreten beim ",
                   "    anlegen einer temporären Liste, weil der"_cp,
                   "        Speicher nicht ausgereicht hat !");
}

// Stores a new title, saying what failed.
bool StoreNewTitleWithMessages(const TitleRecord& rec, TitleNode*& node) {
  node = nullptr;
  // The lock is held until the function returns; when it cannot be taken nothing is stored and no
  // message is shown here.
  DataFolderLock lock;
  if (!LockForWriting(lock)) return false;
  switch (StoreNewTitle(rec, node)) {
    case NewTitleFault::None: return true;
    case NewTitleFault::PriceFile:
      DiskError("       anlegen der Kursdatei " + rec.DosName.Str() + std::string(kPriceFileExtension) + ".");
      break;
    case NewTitleFault::Record: DiskError("     speichern des Titels in der Titeldatei."); break;
    case NewTitleFault::Memory: MemoryError(); break;
    // The record could not be marked, so it stays live on disk without a node, and both messages
    // are shown.
    case NewTitleFault::MemoryAndRecord:
      MemoryError();
      DiskError("     speichern des Titels in der Titeldatei.");
      break;
  }
  return false;
}

// Never cuts: Padded("ABC", 5) is "ABC  ", but a string longer than `width` stays whole and pushes
// the later columns right.
std::string Padded(std::string_view s, std::size_t width) {
  std::string out(s);
  if (out.size() < width) out.append(width - out.size(), ' ');
  return out;
}

// Padded to 10 and followed by a blank, so each price column takes at least 11 characters.
std::string PriceColumn(const Float48& v) { return Padded(FormatReal(v.ToDouble(), 5, 2), 10) + " "; }

// Reads one key; an extended key comes as 0 and its scan code.
int ReadAnyKey() {
  // An extended key gives a value above 255, e.g. 0 then a scan code s gives 256 + s; a plain key
  // gives 0 to 255.
  char c = ReadKey();
  if (c == 0) return 256 + static_cast<unsigned char>(ReadKey());
  return static_cast<unsigned char>(c);
}

// A full page of the screen listing: the status line says what a key
// does, then one is read.
int WaitForPage(bool last) {
  if (last)
    StatusLine("   Ende der Liste,  weiter mit beliebiger Taste", "");
  else
    StatusLine("   Nächste Seite mit beliebiger Taste,  Abbruch mit"_cp,
               "                                                    <ESC>");
  // The key is returned so the listing can see Esc.
  return ReadAnyKey();
}

}  // namespace

// ---- the rules of a title ----

namespace {

// Erases a title's price file when it exists. 0 or an error number.
int ErasePriceFile(std::string_view dosName) {
  std::string path;
  // A path that cannot be formed, like a file that does not exist, counts as nothing to erase.
  if (Data().PriceFilePath(dosName, path) != 0) return 0;
  std::string os = ResolveExistingPath(path);
  return os.empty() ? 0 : RemoveFile(os);
}

}  // namespace

// The steps run in a fixed order: the empty price file, then the record, then the list node. A
// failing step undoes the ones before it where it can.
NewTitleFault StoreNewTitle(const TitleRecord& rec, TitleNode*& node) {
  node = nullptr;
  std::string dosName = rec.DosName.Str();
  {
    // The block ends the PriceFile's lifetime before the record is appended.
    PriceFile file;
    if (OpenPriceFile(dosName, file, FileOpenMode::CreateEmpty) != 0) return NewTitleFault::PriceFile;
  }
  if (AppendTitle(rec) != 0) {
    (void)ErasePriceFile(dosName);  // an empty file left is harmless
    return NewTitleFault::Record;
  }
  node = MakeTitleNode(rec);
  if (!node) {
    // The record must not stay live without its node. When it cannot be
    // marked it stays live on disk, and so does its price file.
    const int marked = MarkTitleDeleted(rec).code();
    if (marked == 0) (void)ErasePriceFile(dosName);  // an empty file left is harmless
    return marked == 0 ? NewTitleFault::Memory : NewTitleFault::MemoryAndRecord;
  }
  // Inserted by name so the list stays sorted for TitleNameTaken.
  InsertTitleSorted(node);
  return NewTitleFault::None;
}

// Walks the sorted list past all smaller names and checks the first one that is not smaller; e.g.
// "beta " becomes "BETA", passes "ALPHA" and stops at "BETA", so it is taken.
bool TitleNameTaken(std::string_view name) {
  std::string upper = UpperName(name);
  TitleNode* n = Data().Titles.Head;
  while (n && UpperName(n->Aktienname.View()) < upper) n = n->Next;
  return n && UpperName(n->Aktienname.View()) == upper;
}

// 'j' and 'n' become 'J' and 'N'; an empty text or any other first character gives 0.
char IndexFlag(std::string_view typed) {
  char c = typed.empty() ? ' ' : UpCaseChar(typed[0]);
  return c == 'J' || c == 'N' ? c : 0;
}

Status StoreChangedTitle(TitleNode& node, const TitleRecord& edited) {
  // Taken before the node changes, to see later whether the title was renamed.
  const std::string oldName = UpperName(node.Aktienname.View());
  // The extremes are those of the file as it is now: another process may
  // have stored prices since the record was read.
  TitleRecord rec = edited;
  TitleRecord now;
  // A node without a record number has no record to rewrite.
  if (node.RecordNumber < 0) return TitleFileResult(kNoSuchRecord, FileAction::Read);
  if (Status st = ReadTitle(node.RecordNumber, now); !st.ok()) return st;
  // Another DosName means the record at that number now holds a different title.
  if (now.DosName.View() != rec.DosName.View()) return TitleFileResult(kNoSuchRecord, FileAction::Read);
  rec.KursMin = now.KursMin;
  rec.KursMax = now.KursMax;
  // The node follows the file: it changes only when the record was written.
  if (Status st = RewriteTitle(rec); !st.ok()) return st;
  node.Aktienname = rec.Aktienname;
  node.Branche = rec.Branche;
  node.IndexKz = rec.IndexKz;
  node.Boersenplatz = rec.Boersenplatz;
  node.WPK = rec.WPK;
  // Only a rename can move the node, so only then is it unlinked and inserted again in name order.
  if (UpperName(rec.Aktienname.View()) != oldName) {
    UnlinkTitle(&node);
    InsertTitleSorted(&node);
  }
  return {};
}

// Reading and marking the record come first; when either fails the list and the price file stay
// untouched and the result is Failed.
TitleRemoval RemoveTitle(TitleNode* node) {
  TitleRecord rec;
  if (node->RecordNumber < 0 || !ReadTitle(node->RecordNumber, rec).ok() || !MarkTitleDeleted(rec).ok())
    return TitleRemoval::Failed;
  // Only a title whose record is marked leaves the list and loses its
  // prices.
  std::string dosName = node->DosName.Str();
  // The DosName was copied above because the node is freed next and must not be used after
  // FreeTitleNode.
  UnlinkTitle(node);
  FreeTitleNode(node);
  // PriceFileKept means the title is gone but its price file could not be erased.
  return ErasePriceFile(dosName) == 0 ? TitleRemoval::Removed : TitleRemoval::PriceFileKept;
}

// ---- names and list lines ----

std::string DosNameBase(std::string_view aktienname) {
  // Characters not allowed in a DOS file name; each of them, and each control character, becomes
  // '_'.
  static constexpr std::string_view kReplaced = " \"*+,.:;<=>?\\|/";
  // At most 7 characters, leaving room for one suffix character; e.g. "Dt. Bank" gives "Dt. Ban"
  // and then "Dt__Ban".
  std::string base(aktienname.substr(0, 7));
  for (char& c : base) {
    auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127 || kReplaced.find(c) != std::string_view::npos) c = '_';
  }
  return base;
}

// Tries the base with each suffix of kDosNameSuffixes in turn and skips a name whose path cannot
// be formed, whose file exists, or that any title already uses (case ignored); false when no
// suffix is free.
bool DeriveDosName(std::string_view aktienname, std::string& dosName) {
  std::string base = DosNameBase(aktienname);
  for (char suffix : kDosNameSuffixes) {
    std::string candidate = base + suffix;
    std::string path;
    if (Data().PriceFilePath(candidate, path) != 0) continue;
    if (FileExists(path)) continue;
    bool used = false;
    std::string upper = UpCaseStr(candidate);
    for (TitleNode* n = Data().Titles.Head; n && !used; n = n->Next)
      used = UpCaseStr(n->DosName.View()) == upper;
    if (used) continue;
    dosName = candidate;
    return true;
  }
  return false;
}

// The fourth line is empty and only spaces the header from the titles; the column widths match
// TitleListLines.
const std::array<std::string_view, 4> kTitleListHeader = {
    "Aktienname                Dos-Name     Branche              I Boersenplatz",
    "                          Nennwert   WPK    Reuter  KursMin   KursMax",
    "==========================================================================",
    "",
};

void TitleListLines(const TitleRecord& rec, std::string& line1, std::string& line2) {
  line1 = Padded(rec.Aktienname.View(), 26);
  line1 += Padded(rec.DosName.Str() + std::string(kPriceFileExtension), 13);
  line1 += Padded(rec.Branche.View(), 21);
  line1 += rec.IndexKz.View();
  line1 += ' ';
  line1 += rec.Boersenplatz.View();

  line2 = std::string(26, ' ');
  line2 += Padded(rec.Nennwert.View(), 11);
  line2 += Padded(rec.WPK.View(), 7);
  line2 += Padded(rec.ReutersKz.View(), 8);
  line2 += PriceColumn(rec.KursMin);
  line2 += PriceColumn(rec.KursMax);
  line2 += rec.DeletionMark;
}

// ---- the editor ----

int EditTitle(int column, int row, int firstField, TitleRecord& rec) {
  std::array<std::string, kFieldCount + 1> text;
  for (int f = 1; f <= kFieldCount; ++f) {
    text[f] = FieldText(rec, f);
    ShowField(column, row + f - 1, text[f], kFields[f].Template);
  }
  // A first field outside 1 to 7 starts editing at the name.
  int k = firstField < 1 || firstField > kFieldCount ? 1 : firstField;
  int key = 0;
  for (;;) {
    EditField(column, row + k - 1, text[k], kFields[k].Template, key);
    // Whatever the key, a wrong IndexKz is blanked and field 3 is edited again, so even Esc cannot
    // leave it before J or N; a valid one moves to field 2 on Up and to field 4 on any other key,
    // Esc included.
    if (k == 3) {
      const char c = IndexFlag(text[3]);
      const bool valid = c != 0;
      text[3] = valid ? std::string(1, c) : std::string(" ");
      ShowField(column, row + 2, text[3], kFields[3].Template);
      if (valid) k = key == kKeyUp ? 2 : 4;
      continue;
    }
    // Enter or Down on the last field ends the editing; Up on the first field wraps round to the
    // last.
    if (key == kKeyEnter || key == kKeyDown) {
      if (k == kFieldCount) break;
      ++k;
    } else if (key == kKeyUp) {
      k = k == 1 ? kFieldCount : k - 1;
    } else if (key == kKeyEsc) {
      break;
    }
  }
  // The texts go back into the record whatever key ended the editing, Esc included; callers decide
  // on the returned key.
  for (int f = 1; f <= kFieldCount; ++f) SetFieldText(rec, f, text[f]);
  return key;
}

// ---- the dialogs ----

void NewTitle() {
  DialogFrame frame("               eines Aktientitels, der in der            gespeichert wird",
                    "    Neuanlegen                                Titeldatei",
                    "Aktientitel anlegen");
  for (;;) {
    DeskColours();
    WriteAt(kLabelColumn, kFirstRow, kFields[1].Label);
    std::string name;
    int key = 0;
    // The name is asked alone first, so a duplicate is caught before the other fields are filled
    // in.
    EditField(kFieldColumn, kFirstRow, name, kNameTemplate, key);
    name = TrimRight(name);
    bool go = key != kKeyEsc && !name.empty();
    // A duplicate name goes on only when the user declines to cancel.
    if (go && TitleNameTaken(name)) go = !AskJaNein("Titel bereits vorhanden ! Abbruch ?", false);
    if (go) {
      WriteLabels();
      TitleRecord rec = MakeNewTitleRecord(name, "");
      // Editing starts at field 2 because the name is already typed.
      EditTitle(kFieldColumn, kFirstRow, 2, rec);
      // The name may have been edited down to nothing.
      go = !TrimRight(rec.Aktienname.View()).empty();
      std::string dosName;
      if (go && !DeriveDosName(rec.Aktienname.View(), dosName)) {
        ShowMessageLines("Datei-Fehler", "    Kein freier Dateiname für die Kursdatei !"_cp,
                         "     Bitte einen anderen Aktiennamen wählen."_cp);
        go = false;
      }
      if (go) {
        rec.DosName.Set(dosName);
        DeskColours();
        WriteAt(kLabelColumn, kFirstRow + 7, "DOS-Filename : " + dosName + std::string(kPriceFileExtension));
        TitleNode* node = nullptr;
        // Only a stored title becomes the current one.
        if (AskJaNein("Satz speichern ?", true) && StoreNewTitleWithMessages(rec, node)) Data().CurrentTitle.Set(node);
      }
    }
    if (AskJaNein("Titeleingabe beenden ?", true)) break;
    frame.Restore();
  }
}

void ChangeTitle() {
  DialogFrame frame("             eines Aktientitels, der in der            gespeichert wurde",
                    "      Ändern                                Titeldatei"_cp,
                    "Aktientitel ändern"_cp);
  for (;;) {
    WriteLabels();
    TitleNode* node = Data().CurrentTitle.Node;
    std::string typed;
    int key = 0;
    // Starts from the current title; node stays null when nothing is chosen.
    SelectTitle(kFieldColumn, kFirstRow, ' ', node, typed, key);
    if (node) {
      TitleRecord rec;
      if (ReadTitle(node->RecordNumber, rec) != 0) {
        DiskError("        lesen des Titels aus der Titeldatei.");
      } else {
        int endKey = EditTitle(kFieldColumn, kFirstRow, 1, rec);
        // Declared in this block so the lock is held through the store; LockForWriting runs only
        // after the user agreed to save.
        DataFolderLock lock;
        if (endKey != kKeyEsc && AskJaNein("Änderungen speichern ?"_cp, true) && LockForWriting(lock) &&
            StoreChangedTitle(*node, rec) != 0)
          DiskError("   speichern der Änderungen in der Titeldatei."_cp);
      }
      // The chosen title stays current even when reading or storing failed.
      Data().CurrentTitle.Set(node);
    }
    if (AskJaNein("Titeländerungen beenden ?"_cp, true)) break;
    frame.Restore();
  }
}

void DeleteTitle() {
  DialogFrame frame("                    eines vorhandenen              aus der Titeldatei",
                    "            Löschen                   Aktientitels"_cp,
                    "Aktientitel löschen"_cp);
  for (;;) {
    DeskColours();
    WriteAt(kLabelColumn, kFirstRow, "Aktienname   :");
    TitleNode* node = Data().CurrentTitle.Node;
    std::string typed;
    int key = 0;
    SelectTitle(19, kFirstRow, ' ', node, typed, key);
    if (node) {
      DeskColours();
      WriteAt(19, 6, node->Aktienname.View());
      WriteAt(3, 7, "Branche       : " + node->Branche.Str());
      WriteAt(3, 8, "IndexKz       : " + node->IndexKz.Str());
      WriteAt(3, 9, "Boersenplatz  : " + node->Boersenplatz.Str());
      // The count stays 0 when the price file cannot be opened, and is set back to 0 when it
      // cannot be counted.
      std::int32_t count = 0;
      {
        PriceFile file;
        if (OpenPriceFile(node->DosName.View(), file, FileOpenMode::Existing) == 0 &&
            PriceRecordCount(file, count) != 0)
          count = 0;
      }
      WriteAt(3, 11, std::string("Kursdatensätze: "_cp) + std::to_string(count));
      DataFolderLock lock;
      if (AskJaNein("Diesen Titel wirklich löschen ?"_cp, false) && LockForWriting(lock)) {
        const std::string dosName = node->DosName.Str();
        const TitleRemoval removal = RemoveTitle(node);
        lock.Release();  // the message waits for the user, not the other processes
        switch (removal) {
          case TitleRemoval::Removed: ShowMessageLines("", "       Titel wurde erfolgreich gelöscht !"_cp); break;
          case TitleRemoval::PriceFileKept:
            ShowMessageLines("", "   Titel gelöscht, aber Fehler beim Löschen"_cp,
                             "       der Kursdatei " + dosName + std::string(kPriceFileExtension));
            break;
          case TitleRemoval::Failed: ShowMessageLines("", "              Fehler beim Löschen"_cp); break;
        }
      }
      // The current title goes back to the head of the list because the chosen node may have been
      // freed.
      Data().CurrentTitle.Set(Data().Titles.Head);
    }
    if (AskJaNein("Titellöschungen beenden ?"_cp, true)) break;
    frame.Restore();
  }
}

void PrintTitles() {
  DialogFrame frame("           einer Liste der vorhandenen             mit allen Informationen",
                    "   Drucken                             Aktientitel",
                    "Aktientitel drucken");
  DeskColours();
  WriteAt(3, 6, "Ausgabe auf dem Drucker (D) oder auf dem Bildschirm (B) ?");
  std::string choice = "B";
  int key = 0;
  // Asked again until the first character is D or B; Esc leaves the dialog.
  for (;;) {
    EditField(65, 6, choice, "X", key);
    choice = UpCaseStr(choice.substr(0, 1));
    if (key == kKeyEsc) return;
    if (choice == "D" || choice == "B") break;
  }
  const bool printer = choice == "D";
  if (printer) {
    // Waits for the printer until it is ready or the user cancels the print.
    while (!PrinterReady()) {
      if (AskJaNein("Druckerfehler ! Druck abbrechen ?", false)) return;
    }
  }
  // The window spans rows 8 to 22; with a 4-line header and 2 lines per title, a screen page holds
  // 5 titles (rows 5 to 14) and a printed page 32 (4 + 64 = 68 lines).
  const int pageLength = printer ? 68 : 14;
  const int windowWidth = 75;
  Window(3, 8, 77, 22);
  DeskColours();

  // Starting above pageLength makes the first title start a page with the header.
  int row = pageLength + 1;
  bool firstPage = true;
  bool printerFailed = false;
  bool stopped = false;
  long listed = 0;
  auto writeLine = [&](std::string_view line) {
    // The row is counted before writing, so the first line of a page goes to row 1.
    ++row;
    if (printer) return PrintString(std::string(line) + "\r\n");
    GotoXY(1, row);
    Write(line.substr(0, windowWidth));
    return true;
  };

  for (TitleNode* node = Data().Titles.Head; node && !printerFailed && !stopped; node = node->Next) {
    if (row >= pageLength) {
      if (!firstPage) {
        if (printer) {
          // A form feed separates printed pages; its failure ends the print.
          printerFailed = !PrintString("\f");
        } else if (WaitForPage(false) == kKeyEsc && AskJaNein(" Ausgabe abbrechen ?", true)) {
          stopped = true;
        } else {
          DeskColours();
          ClrScr();
        }
      }
      firstPage = false;
      row = 0;
      for (std::string_view line : kTitleListHeader)
        if (!printerFailed && !stopped && !writeLine(line)) printerFailed = true;
      if (printerFailed || stopped) break;
    }
    TitleRecord rec;
    // A title whose record cannot be read is still listed, from the fields the node holds.
    if (ReadTitle(node->RecordNumber, rec) != 0) {
      // Listed from the list's own copy rather than from a stale record.
      rec = MakeNewTitleRecord(node->Aktienname.View(), node->DosName.View());
      rec.Branche = node->Branche;
      rec.IndexKz = node->IndexKz;
      rec.Boersenplatz = node->Boersenplatz;
      rec.WPK = node->WPK;
      rec.KursMin = node->KursMin;
      rec.KursMax = node->KursMax;
    }
    std::string line1, line2;
    TitleListLines(rec, line1, line2);
    if (!writeLine(line1) || !writeLine(line2)) {
      printerFailed = true;
      break;
    }
    // Counts only titles whose two lines were both written.
    ++listed;
  }

  // The print job is ended even after a failure.
  if (printer && !EndPrintJob()) printerFailed = true;
  // A listing stopped by the user ends with no message.
  if (stopped) return;
  if (printerFailed) {
    // Shown until a key is pressed, so the error is seen before the menu
    // comes back.
    Window(3, 8, 77, 22);
    DeskColours();
    GotoXY(1, 1);
    PrinterError();
    ReadAnyKey();
    return;
  }
  // The last page of the screen listing stays until a key; a printout
  // has nothing on the screen to wait for.
  if (!printer) WaitForPage(true);
  Window(1, 1, 80, 25);
  // The count is shown for the screen listing as well as for the printout.
  ShowMessageLines("", " " + std::to_string(listed) + std::string(" Titelsätze gedruckt !"_cp));
}

}  // namespace zov
