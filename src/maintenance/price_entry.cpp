/*
 * Takes daily prices into the title price files in one of three modes, chosen by
 * Data().Config.EntryMode. Mode 'E' takes one date and price for one picked title. Modes 'A' and
 * 'B' show a scrolling table of titles (all titles, or those whose exchange begins with a typed
 * name), and every row takes a price for one shared date. Each table row lives in an EntrySlot of
 * a ring indexed by SlotOf; LoadEntryRow fills a slot and StoreEntryRow appends its price under
 * the data folder lock, either when the row scrolls out or when the table ends. Cancelling a table
 * can instead remove that date from every file of the set through DiscardEntryDate, which then
 * recomputes the title extremes.
 */
#include "maintenance/price_entry.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <vector>

#include "base/strings.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/dates.h"
#include "store/lists.h"
#include "store/title_file.h"
#include "ui/boxes.h"
#include "ui/folder_lock.h"
#include "ui/edit_field.h"
#include "ui/pickers.h"
#include "ui/screen.h"
#include "ui/screen_state.h"

namespace zov {
namespace {

constexpr std::string_view kPriceTemplate = "9999999.99";
constexpr std::string_view kDateTemplate = "99.99.9999";
constexpr std::string_view kExchangeTemplate = "XXXXXXXXXXXXXXX";
constexpr int kKeyReturn = key::kEnter, kKeyEsc = key::kEsc, kKeyUp = scan::kUp, kKeyDown = scan::kDown;

// The table window: columns 3-77, rows 8-19.
constexpr int kTableX1 = 3, kTableY1 = 8, kTableX2 = 77, kTableY2 = 19;

void Tone(int hz, int ms) {
  Sound(hz);
  Delay(ms);
  NoSound();
}

void DeskColours() {
  TextColor(TheMachine().ScreenPalette.DeskText);
  TextBackground(TheMachine().ScreenPalette.DeskBack);
}

void TableWindow() {
  Window(kTableX1, kTableY1, kTableX2, kTableY2);
  TextColor(TheMachine().ScreenPalette.DeskText);
  TextBackground(TheMachine().ScreenPalette.PanelBack);
}

// Reads a field of the table with the window switched to the full screen,
// so the field lands on absolute screen positions whatever the field
// editor makes of the window.
void EditTableField(int windowX, int windowY, std::string& value, std::string_view tmpl, int& key) {
  Window(1, 1, 80, 25);
  EditField(kTableX1 + windowX - 1, kTableY1 + windowY - 1, value, tmpl, key);
  TableWindow();
}

// A daily ('T') record with an empty date and a zero price; StoreEntryRow stores nothing for a
// slot whose date is empty or whose price is not above 0.
PriceRecord EmptyRecord() { return MakePriceRecord("", Float48{}, 'T'); }

// A price is a number above 0; any other text is refused and the field is
// edited again.
void RefusePrice() {
  ShowMessageLines("", "          Ungültiger Kurswert eingegeben !"_cp,
                   "    Bitte einen Kurs größer als 0 eingeben."_cp);
}

// The price file name as the message lines show it: the title's DOS name plus the price file
// extension, preceded by a fixed run of spaces.
std::string FileLabel(const TitleNode& title) {
  return "             " + title.DosName.Str() + std::string(kPriceFileExtension);
}

// Reads the last record of an open price file. 0 and rec; -99 for an
// empty file (rec unchanged); else the read's error.
int ReadLastRecord(const PriceFile& file, PriceRecord& rec) {
  std::int32_t n = 0;
  if (Status st = PriceRecordCount(file, n); !st.ok()) return st.code();
  if (n == 0) return kEmptyPriceFile;
  // The last record sits at position n - 1.
  return ReadPrice(file, n - 1, rec).code();
}

}  // namespace

// Any kind other than TitleFile is reported under the title's price file name, including failures
// of a scratch file.
void ShowWriteFailure(FileKind kind, const TitleNode& title) {
  ShowMessageLines("Datei-Fehler", "Schreibfehler beim Zugriff auf die Datei",
                   kind == FileKind::TitleFile ? "             " + std::string(kTitleFileName) : FileLabel(title));
}

namespace {

// The date the date field offers after the last stored date.
std::string NextEntryDateText(std::string_view lastDate) {
  // A blank date, such as the eight spaces given to an empty file, offers no date, so the user
  // types the first one.
  if (Trim(lastDate).empty()) return "";
  return KeyToScreenDate(NextBusinessDay(lastDate));
}

// Row indexes go negative when the table scrolls above its first loaded title, and C++ % keeps the
// sign; for example -1 % kEntryRows is -1, which becomes kEntryRows - 1.
std::int32_t SlotOf(std::int32_t rowIndex) {
  std::int32_t s = rowIndex % kEntryRows;
  return s < 0 ? s + kEntryRows : s;
}

// Follows Next links and skips titles outside the set; a null start, or the end of the list, gives
// null.
TitleNode* NextInSet(const EntrySet& set, TitleNode* t) {
  for (t = t ? t->Next : nullptr; t && !InEntrySet(set, *t); t = t->Next) {
  }
  return t;
}

TitleNode* PrevInSet(const EntrySet& set, TitleNode* t) {
  for (t = t ? t->Prev : nullptr; t && !InEntrySet(set, *t); t = t->Prev) {
  }
  return t;
}

TitleNode* FirstInSet(const EntrySet& set) {
  TitleNode* t = Data().Titles.Head;
  while (t && !InEntrySet(set, *t)) t = t->Next;
  return t;
}

// Closes every slot's file and resets its title and both records, so no slot carries a price from
// the previous run.
void ClearSlots(EntrySlots& slots) {
  for (EntrySlot& s : slots) {
    ClosePriceFile(s.File);
    s.Title = nullptr;
    s.Previous = EmptyRecord();
    s.New = EmptyRecord();
  }
}

// ---- Mode 'E': one title, one date, one price.

void RunSingleEntry(EntrySlots& slots) {
  DeskColours();
  WriteAt(3, 6, "Aktienname   : ");
  TitleNode* title = Data().CurrentTitle.Node;
  std::string name;
  int key = 0;
  SelectTitle(18, 6, ' ', title, name, key);
  // A null title after the picker ends this mode and clears the current title.
  if (!title) {
    Data().CurrentTitle.Clear();
    return;
  }
  DeskColours();
  WriteAt(18, 6, title->Aktienname.View());

  EntrySlot& slot = slots[0];
  slot.Title = title;
  slot.Previous = EmptyRecord();
  slot.New = EmptyRecord();
  // Creating never truncates: a file that exists but would not open keeps
  // its records.
  int rc = OpenPriceFile(title->DosName.View(), slot.File, FileOpenMode::OpenOrCreate).code();
  PriceRecord last;
  // ReadLastRecord runs only after a successful open, so rc ends as 0, kEmptyPriceFile, or an open
  // or read error.
  if (rc == 0) rc = ReadLastRecord(slot.File, last);
  if (rc == kEmptyPriceFile) {
    // An empty file gets a date of spaces and a zero price: the date field then offers nothing,
    // and the price field shows zero.
    slot.Previous = MakePriceRecord("        ", Float48{}, 'T');
  } else if (rc != 0) {
    // A file that cannot be opened (or not be written: a link, a name that
    // is no file name of the folder) or read takes no price.
    ClosePriceFile(slot.File);
    ShowMessageLines("", "Kursdatei nicht zu öffnen oder zu lesen:"_cp, FileLabel(*title));
    Data().CurrentTitle.Set(title);
    return;
  } else {
    slot.Previous = last;
  }

  DeskColours();
  WriteAt(3, 8, "letztes Kursdatum : " + KeyToScreenDate(slot.Previous.Datum.View()));
  WriteAt(3, 9, "letzter Kurswert  : " + PriceText(slot.Previous.Kurs));
  WriteAt(3, 10, "neues Kursdatum   : ");
  WriteAt(3, 11, "neuer Kurswert    : ");

  // The price field first offers the last stored price; after that it keeps whatever was last
  // typed.
  std::string priceText = PriceText(slot.Previous.Kurs);
  std::string dateText;
  bool store = false;
  bool newDate = true;
  for (;;) {
    if (newDate) {
      // Each time round, the date field offers the business day after the last stored date again.
      dateText = NextEntryDateText(slot.Previous.Datum.View());
      bool valid = false;
      do {
        ReadEntryDate(23, 10, dateText, slot.Previous.Datum.View(), key, valid);
      } while (!valid && key != kKeyEsc);
      if (key == kKeyEsc) break;
    }
    // After a refused price, newDate is false, so the next round keeps the date and asks only for
    // the price. Up leaves newDate true and goes back to the date field.
    newDate = true;
    slot.New.Datum.Set(ScreenDateToKey(dateText));
    EditField(23, 11, priceText, kPriceTemplate, key);
    if (key == kKeyEsc) break;
    if (key == kKeyUp) continue;
    slot.New.Kurs = PriceFromText(priceText);
    // Text that is not a number comes back from PriceFromText as zero, so it is refused here
    // together with prices of zero or below.
    if (!(slot.New.Kurs.ToDouble() > 0.0)) {
      RefusePrice();
      newDate = false;
      continue;
    }
    slot.New.Kurstyp = 'T';
    if (AskJaNein("Kurseingabe korrekt ? ", true)) {
      store = true;
      break;
    }
  }
  if (store) (void)StoreEntryRow(slots, 0);  // a failure is shown inside
  ClosePriceFile(slot.File);
  Data().CurrentTitle.Set(title);
}

// ---- Modes 'A' and 'B': the table.

class TableEntry {
 public:
  // Runs one table cycle: ReadHead asks for the date (and, in mode 'B', the exchange), BuildTable
  // loads the first rows, RowLoop edits them, and EndCycle stores or discards them. slots_ is the
  // ring owned by EnterPrices.
  TableEntry(EntrySlots& slots, char mode) : slots_(slots) { set_.Mode = mode; }

  // A set with no titles leaves n_ at 0, so nothing is edited or stored. The current title is
  // reset to the list head afterwards.
  void Run() {
    if (ReadHead()) {
      BuildTable();
      if (n_ > 0) {
        bool esc = RowLoop();
        EndCycle(esc);
      }
    }
    Window(1, 1, 80, 25);
    Data().CurrentTitle.Set(Data().Titles.Head);
  }

 private:
  // The head of the form; false after Esc.
  bool ReadHead() {
    DeskColours();
    int key = 0;
    bool valid = false;
    // In mode 'A', only the first title's last date serves as the reference and as the base of the
    // offered date.
    if (set_.Mode == 'A') {
      WriteAt(3, 4, "Kursdatum   : ");
      std::string reference;
      if (Data().Titles.Head) {
        PriceFile f;
        // If the head title's file does not open, the date field starts with the previous text and
        // there is no reference date.
        if (OpenPriceFile(Data().Titles.Head->DosName.View(), f) == 0) {
          PriceRecord last;
          if (ReadLastRecord(f, last) == 0) reference = last.Datum.Str();
          dateText_ = NextEntryDateText(reference);
        }
      }
      do {
        ReadEntryDate(18, 4, dateText_, reference, key, valid);
      } while (!valid && key != kKeyEsc);
      return key != kKeyEsc;
    }

    WriteAt(3, 4, "Börsenplatz : "_cp);
    WriteAt(3, 5, "Kursdatum   : ");
    std::string exchangeText;
    for (;;) {
      EditField(18, 4, exchangeText, kExchangeTemplate, key);
      if (key == kKeyEsc) return false;
      // Exchanges are compared trimmed and upper-cased, so the typed name must equal some title's
      // exchange ignoring case and surrounding spaces.
      std::string exchange = UpCaseStr(Trim(exchangeText));
      if (exchange.empty()) continue;
      exchangeText = exchange;
      // The exchange must be the exchange of some title as it stands; the
      // table then takes in every exchange that begins with it.
      TitleNode* found = Data().Titles.Head;
      while (found && UpCaseStr(Trim(found->Boersenplatz.View())) != exchange) found = found->Next;
      if (!found) {
        ShowMessageLines("", "   Eingegebener Börsenplatz ist nicht in der"_cp,
                         "  Aktientiteldatei als Börsenplatz definiert !"_cp);
        continue;
      }
      std::string reference;
      {
        PriceFile f;
        // A matching title whose price file does not open sends the user back to the exchange
        // field without a message.
        if (OpenPriceFile(found->DosName.View(), f) != 0) continue;
        PriceRecord last;
        if (ReadLastRecord(f, last) == 0) reference = last.Datum.Str();
      }
      set_.Exchange = exchange;
      dateText_ = NextEntryDateText(reference);
      do {
        ReadEntryDate(18, 5, dateText_, reference, key, valid);
      } while (!valid && key != kKeyEsc && key != kKeyUp);
      if (key == kKeyEsc) return false;
      if (key == kKeyUp) continue;
      return true;
    }
  }

  void BuildTable() {
    // entryKey_ is the key form of the date, and RowLoop gives it to every row's new record.
    entryKey_ = ScreenDateToKey(dateText_);
    DeskColours();
    WriteAt(3, 7, "Aktienname");
    WriteAt(31, 7, "Datum alt");
    WriteAt(44, 7, "Kurs alt ");
    WriteAt(63, 7, "Kurs neu ");
    TableWindow();
    ClrScr();
    n_ = 0;
    // Loads at most kEntryRows titles; slot i shows on table row i + 1. top_ and bottom_ hold the
    // first and last visible titles, which scrolling moves.
    for (TitleNode* t = FirstInSet(set_); t && n_ < kEntryRows; t = NextInSet(set_, t)) {
      LoadEntryRow(slots_[static_cast<std::size_t>(n_)], n_ + 1, t);
      if (n_ == 0) top_ = t;
      bottom_ = t;
      ++n_;
    }
  }

  void WarnTenPercent() {
    Tone(220, 200);
    if (set_.Mode == 'B') {
      ShowMessageLines("", "      Der eingegebene Kurswert über- bzw. "_cp,
                       " unterschreitet den Vortageskurs um mehr als ",
                       "                   10 Prozent.    ", "               Bitte überprüfen ! "_cp);
    } else {
      ShowMessageLines("", " Der eingegebene Kurswert über- bzw. unterschrei-"_cp,
                       "   tet den Vortageskurs um mehr als 10 Prozent.",
                       "                  Bitte überprüfen ! "_cp);
    }
    TableWindow();
  }

  // True when the loop ended with Esc, false when the rows are to be
  // stored ("Dateianfang" / "Dateiende").
  bool RowLoop() {
    // rowIndex counts rows from the first loaded title and picks the slot through SlotOf; row is
    // the screen row, from 1 to n_.
    std::int32_t rowIndex = 0;
    int row = 1;
    for (;;) {
      EntrySlot& slot = slots_[static_cast<std::size_t>(SlotOf(rowIndex))];
      slot.New.Datum.Set(entryKey_);
      slot.New.Kurstyp = 'T';
      // A row already given a price offers that price, otherwise the previous one. Passing a row
      // without typing therefore takes over the previous price when it is above 0.
      const std::string offered = PriceText(slot.New.Kurs.IsZero() ? slot.Previous.Kurs : slot.New.Kurs);
      std::string text = offered;
      int key = 0;
      for (;;) {
        EditTableField(60, row, text, kPriceTemplate, key);
        Float48 price = PriceFromText(text);
        if (price.ToDouble() > 0.0) {
          slot.New.Kurs = price;
          break;
        }
        // A title without prices whose row was passed without typing gets
        // no price; a price that is not above 0 is never stored.
        if (key == kKeyEsc || (text == offered && slot.Previous.Kurs.IsZero())) {
          slot.New.Kurs = Float48{};
          break;
        }
        RefusePrice();
        TableWindow();
      }
      if (key == kKeyEsc) return true;
      // With no earlier price (zero), the check is 0 <= v <= 0, so any first price above 0 warns.
      if (!slot.New.Kurs.IsZero() && !CheckTenPercent(slot.Previous.Kurs, slot.New.Kurs)) WarnTenPercent();

      // The table only scrolls when the set holds more titles than fit. Then n_ equals kEntryRows,
      // and the slot one index before the top is the bottom row's slot, so that row is stored
      // before the slot takes the new top title.
      if (key == kKeyUp) {
        if (row > 1) {
          --row;
          --rowIndex;
          continue;
        }
        TitleNode* before = PrevInSet(set_, top_);
        if (!before) {
          Tone(250, 200);
          // At the first title of the set, "store all" defaults to no. Yes ends the loop for
          // storing; no stays on the row.
          bool all = AskJaNein("Dateianfang ! Alles speichern ?", false);
          TableWindow();
          if (all) return false;
          continue;
        }
        --rowIndex;
        (void)StoreEntryRow(slots_, rowIndex);  // the bottom row leaves the table (failures shown inside)
        TableWindow();
        GotoXY(1, 1);
        // Inserting a line at the top pushes the visible rows down one line, which drops the old
        // bottom row.
        InsLine();
        bottom_ = PrevInSet(set_, bottom_);
        top_ = before;
        LoadEntryRow(slots_[static_cast<std::size_t>(SlotOf(rowIndex))], 1, top_);
      } else if (key == kKeyDown || key == kKeyReturn) {
        if (row < n_) {
          ++row;
          ++rowIndex;
          continue;
        }
        TitleNode* after = NextInSet(set_, bottom_);
        if (!after) {
          Tone(250, 200);
          // At the last title of the set, "store all" defaults to yes.
          bool all = AskJaNein("Dateiende ! Alles speichern ?", true);
          TableWindow();
          if (all) return false;
          continue;
        }
        // With n_ equal to kEntryRows, the slot one index past the bottom is the top row's slot.
        // It is stored and then reloaded with the new bottom title after DelLine shifts the rows
        // up.
        ++rowIndex;
        (void)StoreEntryRow(slots_, rowIndex);  // the top row leaves the table (failures shown inside)
        TableWindow();
        GotoXY(1, 1);
        DelLine();
        top_ = NextInSet(set_, top_);
        bottom_ = after;
        LoadEntryRow(slots_[static_cast<std::size_t>(SlotOf(rowIndex))], n_, bottom_);
      } else {
        // Any other key beeps and edits the same row again.
        WriteChar('\a');
      }
    }
  }

  // Only the n_ slots in use are stored, in slot order.
  void StoreAll() {
    // A row that cannot be stored is shown inside; the others go on.
    for (std::int32_t i = 0; i < n_; ++i) (void)StoreEntryRow(slots_, i);
  }

  // Ending without Esc stores at once. After Esc, answering no to storing shows the deletion
  // warning and asks again, and only a second refusal discards.
  void EndCycle(bool esc) {
    Window(1, 1, 80, 25);
    if (!esc || AskJaNein(" Kursdaten speichern ?", false)) {
      StoreAll();
      return;
    }
    if (set_.Mode == 'A') {
      ShowMessageLines("", "  Bei einem Abbruch werden alle Kursdatensätze,"_cp,
                       "   die zum Erfassungsdatum vorhanden sind, aus ",
                       "       sämtlichen Kursdateien gelöscht ! "_cp,
                       "      Alternative: Kursdaten korrigieren ");
    } else {
      ShowMessageLines("", "  Bei einem Abbruch werden alle Kursdatensätze,"_cp,
                       "   die zum Erfassungsdatum vorhanden sind, aus ",
                       "        sämtlichen Kursdateien gelöscht ! "_cp,
                       "        Alternative: Kursdaten korrigieren ");
    }
    if (!AskJaNein(" Kursdaten wirklich verwerfen ? ", false)) {
      StoreAll();
      return;
    }
    // The slot files are closed before DiscardEntryDate opens each file again under the lock.
    for (std::int32_t i = 0; i < n_; ++i) ClosePriceFile(slots_[static_cast<std::size_t>(i)].File);
    DiscardEntryDate(dateText_, set_);
  }

  EntrySlots& slots_;
  EntrySet set_;
  std::string dateText_;
  std::string entryKey_;
  int n_ = 0;
  TitleNode* top_ = nullptr;
  TitleNode* bottom_ = nullptr;
};

}  // namespace

// Modes other than 'B' take every title. Mode 'B' compares the upper-cased exchange with
// set.Exchange as a prefix: "FRA" matches "Frankfurt", since that becomes "FRANKFURT".
bool InEntrySet(const EntrySet& set, const TitleNode& title) {
  if (set.Mode != 'B') return true;
  std::string exchange = UpCaseStr(title.Boersenplatz.View());
  return exchange.substr(0, set.Exchange.size()) == set.Exchange;
}

// The whole trimmed text must parse as a finite double; otherwise the result is a zero Float48.
// For example, "12,5" stops at the comma, so end misses the text's end and the result is zero.
Float48 PriceFromText(std::string_view text) {
  std::string t = Trim(text);
  double v = 0.0;
  auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  Float48 out;
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v)) return out;
  // A value that EncodeFloat48 cannot encode also yields zero, which callers refuse.
  if (EncodeFloat48(v, out) != 0) return Float48{};
  return out;
}

std::string PriceText(const Float48& price) {
  char buf[64];
  // Ten wide with two decimals, the width of the price template: 12.5 gives "     12.50".
  std::snprintf(buf, sizeof buf, "%10.2f", price.ToDouble());
  return buf;
}

bool CheckTenPercent(const Float48& previous, const Float48& newPrice) {
  // The factor is rounded to Float48 precision like the stored prices. With a previous price of
  // 100, the accepted range is about 90.91 to 110.
  const double factor = RoundToFloat48(1.1);
  double prev = previous.ToDouble();
  double v = newPrice.ToDouble();
  return Float48Div(prev, factor) <= v && v <= Float48Mul(prev, factor);
}

void ReadEntryDate(int x, int y, std::string& dateText, std::string_view referenceDate, int& key,
                   bool& valid) {
  // valid becomes true only for a readable weekday date (weekday 1 to 5) that is not before
  // referenceDate. Keys are compared as strings, and an equal date is accepted.
  valid = false;
  EditField(x, y, dateText, kDateTemplate, key);
  if (key == kKeyEsc) return;
  std::string dateKey = ScreenDateToKey(dateText);
  int weekday = Weekday(dateKey);
  if (weekday == kInvalidWeekday) {
    ShowMessageLines("", "         Ungültiges Datum eingegeben !"_cp);
  } else if (weekday == 0 || weekday == 6) {
    ShowMessageLines("Ungültiges Datum"_cp, "", "       Angegebenes Datum war ein Samstag",
                     "              oder ein Sonntag !");
  } else if (dateKey < referenceDate) {
    ShowMessageLines("", "  Angegebenes Datum ist kleiner als das letzte",
                     " Erfassungsdatum ! Neuerfassung nicht möglich !"_cp);
  } else {
    valid = true;
  }
}

// The slot is reset before loading, so a null title, or a file that will not open, leaves an empty
// row with no previous price and no message.
void LoadEntryRow(EntrySlot& slot, int screenRow, TitleNode* title) {
  ClosePriceFile(slot.File);
  slot.New.Kurs = Float48{};
  slot.Previous = EmptyRecord();
  slot.Title = title;
  if (!title) return;
  WriteAt(2, screenRow, title->Aktienname.View());
  // A missing file is created empty; an existing one is never truncated.
  if (OpenPriceFile(title->DosName.View(), slot.File, FileOpenMode::OpenOrCreate) != 0) return;
  PriceRecord last;
  int rc = ReadLastRecord(slot.File, last);
  // An empty file shows no previous date or price, and Previous stays the empty record.
  if (rc == kEmptyPriceFile) return;
  if (rc != 0) {
    ShowMessageLines("", "Lesefehler beim Zugriff auf die Datei", FileLabel(*title));
    return;
  }
  slot.Previous = last;
  WriteAt(29, screenRow, KeyToScreenDate(last.Datum.View()));
  WriteAt(41, screenRow, PriceText(last.Kurs));
}

// Returns kLockBusy when the lock cannot be taken, otherwise the status code (0 when nothing was
// to be stored). In every case the slot's file is closed.
int StoreEntryRow(EntrySlots& slots, std::int32_t rowIndex) {
  EntrySlot& slot = slots[static_cast<std::size_t>(SlotOf(rowIndex))];
  Status st;
  // A row without a price above 0 stores nothing.
  if (slot.Title && !slot.New.Datum.empty() && slot.New.Kurs.ToDouble() > 0.0) {
    // Stored under the lock, after the price file's last price as the file
    // is now (another process may have written since the row was shown).
    DataFolderLock lock;
    if (!LockForWriting(lock)) {
      ClosePriceFile(slot.File);
      return kLockBusy;
    }
    bool stored = false;
    // A title gone from the title file has no file to take the price.
    st = slot.Title->RecordNumber < 0 ? Status(kNoSuchRecord, FileAction::Write, FileKind::PriceFile, slot.File.Shown)
                                      : ReopenIfReplaced(slot.File);
    if (st.ok()) st = AppendDailyPrice(slot.File, *slot.Title, slot.New, AppendVariant::Entry, &stored);
    // A successful call that stored nothing means the file already held a newer price, so the user
    // is told this date was passed over.
    if (st.ok() && !stored)
      ShowMessageLines("Kurs nicht gespeichert", "Die Kursdatei hat inzwischen einen neueren Kurs:",
                       FileLabel(*slot.Title), "         " + KeyToScreenDate(slot.New.Datum.View()) + std::string(" übergangen."_cp));
    // A price that could not be written must not vanish unnoticed.
    if (!st.ok()) ShowWriteFailure(st.kind(), *slot.Title);
  }
  ClosePriceFile(slot.File);
  return st.code();
}

// Acts only when the last record carries dateKey, or, with blankToo, has a blank date. It then
// cuts back to just after the nearest earlier 'T' record. For example, in T(d1), W, T(d2) with d2
// matching, keep stops at 0 and the file is cut to one record, dropping W too. With no earlier 'T'
// record, keep is -1 and the file is emptied.
Status DiscardDateFromFile(PriceFile& file, std::string_view dateKey, bool blankToo, bool& removed) {
  removed = false;
  std::int32_t n = 0;
  // An empty file returns the ok count status with removed left false.
  if (Status st = PriceRecordCount(file, n); !st.ok() || n == 0) return st;
  PriceRecord last;
  if (Status st = ReadPrice(file, n - 1, last); !st.ok()) return st;
  bool match = last.Datum.View() == dateKey || (blankToo && Trim(last.Datum.View()).empty());
  if (!match) return {};
  std::int32_t keep = n - 2;
  for (; keep >= 0; --keep) {
    PriceRecord rec;
    if (Status st = ReadPrice(file, keep, rec); !st.ok()) return st;  // cut nothing rather than too much
    if (rec.Kurstyp == 'T') break;
  }
  Status st = TruncatePriceFile(file, keep + 1);
  if (st.ok()) removed = true;
  return st;
}

// All titles of the set are handled under one lock; if the lock cannot be taken, nothing is
// removed and nothing is shown. Mode 'A' also removes a last record with a blank date.
void DiscardEntryDate(std::string_view entryDate, const EntrySet& set) {
  DataFolderLock lock;
  if (!LockForWriting(lock)) return;
  std::string dateKey = ScreenDateToKey(entryDate);
  for (TitleNode* t = Data().Titles.Head; t; t = t->Next) {
    if (!InEntrySet(set, *t)) continue;
    PriceFile f;
    if (OpenPriceFile(t->DosName.View(), f) != 0) continue;
    bool removed = false;
    if (Status st = DiscardDateFromFile(f, dateKey, set.Mode == 'A', removed); !st.ok())
      ShowWriteFailure(st.kind(), *t);
    // The discarded prices may have set the title's extremes.
    if (removed && !RecomputeTitleExtremes(f, *t).ok()) ShowWriteFailure(FileKind::TitleFile, *t);
    ClosePriceFile(f);
  }
}

// Scans every 'T' record in blocks of 256. With no daily record, lo keeps kNoKursMin and hi its
// default value. The title record is rewritten only when an extreme differs, and the in-memory
// node is updated only after the rewrite succeeds.
Status RecomputeTitleExtremes(const PriceFile& file, TitleNode& title) {
  std::int32_t n = 0;
  if (Status st = PriceRecordCount(file, n); !st.ok()) return st;
  Float48 lo, hi;
  (void)EncodeFloat48(kNoKursMin, lo);  // a constant that fits
  bool any = false;
  std::vector<PriceRecord> block(256);
  for (std::int32_t p = 0; p < n;) {
    std::int32_t got = 0;
    if (Status st = ReadPriceBlock(file, p, static_cast<std::int32_t>(block.size()), block.data(), got); !st.ok())
      return st;
    // A read that returns no records ends the scan instead of looping forever.
    if (got == 0) break;
    for (std::int32_t i = 0; i < got; ++i) {
      const PriceRecord& r = block[static_cast<std::size_t>(i)];
      if (r.Kurstyp != 'T') continue;
      double v = r.Kurs.ToDouble();
      if (!any || v < lo.ToDouble()) lo = r.Kurs;
      if (!any || v > hi.ToDouble()) hi = r.Kurs;
      any = true;
    }
    p += got;
  }
  if (lo == title.KursMin && hi == title.KursMax) return {};
  TitleRecord rec;
  if (Status st = ReadTitle(title.RecordNumber, rec); !st.ok()) return st;
  rec.KursMin = lo;
  rec.KursMax = hi;
  if (Status st = RewriteTitle(rec); !st.ok()) return st;
  title.KursMin = lo;
  title.KursMax = hi;
  return {};
}

// Repeats cycles until the user ends them. The mode is read from the configuration each cycle; an
// unknown mode runs nothing but still asks whether to end.
void EnterPrices() {
  ScreenStateGuard guard(KeepScreen::StateOnly, WindowAfter::WholeScreen);
  StatusLine("                     von           zu einem Aktientitel",
             "            Eingeben     Kursdaten                     ");
  ScreenHeader("Kursdaten eingeben");
  ScreenCopy saved;
  SaveScreen(saved);
  ShowMouse();
  EntrySlots slots;
  for (;;) {
    ClearSlots(slots);
    switch (Data().Config.EntryMode) {
      case 'E':
        RunSingleEntry(slots);
        break;
      case 'A':
      case 'B': {
        TableEntry table(slots, Data().Config.EntryMode);
        table.Run();
        break;
      }
      default:
        break;
    }
    ClearSlots(slots);
    Window(1, 1, 80, 25);
    bool end = AskJaNein("Kurserfassung beenden ?", false);
    Window(1, 1, 80, 25);
    if (end) break;
    RestoreScreen(saved);
  }
}

}  // namespace zov
