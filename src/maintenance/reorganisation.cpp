#include "maintenance/reorganisation.h"

#include <string>
#include <vector>

#include "base/number_format.h"
#include "base/strings.h"
#include "platform/machine/console.h"
#include "platform/machine/clock.h"
#include "base/cp437.h"
#include "platform/files/files.h"
#include "platform/files/result_codes.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/dates.h"
#include "store/lists.h"
#include "store/price_file.h"
#include "store/title_file.h"
#include "ui/boxes.h"
#include "ui/folder_lock.h"
#include "ui/edit_field.h"
#include "ui/pickers.h"
#include "ui/screen.h"

namespace zov {
namespace {

constexpr int kKeyEsc = key::kEsc;
constexpr std::string_view kDateTemplate = "99.99.9999";
constexpr std::string_view kNewTitleFile = "Titel.neu";
constexpr std::string_view kNewPriceExtension = ".Neu";
constexpr double kLowStart = 90000000000.0;
constexpr std::int32_t kBlockRecords = 256;

void DeskColours() {
  TextColor(TheMachine().ScreenPalette.DeskText);
  TextBackground(TheMachine().ScreenPalette.DeskBack);
}

void PanelWindow() {
  Window(3, 10, 77, 20);
  TextColor(TheMachine().ScreenPalette.DeskText);
  TextBackground(TheMachine().ScreenPalette.PanelBack);
}

void TitleFileError() {
  ShowMessageLines("", "   Fehler beim Reorganisieren der Titeldatei !",
                   "      Bitte Datensicherung wiedereinspielen. ");
}

void PriceFileError(std::string_view dosName) {
  ShowMessageLines("", "    Fehler beim Reorganisieren der Kursdatei",
                   "        " + std::string(dosName) + std::string(kPriceFileExtension),
                   "      Bitte Datensicherung wiedereinspielen. ");
}

// Asks for the date window; false when the user left with Esc.
bool AskDateWindow(std::string& fromKey, std::string& toKey) {
  // The preset window reaches to the end of the current year, so that
  // accepting it keeps every price entered so far.
  std::string from = "01.01.1980", to = "31.12." + FormatInt(GetSystemDate().year, 4);
  for (;;) {
    int key = 0;
    EditField(50, 6, from, kDateTemplate, key);
    if (key == kKeyEsc) return false;
    EditField(50, 7, to, kDateTemplate, key);
    if (key == kKeyEsc) return false;
    fromKey = ScreenDateToKey(from);
    toKey = ScreenDateToKey(to);
    std::int32_t a = DayNumber(fromKey), b = DayNumber(toKey);
    if (a != kInvalidDayNumber && b != kInvalidDayNumber && a <= b) return true;
    ShowMessageLines("", " Ungültige Datumseingabe !"_cp, " Entweder wurde ein fehlerhaftes Datum eingegeben",
                     "        oder Von-Datum ist größer Bis-Datum "_cp);
  }
}

// The whole content of a file; false when it cannot be read.
bool ReadWhole(const std::string& os, std::string& out) {
  int fd = -1;
  if (OpenFileForReading(os, fd) != 0) return false;
  std::int64_t size = 0;
  std::size_t got = 0;
  bool ok = FileSize(fd, size) == 0;
  if (ok) {
    out.resize(static_cast<std::size_t>(size));
    ok = ReadAt(fd, out.data(), out.size(), 0, got) == 0 && got == out.size();
  }
  (void)CloseFile(fd);  // only read
  return ok;
}

bool SameContent(const std::string& osA, const std::string& osB) {
  std::string a, b;
  return ReadWhole(osA, a) && ReadWhole(osB, b) && a == b;
}

// Writes "Titel.neu" from the live titles in name order and puts it in
// place of TITEL.DAT; the title list is then loaded from it. False after a
// message: the old title file is then still the title file.
bool ReorganiseTitleFile() {
  const std::string neuOs = OsPath(DirectoryPrefix(Data().Config.TitlePath.View()) + std::string(kNewTitleFile));
  const std::string titleOs = TitleFileOsPath();
  int rc = TitleFileIsOpen() ? 0 : kNotOpen;
  int fd = -1;
  if (rc == 0) rc = OpenFileForWriting(neuOs, WriteOpen::Scratch, fd);
  const bool created = fd >= 0;
  for (TitleNode* t = Data().Titles.Head; t && rc == 0; t = t->Next) {
    TitleRecord rec;
    rc = ReadTitle(t->RecordNumber, rec).code();
    if (rc == 0) rc = WriteNext(fd, &rec, sizeof rec);
  }
  if (rc == 0) rc = SyncFile(fd);
  if (int closed = CloseFile(fd); closed != 0 && rc == 0) rc = closed;
  if (rc != 0) {
    // An unfinished new file is of no use; the old one is untouched.
    if (created) (void)RemoveFile(neuOs);  // best effort: a stale one goes at the next start
    TitleFileError();
    return false;
  }
  // A title file that is already compact and in order stays untouched.
  if (SameContent(neuOs, titleOs)) {
    (void)RemoveFile(neuOs);  // best effort: a stale one goes at the next start
  } else {
    // The new file goes over the old one in one rename: a crash leaves one
    // of the two complete files.
    CloseTitleFile();
    rc = ReplaceFile(neuOs, titleOs);
    const bool loaded = LoadTitleList().ok();
    if (rc != 0 || !loaded) {
      TitleFileError();
      return false;
    }
  }
  PanelWindow();
  GotoXY(2, 1);
  Write("Titeldatei erfolgreich reorganisiert");
  return true;
}

struct PriceResult {
  std::int32_t Read = 0;
  std::int32_t Kept = 0;
  Float48 Lowest;
  Float48 Highest;
};

// Reads one title's price file and sorts its records by the date window:
// the count read, the records kept and their extremes. A missing price file
// counts as an empty one.
Status ReadWindow(std::string_view dosName, const std::string& fromKey, const std::string& toKey, PriceResult& out,
                  std::vector<PriceRecord>& kept, bool& missing) {
  (void)EncodeFloat48(kLowStart, out.Lowest);  // constants: both fit
  (void)EncodeFloat48(0.0, out.Highest);
  kept.clear();
  PriceFile old;
  Status st = OpenPriceFile(dosName, old, FileOpenMode::ReadOnly);
  missing = st == kFileNotFound;
  if (missing) return {};
  if (!st.ok()) return st;
  std::int32_t n = 0;
  if (st = PriceRecordCount(old, n); !st.ok()) return st;
  out.Read = n;
  double low = kLowStart, high = 0.0;
  std::vector<PriceRecord> block(kBlockRecords);
  for (std::int32_t j = 0; j < n;) {
    std::int32_t want = std::min(kBlockRecords, n - j);
    std::int32_t got = 0;
    if (st = ReadPriceBlock(old, j, want, block.data(), got); !st.ok()) return st;
    if (got < want) return Status(kReadPastEnd, FileAction::Read, old.Kind, old.Shown);
    for (std::int32_t i = 0; i < got; ++i) {
      const PriceRecord& r = block[static_cast<std::size_t>(i)];
      std::string_view d = r.Datum.View();
      if (d < fromKey || d > toKey) continue;
      kept.push_back(r);
      double v = r.Kurs.ToDouble();
      if (v < low) {
        low = v;
        out.Lowest = r.Kurs;
      }
      if (v > high) {
        high = v;
        out.Highest = r.Kurs;
      }
    }
    j += got;
  }
  out.Kept = static_cast<std::int32_t>(kept.size());
  return {};
}

// Rewrites one title's price file through its ".Neu" file. A file the
// window takes whole stays as it is; a missing one is created empty; any
// failure leaves the old file as it was.
Status ReorganisePriceFile(std::string_view dosName, const std::string& fromKey, const std::string& toKey,
                           PriceResult& out) {
  std::string oldPath;
  if (Status st = Data().PriceFilePath(dosName, oldPath); !st.ok()) return st;
  std::vector<PriceRecord> kept;
  bool missing = false;
  if (Status st = ReadWindow(dosName, fromKey, toKey, out, kept, missing); !st.ok()) return st;
  if (!missing && out.Kept == out.Read) return {};

  PriceFile neu;
  if (Status st = OpenRecordFile(DirectoryPrefix(Data().Config.PricePath.View()) + std::string(dosName) +
                                     std::string(kNewPriceExtension),
                                 neu, FileOpenMode::CreateEmpty);
      !st.ok())
    return st;
  // An unfinished ".Neu" file goes again on every way out but the rename.
  struct NeuGuard {
    PriceFile& File;
    std::string Os;
    ~NeuGuard() {
      if (!Os.empty()) {
        ClosePriceFile(File);
        (void)RemoveFile(Os);  // best effort: a stale one goes at the next start
      }
    }
  } guard{neu, neu.OsPathName};
  if (!kept.empty()) {
    if (int rc = WriteAt(neu.Fd, kept.data(), kept.size() * sizeof(PriceRecord), 0); rc != 0)
      return Status(rc, FileAction::Write, neu.Kind, neu.Shown);
  }
  if (Status st = SyncPriceFile(neu); !st.ok()) return st;
  const std::string neuOs = neu.OsPathName;
  ClosePriceFile(neu);
  // The ".Neu" file takes the name of the price file.
  Status st = Status::Of(ReplaceFile(neuOs, OsPath(oldPath)), FileAction::Write, FileKind::PriceFile,
                         PriceFileShown(Data().Config.PricePath.View(), dosName));
  if (st.ok()) guard.Os.clear();
  return st;
}

// The daily prices the window would drop from the chosen titles; price
// files that cannot be read are left to the run, which reports them.
long long CountDropped(TitleNode* only, const std::string& fromKey, const std::string& toKey) {
  long long dropped = 0;
  std::vector<PriceRecord> kept;
  auto count = [&](TitleNode* t) {
    PriceResult r;
    bool missing = false;
    if (ReadWindow(t->DosName.Str(), fromKey, toKey, r, kept, missing).ok()) dropped += r.Read - r.Kept;
  };
  if (only) count(only);
  else
    for (TitleNode* t = Data().Titles.Head; t; t = t->Next) count(t);
  return dropped;
}

// The title's extremes after its prices were reorganised; a failure is
// reported (the prices themselves are in place).
void StoreExtremes(TitleNode& node, const PriceResult& r) {
  node.KursMin = r.Lowest;
  node.KursMax = r.Highest;
  TitleRecord rec;
  Status st = ReadTitle(node.RecordNumber, rec);
  if (st.ok() && rec.KursMin == r.Lowest && rec.KursMax == r.Highest) return;
  if (st.ok()) {
    rec.KursMin = r.Lowest;
    rec.KursMax = r.Highest;
    st = RewriteTitle(rec);
  }
  if (!st.ok()) TitleFileError();
}

void ReportPriceFile(std::string_view dosName, const PriceResult& r, int& row) {
  PanelWindow();
  if (row > 11) {
    GotoXY(1, 1);
    DelLine();
    GotoXY(2, 11);
  } else {
    GotoXY(2, row);
    ++row;
  }
  std::string name(dosName);
  if (name.size() < 8) name.insert(0, 8 - name.size(), ' ');
  Write("Datei " + name + " -> gelesen:" + FormatInt(r.Read, 6) + std::string(" übernommen:"_cp) + FormatInt(r.Kept, 6));
}

}  // namespace

void Reorganise() {
  const std::uint8_t savedAttr = TextAttr();
  StatusLine("                         der Titel- und der Kursdateien ", "         Reorganisieren");
  ScreenHeader("Reorganisation");
  Window(1, 1, 80, 25);
  DeskColours();
  WriteAt(3, 5, "Titel eingeben (<#> für alle) : "_cp);
  TitleNode* title = Data().CurrentTitle.Node;
  std::string text;
  int key = 0;
  SelectTitle(35, 5, ' ', title, text, key);
  text = Trim(text);
  const bool all = text == "#";
  if (key > 0 && (title || all)) {
    const std::string chosen = all ? std::string() : title->Aktienname.Str();
    Window(1, 1, 80, 25);
    DeskColours();
    WriteAt(35, 5, all ? std::string("Alle Titel werden reorganisiert!") : chosen);
    WriteAt(3, 6, "Löschen aller Kurse, die nicht zwischen dem "_cp);
    WriteAt(3, 7, "                                        und ");
    WriteAt(3, 8, "eingegeben worden sind.");
    std::string fromKey, toKey;
    // Prices outside the window are gone for good: the user sees how many
    // before anything is rewritten.
    bool go = AskDateWindow(fromKey, toKey);
    if (go) {
      long long dropped = CountDropped(all ? nullptr : title, fromKey, toKey);
      if (dropped > 0)
        go = AskJaNein(std::to_string(dropped) + (dropped == 1 ? " Tageskurs wird" : " Tageskurse werden") +
                           std::string(" gelöscht. Fortfahren ?"_cp),
                       false);
    }
    DataFolderLock lock;
    if (go && LockForWriting(lock)) {
      PanelWindow();
      ClrScr();
      if (ReorganiseTitleFile()) {
        int row = 2;
        auto one = [&](TitleNode* t) {
          PriceResult r;
          std::string dosName = t->DosName.Str();
          if (!ReorganisePriceFile(dosName, fromKey, toKey, r).ok()) {
            PriceFileError(dosName);
            return;
          }
          ReportPriceFile(dosName, r, row);
          StoreExtremes(*t, r);
        };
        if (all) {
          for (TitleNode* t = Data().Titles.Head; t; t = t->Next) one(t);
        } else if (TitleNode* t = FindTitleByName(chosen)) {
          one(t);
        }
      }
      lock.Release();
      WaitForAnyKey();
    }
  }
  Window(1, 1, 80, 25);
  SetTextAttr(savedAttr);
}

}  // namespace zov
