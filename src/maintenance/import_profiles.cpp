/*
 * Keeps import profiles as fixed 45-byte records in one file and runs the dialogs that create,
 * change and delete them. The record functions work on a ProfileFile whose descriptor
 * OpenProfileFile sets; each read or append first derives the record count from the file size, and
 * removal rewrites the file through a scratch file and reopens it. EditProfile copies a profile
 * into a ten-slot text array, lets the user move among the fields with checks, then parses the
 * texts back into the profile and optional delimited settings. Change and delete share
 * WorkOnChosenProfiles, which finds a record by typed name or by the PickProfile list. Every write
 * happens only after a yes/no question and under a data-folder lock.
 */
#include "maintenance/import_profiles.h"


#include <cstdio>
#include <functional>
#include <vector>

#include "base/strings.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/files/files.h"
#include "platform/files/result_codes.h"
#include "ui/boxes.h"
#include "ui/folder_lock.h"
#include "ui/edit_field.h"
#include "ui/pickers.h"
#include "ui/screen.h"
#include "ui/screen_state.h"

namespace zov {

namespace {

// Upper bound for the date, WPK and price column fields; the record stores these columns as single
// bytes.
constexpr int kLargestColumn = 255;

constexpr std::string_view kCritical = "Kritischer Disketten/Plattenfehler";
constexpr std::string_view kErrorAt = "       Es ist ein Fehler aufgetreten beim ";

// Upper bound applied when a stored start line is read back.
constexpr std::int32_t kLargestStartLine = 999999;  // the six digits of its field

int WriteAtOffset(int fd, const void* data, std::size_t size, std::int64_t offset) {
  return WriteRecordAt(fd, data, size, offset);
}

// Pads on the left to the given width, e.g. 7 with width 3 gives "  7"; a wider number is not cut.
std::string RightAligned(long v, int width) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%*ld", width, v);
  return buf;
}

// Cuts to width or pads with blanks, e.g. "ABC" with width 5 gives "ABC  ", so the name always
// fills its 25 characters.
std::string Fit(std::string_view s, std::size_t width) {
  std::string out(s.substr(0, std::min(s.size(), width)));
  out.resize(width, ' ');
  return out;
}

// The name as profiles are compared: cut to 25, trimmed, upper case.
std::string ProfileKey(std::string_view name) {
  return UpCaseStr(Trim(name.substr(0, std::min<std::size_t>(name.size(), 25))));
}

// Writes in the desk colours, used for labels and the read-only values of the delete dialog.
void WriteDesk(int x, int y, std::string_view text) {
  TextColor(TheMachine().ScreenPalette.DeskText);
  TextBackground(TheMachine().ScreenPalette.DeskBack);
  WriteAt(x, y, text);
}

}  // namespace

ProfileFile::~ProfileFile() { CloseProfileFile(*this); }

// Creates the shared ProfileFile on first use; it starts closed with Fd -1 until OpenProfileFile
// succeeds.
ProfileFile& ImportProfiles(DataSet& data) {
  if (!data.Profiles) data.Profiles = std::make_shared<ProfileFile>();
  return *data.Profiles;
}

ImportProfile MakeNewProfile() {
  ImportProfile p;
  p.ProviderName.Set(std::string(25, ' '));
  p.DateFormat.Set(std::string(10, ' '));
  p.StartLine.Set(1);
  return p;
}

// Returns 0 without touching the disk when the file already exists under any case of its name;
// otherwise creates it empty under the name as spelt.
int CreateEmptyProfileFileIfMissing() {
  if (!ResolveExistingPath(kProfileFileName).empty()) return 0;
  std::string os = OsPath(kProfileFileName);
  int fd = -1;
  int rc = OpenFileForWriting(os, WriteOpen::OpenOrCreate, fd);
  if (rc != 0) return rc;
  rc = SyncFile(fd);
  (void)CloseFile(fd);  // synced: the close adds nothing
  return rc;
}

// Closing first means a second open does not keep the old descriptor. Fd and the path are set only
// on success; the path is kept as the target that RemoveProfileRecord replaces.
int OpenProfileFile(ProfileFile& file) {
  CloseProfileFile(file);
  std::string os = ResolveExistingPath(kProfileFileName);
  if (os.empty()) return kFileNotFound;
  int fd = -1;
  if (int rc = OpenFileForWriting(os, WriteOpen::Existing, fd); rc != 0) return rc;
  file.Fd = fd;
  file.OsPathName = os;
  return 0;
}

void CloseProfileFile(ProfileFile& file) {
  // Every record went out with its own write, whose error was reported.
  (void)CloseFile(file.Fd);
  file.OsPathName.clear();
}

// Count is the file size divided by 45, rounded down: a 100-byte file holds 2 records, and its 10
// trailing bytes are not counted. Count is set to 0 before any failure return.
int ProfileCount(std::int32_t& count, const ProfileFile& file) {
  count = 0;
  if (file.Fd < 0) return kNotOpen;
  std::int64_t size = 0;
  if (int rc = FileSize(file.Fd, size); rc != 0) return rc;
  count = static_cast<std::int32_t>(size / static_cast<std::int64_t>(kImportProfileSize));
  return 0;
}

// Re-queries the size on every call, so a record appended or removed in between is seen. n outside
// 0..count-1 and a short read both give kReadPastEnd, which callers treat as the end of the file.
int ReadProfile(std::int32_t n, ImportProfile& profile, const ProfileFile& file) {
  std::int32_t count = 0;
  int rc = ProfileCount(count, file);
  if (rc != 0) return rc;
  if (n < 0 || n >= count) return kReadPastEnd;
  ImportProfile tmp;
  std::size_t have = 0;
  if (int rc = ReadAt(file.Fd, &tmp, kImportProfileSize, static_cast<std::int64_t>(n) * kImportProfileSize, have);
      rc != 0)
    return rc;
  if (have != kImportProfileSize) return kReadPastEnd;
  // A start line out of its field's range (a damaged or foreign file) is
  // taken as the nearest one the field allows.
  std::int32_t start = tmp.StartLine.Get();
  // E.g. a stored 0 becomes 1, and 1000000 becomes 999999.
  if (start < 1 || start > kLargestStartLine) tmp.StartLine.Set(start < 1 ? 1 : kLargestStartLine);
  profile = tmp;
  return 0;
}

// Writes at count*45, so a partial record at the end is overwritten: in a 100-byte file the new
// record goes to offset 90.
int AppendProfile(const ImportProfile& profile, ProfileFile& file) {
  std::int32_t count = 0;
  int rc = ProfileCount(count, file);
  if (rc != 0) return rc;
  return WriteAtOffset(file.Fd, &profile, kImportProfileSize,
                       static_cast<std::int64_t>(count) * kImportProfileSize);
}

// No check against the count: an n past the end writes beyond the last record.
int WriteProfileAt(std::int32_t n, const ImportProfile& profile, ProfileFile& file) {
  if (file.Fd < 0) return kNotOpen;
  if (n < 0) return kReadPastEnd;
  return WriteAtOffset(file.Fd, &profile, kImportProfileSize, static_cast<std::int64_t>(n) * kImportProfileSize);
}

// Linear scan from record 0; the first match wins, so of two records with the same key only the
// lower number is ever found.
std::int32_t FindProfile(std::string_view name, const ProfileFile& file) {
  std::string key = ProfileKey(name);
  ImportProfile p;
  for (std::int32_t n = 0;; ++n) {
    int rc = ReadProfile(n, p, file);
    // The normal end: no record matched.
    if (rc == kReadPastEnd) return -1;
    if (rc != 0) {
      ShowMessageLines(kCritical, kErrorAt, "           lesen der Datei CONFIG.BTX ",
                       "               Bitte überprüfen."_cp);
      return -1;
    }
    if (ProfileKey(p.ProviderName.View()) == key) return n;
  }
}

// Copies every record except number skip into the scratch file, so records after it move down one
// number; a skip outside the file copies them all.
int RemoveProfileRecord(std::int32_t skip, ProfileFile& file) {
  if (file.Fd < 0) return kNotOpen;
  std::string target = file.OsPathName;
  std::string scratch = OsPath(kScratchFileName);
  int fd = -1;
  if (int rc = OpenFileForWriting(scratch, WriteOpen::Scratch, fd); rc != 0) return rc;
  std::int32_t out = 0;
  int rc = 0;
  ImportProfile p;
  for (std::int32_t n = 0;; ++n) {
    int r = ReadProfile(n, p, file);
    if (r != 0) {
      // The old file stays when it cannot be read to its end.
      if (r != kReadPastEnd) rc = r;
      break;
    }
    if (n == skip) continue;
    // out counts only the records written, so the copy has no gap where skip was.
    rc = WriteAtOffset(fd, &p, kImportProfileSize, static_cast<std::int64_t>(out) * kImportProfileSize);
    if (rc != 0) break;
    ++out;
  }
  // A close error counts only when the copy itself succeeded, keeping the first error.
  if (int closed = CloseFile(fd); closed != 0 && rc == 0) rc = closed;
  if (rc != 0) {
    (void)RemoveFile(scratch);  // best effort: the first error is the one reported
    return rc;
  }
  // The profile file must be closed before the scratch file can take its place.
  CloseProfileFile(file);
  int err = ReplaceFile(scratch, target);
  if (err != 0) {
    (void)RemoveFile(scratch);  // best effort: the first error is the one reported
    (void)OpenProfileFile(file);  // the old file again; the replace's error is the one reported
    return err;
  }
  // On success the file is reopened under the same path, so callers keep working on the new
  // contents.
  return OpenProfileFile(file);
}

// The dialogs work on the profiles of the run's data set.
ProfileFile& Profiles() { return ImportProfiles(Data()); }

// An empty or all-blank format passes. The check is case-sensitive, so EditProfile upper-cases the
// text first.
bool DateFormatValid(std::string_view format) {
  for (char c : format)
    if (c != ' ' && c != '/' && c != 'J' && c != 'M' && c != 'T') return false;
  return true;
}

// Blanks around the digits are skipped; anything else gives 0, e.g. " 12 " gives 12 but "1 2" and
// "-3" give 0. More than nine digits also gives 0, which keeps the result within a long.
long ReadFieldNumber(std::string_view text) {
  std::string t = Trim(text);
  if (t.empty() || t.size() > 9) return 0;
  long v = 0;
  for (char c : t) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return v;
}

// Labels go to column 3, rows 6 to 12, or 6 to 15 when csv is true.
void WriteProfileLabels(bool csv) {
  static constexpr std::string_view kLabels[10] = {
      "BTX/ASCII-Anbieter : ", "Datum von Spalte   : ", "Datumsformat       : ",
      "WPK (6-stellig) ab : ", "Kurse von Spalte   : ", "Kurse bis Spalte   : ",
      "Start ab Zeile     : ", "CSV-Trennzeichen   : ", "Dezimalzeichen     : ",
      "Felder in \"...\"    : "};
  for (int i = 0; i < (csv ? 10 : 7); ++i) WriteDesk(3, 6 + i, kLabels[i]);
}

// When no stored settings are found, Separator is set to 0 (fixed columns). ProviderName is always
// set from the profile.
DelimitedSettings DelimitedSettingsOf(const ImportProfile& profile) {
  DelimitedSettings s;
  if (!FindDelimitedSettings(profile.ProviderName.View(), s)) s.Separator = 0;
  s.ProviderName = profile.ProviderName.View();
  return s;
}

namespace {

// The separator as the form shows it: blank for fixed columns, 'T' for tab.
// (the field cannot take a semicolon: 'S' stands for it).
std::string SeparatorText(char c) { return c == 0 ? " " : c == '\t' ? "T" : c == ';' ? "S" : std::string(1, c); }

}  // namespace

// Field numbers run from 1 to 7, or 10 with csv; slot 0 of each table is unused. The length of
// each template sets the field's width on screen.
void EditProfile(int column, int row, int f, ImportProfile& profile, int& key, DelimitedSettings* csv) {
  ScreenStateGuard guard;
  static constexpr std::string_view kTemplates[11] = {
      "", "XXXXXXXXXXXXXXXXXXXXXXXXX", "999", "XXXXXXXXXX", "999", "999", "999", "999999", "X", "X", "X"};
  static constexpr std::string_view kHelp[11][2] = {
      {"", ""},
      {"        Name des                     zur eindeutigen Identifizierung",
       "                 Kursdaten-Anbieters "},
      {"        Spalte ab der das       steht,       keine Datumsspalte",
       "                          Datum        <0> =           "},
      {"                  Tag,     Monat,     Jahr,     Trennzeichen, Bsp:",
       "Datumsformat :<T>=     <M>=       <J>=      </>=                  TT/MM/JJJJ"},
      {"Spalte ab der die 6-stellige                     steht,       keine WPK",
       "                             Wertpapierkennummer        <0> =   "},
      {"                    Spalte ab der ein          steht.",
       "                                      Kurswert  "},
      {"                    Spalte bis wohin ein          steht.",
       "                                         Kurswert  "},
      {"                 , ab der die Verarbeitung beginnen soll.    = Dateianfang",
       "            Zeile                                         <1> "},
      {"CSV: Trennzeichen <,> <S>emikolon <T>ab, Spalte = Feld; <Leertaste> = fest", ""},
      {"          Dezimalzeichen der Kurse in der CSV-Datei: <,> oder <.>", ""},
      {"          Felder in Anführungszeichen erlaubt: <J>a oder <N>ein"_cp, ""},
  };
  // The form works only on these texts; the profile and csv are written back from them after the
  // loop.
  std::string text[11];
  text[1] = profile.ProviderName.Str();
  text[2] = RightAligned(profile.DateColumn, 3);
  text[3] = profile.DateFormat.Str();
  text[4] = RightAligned(profile.WpkColumn, 3);
  text[5] = RightAligned(profile.PriceFromColumn, 3);
  text[6] = RightAligned(profile.PriceToColumn, 3);
  text[7] = RightAligned(profile.StartLine.Get(), 6);
  const int lastField = csv ? 10 : 7;
  if (csv) {
    text[8] = SeparatorText(csv->Separator);
    // A fixed-column profile shows blank decimal and quote fields.
    text[9] = std::string(1, csv->Separator == 0 ? ' ' : csv->Decimal);
    text[10] = csv->Separator == 0 ? " " : csv->Quote != 0 ? "J" : "N";
  }

  HideMouse();
  TextColor(TheMachine().ScreenPalette.FieldText);
  TextBackground(TheMachine().ScreenPalette.FieldBack);
  // Blanks the whole field first, so a shorter value leaves no old characters behind.
  for (int i = 1; i <= lastField; ++i) {
    WriteAt(column, row + i - 1, std::string(kTemplates[i].size(), ' '));
    WriteAt(column, row + i - 1, text[i].substr(0, std::min(text[i].size(), kTemplates[i].size())));
  }
  // Any starting field outside 1..7 starts at the name.
  if (f < 1 || f > 7) f = 1;
  for (;;) {
    StatusLine(kHelp[f][0], kHelp[f][1]);
    // The inner loop repeats the same field until its text passes every check that applies to it.
    for (;;) {
      EditField(column, row + f - 1, text[f], kTemplates[f], key);
      if (f == 3) {
        text[3] = UpCaseStr(text[3]);
        if (!DateFormatValid(text[3])) {
          ShowMessageLines("Eingabe-Fehler", "           Das Datumsformat enthält "_cp,
                           "     ungültige Zeichen, Bitte korrigieren "_cp, "               Sie den Eintrag.");
          continue;
        }
      }
      // The columns are single bytes, and no line is longer than 255
      // characters: a larger number would name a column that never exists.
      if (f == 8) {
        text[8] = UpCaseStr(text[8]);
        if (text[8] != " " && text[8] != "," && text[8] != "S" && text[8] != "T") {
          ShowMessageLines("Eingabe-Fehler", "     Als Trennzeichen gelten nur  , S T",
                           "      oder die Leertaste für feste Spalten."_cp);
          continue;
        }
        WriteAt(column, row + 7, text[8]);
        // A new delimited profile starts with the German forms.
        if (text[8] != " ") {
          // Only empty fields get these defaults, so values already typed stay.
          if (Trim(text[9]).empty()) text[9] = ",";
          if (Trim(text[10]).empty()) text[10] = "J";
          WriteAt(column, row + 8, text[9]);
          WriteAt(column, row + 9, text[10]);
        }
      }
      // The decimal is checked only for a delimited profile; with a blank separator any text is
      // left as it is.
      if (f == 9 && text[8] != " " && text[9] != "," && text[9] != ".") {
        ShowMessageLines("Eingabe-Fehler", "       Als Dezimalzeichen gelten nur , .");
        continue;
      }
      if (f == 10) {
        text[10] = UpCaseStr(text[10]);
        WriteAt(column, row + 9, text[10]);
        if (text[8] != " " && text[10] != "J" && text[10] != "N") {
          ShowMessageLines("Eingabe-Fehler", "          Bitte J oder N eingeben.");
          continue;
        }
      }
      // Applies to the date, WPK and price columns; 256 is refused, so the byte cast below never
      // wraps.
      if ((f == 2 || (f >= 4 && f <= 6)) && ReadFieldNumber(text[f]) > kLargestColumn) {
        ShowMessageLines("Eingabe-Fehler", "         Die Spaltenangabe darf nicht ",
                         "             größer als 255 sein. "_cp, "           Bitte korrigieren Sie den ",
                         "                    Eintrag.");
        continue;
      }
      break;
    }
    if (f == 2) text[2] = UpCaseStr(text[2]);
    // Esc leaves at once, without the checks below; the texts are still written back into profile
    // and csv, so callers must look at key.
    if (key == key::kEsc) break;
    // The import of a delimited listing reads the date forms it knows only.
    if ((f == 3 || f == 8) && Trim(text[8]) != "" && Trim(text[2]) != "0" &&
        !DelimitedDateFormatReadable(Trim(text[3]))) {
      ShowMessageLines("Eingabe-Fehler", "   Dieses Datumsformat kann in CSV-Dateien",
                       "  nicht gelesen werden, z. B. TT/MM/JJJJ,", "     JJJJ/MM/TT, MM/TT/JJJJ oder JJJJMMTT.");
      f = 3;
      continue;
    }
    // Enter on the seventh field ends the form; the cursor key Down leads
    // on to the fields of a delimited listing.
    if (f == 7 && key == key::kEnter) break;
    // Any other key keeps the same field.
    if (key == key::kEnter || key == scan::kDown) ++f;
    else if (key == scan::kUp) --f;
    // Field 3 is skipped when the date column is "0": Enter on field 2 goes to 4, Up on field 4
    // goes back to 2.
    if (f == 3 && Trim(text[2]) == "0") f = key == scan::kUp ? 2 : 4;
    // Up on the name field wraps to the start-line field.
    if (f == 0) f = 7;
    // A fixed-column profile has no decimal separator or quote to set.
    if (f == 9 && csv && Trim(text[8]).empty()) break;
    // Enter or Down on the last field ends the form; Down on field 7 without csv ends it as well,
    // since 8 exceeds lastField.
    if (f > lastField) break;
  }

  profile.ProviderName.Set(Fit(text[1], 25));
  // Values were checked to be at most 255, and ReadFieldNumber gives 0 for any text that is not a
  // number.
  profile.DateColumn = static_cast<std::uint8_t>(ReadFieldNumber(text[2]));
  profile.DateFormat.Set(Trim(text[3]));
  profile.WpkColumn = static_cast<std::uint8_t>(ReadFieldNumber(text[4]));
  profile.PriceFromColumn = static_cast<std::uint8_t>(ReadFieldNumber(text[5]));
  profile.PriceToColumn = static_cast<std::uint8_t>(ReadFieldNumber(text[6]));
  // The start-line template allows six digits, so the value fits an int32.
  profile.StartLine.Set(static_cast<std::int32_t>(ReadFieldNumber(text[7])));
  if (csv) {
    csv->ProviderName = profile.ProviderName.View();
    // "T" becomes tab, "S" becomes ";", a blank becomes 0 for fixed columns, and any other text
    // gives its first character, i.e. ",".
    csv->Separator = text[8] == "T" ? '\t' : text[8] == "S" ? ';' : text[8] == " " ? 0 : text[8][0];
    // Anything but "." is stored as a comma, as is the blank of a fixed profile.
    csv->Decimal = text[9] == "." ? '.' : ',';
    csv->Quote = text[10] == "N" ? 0 : '"';
  }
}

// On every early exit the name stays empty, record -1 and key Esc.
void PickProfile(std::string& name, int& key, std::int32_t& record) {
  ScreenStateGuard guard(KeepScreen::Contents);
  name.clear();
  record = -1;
  key = key::kEsc;
  std::int32_t n = 0;
  // Reopens the file itself and leaves it open when entries are shown; only an empty file is
  // closed here.
  if (OpenProfileFile(Profiles()) != 0 || ProfileCount(n, Profiles()) != 0) {
    ShowMessageLines(kCritical, kErrorAt, "           öffnen der Datei CONFIG.BTX "_cp,
                     "                Bitte überprüfen."_cp);
  } else if (n == 0) {
    ShowMessageLines("CONFIG.BTX", "          Die Datei CONFIG.BTX enthält "_cp, "                keine Einträge"_cp);
    CloseProfileFile(Profiles());
  } else {
    std::int32_t p = 0;
    bool fill = true;
    ListPage page;
    page.Title = std::string("┤ Kurs-Anbieter ├"_cp);
    for (;;) {
      if (fill) {
        fill = false;
        bool failed = false;
        for (int i = 1; i <= 15; ++i) {
          ImportProfile prof;
          // Slots past the last record get a blank line; only a real read error ends the picker.
          int rc = p + i - 1 < n ? ReadProfile(p + i - 1, prof, Profiles()) : kReadPastEnd;
          if (rc == 0) {
            page.Lines[static_cast<std::size_t>(i)] = prof.ProviderName.Str();
          } else {
            page.Lines[static_cast<std::size_t>(i)].assign(1, ' ');  // an empty line
            if (rc != kReadPastEnd) failed = true;
          }
        }
        if (failed) {
          ShowMessageLines(kCritical, kErrorAt, "           lesen der Datei CONFIG.BTX ",
                           "                Bitte überprüfen."_cp);
          key = key::kEsc;
          break;
        }
      }
      const ListChoice choice = ListWindow(page, {51, 6});
      key = choice.Key;
      const int line = choice.Line;
      if (key == key::kEnter) {
        name = page.Lines[static_cast<std::size_t>(line)];
        record = p + line - 1;
        break;
      }
      if (key == key::kEsc) {
        name.clear();
        break;
      }
      // Up moves one line and PgUp moves 15, never above record 0. With n = 20, PgDn from p = 0
      // gives p = 15 and shows records 15 to 19; then Down and PgDn do nothing, because 15 + 15 is
      // not below 20.
      if ((key == scan::kUp || key == scan::kPgUp) && p > 0) {
        p = key == scan::kUp ? p - 1 : std::max<std::int32_t>(0, p - 15);
        fill = true;
      } else if ((key == scan::kDown || key == scan::kPgDn) && p + 15 < n) {
        p += key == scan::kDown ? 1 : 15;
        fill = true;
      }
    }
  }
}

// Loops until Esc, a profile picked from the list, or a typed name that is found; a name that is
// not found asks again without a message. The profile file must be open for the typed-name search.
void ChooseProfile(int column, std::int32_t& record, int& key) {
  record = -1;
  for (;;) {
    if (TheMachine().MousePresent)
      StatusLine("                                                  Menüauswahl"_cp,
                 "                        F1 oder rechte Maustaste=    ");
    else
      StatusLine("                                           Menüauswahl"_cp,
                 "                                      F1 =    ");
    std::string name(25, ' ');
    EditField(column, 6, name, "XXXXXXXXXXXXXXXXXXXXXXXXX", key);
    if (key == scan::kF1) {
      std::int32_t picked = -1;
      // A picker closed with Esc returns to the name field rather than ending the choice.
      PickProfile(name, key, picked);
      if (key == key::kEnter && picked != -1) {
        record = picked;
        return;
      }
      continue;
    }
    if (key == key::kEsc) return;
    if (key == key::kEnter) {
      record = FindProfile(name, Profiles());
      if (record != -1) return;
    }
  }
}

namespace {

// The common frame of the three dialogs.
struct ProfileDialog {
  ScreenStateGuard guard;
  ScreenCopy saved;

  // An empty status skips the status line; WorkOnChosenProfiles uses this and lets its steps write
  // their own.
  ProfileDialog(std::string_view header, std::string_view status) {
    if (!status.empty()) WriteStatus(status);
    ScreenHeader(header);
    SaveScreen(saved);
  }
  static void WriteStatus(std::string_view verb) {
    StatusLine(verb, "                     BTX/ASCII-Konfigurations-Daten    ");
  }
  // Closes the data set's profile file on every way out of a dialog, including after PickProfile
  // opened it.
  ~ProfileDialog() {
    CloseProfileFile(Profiles());
    FreeScreen(saved);
  }
};

constexpr std::string_view kCreateVerb = "                                                    eingeben";
constexpr std::string_view kSaveFailed[2] = {
    "       Es ist ein Fehler aufgetreten beim ", "     speichern der BTX/ASCII-Konfiguration. "};

// Opens the file for ChangeProfile/DeleteProfile; false (after the
// message) when it cannot be opened or holds no profile.
bool OpenForChoosing(std::string_view openLine, std::string_view checkLine) {
  std::int32_t n = 0;
  if (OpenProfileFile(Profiles()) != 0 || ProfileCount(n, Profiles()) != 0) {
    ShowMessageLines(kCritical, kErrorAt, openLine, checkLine);
    return false;
  }
  if (n == 0) {
    ShowMessageLines("CONFIG.BTX", "          Die Datei CONFIG.BTX enthält "_cp, "                 keine Einträge"_cp);
    CloseProfileFile(Profiles());
    return false;
  }
  return true;
}

// Compares what the form shows: the format is stored trimmed, so an old
// record with blanks around it is not taken as changed.
bool SameProfile(const ImportProfile& a, const ImportProfile& b) {
  return a.ProviderName.View() == b.ProviderName.View() && a.DateColumn == b.DateColumn &&
         Trim(a.DateFormat.View()) == Trim(b.DateFormat.View()) && a.WpkColumn == b.WpkColumn &&
         a.PriceFromColumn == b.PriceFromColumn && a.PriceToColumn == b.PriceToColumn &&
         a.StartLine.Get() == b.StartLine.Get();
}

}  // namespace

// Unlike change and delete, creation works on an empty file too, so the file is opened without a
// count check.
void CreateProfile() {
  ProfileDialog dlg("Anlegen BTX/ASCII-Konfig", kCreateVerb);
  if (OpenProfileFile(Profiles()) != 0) {
    ShowMessageLines(kCritical, kErrorAt, "          öffnen der Datei CONFIG.BTX "_cp,
                     "               Bitte überprüfen."_cp);
    return;
  }
  for (;;) {
    WriteProfileLabels(true);
    // Each round starts from a blank profile with fixed columns.
    ImportProfile profile = MakeNewProfile();
    DelimitedSettings csv;
    csv.Separator = 0;
    int key = 0;
    for (;;) {
      EditProfile(23, 6, 1, profile, key, &csv);
      ProfileDialog::WriteStatus(kCreateVerb);
      if (key == key::kEsc) break;
      // The form is shown again until the name is not already in the file, so names stay unique
      // when created here.
      if (FindProfile(profile.ProviderName.View(), Profiles()) == -1) break;
      ShowMessageLines("BTX/ASCII-Kursdaten-Anbieter", "        Es existiert bereits ein Eintrag ",
                       "     für diesen Namen. Bitte ändern Sie den "_cp, "              Namen des Anbieters.");
    }
    // The lock must be held before anything is written. Delimited settings are stored only after
    // the record was appended; a fixed-column profile passes null.
    if (key != key::kEsc && AskJaNein("Satz speichern ?", true)) {
      DataFolderLock lock;
      if (!LockForWriting(lock))
        ;  // nothing stored, as the box said
      else if (AppendProfile(profile, Profiles()) != 0)
        ShowMessageLines(kCritical, kSaveFailed[0], kSaveFailed[1], "       Datei CONFIG.BTX bitte überprüfen."_cp);
      else if (StoreDelimitedSettings(profile.ProviderName.View(), csv.Separator != 0 ? &csv : nullptr) != 0)
        ShowMessageLines(kCritical, kSaveFailed[0], kSaveFailed[1], "       Datei CONFIG.CSV bitte überprüfen."_cp);
    }
    if (AskJaNein("BTX/ASCII-Eingabe beenden ?", true)) break;
    // Restores the screen saved by the dialog before the next round redraws the form.
    RestoreScreen(dlg.saved);
  }
}

// Asks for a profile by name (F1 picks it) and reads it. read: a profile
// is there to work on; fileError: reading failed (the message was shown).
static void ChooseAndReadProfile(std::string_view readError1, std::string_view readError2, std::int32_t& record,
                                 ImportProfile& profile, int& key, bool& read, bool& fileError) {
  // Both flags start false, so Esc in ChooseProfile gives neither a profile nor an error.
  fileError = false;
  read = false;
  WriteDesk(3, 6, "BTX/ASCII-Anbieter : ");
  record = -1;
  key = 0;
  ChooseProfile(24, record, key);
  if (record == -1) return;
  if (ReadProfile(record, profile, Profiles()) != 0) {
    ShowMessageLines(kCritical, kErrorAt, readError1, readError2);
    fileError = true;
  } else {
    read = true;
  }
}

namespace {

// The texts that differ between the dialogs that work on a chosen profile.
struct ChosenProfileTexts {
  std::string_view Header;
  std::string_view OpenError;  // the second line of the box when CONFIG.BTX does not open
  std::string_view ReadError;  // the same when the chosen profile cannot be read
  std::string_view Check;      // the third line of both
  std::string_view EndQuestion;
};

// The frame of ChangeProfile and DeleteProfile: a profile is chosen and
// read and handed to `work` (true: a file error, shown) until the user
// ends or a file error ends the dialog.
void WorkOnChosenProfiles(const ChosenProfileTexts& t,
                          const std::function<bool(std::int32_t record, ImportProfile& profile, int& key)>& work) {
  // The frame opens the file once; between rounds only the screen is restored, and the file stays
  // open until the frame is destroyed.
  ProfileDialog dlg(t.Header, {});
  if (!OpenForChoosing(t.OpenError, t.Check)) return;
  for (;;) {
    std::int32_t record;
    ImportProfile profile;
    int key;
    bool read, fileError;
    ChooseAndReadProfile(t.ReadError, t.Check, record, profile, key, read, fileError);
    // The end question follows after every round, even after a read error, but a file error then
    // ends the loop whatever the answer.
    if (read) fileError = work(record, profile, key);
    if (AskJaNein(t.EndQuestion, true) || fileError) break;
    RestoreScreen(dlg.saved);
  }
}

}  // namespace

void ChangeProfile() {
  constexpr std::string_view kVerb = "                                                    ändern"_cp;
  const ChosenProfileTexts texts{"Ändern BTX/ASCII-Konfig."_cp, "           öffnen der Datei CONFIG.BTX "_cp,
                                 "           lesen der Datei CONFIG.BTX ", "                Bitte überprüfen."_cp,
                                 "BTX/ASCII-Änderung beenden ?"_cp};
  WorkOnChosenProfiles(texts, [&](std::int32_t record, ImportProfile& profile, int& key) {
    ProfileDialog::WriteStatus(kVerb);
    WriteProfileLabels(true);
    // The profile as read, used to skip saving when nothing changed and to key the delimited
    // settings.
    ImportProfile before = profile;
    DelimitedSettings csv = DelimitedSettingsOf(profile);
    const DelimitedSettings csvBefore = csv;
    EditProfile(23, 6, 1, profile, key, &csv);
    ProfileDialog::WriteStatus(kVerb);
    // Separator changes always count; decimal and quote count only for a delimited profile,
    // because a fixed one stores neither.
    bool csvChanged = csv.Separator != csvBefore.Separator ||
                      (csv.Separator != 0 && (csv.Decimal != csvBefore.Decimal || csv.Quote != csvBefore.Quote));
    // Returning false here is not an error: nothing was written and the dialog goes on.
    if ((SameProfile(before, profile) && !csvChanged) || !AskJaNein("geänderten Satz speichern ?"_cp, true))
      return false;
    DataFolderLock lock;
    if (!LockForWriting(lock)) return false;  // nothing stored, as the box said
    // Overwrites the record in place, so its number and the order of the file stay the same.
    if (WriteProfileAt(record, profile, Profiles()) != 0) {
      ShowMessageLines(kCritical, kSaveFailed[0], kSaveFailed[1], "       Datei CONFIG.BTX bitte überprüfen."_cp);
      return true;
    }
    // The settings are stored under the name as read, and a fixed-column profile passes null.
    if (StoreDelimitedSettings(before.ProviderName.View(), csv.Separator != 0 ? &csv : nullptr) != 0) {
      ShowMessageLines(kCritical, kSaveFailed[0], kSaveFailed[1], "       Datei CONFIG.CSV bitte überprüfen."_cp);
      return true;
    }
    return false;
  });
}

void DeleteProfile() {
  constexpr std::string_view kVerb = "                                                    löschen"_cp;
  const ChosenProfileTexts texts{"Löschen BTX/ASCII-Konfig."_cp, "            öffnen der Datei CONFIG.BTX "_cp,
                                 "            lesen der Datei CONFIG.BTX ", "                 Bitte überprüfen."_cp,
                                 "BTX/ASCII-Löschung beenden ?"_cp};
  // The step shows the record read-only and deletes it after one question; key is not used.
  WorkOnChosenProfiles(texts, [&](std::int32_t record, ImportProfile& profile, int&) {
    ProfileDialog::WriteStatus(kVerb);
    // The seven fixed-column labels come first; a delimited profile writes all ten over them
    // below.
    WriteProfileLabels();
    WriteDesk(24, 6, profile.ProviderName.View());
    WriteDesk(24, 7, RightAligned(profile.DateColumn, 3));
    WriteDesk(24, 8, profile.DateFormat.View());
    WriteDesk(24, 9, RightAligned(profile.WpkColumn, 3));
    WriteDesk(24, 10, RightAligned(profile.PriceFromColumn, 3));
    WriteDesk(24, 11, RightAligned(profile.PriceToColumn, 3));
    WriteDesk(24, 12, RightAligned(profile.StartLine.Get(), 6));
    DelimitedSettings csv = DelimitedSettingsOf(profile);
    if (csv.Separator != 0) {
      WriteProfileLabels(true);
      WriteDesk(24, 13, SeparatorText(csv.Separator));
      WriteDesk(24, 14, std::string(1, csv.Decimal));
      WriteDesk(24, 15, csv.Quote != 0 ? "J" : "N");
    }
    if (!AskJaNein("Satz löschen ?"_cp, true)) return false;
    DataFolderLock lock;
    if (!LockForWriting(lock)) return false;  // nothing deleted, as the box said
    // After removal the file is open again, holding the remaining records.
    if (RemoveProfileRecord(record, Profiles()) != 0) {
      ShowMessageLines(kCritical, kErrorAt, "       löschen der BTX/ASCII-Konfiguration. "_cp,
                       "        Datei CONFIG.BTX bitte überprüfen."_cp);
      return true;
    }
    // (another record of the same name keeps the settings)
    if (FindProfile(profile.ProviderName.View(), Profiles()) == -1 &&
        StoreDelimitedSettings(profile.ProviderName.View(), nullptr) != 0) {
      ShowMessageLines(kCritical, kErrorAt, "       löschen der BTX/ASCII-Konfiguration. "_cp,
                       "        Datei CONFIG.CSV bitte überprüfen."_cp);
      return true;
    }
    return false;
  });
}

}  // namespace zov
