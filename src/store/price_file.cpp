/*
 * Reads and writes price files as arrays of fixed-size PriceRecords, where a record's offset is
 * its position times kPriceRecordSize. PriceFile owns the descriptor: OpenPriceFile and
 * OpenRecordFile open it through OpenAs, and the count, read, write and truncate functions work on
 * it. Moving or destroying a PriceFile hands over or closes the descriptor. AppendDailyPrice is
 * the main writer: before the first daily record of a new week or month, it appends the 'W' or 'M'
 * average of the daily records since the last such average. It then widens the title's
 * KursMin/KursMax in memory and in the title file. CutAppendedPrice removes a matching record near
 * the end, together with the averages just before it.
 */
#include "store/price_file.h"

#include <cstring>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/result_codes.h"
#include "base/strings.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/dates.h"
#include "store/lists.h"
#include "store/title_file.h"

namespace zov {
namespace {

constexpr std::int32_t kFindBlock = 256;          // records of the first backward read
constexpr std::int32_t kLargestFindBlock = 16384;  // the most read backwards at once

// The code of an operation on `file` as a Status that names it.
Status Result(int code, FileAction action, const PriceFile& file) {
  return code == kOk ? Status() : Status(code, action, file.Kind, file.Shown);
}

[[nodiscard]] int WriteRecord(int fd, const PriceRecord& rec, std::int32_t pos) {
  // The offset is computed in 64 bits, so large positions do not overflow 32-bit arithmetic.
  return WriteRecordAt(fd, &rec, sizeof rec, static_cast<std::int64_t>(pos) * kPriceRecordSize);
}

// Average of the daily records after `after` up to `last` (positions), in
// Float48 arithmetic; count 0 when there are none.
[[nodiscard]] Status AverageOfDaily(const PriceFile& file, std::int32_t after, std::int32_t last, double& avg,
                                    int& count) {
  double sum = 0.0;
  count = 0;
  PriceRecord buf[kFindBlock];
  // Example: after = 4 and last = 9 reads positions 5 to 9. Only 'T' records enter sum and count,
  // so 'W' and 'M' records among them are skipped.
  for (std::int32_t p = after + 1; p <= last;) {
    std::int32_t want = std::min<std::int32_t>(kFindBlock, last - p + 1);
    std::int32_t got = 0;
    if (Status st = ReadPriceBlock(file, p, want, buf, got); !st.ok()) return st;
    if (got < want) return Result(kReadPastEnd, FileAction::Read, file);
    for (std::int32_t i = 0; i < got; ++i) {
      if (buf[i].Kurstyp == 'T') {
        sum = Float48Add(sum, buf[i].Kurs.ToDouble());
        ++count;
      }
    }
    p += got;
  }
  // avg is left unchanged when count is 0.
  if (count > 0) avg = Float48Div(sum, static_cast<double>(count));
  return {};
}

// Appends the average of the daily records after the last record of
// `kind` (up to the current last record), dated `datum`.
[[nodiscard]] Status AppendAverage(PriceFile& file, char kind, std::string_view datum) {
  std::int32_t n = 0;
  if (Status st = PriceRecordCount(file, n); !st.ok()) return st;
  std::int32_t pos = n - 1;
  PriceRecord found;
  // When no earlier record of kind exists, pos becomes -1 and the average covers the file from its
  // start.
  if (Status st = FindLastOfKind(file, kind, pos, found); st == kNoSuchRecord) pos = -1;
  else if (!st.ok()) return st;
  double avg = 0.0;
  int count = 0;
  // With no daily records in range, this returns ok and appends nothing.
  if (Status st = AverageOfDaily(file, pos, n - 1, avg, count); !st.ok() || count == 0) return st;
  Float48 value;
  if (int rc = EncodeFloat48(avg, value); rc != 0) return Result(rc, FileAction::Write, file);
  return AppendPrice(file, MakePriceRecord(datum, value, kind));
}

[[nodiscard]] Status UpdateTitleExtreme(TitleNode& title, const Float48& value, bool isMin) {
  TitleRecord rec;
  if (Status st = ReadTitle(title.RecordNumber, rec); !st.ok()) return st;
  (isMin ? rec.KursMin : rec.KursMax) = value;
  return RewriteTitle(rec);
}

}  // namespace

PriceRecord MakePriceRecord(std::string_view datum, const Float48& kurs, char kurstyp) {
  PriceRecord r;
  r.Datum.Set(datum);
  r.Kurs = kurs;
  r.Kurstyp = kurstyp;
  return r;
}

PriceFile::PriceFile(PriceFile&& o) noexcept
    : Fd(o.Fd), OsPathName(std::move(o.OsPathName)), Shown(std::move(o.Shown)), Kind(o.Kind) {
  // The moved-from object gets Fd -1, so its destructor does not close the descriptor it handed
  // over.
  o.Fd = -1;
}

PriceFile& PriceFile::operator=(PriceFile&& o) noexcept {
  if (this != &o) {
    // This file's own descriptor is closed before it takes the other's.
    ClosePriceFile(*this);
    Fd = o.Fd;
    OsPathName = std::move(o.OsPathName);
    Shown = std::move(o.Shown);
    Kind = o.Kind;
    o.Fd = -1;
  }
  return *this;
}

PriceFile::~PriceFile() { ClosePriceFile(*this); }

bool DosNameSafe(std::string_view name) {
  if (name.empty()) return false;
  // Also rejects control bytes, DEL, slash, backslash and colon, so the name adds no path
  // component to the price directory.
  if (name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127 || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

std::string PriceFileShown(std::string_view priceDir, std::string_view dosName) {
  // Builds the name shown in messages: the trimmed directory followed by the DosName, without the
  // extension.
  return Trim(priceDir) + std::string(dosName);
}

Status PriceFilePath(std::string_view priceDir, std::string_view dosName, std::string& cp437Path) {
  // An unsafe name is reported as a file that was not found, named the way it is shown to the
  // user.
  if (!DosNameSafe(dosName))
    return Status(kFileNotFound, FileAction::Open, FileKind::PriceFile, PriceFileShown(priceDir, dosName));
  cp437Path = DirectoryPrefix(priceDir);
  cp437Path += dosName;
  cp437Path += kPriceFileExtension;
  return {};
}

namespace {

// Opens the file at cp437Path as `file`, which a failure then names `shown`.
Status OpenAs(std::string_view cp437Path, PriceFile& file, FileOpenMode mode, FileKind kind, std::string shown) {
  ClosePriceFile(file);
  // Kind and Shown are set before opening, so a failed open still names the file.
  file.Kind = kind;
  file.Shown = std::move(shown);
  int rc = kOk;
  std::string os = OsPath(cp437Path);
  int fd = -1;
  // An empty OS path counts as a file that was not found.
  if (os.empty()) {
    rc = kFileNotFound;
  } else if (mode == FileOpenMode::ReadOnly) {
    rc = OpenFileForReading(os, fd);
  } else {
    // CreateEmpty opens as Scratch and OpenOrCreate as OpenOrCreate; any other write mode opens
    // only an existing file.
    WriteOpen how = mode == FileOpenMode::CreateEmpty    ? WriteOpen::Scratch
                    : mode == FileOpenMode::OpenOrCreate ? WriteOpen::OpenOrCreate
                                                         : WriteOpen::Existing;
    rc = OpenFileForWriting(os, how, fd);
    // A price file that may only be read is still there to be read (charts,
    // analysis); a write to it then fails and is reported.
    if (rc != 0 && mode != FileOpenMode::CreateEmpty && FileMayOnlyBeRead(os)) rc = OpenFileForReading(os, fd);
  }
  if (rc == kOk) {
    file.Fd = fd;
    file.OsPathName = std::move(os);
  }
  return Result(rc, FileAction::Open, file);
}

}  // namespace

Status OpenPriceFile(std::string_view dosName, PriceFile& file, FileOpenMode mode) {
  ClosePriceFile(file);
  std::string path;
  if (Status st = Data().PriceFilePath(dosName, path); !st.ok()) return st;
  return OpenAs(path, file, mode, FileKind::PriceFile, PriceFileShown(Data().Config.PricePath.View(), dosName));
}

Status OpenRecordFile(std::string_view cp437Path, PriceFile& file, FileOpenMode mode, FileKind kind) {
  return OpenAs(cp437Path, file, mode, kind, std::string(cp437Path));
}

void ClosePriceFile(PriceFile& file) {
  // Every record went out with its own write, whose error was reported
  // (a file that replaces another is synced first); the close has nothing
  // to add.
  (void)CloseFile(file.Fd);
  file.OsPathName.clear();
  file.Shown.clear();
}

Status ReopenIfReplaced(PriceFile& file) {
  if (file.Fd < 0) return Result(kNotOpen, FileAction::Open, file);
  // The open descriptor and the path are compared by device and inode. A difference means the path
  // now names another file.
  FileStamp open = StampOfFile(file.Fd), named = StampOfPath(file.OsPathName);
  if (open.Device == named.Device && open.Inode == named.Inode) return {};
  // The path and the shown name are copied because ClosePriceFile clears both.
  std::string os = file.OsPathName, shown = file.Shown;
  ClosePriceFile(file);
  file.Shown = std::move(shown);
  int fd = -1;
  // The replacement is opened for writing and must already exist.
  if (int rc = OpenFileForWriting(os, WriteOpen::Existing, fd); rc != 0) return Result(rc, FileAction::Open, file);
  file.Fd = fd;
  file.OsPathName = os;
  return {};
}

Status PriceRecordCount(const PriceFile& file, std::int32_t& count) {
  if (file.Fd < 0) return Result(kNotOpen, FileAction::Read, file);
  std::int64_t size = 0;
  if (int rc = FileSize(file.Fd, size); rc != 0) return Result(rc, FileAction::Read, file);
  // Only whole records count: a file 2.5 records long counts as 2, and the partial tail is left
  // out.
  count = static_cast<std::int32_t>(size / static_cast<std::int64_t>(kPriceRecordSize));
  return {};
}

Status TruncatePriceFile(PriceFile& file, std::int32_t count) {
  if (file.Fd < 0) return Result(kNotOpen, FileAction::Write, file);
  if (count < 0) return Result(kNoSuchRecord, FileAction::Write, file);
  return Result(
      TruncateFile(file.Fd, static_cast<std::int64_t>(count) * static_cast<std::int64_t>(kPriceRecordSize)),
      FileAction::Write, file);
}

Status SyncPriceFile(PriceFile& file) {
  if (file.Fd < 0) return Result(kNotOpen, FileAction::Write, file);
  return Result(SyncFile(file.Fd), FileAction::Write, file);
}

Status ReadPriceBlock(const PriceFile& file, std::int32_t first, std::int32_t count,
                      PriceRecord* out, std::int32_t& got) {
  got = 0;
  if (file.Fd < 0) return Result(kNotOpen, FileAction::Read, file);
  // A negative start or a non-positive count reads nothing and succeeds with got 0.
  if (first < 0 || count <= 0) return {};
  std::size_t have = 0;
  if (int rc = ReadAt(file.Fd, out, static_cast<std::size_t>(count) * kPriceRecordSize,
                      static_cast<std::int64_t>(first) * kPriceRecordSize, have);
      rc != 0)
    return Result(rc, FileAction::Read, file);
  // A read that stops at the end of the file gives fewer records, and a trailing partial record is
  // not counted.
  got = static_cast<std::int32_t>(have / kPriceRecordSize);
  return {};
}

Status ReadPrice(const PriceFile& file, std::int32_t pos, PriceRecord& rec) {
  if (file.Fd < 0) return Result(kNotOpen, FileAction::Read, file);
  if (pos < 0) return Result(kNoSuchRecord, FileAction::Read, file);
  PriceRecord tmp;
  std::int32_t got = 0;
  if (Status st = ReadPriceBlock(file, pos, 1, &tmp, got); !st.ok()) return st;
  // A position at or past the end gives kNoSuchRecord.
  if (got != 1) return Result(kNoSuchRecord, FileAction::Read, file);
  rec = tmp;
  return {};
}

Status AppendPrice(PriceFile& file, const PriceRecord& rec) {
  std::int32_t n = 0;
  if (Status st = PriceRecordCount(file, n); !st.ok()) return st;
  // A partial tail record (interrupted write) is overwritten.
  return Result(WriteRecord(file.Fd, rec, n), FileAction::Write, file);
}

Status WritePriceAt(PriceFile& file, std::int32_t pos, const PriceRecord& rec) {
  std::int32_t n = 0;
  if (Status st = PriceRecordCount(file, n); !st.ok()) return st;
  // Only existing records can be overwritten; adding a record goes through AppendPrice.
  if (pos < 0 || pos >= n) return Result(kNoSuchRecord, FileAction::Write, file);
  return Result(WriteRecord(file.Fd, rec, pos), FileAction::Write, file);
}

Status FindLastOfKind(const PriceFile& file, char kind, std::int32_t& pos, PriceRecord& rec) {
  std::int32_t n = 0;
  if (Status st = PriceRecordCount(file, n); !st.ok()) return st;
  // pos is both in and out. It goes in as the position to search back from, clamped to the last
  // record, and comes out as the position of the record found, or -1.
  if (pos >= n) pos = n - 1;
  // The blocks grow as the search goes back: the usual search ends in the
  // first, a long way back (or a file without such a record) costs few reads.
  PriceRecord near[kFindBlock];
  std::vector<PriceRecord> far;
  // Example: pos = 1000 reads 745..1000 first (256 records, on the stack). Next it reads 233..744
  // (512 records, in far), and then 0..232.
  for (std::int32_t size = kFindBlock; pos >= 0; size = std::min(size * 2, kLargestFindBlock)) {
    std::int32_t first = std::max<std::int32_t>(0, pos - size + 1);
    std::int32_t want = pos - first + 1;
    PriceRecord* buf = near;
    if (want > kFindBlock) {
      far.resize(static_cast<std::size_t>(want));
      buf = far.data();
    }
    std::int32_t got = 0;
    if (Status st = ReadPriceBlock(file, first, want, buf, got); !st.ok()) return st;
    if (got < want) return Result(kNoSuchRecord, FileAction::Read, file);  // the file shrank under us
    // pos is decremented along with i, so on a match it holds that record's position.
    for (std::int32_t i = want - 1; i >= 0; --i, --pos) {
      if (buf[i].Kurstyp == kind) {
        rec = buf[i];
        return {};
      }
    }
  }
  pos = -1;
  return Result(kNoSuchRecord, FileAction::Read, file);
}

Status CutAppendedPrice(PriceFile& file, std::int32_t floor, std::string_view dateKey, const Float48& kurs,
                        bool& cut) {
  cut = false;
  std::int32_t n = 0;
  Status st = PriceRecordCount(file, n);
  std::int32_t found = -1;
  PriceRecord buf[kFindBlock];
  // The search stops at floor, so records below it are never examined or cut.
  for (std::int32_t top = n; st.ok() && found < 0 && top > floor;) {
    std::int32_t first = std::max(floor, top - kFindBlock);
    std::int32_t got = 0;
    st = ReadPriceBlock(file, first, top - first, buf, got);
    if (st.ok() && got != top - first) st = Result(kReadPastEnd, FileAction::Read, file);
    for (std::int32_t i = got - 1; st.ok() && i >= 0; --i) {
      // Both the date key and the six Float48 bytes must match exactly, and the newest such record
      // wins.
      if (buf[i].Datum.View() == dateKey && buf[i].Kurs == kurs) {
        found = first + i;
        break;
      }
    }
    top = first;
  }
  // When nothing is found, this returns ok with cut false.
  if (!st.ok() || found < 0) return st;
  std::int32_t cutAt = found;
  PriceRecord before;
  // Up to two 'W' or 'M' records right before the match are cut too, the places where
  // AppendDailyPrice puts its averages. Example: T at 10, W at 11, M at 12 and the match at 13
  // leave the file cut to 11 records.
  for (int back = 0; back < 2 && cutAt - 1 >= floor; ++back) {
    // A failed read stops the stepping back, and the cut is made at the position reached.
    if (!ReadPrice(file, cutAt - 1, before).ok()) break;
    if (before.Kurstyp != 'W' && before.Kurstyp != 'M') break;
    --cutAt;
  }
  st = TruncatePriceFile(file, cutAt);
  if (st.ok()) cut = true;
  return st;
}

Status AppendDailyPrice(PriceFile& file, TitleNode& title, const PriceRecord& rec,
                        AppendVariant variant, bool* stored) {
  if (stored) *stored = false;
  std::int32_t n = 0;
  if (Status st = PriceRecordCount(file, n); !st.ok()) return st;
  // An empty file takes the record as is, with no averages.
  if (n == 0) {
    if (Status st = AppendPrice(file, rec); !st.ok()) return st;
  } else {
    PriceRecord last;
    if (Status st = ReadPrice(file, n - 1, last); !st.ok()) return st;
    std::string_view newDate = rec.Datum.View();
    std::string_view lastDate = last.Datum.View();
    // A date older than the last record is ignored: the result is ok, stored stays false and the
    // extremes are untouched.
    if (newDate < lastDate) return {};
    if (newDate == lastDate) {
      // On the same date an import keeps the stored record; other variants overwrite the last
      // record.
      if (variant == AppendVariant::Import) return {};
      if (Status st = WritePriceAt(file, n - 1, rec); !st.ok()) return st;
    } else {
      // The week average is appended before the month average, and both are dated like the last
      // record. AverageOfDaily counts only 'T' records, so the new 'W' record does not enter the
      // month average.
      if (IsNewWeek(newDate, lastDate) == 1) {
        if (Status st = AppendAverage(file, 'W', lastDate); !st.ok()) return st;
      }
      // Characters 5 and 6 of the date key are compared as the month; a key shorter than 6 gives
      // an empty month.
      std::string_view newMonth = newDate.size() >= 6 ? newDate.substr(4, 2) : std::string_view();
      std::string_view lastMonth = lastDate.size() >= 6 ? lastDate.substr(4, 2) : std::string_view();
      if (newMonth != lastMonth) {
        if (Status st = AppendAverage(file, 'M', lastDate); !st.ok()) return st;
      }
      if (Status st = AppendPrice(file, rec); !st.ok()) return st;
    }
  }
  // stored is set once the price file holds the record, even if updating the title extremes then
  // fails.
  if (stored) *stored = true;
  return StoreTitleExtremes(title, rec.Kurs);
}

bool WidenTitleExtremes(TitleNode& title, const Float48& kurs) {
  // Changes only the node in memory; WriteTitleExtremes writes both fields to the title file.
  double price = kurs.ToDouble();
  bool moved = false;
  if (price < title.KursMin.ToDouble()) {
    title.KursMin = kurs;
    moved = true;
  }
  if (price > title.KursMax.ToDouble()) {
    title.KursMax = kurs;
    moved = true;
  }
  return moved;
}

Status WriteTitleExtremes(const TitleNode& title) {
  TitleRecord rec;
  // The record is read fresh by RecordNumber, so its other fields keep the file's values.
  if (Status st = ReadTitle(title.RecordNumber, rec); !st.ok()) return st;
  rec.KursMin = title.KursMin;
  rec.KursMax = title.KursMax;
  return RewriteTitle(rec);
}

Status StoreTitleExtremes(TitleNode& title, const Float48& kurs) {
  double price = kurs.ToDouble();
  Status result;
  if (price < title.KursMin.ToDouble()) {
    title.KursMin = kurs;
    Status st = UpdateTitleExtreme(title, kurs, true);
    // The first error is kept, but a failed minimum update does not stop the maximum from being
    // tried.
    if (result.ok()) result = std::move(st);
  }
  if (price > title.KursMax.ToDouble()) {
    title.KursMax = kurs;
    Status st = UpdateTitleExtreme(title, kurs, false);
    if (result.ok()) result = std::move(st);
  }
  return result;
}

}  // namespace zov
