/*
 * Parses the command line with CLI11 and either hands the screen's options back for an interactive
 * start or runs exactly one command: import, export, titles, the title commands, report, chart,
 * pnf or demo. Each command first calls OpenDataFolder, which changes into the data folder and
 * fills the shared Data() with the parameter record and title list; only then can RequireTitle
 * find titles by name, WPK or price file. Results go to out, messages to err, and each runner
 * returns an exit status. Commands run between headless::Start and headless::Stop, so a question
 * an import or analysis would ask ends the command instead of waiting.
 */
#include "shell/command_line.h"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "analysis/report.h"
#include "analysis/technical_analysis.h"
#include "analysis/viewer.h"
#include "base/strings.h"
#include "charts/chart_engine.h"
#include "charts/line_chart.h"
#include "charts/pf_chart.h"
#include "maintenance/price_import.h"
#include "platform/machine/clock.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/files/drives.h"
#include "platform/files/files.h"
#include "platform/graphics/graphics.h"
#include "platform/backends/scripted/headless.h"
#include "platform/graphics/png_writer.h"
#include "platform/files/result_codes.h"
#include "shell/chart_commands.h"
#include "shell/command_lock.h"
#include "shell/command_support.h"
#include "shell/data_folder.h"
#include "shell/demo_command.h"
#include "shell/screen_options.h"
#include "shell/shell.h"
#include "shell/title_commands.h"
#include "shell/version.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/dates.h"
#include "store/lists.h"
#include "store/price_file.h"
#include "store/title_file.h"
#include "ui/screen.h"

namespace zov {
namespace {

// Options of the interactive program, shown under --help.
constexpr const char* kProgramUsage =
    "Ohne Befehl startet das Programm am Bildschirm:\n"
    "  zov [HERC|CGA|EGA|VGA] [--data DIR] [--terminal|--window] [--no-mouse]\n"
    "      [--drive X=DIR] [--printer ZIEL] [--graphics auto|kitty|sixel|iterm2|text|blocks]\n";

}  // namespace

// Text from the data folder on its way to the terminal: control bytes
// come out as their glyphs, never as escape sequences.
std::string U(std::string_view cp437) { return Cp437ToTerminalUtf8(cp437); }

// A path given on the command line, made absolute before the program
// moves into the data folder.
std::string Absolute(const std::string& path) {
  // An empty path and "-" are returned as given, and a path starting with '/' is already absolute.
  if (path.empty() || path == "-") return path;
  if (path[0] == '/') return path;
  // When the current folder cannot be named, the path stays relative and is read against whatever
  // folder the program later moves into.
  std::string cwd = CurrentFolder();
  return cwd.empty() ? path : cwd + "/" + path;
}

// "2024-06-03", "03.06.2024" or "20240603" as a DateKey; "" when none.
std::string DateArgKey(const std::string& text) {
  // Only three shapes are recognised: ten characters with '-' at positions 4 and 7, ten with '.'
  // at 2 and 5 (converted by ScreenDateToKey), or eight characters taken as a key as they stand.
  // Any result that DateValid rejects gives an empty string.
  std::string key;
  if (text.size() == 10 && text[4] == '-' && text[7] == '-')
    key = text.substr(0, 4) + text.substr(5, 2) + text.substr(8, 2);
  else if (text.size() == 10 && text[2] == '.' && text[5] == '.')
    key = ScreenDateToKey(text);
  else if (text.size() == 8)
    key = text;
  return DateValid(key) ? key : std::string();
}

namespace {

// Turns an eight-character key YYYYMMDD into YYYY-MM-DD by inserting two dashes. Text of any other
// length comes back unchanged.
std::string IsoDate(std::string_view key) {
  if (key.size() != 8) return std::string(key);
  return std::string(key.substr(0, 4)) + "-" + std::string(key.substr(4, 2)) + "-" + std::string(key.substr(6, 2));
}

// The shortest decimal text that reads back as the same stored price.
std::string PriceText(const Float48& price) {
  // Tries 2, then 3, and so on up to 12 decimals, and keeps the first text whose strtod value
  // encodes (status 0) to the same Float48. A price stored as 12.5 therefore prints as "12.50" on
  // the first try.
  double v = price.ToDouble();
  char buf[64];
  for (int digits = 2; digits <= 12; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    Float48 back;
    if (EncodeFloat48(std::strtod(buf, nullptr), back) == 0 && back == price) return buf;
  }
  // No fixed-decimal form reads back exactly, so 17 significant digits are written, which is
  // enough to round-trip any double.
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

std::string CsvField(std::string_view utf8) {
  // A field is quoted only when it holds a comma, a quote, CR or LF, and an inner quote is
  // doubled: a"b becomes "a""b".
  if (utf8.find_first_of(",\"\n\r") == std::string_view::npos) return std::string(utf8);
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

}  // namespace

// A folder moved away from the paths it was set up with uses itself; a
// path that leads out of the folder is named, so that no command writes
// elsewhere without a word.
void NoteDataPaths(std::ostream& err) {
  // The folder's settings file is data: what it may not do alone is left
  // out and named.
  for (const HeldSetting& s : LoadDataFolderSettings())
    err << "zov: zov.ini des Datenordners: " << U(Utf8ToCp437(s.Line())) << " wird nicht benutzt ("
        << (s.Answer == 0 ? "am Bildschirm abgelehnt" : "nur nach Zustimmung am Bildschirm") << ")\n";
  // Both paths are copied before RepairMovedPaths can change them, so the messages name the paths
  // the record held.
  const std::string title = Data().Config.TitlePath.Str(), price = Data().Config.PricePath.Str();
  // The result is a bit set: each path that was replaced by the data folder sets its own flag.
  const unsigned repaired = RepairMovedPaths(Data().Config);
  if (repaired & kTitlePathRepaired)
    err << "zov: CONFIG.ZOV nennt " << U(title) << " als Ordner der Titeldatei, den es nicht gibt: benutzt wird "
        << "der Datenordner\n";
  if (repaired & kPricePathRepaired)
    err << "zov: CONFIG.ZOV nennt " << U(price) << " als Ordner der Kursdateien, den es nicht gibt: benutzt wird "
        << "der Datenordner\n";
  // This is checked after the repair, so only a path that exists and leads out of the folder is
  // reported.
  if (LeadsOutsideDataFolder(Data().Config.TitlePath.View()))
    err << "zov: Titeldatei außerhalb des Datenordners in " << U(Trim(Data().Config.TitlePath.View())) << "\n";
  if (LeadsOutsideDataFolder(Data().Config.PricePath.View()))
    err << "zov: Kursdateien außerhalb des Datenordners in " << U(Trim(Data().Config.PricePath.View())) << "\n";
}

// The data folder of a command: the parameter record read (the defaults
// when there is none; nothing is written) and the title list loaded.
// False with a message on err.
bool OpenDataFolder(std::string dataDir, std::ostream& err) {
  // dataDir is a copy, so the caller's string is left as given whatever happens here.
  if (!DefaultDataFolder(dataDir, err)) return false;
  // An empty dataDir keeps the current folder as the data folder.
  if (!dataDir.empty() && ChangeCurrentFolder(dataDir) != 0) {
    err << "zov: Datenordner " << dataDir << " nicht gefunden\n";
    return false;
  }
  std::string cwd = CurrentFolder();
  // The drives are rooted at the folder just entered, or at "." when its name cannot be read.
  ResetDrives(cwd.empty() ? "." : cwd);
  // A missing CONFIG.ZOV means defaults in memory, with nothing written. A CONFIG.ZOV that exists
  // but cannot be read stops the command.
  if (ResolveExistingPath(kConfigFileName).empty()) {
    SetConfigDefaults(Data().Config);
  } else if (LoadConfig() != 0) {
    err << "zov: Parameterdatei CONFIG.ZOV nicht lesbar\n";
    return false;
  }
  // This runs after the record is loaded and before the title path is built below, so a repaired
  // title path is the one used.
  NoteDataPaths(err);
  // The title file is looked up under the configured title folder.
  std::string titlePath = DirectoryPrefix(Data().Config.TitlePath.View()) + std::string(kTitleFileName);
  if (ResolveExistingPath(titlePath).empty()) {
    err << "zov: Titeldatei " << U(titlePath) << " nicht gefunden\n";
    return false;
  }
  // LoadTitleList fills Data().Titles, the list that TitlesNamedBy walks.
  if (LoadTitleList() != 0) {
    err << "zov: Titeldatei " << U(titlePath) << " nicht lesbar\n";
    return false;
  }
  return true;
}

std::vector<TitleNode*> TitlesNamedBy(const std::string& utf8) {
  // The name is converted to CP437, trimmed and upper-cased, and compared in the same form against
  // each title's name, WPK and price-file name. A title matching on several fields is still added
  // once.
  const std::string key = UpCaseStr(Trim(Utf8ToCp437(utf8)));
  std::vector<TitleNode*> found;
  for (TitleNode* n = Data().Titles.Head; n; n = n->Next)
    if (UpCaseStr(Trim(n->Aktienname.View())) == key || UpCaseStr(Trim(n->WPK.View())) == key ||
        UpCaseStr(Trim(n->DosName.View())) == key)
      found.push_back(n);
  return found;
}

// Returns the title when exactly one matches. When none match, the message goes to err; when
// several match, all of them are listed. Both of those cases return nullptr.
TitleNode* RequireTitle(const std::string& name, std::ostream& err) {
  std::vector<TitleNode*> found = TitlesNamedBy(name);
  if (found.empty()) err << "zov: Titel " << name << " nicht gefunden\n";
  if (found.size() <= 1) return found.empty() ? nullptr : found.front();
  // Never one picked at random: the user names the one meant.
  err << "zov: " << name << " passt auf " << found.size()
      << " Titel; einen davon mit WPK oder Kursdatei angeben:\n";
  for (const TitleNode* n : found)
    err << "  " << U(Trim(n->Aktienname.View())) << "  WPK " << U(Trim(n->WPK.View())) << "  Kursdatei "
        << U(Trim(n->DosName.View())) << std::string(kPriceFileExtension) << "\n";
  return nullptr;
}

namespace {

// ---- import

// The command line's side of an import: it never asks; a line that would
// need a question is passed over and reported with its number and reason.
class CommandLineHost final : public ImportHost {
 public:
  explicit CommandLineHost(std::ostream& err) : err_(err) {}
  // Keeps the date text for the weekend message in LineDone. The empty answer gives the import no
  // date, so the line is not taken.
  std::string AskDate(ImportRun& run, bool) override {
    askedDate_ = run.Current.DateText;
    return {};
  }
  std::string AskPrice(ImportRun&) override { return {}; }
  // Lines that were taken say nothing. Every other line gets one message with its line number and
  // reason, ending in " - übergangen".
  void LineDone(ImportRun& run, LineFate fate) override {
    if (fate == LineFate::Taken) return;
    err_ << "zov: Zeile " << run.Counts.LineNumber << ": ";
    if (fate == LineFate::Unknown) {
      std::string wpk = Trim(run.Current.WpkText);
      err_ << (wpk.empty() ? std::string("ohne WPK") : "WPK " + U(wpk) + " unbekannt");
    } else {
      switch (run.Current.Refusal) {
        case LineRefusal::BadDate: err_ << "Datum " << U(Trim(run.Current.DateField)) << " ungültig"; break;
        case LineRefusal::Weekend: err_ << "Datum " << U(askedDate_) << " ist ein Samstag oder Sonntag"; break;
        case LineRefusal::BadPrice: err_ << "Kurswert " << U(Trim(run.Current.PriceText)) << " ist keine Zahl über 0"; break;
        case LineRefusal::CtrlZ: err_ << "Strg-Z (altes Dateiende) mitten in der Datei"; break;
        case LineRefusal::NotLater:
          err_ << "Datum " << U(run.Current.DateText) << " liegt nicht nach dem letzten Kurs von "
               << U(Trim(run.Input.Title->Aktienname.View()));
          break;
        case LineRefusal::FileError: err_ << "Kursdatei nicht lesbar oder nicht beschreibbar"; break;
        case LineRefusal::None: err_ << "übergangen"; break;
      }
    }
    err_ << " - übergangen\n";
  }
  // Folds the dialog's title and four lines into one line. Each part is trimmed, loses its
  // trailing '!' characters and is skipped when empty, and the parts are joined by single spaces.
  void Message(std::string_view title, std::string_view l1, std::string_view l2, std::string_view l3,
               std::string_view l4) override {
    std::string text;
    for (std::string_view l : {title, l1, l2, l3, l4}) {
      std::string t = Trim(l);
      while (!t.empty() && t.back() == '!') t.pop_back();
      t = Trim(t);
      if (t.empty()) continue;
      if (!text.empty()) text += ' ';
      text += t;
    }
    err_ << "zov: " << U(text) << "\n";
  }
  // A failure stops the run and takes its prices out again, as the
  // dialog's abort with deletion does.
  int AbortWanted(ImportRun& run) override { return run.Failed ? 2 : 0; }

 private:
  // Borrowed stream; the host must not outlive the stream it writes to.
  std::ostream& err_;
  // The date of the last line that asked for one, used only by the Weekend refusal.
  std::string askedDate_;
};

// The folders the import writes into (its scratch files beside the title
// file and the price files) must take files. 0 or kExitError with the
// message.
int CheckDataFolderWritable(std::ostream& err) {
  // Both the title folder and the price folder are checked. An empty setting means the current
  // folder, "." as an OS path.
  for (std::string_view folder : {Data().Config.TitlePath.View(), Data().Config.PricePath.View()}) {
    std::string dir = Trim(folder);
    std::string os = OsPath(dir.empty() ? std::string(".") : dir);
    // Nothing has been imported yet when this fails, so stopping here leaves the data unchanged.
    if (!DirectoryWritable(os)) {
      err << "zov import: Datenordner " << U(dir.empty() ? CurrentFolder() : dir)
          << " ist schreibgeschützt - nichts eingelesen\n";
      return kExitError;
    }
  }
  return 0;
}

// Why an import stored nothing, in one line.
std::string ImportFailureText(const ListingScan& s, int rc, const std::string& file) {
  // For kOtherDateForm the scan supplies the count, the first wrong line and the form that fits
  // every line. For example, WrongDates 5, FirstWrongLine 2 and FittingForm JJJJ-MM-TT give "5
  // Zeilen (erste: Zeile 2) … --date-format JJJJ-MM-TT angeben".
  if (rc == kFileNotFound || rc == kPathNotFound) return "Datei " + file + " nicht gefunden";
  if (rc == kNotTextFile) return "Datei " + file + " ist keine Textdatei - nichts eingelesen";
  if (rc == kOtherDateForm) {
    return std::to_string(s.WrongDates) + " Zeilen (erste: Zeile " + std::to_string(s.FirstWrongLine) +
           ") haben kein gültiges Datum im angegebenen Format, alle passen zu " + s.FittingForm +
           ": --date-format " + s.FittingForm + " angeben - nichts eingelesen";
  }
  return "Datei " + file + " nicht lesbar (Fehler " + std::to_string(rc) + ")";
}

// The string defaults are those the help text names. A field number of 0 means the option was not
// given.
struct ImportArgs {
  std::string profile, file, csv, title, separator = ";", dateFormat = "TT.MM.JJJJ", decimal = ",", date;
  int wpkField = 0, dateField = 0, priceField = 0;
  bool header = false;
  bool detect = true;  // no option of the listing's form given
  bool dryRun = false;
};

// The form of a listing of one title given without options, as the file
// shows it. 0 or kExitError with the message.
int DetectImportOptions(ImportArgs& a, const std::string& file, std::ostream& err) {
  // Errors are worded with an empty ListingScan, since no scan has run yet; in practice only file
  // errors are expected here.
  DetectedListing d;
  int rc = DetectListing(Utf8ToCp437(file), d);
  if (rc != 0) {
    err << "zov import: " << ImportFailureText(ListingScan{}, rc, file) << "\n";
    return kExitError;
  }
  // Missing names the options the detection could not settle, and the user is asked to give them.
  if (!d.Missing.empty()) {
    err << "zov import: Form der Datei nicht erkannt - bitte " << d.Missing << " angeben\n";
    return kExitError;
  }
  // The detected form overwrites every default and given field, but wpkField is left alone,
  // because detection only runs for a one-title listing.
  a.separator = std::string(1, d.Separator);
  a.decimal = std::string(1, d.Decimal);
  a.dateFormat = d.DateForm;
  a.dateField = d.DateField;
  a.priceField = d.PriceField;
  a.header = d.Header;
  // The detected form is reported so it can be given as options next time; a tab separator is
  // printed as the word "tab".
  err << "zov import: erkannt: Trennzeichen " << (d.Separator == '\t' ? std::string("tab") : a.separator)
      << ", Dezimalzeichen " << a.decimal << (d.Header ? ", Kopfzeile" : "") << ", Datum Feld " << d.DateField
      << " (" << d.DateForm << "), Kurs Feld " << d.PriceField
      << (d.PriceName.empty() ? std::string() : " (" + U(d.PriceName) + ")") << "\n";
  return 0;
}

// The rows an import would store, and its counts; nothing is written.
int RunDryRun(ImportRun& run, const std::string& file, std::ostream& out, std::ostream& err) {
  // Only the first and last rows are printed. The "..." marks rows in between, so with three rows
  // in each list and ten taken, four rows are hidden.
  DryRun dry;
  if (int rc = DryRunListing(run, dry); rc != 0) {
    err << "zov import: " << ImportFailureText(run.Scan, rc, file) << "\n";
    return kExitError;
  }
  out << "Probelauf, nichts gespeichert:\n";
  auto row = [&](const DryRunRow& r) { out << IsoDate(r.DateKey) << " " << PriceText(r.Price) << "\n"; };
  for (const DryRunRow& r : dry.First) row(r);
  if (dry.Taken > static_cast<int>(dry.First.size() + dry.Last.size())) out << "...\n";
  for (const DryRunRow& r : dry.Last) row(r);
  out << "Eingelesen würden: " << dry.Taken << ", übergangen: " << dry.PassedOver << ", WPK unbekannt: " << dry.Unknown
      << "\n";
  // The same exit status as a real run: passed-over or unknown lines make it kExitPassedOver.
  return dry.PassedOver + dry.Unknown > 0 ? kExitPassedOver : kExitDone;
}

int RunImport(const ImportArgs& given, const std::string& dataDir, std::ostream& out, std::ostream& err) {
  // A copy, because DetectImportOptions may overwrite the form settings.
  ImportArgs a = given;
  auto run = std::make_unique<ImportRun>();
  // --csv wins over the positional file.
  std::string file = a.csv.empty() ? a.file : a.csv;
  if (file.empty()) {
    err << "zov import: keine Datei angegeben (zov import PROFIL DATEI oder --csv DATEI)\n";
    return kExitError;
  }
  // This must happen before OpenDataFolder changes the current folder, or a relative path would be
  // read inside the data folder.
  file = Absolute(file);
  if (!OpenDataFolder(dataDir, err)) return kExitError;
  // The whole run writes: its titles and price files are read under the
  // lock, as they are now.
  CommandLock lock;
  // The lock is taken after the folder is open and before BeginImportRun, so titles and price
  // files are read while it is held.
  if (!lock.Take(err)) return kExitError;
  BeginImportRun(*run);
  if (!a.csv.empty()) {
    // The settings of a delimited profile, given as options.
    ImportProfile& p = run->Input.Profile;
    p = MakeNewProfile();
    p.ProviderName.Set("Befehlszeile             ");
    // Detection runs only when no form option was given, no WPK field is set and a single title is
    // named.
    if (a.detect && a.wpkField == 0 && !a.title.empty())
      if (int rc = DetectImportOptions(a, file, err); rc != 0) return rc;
    // An unknown name of a date format gives an empty template.
    std::string_view tmpl = DateFormTemplate(a.dateFormat);
    if (tmpl.empty()) {
      err << "zov import: Datumsformat " << a.dateFormat << " unbekannt (TT.MM.JJJJ, TT.MM.JJ, JJJJ-MM-TT, MM/TT/JJJJ)\n";
      return kExitError;
    }
    // The fields are stored in uint8_t columns, hence 1 to 255. A wpkField of 0 means there is no
    // WPK column.
    if (a.dateField < 1 || a.dateField > 255 || a.priceField < 1 || a.priceField > 255 || a.wpkField < 0 ||
        a.wpkField > 255) {
      err << "zov import: --date-field und --price-field (1 bis 255) sind nötig\n";
      return kExitError;
    }
    // Exactly one of the two is required. Giving both (true == true) and giving neither (false ==
    // false) are both refused.
    if ((a.wpkField > 0) == !a.title.empty()) {
      err << "zov import: --title NAME oder --wpk-field N angeben (eins von beiden)\n";
      return kExitError;
    }
    p.DateColumn = static_cast<std::uint8_t>(a.dateField);
    p.DateFormat.Set(tmpl);
    p.WpkColumn = static_cast<std::uint8_t>(a.wpkField);
    p.PriceFromColumn = p.PriceToColumn = static_cast<std::uint8_t>(a.priceField);
    p.StartLine.Set(a.header ? 2 : 1);
    // Both the two-character text \t and the word "tab" select a tab character.
    std::string sep = a.separator == "\\t" || a.separator == "tab" ? std::string("\t") : a.separator;
    if (sep != "," && sep != ";" && sep != "\t") {
      err << "zov import: Trennzeichen , ; oder tab\n";
      return kExitError;
    }
    if (a.decimal != "," && a.decimal != ".") {
      err << "zov import: Dezimalzeichen , oder .\n";
      return kExitError;
    }
    run->Input.Delimited = true;
    run->Input.Csv.ProviderName = p.ProviderName.View();
    run->Input.Csv.Separator = sep[0];
    run->Input.Csv.Decimal = a.decimal[0];
    run->Input.Csv.Quote = '"';
  } else {
    if (a.profile.empty()) {
      err << "zov import: kein Profil angegeben\n";
      return kExitError;
    }
    ProfileFile profiles;
    std::int32_t record = -1;
    // When the profile file cannot be opened, record stays -1 and the same "not in Config.BTX"
    // message is shown.
    if (OpenProfileFile(profiles) == 0) record = FindProfile(Utf8ToCp437(a.profile), profiles);
    if (record < 0 || ReadProfile(record, run->Input.Profile, profiles) != 0) {
      err << "zov import: Profil " << a.profile << " nicht in Config.BTX\n";
      return kExitError;
    }
    int rc = 0;
    // This tells whether the profile's provider has delimited settings in Config.CSV; rc reports a
    // read failure of that file.
    run->Input.Delimited = FindDelimitedSettings(run->Input.Profile.ProviderName.View(), run->Input.Csv, rc);
    if (rc != 0) {
      err << "zov import: Config.CSV nicht lesbar\n";
      return kExitError;
    }
  }
  // A profile without a WPK column reads one title. Its WPK is set as the current line's WPK, so
  // every line is booked to it.
  if (run->Input.Profile.WpkColumn == 0) {
    if (a.title.empty()) {
      err << "zov import: das Profil liest einen Titel: --title NAME angeben\n";
      return kExitError;
    }
    run->Input.Title = RequireTitle(a.title, err);
    if (!run->Input.Title) return kExitError;
    run->Current.WpkText = run->Input.Title->WPK.Str();
  }
  // A profile without a date column needs one capture date for all lines: either --date or today's
  // system date.
  if (run->Input.Profile.DateColumn == 0) {
    std::string key;
    if (a.date.empty()) {
      SystemDate d = GetSystemDate();
      char buf[16];
      // Builds a zero-padded YYYYMMDD key, so month 6 becomes "06".
      std::snprintf(buf, sizeof buf, "%04d%02d%02d", d.year, d.month, d.day);
      key = buf;
    } else {
      key = DateArgKey(a.date);
    }
    int wd = key.empty() ? kInvalidWeekday : Weekday(key);
    // Weekday values 0 and 6 are refused, as well as an invalid date; the message names them the
    // weekend.
    if (wd == kInvalidWeekday || wd == 0 || wd == 6) {
      err << "zov import: Erfassungsdatum fehlt, ist ungültig oder fällt auf ein Wochenende (--date TT.MM.JJJJ)\n";
      return kExitError;
    }
    run->Input.CaptureDate = KeyToScreenDate(key);
  }
  // The host lives on this stack frame; run->Input.Host points to it only while this call runs.
  CommandLineHost host(err);
  run->Input.Host = &host;
  run->Input.FileName = Utf8ToCp437(file);
  // The dry run comes before the writability check, so it also works on a write-protected folder.
  if (a.dryRun) return RunDryRun(*run, file, out, err);
  if (int rc = CheckDataFolderWritable(err); rc != 0) return rc;
  int rc = ImportListing(*run);
  // The line log of the run has served; the program is not started again
  // to clear it away.
  if (!run->Log.OsPathName.empty()) (void)RemoveFile(run->Log.OsPathName);
  if (rc != 0) {
    err << "zov import: " << ImportFailureText(run->Scan, rc, file) << "\n";
    return kExitError;
  }
  out << "Eingelesen: " << run->Counts.Taken << ", übergangen: " << run->Counts.PassedOver << ", WPK unbekannt: " << run->Counts.Unknown
      << "\n";
  // The counts are printed first, then a failed run still ends with kExitError.
  if (run->Failed) return kExitError;
  // A file that yielded no lines at all is not treated as a success.
  if (run->Counts.Taken + run->Counts.PassedOver + run->Counts.Unknown == 0) {
    err << "zov import: keine Zeile gelesen\n";
    return kExitPassedOver;
  }
  return run->Counts.PassedOver + run->Counts.Unknown > 0 ? kExitPassedOver : kExitDone;
}

// ---- export, titles

int RunExport(const std::string& titleName, const std::string& kind, const std::string& from,
              const std::string& to, const std::string& format, const std::string& dataDir, std::ostream& out,
              std::ostream& err) {
  if (!OpenDataFolder(dataDir, err)) return kExitError;
  TitleNode* t = RequireTitle(titleName, err);
  if (!t) return kExitError;
  // Missing bounds become "00000000" and "99999999". Keys compare as strings, and YYYYMMDD order
  // is date order, so every key falls between them.
  std::string fromKey = from.empty() ? std::string("00000000") : DateArgKey(from);
  std::string toKey = to.empty() ? std::string("99999999") : DateArgKey(to);
  if (fromKey.empty() || toKey.empty()) {
    err << "zov export: Datum als JJJJ-MM-TT oder TT.MM.JJJJ angeben\n";
    return kExitError;
  }
  if (fromKey > toKey) {
    err << "zov export: --from " << from << " liegt nach --to " << to << "\n";
    return kExitError;
  }
  // CLI11 has already limited the kind to T, W or M in either case, so the first character is
  // upper-cased to match Kurstyp.
  const char k = kind.empty() ? 'T' : static_cast<char>(std::toupper(static_cast<unsigned char>(kind[0])));
  PriceFile file;
  if (Status st = OpenPriceFile(t->DosName.View(), file, FileOpenMode::ReadOnly); !st.ok()) {
    err << "zov export: Kursdatei von " << titleName << " nicht lesbar (Fehler " << st.code() << ")\n";
    return kExitError;
  }
  std::int32_t n = 0;
  if (PriceRecordCount(file, n) != 0) {
    err << "zov export: Kursdatei nicht lesbar\n";
    return kExitError;
  }
  const bool json = format == "json";
  std::string text = json ? "[" : "Datum,Kurs\n";
  bool first = true;
  // Records are read 4096 at a time. If a read returns none before n is reached, that counts as an
  // error, which also stops the loop from running forever.
  std::vector<PriceRecord> block(4096);
  for (std::int32_t p = 0; p < n;) {
    std::int32_t got = 0;
    if (ReadPriceBlock(file, p, static_cast<std::int32_t>(block.size()), block.data(), got) != 0 || got == 0) {
      err << "zov export: Kursdatei nicht lesbar\n";
      return kExitError;
    }
    for (std::int32_t i = 0; i < got; ++i) {
      const PriceRecord& r = block[static_cast<std::size_t>(i)];
      std::string_view d = r.Datum.View();
      // Records of another kind or outside [fromKey, toKey] are skipped.
      if (r.Kurstyp != k || d < fromKey || d > toKey) continue;
      if (json) {
        text += first ? "\n" : ",\n";
        text += "  {\"Datum\": \"" + IsoDate(d) + "\", \"Kurs\": " + PriceText(r.Kurs) + "}";
      } else {
        text += IsoDate(d) + "," + PriceText(r.Kurs) + "\n";
      }
      first = false;
    }
    p += got;
  }
  // With no matching record the JSON output is "[]".
  if (json) text += first ? "]\n" : "\n]\n";
  out << text;
  return kExitDone;
}

int RunTitles(const std::string& format, const std::string& dataDir, std::ostream& out, std::ostream& err) {
  if (!OpenDataFolder(dataDir, err)) return kExitError;
  std::int32_t n = 0;
  if (TitleRecordCount(n) != 0) {
    err << "zov titles: Titeldatei nicht lesbar\n";
    return kExitError;
  }
  const bool json = format == "json";
  static const char* kFields[] = {"Aktienname", "DosName", "Branche",   "IndexKz", "Boersenplatz",
                                  "Nennwert",   "WPK",     "ReutersKz", "KursMin", "KursMax"};
  std::string text;
  if (json) {
    text = "[";
  } else {
    // The CSV header row is the ten field names, in the same order as the values.
    for (int i = 0; i < 10; ++i) text += std::string(i ? "," : "") + kFields[i];
    text += "\n";
  }
  bool first = true;
  for (std::int32_t i = 0; i < n; ++i) {
    TitleRecord r;
    if (ReadTitle(i, r) != 0) {
      err << "zov titles: Titeldatei nicht lesbar\n";
      return kExitError;
    }
    // Records marked '*' as deleted are left out.
    if (r.DeletionMark == '*') continue;
    std::string values[10] = {U(Trim(r.Aktienname.View())), U(Trim(r.DosName.View())),  U(Trim(r.Branche.View())),
                              U(Trim(r.IndexKz.View())),    U(Trim(r.Boersenplatz.View())), U(Trim(r.Nennwert.View())),
                              U(Trim(r.WPK.View())),        U(Trim(r.ReutersKz.View())), "", ""};
    // A title without prices has no extremes (its record holds the
    // markers 9999999.99 and 0).
    if (r.KursMax.ToDouble() > 0 || r.KursMin.ToDouble() < kNoKursMin - 0.01) {
      values[8] = PriceText(r.KursMin);
      values[9] = PriceText(r.KursMax);
    }
    if (json) {
      text += first ? "\n  {" : ",\n  {";
      for (int f = 0; f < 10; ++f)
        text += std::string(f ? ", " : "") + "\"" + kFields[f] + "\": " + (f < 8 ? JsonString(values[f]) : values[f].empty() ? std::string("null") : values[f]);
      text += "}";
    } else {
      // In CSV, the extremes of a title without prices are empty fields.
      for (int f = 0; f < 10; ++f) text += (f ? "," : "") + CsvField(values[f]);
      text += "\n";
    }
    first = false;
  }
  if (json) text += first ? "]\n" : "\n]\n";
  out << text;
  return kExitDone;
}

// ---- report

struct ReportArgs {
  // A value of 0 means "keep the value from CONFIG.ZOV"; the option checks only allow positive
  // values.
  std::string title, index;
  bool market = false;
  int days = 0, average = 0, rsi = 0, overbought = 0, momentum = 0;
  double percent = 0;
};

int RunReport(const ReportArgs& a, const std::string& dataDir, std::ostream& out, std::ostream& err) {
  if (!OpenDataFolder(dataDir, err)) return kExitError;
  AnalysisSelection sel;
  sel.Title = RequireTitle(a.title, err);
  if (!sel.Title) return kExitError;
  sel.MarketAnalysis = a.market;
  // The index defaults to the preset one; an --index must name a title whose IndexKz is "J".
  sel.IndexTitle = PresetIndexTitle();
  if (!a.index.empty()) {
    sel.IndexTitle = RequireTitle(a.index, err);
    if (!sel.IndexTitle) return kExitError;
    if (sel.IndexTitle->IndexKz.View() != "J") {
      err << "zov report: " << a.index << " ist kein Indextitel\n";
      return kExitError;
    }
  }
  // Only the options that were given replace the configured settings.
  AnalysisSettings s = SettingsFromConfig(Data().Config);
  if (a.days > 0) s.AnalysisDays = a.days;
  if (a.average > 0) s.MovingAverageDays = a.average;
  if (a.rsi > 0) s.RsiDays = a.rsi;
  if (a.overbought > 0) s.OverboughtDays = a.overbought;
  if (a.momentum > 0) s.MomentumDays = a.momentum;
  if (a.percent > 0) s.BreakthroughPercent = a.percent;
  AnalysisLines lines;
  TextList report;
  int result = MakeTitleReport(sel, s, lines, report);
  // Results up to 10 are failures: 0 to 10 means too few prices, kOutOfMemory means memory, and
  // any other negative value means a price file could not be read.
  if (result <= 10) {
    // The dialog's three outcomes.
    err << "zov report: "
        << (result >= 0                ? "zu wenige Tageskurse für eine sinnvolle Analyse"
            : result == kOutOfMemory ? "zu wenig freier Speicher für die Analyse"
                                     : "die Kursdatei des Titels (oder des Index) konnte nicht gelesen werden")
        << "\n";
    return kExitError;
  }
  std::string text = U(ReportTitleLine(lines.Line[1].Series, s.AnalysisDays, sel.Title->Aktienname.View())) + "\n";
  for (const TextLineNode* l = report.Head; l; l = l->Next) text += U(TrimRight(l->Text.View())) + "\n";
  out << text;
  return kExitDone;
}

}  // namespace

// Flushing shows whether everything written to out actually reached it; a failure is reported once
// on err.
bool OutputWritten(std::ostream& out, std::ostream& err) {
  if (out.flush()) return true;
  err << "zov: die Ausgabe konnte nicht geschrieben werden\n";
  return false;
}

// Every command registers the option again on its own subcommand, with the same target string, so
// --data works before or after the command name.
void AddDataOption(CLI::App& app, std::string& dataDir, const std::string& text) {
  // Given twice, the last one counts.
  app.add_option("--data", dataDir, text)->type_name("DIR")->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

namespace {

// CLI11 closes the hidden group of the screen's options with a blank line
// of its own before the commands: the help keeps one.
class HelpFormat : public CLI::Formatter {
 public:
  // Only the top-level help is touched, and only the first triple newline loses one line break.
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override {
    std::string text = CLI::Formatter::make_help(app, std::move(name), mode);
    if (const std::size_t at = text.find("\n\n\n"); app->get_parent() == nullptr && at != std::string::npos)
      text.erase(at, 1);
    return text;
  }
};

// True when the line named a command.
bool CommandGiven(const CLI::App& app) {
  // Looks only at the direct subcommands of app.
  for (const CLI::App* command : app.get_subcommands({}))
    if (command->parsed()) return true;
  return false;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   ProgramOptions* screen) {
  // One App per call: all option targets below are locals of this call.
  CLI::App app{"ZOV, das Programm zur Technischen Chartanalyse.", "zov"};
  app.footer(kProgramUsage);
  app.formatter(std::make_shared<HelpFormat>());
  app.set_version_flag("--version", std::string("ZOV ") + ProgramVersion());
  // No command or one; a second command is a parse error.
  app.require_subcommand(0, 1);
  std::string dataDir;
  AddDataOption(app, dataDir,
                "Datenordner (Standard: der aktuelle Ordner mit TITEL.DAT oder CONFIG.ZOV, sonst ~/.local/share/zov)");
  ProgramOptions screenOptions;
  // Registers the screen's options on app; what they collected is judged later by screenLine.
  ScreenOptions screenLine(app, screenOptions);

  ImportArgs imp;
  auto* cImport = app.add_subcommand("import", "Kurse aus einer Datei einlesen (Profil aus Config.BTX oder --csv)");
  AddDataOption(*cImport, dataDir);
  cImport->add_option("profile", imp.profile, "Name des Profils in Config.BTX");
  cImport->add_option("file", imp.file, "die Datei der Kurse");
  cImport->add_option("--csv", imp.csv, "eine CSV-Datei ohne gespeichertes Profil")->type_name("DATEI");
  cImport->add_option("--title", imp.title, "der Titel (Name, WPK oder Kursdatei) einer Datei für einen Titel");
  cImport->add_option("--wpk-field", imp.wpkField, "Feld der WPK (Datei für viele Titel)")->type_name("N");
  cImport->add_option("--date-field", imp.dateField, "Feld des Datums")->type_name("N");
  cImport->add_option("--price-field", imp.priceField, "Feld des Kurses")->type_name("N");
  cImport->add_option("--separator", imp.separator, "Trennzeichen: , ; oder tab (Standard ;)");
  cImport->add_option("--date-format", imp.dateFormat, "TT.MM.JJJJ (Standard), TT.MM.JJ, JJJJ-MM-TT, MM/TT/JJJJ");
  cImport->add_option("--decimal", imp.decimal, "Dezimalzeichen , (Standard) oder .");
  cImport->add_flag("--header", imp.header, "die erste Zeile überspringen");
  cImport->add_option("--date", imp.date, "Erfassungsdatum für Dateien ohne Datum (Standard: heute)")
      ->type_name("DATUM");
  cImport->add_flag("--dry-run", imp.dryRun, "nur zeigen, was eingelesen würde; nichts speichern");

  std::string exTitle, exKind = "T", exFrom, exTo, exFormat = "csv";
  auto* cExport = app.add_subcommand("export", "die Kurse eines Titels ausgeben");
  AddDataOption(*cExport, dataDir);
  cExport->add_option("title", exTitle, "der Titel (Name, WPK oder Kursdatei)")->required();
  cExport->add_option("--kind", exKind, "T Tageskurse (Standard), W Wochen-, M Monatsdurchschnitte")
      ->check(CLI::IsMember({"T", "W", "M", "t", "w", "m"}));
  cExport->add_option("--from", exFrom, "erstes Datum (JJJJ-MM-TT oder TT.MM.JJJJ)");
  cExport->add_option("--to", exTo, "letztes Datum");
  cExport->add_option("--format", exFormat, "csv (Standard) oder json")->check(CLI::IsMember({"csv", "json"}));

  std::string tiFormat = "csv";
  auto* cTitles = app.add_subcommand("titles", "die Titelliste mit allen Feldern ausgeben");
  AddDataOption(*cTitles, dataDir);
  cTitles->add_option("--format", tiFormat, "csv (Standard) oder json")->check(CLI::IsMember({"csv", "json"}));

  TitleCommandArgs ti;
  // Returns the parent command of the title commands; its parsed() state selects RunTitleCommand
  // below.
  CLI::App* cTitle = AddTitleCommands(app, dataDir, ti);

  ReportArgs rep;
  auto* cReport = app.add_subcommand("report", "die Analyse eines Titels als Text (UTF-8)");
  AddDataOption(*cReport, dataDir);
  cReport->add_option("title", rep.title, "der Titel")->required();
  cReport->add_flag("--market", rep.market, "mit der Marktanalyse");
  cReport->add_option("--index", rep.index, "Indextitel der Marktanalyse (Standard aus CONFIG.ZOV)");
  cReport->add_option("--days", rep.days, "Tage der Analyse")->check(CLI::Range(1, 9999));
  cReport->add_option("--average", rep.average, "Tage des N-Tage-Durchschnitts")->check(CLI::Range(1, 9999));
  cReport->add_option("--rsi", rep.rsi, "Tage des RSI")->check(CLI::Range(1, 9999));
  cReport->add_option("--overbought", rep.overbought, "Tage überkauft/überverkauft")->check(CLI::Range(1, 9999));
  cReport->add_option("--momentum", rep.momentum, "Tage des Momentums")->check(CLI::Range(1, 9999));
  cReport->add_option("--percent", rep.percent, "Prozent für einen Durchbruch")->check(CLI::Range(0.01, 100.0));

  // Registers the chart and pnf commands; charts.Run later runs whichever was parsed.
  ChartCommands charts(app, dataDir);

  std::string demoDir;
  auto* cDemo = app.add_subcommand("demo", "den Demo-Datenordner anlegen (21 Titel, drei Jahre Kurse)");
  cDemo->add_option("folder", demoDir, "der Ordner (wird angelegt)")->required()->type_name("DIR");

  // Words and options of none of the commands are the screen's to judge.
  app.allow_extras();

  // CLI11's vector overload expects the arguments in reverse order, last one first.
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    // When no command was named, the screen's options judge the fault first. Any status other than
    // kRunScreen is their verdict.
    if (!CommandGiven(app))
      if (int rc = screenLine.Failed(e, args, app.remaining(), err); rc != kRunScreen) return rc;
    // Help and version go to the output with status 0, faults to the
    // error output.
    int rc = app.exit(e, out, err);
    // app.exit returns 0 for --help and --version, whose text goes to out.
    if (rc == 0) return OutputWritten(out, err) ? kExitDone : kExitError;
    err << "zov --help zeigt die Befehle.\n";
    return kExitError;
  }
  // With no command, the screen starts: the options and the data folder go back through screen,
  // which may be null when the caller does not want them.
  if (!CommandGiven(app)) {
    const int rc = screenLine.Take(app.remaining(), err);
    screenOptions.dataDir = dataDir;
    if (screen) *screen = screenOptions;
    return rc;
  }
  // The screen's options and words mean nothing to a command.
  if (std::vector<std::string> extras = app.remaining(), given = screenLine.Given(); !extras.empty() || !given.empty()) {
    extras.insert(extras.end(), given.begin(), given.end());
    app.exit(CLI::ExtrasError(extras), out, err);
    err << "zov --help zeigt die Befehle.\n";
    return kExitError;
  }
  // The commands run on the headless back end: a question the program
  // did not expect to ask ends the command instead of waiting for ever.
  // Without any option of its form, a CSV file's form is detected.
  for (const char* o : {"--separator", "--decimal", "--date-format", "--date-field", "--price-field", "--header"})
    if (cImport->count(o) > 0) imp.detect = false;
  // The headless back end is started before the toolkit, and stopped after the command returns or
  // its script runs out.
  headless::Start({.mouse = false});
  StartToolkit();
  int rc = kExitError;
  try {
    // Only one command can be parsed; the chart commands come last, and charts.Run gives
    // kExitError when neither of its commands was named.
    if (cImport->parsed()) rc = RunImport(imp, dataDir, out, err);
    else if (cExport->parsed()) rc = RunExport(exTitle, exKind, exFrom, exTo, exFormat, dataDir, out, err);
    else if (cTitles->parsed()) rc = RunTitles(tiFormat, dataDir, out, err);
    else if (cTitle->parsed()) rc = RunTitleCommand(ti, dataDir, out, err);
    else if (cReport->parsed()) rc = RunReport(rep, dataDir, out, err);
    else if (cDemo->parsed()) rc = RunDemo(Absolute(demoDir), out, err);
    else rc = charts.Run(err);
  } catch (const headless::ScriptExhausted&) {
    // A command asks nothing: it says in one line what it could not do.
    err << "zov: abgebrochen, das Programm hätte nachgefragt\n";
    // A command that tried to ask a question ends with the error status.
    rc = kExitError;
  }
  headless::Stop();
  // Even a successful command returns kExitError when its output could not be flushed.
  return OutputWritten(out, err) ? rc : kExitError;
}

}  // namespace zov
