#include "store/price_file.h"

#include <cstring>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/result_codes.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/dates.h"
#include "store/lists.h"
#include "store/title_file.h"

namespace zov {
namespace {

constexpr std::int32_t kFindBlock = 256;          // records of the first backward read
constexpr std::int32_t kLargestFindBlock = 16384;  // the most read backwards at once

[[nodiscard]] int WriteRecord(int fd, const PriceRecord& rec, std::int32_t pos) {
  return WriteRecordAt(fd, &rec, sizeof rec, static_cast<std::int64_t>(pos) * kPriceRecordSize);
}

// Average of the daily records after `after` up to `last` (positions), in
// Float48 arithmetic; count 0 when there are none.
[[nodiscard]] int AverageOfDaily(const PriceFile& file, std::int32_t after, std::int32_t last, double& avg,
                   int& count) {
  double sum = 0.0;
  count = 0;
  PriceRecord buf[kFindBlock];
  for (std::int32_t p = after + 1; p <= last;) {
    std::int32_t want = std::min<std::int32_t>(kFindBlock, last - p + 1);
    std::int32_t got = 0;
    int rc = ReadPriceBlock(file, p, want, buf, got);
    if (rc != 0) return rc;
    if (got < want) return kReadPastEnd;
    for (std::int32_t i = 0; i < got; ++i) {
      if (buf[i].Kurstyp == 'T') {
        sum = Float48Add(sum, buf[i].Kurs.ToDouble());
        ++count;
      }
    }
    p += got;
  }
  if (count > 0) avg = Float48Div(sum, static_cast<double>(count));
  return 0;
}

// Appends the average of the daily records after the last record of
// `kind` (up to the current last record), dated `datum`.
[[nodiscard]] int AppendAverage(PriceFile& file, char kind, std::string_view datum) {
  std::int32_t n = 0;
  int rc = PriceRecordCount(file, n);
  if (rc != 0) return rc;
  std::int32_t pos = n - 1;
  PriceRecord found;
  rc = FindLastOfKind(file, kind, pos, found);
  if (rc == kNoSuchRecord) pos = -1;
  else if (rc != 0) return rc;
  double avg = 0.0;
  int count = 0;
  rc = AverageOfDaily(file, pos, n - 1, avg, count);
  if (rc != 0 || count == 0) return rc;
  Float48 value;
  rc = EncodeFloat48(avg, value);
  if (rc != 0) return rc;
  return AppendPrice(file, MakePriceRecord(datum, value, kind));
}

[[nodiscard]] int UpdateTitleExtreme(TitleNode& title, const Float48& value, bool isMin) {
  TitleRecord rec;
  int rc = ReadTitle(title.RecordNumber, rec);
  if (rc != 0) return rc;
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

PriceFile::PriceFile(PriceFile&& o) noexcept : Fd(o.Fd), OsPathName(std::move(o.OsPathName)) {
  o.Fd = -1;
}

PriceFile& PriceFile::operator=(PriceFile&& o) noexcept {
  if (this != &o) {
    ClosePriceFile(*this);
    Fd = o.Fd;
    OsPathName = std::move(o.OsPathName);
    o.Fd = -1;
  }
  return *this;
}

PriceFile::~PriceFile() { ClosePriceFile(*this); }

bool DosNameSafe(std::string_view name) {
  if (name.empty()) return false;
  if (name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    auto b = static_cast<unsigned char>(c);
    if (b < 32 || b == 127 || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

int PriceFilePath(std::string_view priceDir, std::string_view dosName, std::string& cp437Path) {
  if (!DosNameSafe(dosName)) return kFileNotFound;
  cp437Path = DirectoryPrefix(priceDir);
  cp437Path += dosName;
  cp437Path += kPriceFileExtension;
  return 0;
}

int OpenPriceFile(std::string_view dosName, PriceFile& file, FileOpenMode mode) {
  ClosePriceFile(file);
  std::string path;
  int rc = Data().PriceFilePath(dosName, path);
  if (rc != 0) return rc;
  return OpenRecordFile(path, file, mode);
}

int OpenRecordFile(std::string_view cp437Path, PriceFile& file, FileOpenMode mode) {
  ClosePriceFile(file);
  std::string os = OsPath(cp437Path);
  if (os.empty()) return kFileNotFound;
  int fd = -1;
  if (mode == FileOpenMode::ReadOnly) {
    if (int rc = OpenFileForReading(os, fd); rc != 0) return rc;
  } else {
    WriteOpen how = mode == FileOpenMode::CreateEmpty    ? WriteOpen::Scratch
                    : mode == FileOpenMode::OpenOrCreate ? WriteOpen::OpenOrCreate
                                                         : WriteOpen::Existing;
    int rc = OpenFileForWriting(os, how, fd);
    // A price file that may only be read is still there to be read (charts,
    // analysis); a write to it then fails and is reported.
    if (rc != 0 && mode != FileOpenMode::CreateEmpty && FileMayOnlyBeRead(os)) rc = OpenFileForReading(os, fd);
    if (rc != 0) return rc;
  }
  file.Fd = fd;
  file.OsPathName = os;
  return 0;
}

void ClosePriceFile(PriceFile& file) {
  // Every record went out with its own write, whose error was reported
  // (a file that replaces another is synced first); the close has nothing
  // to add.
  (void)CloseFile(file.Fd);
  file.OsPathName.clear();
}

int ReopenIfReplaced(PriceFile& file) {
  if (file.Fd < 0) return kNotOpen;
  FileStamp open = StampOfFile(file.Fd), named = StampOfPath(file.OsPathName);
  if (open.Device == named.Device && open.Inode == named.Inode) return 0;
  std::string os = file.OsPathName;
  ClosePriceFile(file);
  int fd = -1;
  int rc = OpenFileForWriting(os, WriteOpen::Existing, fd);
  if (rc != 0) return rc;
  file.Fd = fd;
  file.OsPathName = os;
  return 0;
}

int PriceRecordCount(const PriceFile& file, std::int32_t& count) {
  if (file.Fd < 0) return kNotOpen;
  std::int64_t size = 0;
  if (int rc = FileSize(file.Fd, size); rc != 0) return rc;
  count = static_cast<std::int32_t>(size / static_cast<std::int64_t>(kPriceRecordSize));
  return 0;
}

int TruncatePriceFile(PriceFile& file, std::int32_t count) {
  if (file.Fd < 0) return kNotOpen;
  if (count < 0) return kNoSuchRecord;
  return TruncateFile(file.Fd, static_cast<std::int64_t>(count) * static_cast<std::int64_t>(kPriceRecordSize));
}

int SyncPriceFile(PriceFile& file) {
  if (file.Fd < 0) return kNotOpen;
  return SyncFile(file.Fd);
}

int ReadPriceBlock(const PriceFile& file, std::int32_t first, std::int32_t count,
                   PriceRecord* out, std::int32_t& got) {
  got = 0;
  if (file.Fd < 0) return kNotOpen;
  if (first < 0 || count <= 0) return 0;
  std::size_t have = 0;
  if (int rc = ReadAt(file.Fd, out, static_cast<std::size_t>(count) * kPriceRecordSize,
                      static_cast<std::int64_t>(first) * kPriceRecordSize, have);
      rc != 0)
    return rc;
  got = static_cast<std::int32_t>(have / kPriceRecordSize);
  return 0;
}

int ReadPrice(const PriceFile& file, std::int32_t pos, PriceRecord& rec) {
  if (file.Fd < 0) return kNotOpen;
  if (pos < 0) return kNoSuchRecord;
  PriceRecord tmp;
  std::int32_t got = 0;
  int rc = ReadPriceBlock(file, pos, 1, &tmp, got);
  if (rc != 0) return rc;
  if (got != 1) return kNoSuchRecord;
  rec = tmp;
  return 0;
}

int AppendPrice(PriceFile& file, const PriceRecord& rec) {
  std::int32_t n = 0;
  int rc = PriceRecordCount(file, n);
  if (rc != 0) return rc;
  // A partial tail record (interrupted write) is overwritten.
  return WriteRecord(file.Fd, rec, n);
}

int WritePriceAt(PriceFile& file, std::int32_t pos, const PriceRecord& rec) {
  std::int32_t n = 0;
  int rc = PriceRecordCount(file, n);
  if (rc != 0) return rc;
  if (pos < 0 || pos >= n) return kNoSuchRecord;
  return WriteRecord(file.Fd, rec, pos);
}

int FindLastOfKind(const PriceFile& file, char kind, std::int32_t& pos, PriceRecord& rec) {
  std::int32_t n = 0;
  int rc = PriceRecordCount(file, n);
  if (rc != 0) return rc;
  if (pos >= n) pos = n - 1;
  // The blocks grow as the search goes back: the usual search ends in the
  // first, a long way back (or a file without such a record) costs few reads.
  PriceRecord near[kFindBlock];
  std::vector<PriceRecord> far;
  for (std::int32_t size = kFindBlock; pos >= 0; size = std::min(size * 2, kLargestFindBlock)) {
    std::int32_t first = std::max<std::int32_t>(0, pos - size + 1);
    std::int32_t want = pos - first + 1;
    PriceRecord* buf = near;
    if (want > kFindBlock) {
      far.resize(static_cast<std::size_t>(want));
      buf = far.data();
    }
    std::int32_t got = 0;
    rc = ReadPriceBlock(file, first, want, buf, got);
    if (rc != 0) return rc;
    if (got < want) return kNoSuchRecord;  // the file shrank under us
    for (std::int32_t i = want - 1; i >= 0; --i, --pos) {
      if (buf[i].Kurstyp == kind) {
        rec = buf[i];
        return 0;
      }
    }
  }
  pos = -1;
  return kNoSuchRecord;
}

int CutAppendedPrice(PriceFile& file, std::int32_t floor, std::string_view dateKey, const Float48& kurs,
                     bool& cut) {
  cut = false;
  std::int32_t n = 0;
  int rc = PriceRecordCount(file, n);
  std::int32_t found = -1;
  PriceRecord buf[kFindBlock];
  for (std::int32_t top = n; rc == 0 && found < 0 && top > floor;) {
    std::int32_t first = std::max(floor, top - kFindBlock);
    std::int32_t got = 0;
    rc = ReadPriceBlock(file, first, top - first, buf, got);
    if (rc == 0 && got != top - first) rc = kReadPastEnd;
    for (std::int32_t i = got - 1; rc == 0 && i >= 0; --i) {
      if (buf[i].Datum.View() == dateKey && buf[i].Kurs == kurs) {
        found = first + i;
        break;
      }
    }
    top = first;
  }
  if (rc != 0 || found < 0) return rc;
  std::int32_t cutAt = found;
  PriceRecord before;
  for (int back = 0; back < 2 && cutAt - 1 >= floor; ++back) {
    if (ReadPrice(file, cutAt - 1, before) != 0) break;
    if (before.Kurstyp != 'W' && before.Kurstyp != 'M') break;
    --cutAt;
  }
  rc = TruncatePriceFile(file, cutAt);
  if (rc == 0) cut = true;
  return rc;
}

int AppendDailyPrice(PriceFile& file, TitleNode& title, const PriceRecord& rec,
                     AppendVariant variant, bool* stored) {
  if (stored) *stored = false;
  std::int32_t n = 0;
  int rc = PriceRecordCount(file, n);
  if (rc != 0) return rc;
  if (n == 0) {
    rc = AppendPrice(file, rec);
    if (rc != 0) return rc;
  } else {
    PriceRecord last;
    rc = ReadPrice(file, n - 1, last);
    if (rc != 0) return rc;
    std::string_view newDate = rec.Datum.View();
    std::string_view lastDate = last.Datum.View();
    if (newDate < lastDate) return 0;
    if (newDate == lastDate) {
      if (variant == AppendVariant::Import) return 0;
      rc = WritePriceAt(file, n - 1, rec);
      if (rc != 0) return rc;
    } else {
      if (IsNewWeek(newDate, lastDate) == 1) {
        rc = AppendAverage(file, 'W', lastDate);
        if (rc != 0) return rc;
      }
      std::string_view newMonth = newDate.size() >= 6 ? newDate.substr(4, 2) : std::string_view();
      std::string_view lastMonth = lastDate.size() >= 6 ? lastDate.substr(4, 2) : std::string_view();
      if (newMonth != lastMonth) {
        rc = AppendAverage(file, 'M', lastDate);
        if (rc != 0) return rc;
      }
      rc = AppendPrice(file, rec);
      if (rc != 0) return rc;
    }
  }
  if (stored) *stored = true;
  return StoreTitleExtremes(title, rec.Kurs);
}

bool WidenTitleExtremes(TitleNode& title, const Float48& kurs) {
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

int WriteTitleExtremes(const TitleNode& title) {
  TitleRecord rec;
  int rc = ReadTitle(title.RecordNumber, rec);
  if (rc != 0) return rc;
  rec.KursMin = title.KursMin;
  rec.KursMax = title.KursMax;
  return RewriteTitle(rec);
}

int StoreTitleExtremes(TitleNode& title, const Float48& kurs) {
  double price = kurs.ToDouble();
  int result = 0;
  if (price < title.KursMin.ToDouble()) {
    title.KursMin = kurs;
    int rc = UpdateTitleExtreme(title, kurs, true);
    if (result == 0) result = rc;
  }
  if (price > title.KursMax.ToDouble()) {
    title.KursMax = kurs;
    int rc = UpdateTitleExtreme(title, kurs, false);
    if (result == 0) result = rc;
  }
  return result;
}

}  // namespace zov
