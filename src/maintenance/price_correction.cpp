#include "maintenance/price_correction.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/strings.h"
#include "maintenance/price_entry.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/files/files.h"
#include "platform/files/result_codes.h"
#include "store/data_set.h"
#include "store/dates.h"
#include "store/float48.h"
#include "store/lists.h"
#include "ui/boxes.h"
#include "ui/folder_lock.h"
#include "ui/edit_field.h"
#include "ui/pickers.h"
#include "ui/screen.h"
#include "ui/screen_state.h"

namespace zov {
namespace {

constexpr std::string_view kPriceTemplate = "9999999.99";
constexpr int kKeyReturn = key::kEnter, kKeyEsc = key::kEsc, kKeyUp = scan::kUp, kKeyDown = scan::kDown;
constexpr std::int32_t kTailBlock = 512;       // records per block read
constexpr std::int32_t kLargestBlock = 16384;  // the most read backwards at once
constexpr int kTableX1 = 3, kTableY1 = 8, kTableX2 = 77, kTableY2 = 19;

void TableWindow() {
  Window(kTableX1, kTableY1, kTableX2, kTableY2);
  TextColor(TheMachine().ScreenPalette.DeskText);
  TextBackground(TheMachine().ScreenPalette.PanelBack);
}

// Rewrites the average record of `kind` at pos from the daily records
// between the previous record of that kind and pos (read in blocks: the
// previous record may lie far back, or be missing in a long file).
// The code of a step on `file` as a Status that names it.
Status Result(int code, FileAction action, const PriceFile& file) {
  return Status::Of(code, action, file.Kind, file.Shown);
}

Status RewriteAverage(PriceFile& file, std::int32_t pos, char kind, std::string_view datum) {
  std::int32_t from = pos - 1;
  PriceRecord found;
  Status st = from >= 0 ? FindLastOfKind(file, kind, from, found) : Result(kNoSuchRecord, FileAction::Read, file);
  if (st == kNoSuchRecord) from = -1;
  else if (!st.ok()) return st;
  double sum = 0.0;
  int count = 0;
  std::vector<PriceRecord> block(static_cast<std::size_t>(std::clamp(pos - from - 1, 1, kLargestBlock)));
  for (std::int32_t p = from + 1; p < pos;) {
    std::int32_t want = std::min(kLargestBlock, pos - p);
    std::int32_t got = 0;
    if (st = ReadPriceBlock(file, p, want, block.data(), got); !st.ok()) return st;
    if (got < want) return Result(kNoSuchRecord, FileAction::Read, file);
    for (std::int32_t i = 0; i < got; ++i) {
      if (block[static_cast<std::size_t>(i)].Kurstyp == 'T') {
        sum = Float48Add(sum, block[static_cast<std::size_t>(i)].Kurs.ToDouble());
        ++count;
      }
    }
    p += got;
  }
  if (count == 0) return {};
  Float48 avg;
  if (int rc = EncodeFloat48(Float48Div(sum, static_cast<double>(count)), avg); rc != 0)
    return Result(rc, FileAction::Write, file);
  return WritePriceAt(file, pos, MakePriceRecord(datum, avg, kind));
}

bool AllZero(const PriceRecord* recs, std::int32_t count) {
  const auto* p = reinterpret_cast<const unsigned char*>(recs);
  const std::size_t n = static_cast<std::size_t>(count) * kPriceRecordSize;
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

// Copies every whole record of `from` to the empty file `to`. Blocks of
// nothing but zero bytes (a file with holes) are not written but left as
// holes of the copy, which reads the same.
Status CopyRecords(const PriceFile& from, PriceFile& to) {
  std::int32_t n = 0;
  Status st = PriceRecordCount(from, n);
  std::vector<PriceRecord> block(static_cast<std::size_t>(std::clamp(n, 1, kLargestBlock)));
  bool holeAtEnd = false;
  for (std::int32_t p = 0; st.ok() && p < n;) {
    std::int32_t got = 0;
    st = ReadPriceBlock(from, p, std::min(kLargestBlock, n - p), block.data(), got);
    if (st.ok() && got == 0) st = Result(kReadPastEnd, FileAction::Read, from);
    holeAtEnd = st.ok() && AllZero(block.data(), got);
    if (st.ok() && !holeAtEnd)
      st = Result(WriteAt(to.Fd, block.data(), static_cast<std::size_t>(got) * kPriceRecordSize,
                          static_cast<std::int64_t>(p) * static_cast<std::int64_t>(kPriceRecordSize)),
                  FileAction::Write, to);
    p += got;
  }
  if (st.ok() && holeAtEnd) st = TruncatePriceFile(to, n);
  return st;
}

Status WriteBackInPlace(PriceFile& file, const CorrectionRows& rows);

void ShowRows(const CorrectionRows& rows) {
  for (int r = 1; r <= rows.Count; ++r) {
    TextColor(TheMachine().ScreenPalette.DeskText);
    TextBackground(TheMachine().ScreenPalette.PanelBack);
    WriteAt(3, r, KeyToScreenDate(rows.Row[static_cast<std::size_t>(r)].Datum.View()));
    TextColor(TheMachine().ScreenPalette.FieldText);
    TextBackground(TheMachine().ScreenPalette.FieldBack);
    WriteAt(20, r, PriceText(rows.Row[static_cast<std::size_t>(r)].Kurs));
  }
  TableWindow();
}

// Lets the user edit the rows; true when they are to be written back.
bool EditRows(CorrectionRows& rows) {
  int row = 1;
  bool esc = false;
  while (row >= 1 && row <= rows.Count) {
    PriceRecord& rec = rows.Row[static_cast<std::size_t>(row)];
    std::string text = PriceText(rec.Kurs);
    int key = 0;
    Window(1, 1, 80, 25);
    EditField(kTableX1 + 20 - 1, kTableY1 + row - 1, text, kPriceTemplate, key);
    TableWindow();
    rec.Kurs = PriceFromText(text);
    if (key == kKeyUp) {
      --row;
    } else if (key == kKeyDown || key == kKeyReturn) {
      ++row;
    } else if (key == kKeyEsc) {
      esc = true;
      break;
    } else {
      WriteChar('\a');
    }
  }
  Window(1, 1, 80, 25);
  return !esc || AskJaNein(" Kurskorrekturen speichern ?", false);
}

void CorrectTitle(TitleNode& title, PriceFile& file) {
  TableWindow();
  ClrScr();
  CorrectionRows rows;
  // A file whose records cannot be counted gives no rows, which the
  // message below tells.
  (void)FillCorrectionRows(file, rows);
  if (rows.Count == 0) {
    Window(1, 1, 80, 25);
    ShowMessageLines("", "      Keine zu korrigierenden Sätze in der"_cp, "             Kursdatei vorhanden ! ");
    return;
  }
  ShowRows(rows);
  if (!EditRows(rows)) return;
  // Written under the lock, into the file as it is now; a row whose record
  // another process changed meanwhile is not written over.
  DataFolderLock lock;
  if (!LockForWriting(lock)) return;
  Status st = ReopenIfReplaced(file);
  if (st.ok()) st = WriteBackCorrection(file, rows);
  // A corrected price may lie outside the title's old extremes (or have
  // been one of them).
  if (st.ok()) st = RecomputeTitleExtremes(file, title);
  // Told as the price file's failure whichever file it was.
  if (!st.ok()) ShowWriteFailure(FileKind::PriceFile, title);
}

}  // namespace

Status FillCorrectionRows(const PriceFile& file, CorrectionRows& rows) {
  rows.Count = 0;
  rows.OldestPosition = 0;
  std::int32_t n = 0;
  if (Status st = PriceRecordCount(file, n); !st.ok()) return st;
  int row = 1;
  // The tail is read backwards in growing blocks, as the series loader
  // reads it: the usual file costs one read, a file of many records that
  // are not daily prices few.
  std::vector<PriceRecord> block;
  std::int32_t size = kTailBlock;
  for (std::int32_t end = n; row <= kCorrectionRows && end > 0; size = std::min(size * 2, kLargestBlock)) {
    std::int32_t first = std::max<std::int32_t>(0, end - size);
    block.resize(static_cast<std::size_t>(end - first));
    std::int32_t got = 0;
    if (!ReadPriceBlock(file, first, end - first, block.data(), got).ok() || got == 0) {
      // An unreadable block is passed over as unreadable records are.
      rows.OldestPosition = first;
      end = first;
      continue;
    }
    for (std::int32_t pos = first + got - 1; row <= kCorrectionRows && pos >= first; --pos) {
      rows.OldestPosition = pos;
      const PriceRecord& rec = block[static_cast<std::size_t>(pos - first)];
      if (rec.Kurstyp == 'T') {
        rows.Row[static_cast<std::size_t>(row)] = rec;
        ++row;
      }
    }
    end = first;
  }
  rows.Count = row - 1;
  return {};
}

Status WriteBackCorrection(PriceFile& file, const CorrectionRows& rows) {
  if (!file.IsOpen()) return Result(kNotOpen, FileAction::Write, file);
  // The corrected file is made as a copy and put in place of the old one in
  // one rename: a kill leaves the old or the new prices with their
  // averages, never a mixture.
  const std::string oldOs = file.OsPathName;
  const std::string scratchOs = oldOs + ".tmp~";
  const std::string shown = file.Shown;
  const FileKind kind = file.Kind;
  PriceFile copy;
  copy.Kind = FileKind::ScratchFile;
  copy.Shown = Utf8ToCp437(scratchOs);
  Status st = Result(OpenFileForWriting(scratchOs, WriteOpen::Scratch, copy.Fd), FileAction::Open, copy);
  if (!st.ok()) return st;
  copy.OsPathName = scratchOs;
  st = CopyRecords(file, copy);
  if (st.ok()) st = WriteBackInPlace(copy, rows);
  if (st.ok()) st = SyncPriceFile(copy);
  ClosePriceFile(copy);
  if (st.ok()) st = Status::Of(ReplaceFile(scratchOs, oldOs), FileAction::Write, kind, shown);
  if (!st.ok()) {
    (void)RemoveFile(scratchOs);  // best effort: the first error is the one reported
    return st;
  }
  // The open file is the corrected one from now on.
  ClosePriceFile(file);
  file.Kind = kind;
  file.Shown = shown;
  st = Result(OpenFileForWriting(oldOs, WriteOpen::Existing, file.Fd), FileAction::Open, file);
  if (st.ok()) file.OsPathName = oldOs;
  return st;
}

namespace {

Status WriteBackInPlace(PriceFile& file, const CorrectionRows& rows) {
  int r = rows.Count;
  for (std::int32_t pos = rows.OldestPosition; r > 0; ++pos) {
    PriceRecord rec;
    Status st = ReadPrice(file, pos, rec);
    if (!st.ok()) return st;
    if (rec.Kurstyp == 'T') {
      const PriceRecord& row = rows.Row[static_cast<std::size_t>(r)];
      // Each row goes back to the record it came from; a file changed
      // meanwhile is not written over.
      if (row.Datum.View() != rec.Datum.View()) return Result(kNoSuchRecord, FileAction::Write, file);
      st = WritePriceAt(file, pos, row);
      --r;
    } else if (rec.Kurstyp == 'W') {
      st = RewriteAverage(file, pos, 'W', rec.Datum.View());
    } else if (rec.Kurstyp == 'M') {
      // Dated like the month's last daily price, the record before it.
      PriceRecord before;
      std::string datum = rec.Datum.Str();
      if (pos > 0 && ReadPrice(file, pos - 1, before) == 0) datum = before.Datum.Str();
      st = RewriteAverage(file, pos, 'M', datum);
    }
    if (!st.ok()) return st;
  }
  return {};
}

}  // namespace

void CorrectPrices() {
  ScreenStateGuard guard(KeepScreen::StateOnly, WindowAfter::WholeScreen);
  StatusLine("                     von           zu einem Aktientitel",
             "         Korrigieren     Kursdaten                     ");
  ScreenHeader("Kursdaten korrigieren");
  ScreenCopy saved;
  SaveScreen(saved);
  ShowMouse();
  for (;;) {
    TextColor(TheMachine().ScreenPalette.DeskText);
    TextBackground(TheMachine().ScreenPalette.DeskBack);
    WriteAt(3, 6, "Aktienname : ");
    TitleNode* title = Data().CurrentTitle.Node;
    std::string name;
    int key = 0;
    SelectTitle(18, 6, ' ', title, name, key);
    if (title) {
      TextColor(TheMachine().ScreenPalette.DeskText);
      TextBackground(TheMachine().ScreenPalette.DeskBack);
      WriteAt(18, 6, title->Aktienname.View());
      PriceFile file;
      std::string path;
      const bool there = Data().PriceFilePath(title->DosName.View(), path) == 0 && FileExists(path);
      if (OpenPriceFile(title->DosName.View(), file) != 0) {
        // A file that is there but cannot be written in place (a link to a
        // file elsewhere, no right to write) is named as such.
        if (there)
          ShowMessageLines("", "Kursdatei nicht zu öffnen oder zu lesen:"_cp,
                           "             " + title->DosName.Str() + std::string(kPriceFileExtension),
                           "          Korrektur nicht möglich..."_cp);
        else
          ShowMessageLines("", "        Kursdatei ist nicht vorhanden ! ", "          Korrektur nicht möglich..."_cp);
      } else {
        CorrectTitle(*title, file);
        ClosePriceFile(file);
      }
      Window(1, 1, 80, 25);
      Data().CurrentTitle.Set(title);
    }
    bool end = AskJaNein("Kurskorrekturen beenden ? ", true);
    Window(1, 1, 80, 25);
    if (end) break;
    RestoreScreen(saved);
  }
}

}  // namespace zov
