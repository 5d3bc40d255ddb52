#include "store/price_file_cache.h"

#include <algorithm>

#include "base/cp437.h"
#include "platform/files/files.h"
#include "platform/files/result_codes.h"
#include "store/dates.h"
#include "store/float48.h"
#include "store/lists.h"

namespace zov {
namespace {

constexpr std::int32_t kTailRead = 256;  // records read when a file is first used
// Records held over all files at most (8 MiB): with many titles each
// title's block is shorter, so that memory stays flat.
constexpr std::size_t kHeldBudget = std::size_t{1} << 19;
constexpr std::size_t kSmallestBlock = 32;

std::size_t FileLimit(std::size_t wanted) {
  std::size_t limit = OpenFileLimit();
  if (limit == 0) return std::max<std::size_t>(1, wanted);
  // Leave most descriptors to the rest of the program.
  std::size_t allowed = limit / 4;
  return std::max<std::size_t>(1, std::min(wanted, allowed));
}

}  // namespace

struct PriceFileCache::Entry {
  const void* Key = nullptr;
  std::string OsPath;
  TitleNode* Title = nullptr;
  PriceFile File;
  std::list<Entry*>::iterator OpenPos;
  bool Loaded = false;         // the state below is the file's
  std::int64_t Bytes = 0;      // the file's size (a torn last record included)
  std::int32_t Written = 0;    // whole records in the file
  std::int32_t Count = 0;      // Written + Held
  PriceRecord Last;            // record Count - 1 (when Count > 0)
  // The daily prices after the last weekly and the last monthly average,
  // summed oldest first in six-byte-real arithmetic as the averages are.
  double SumW = 0.0, SumM = 0.0;
  std::int32_t DaysW = 0, DaysM = 0;
  std::vector<PriceRecord> Held;
  // The title's extremes moved since its last update in TITEL.DAT, which
  // still holds StoredMin/StoredMax.
  bool ExtremesHeld = false;
  Float48 StoredMin, StoredMax;
};

PriceFileCache::PriceFileCache(std::size_t capacity, std::int32_t blockRecords)
    : capacity_(FileLimit(capacity)), block_(std::clamp<std::int32_t>(blockRecords, 3, kBlockRecords)) {}

PriceFileCache::~PriceFileCache() { CloseAll(); }

std::int32_t PriceFileCache::Count() const { return current_ ? current_->Count : 0; }

std::size_t PriceFileCache::HeldRecords() const {
  std::size_t n = 0;
  for (const auto& [key, e] : byKey_) n += e->Held.size();
  return n;
}

std::vector<HeldWriteFailure> PriceFileCache::TakeFailures() {
  std::vector<HeldWriteFailure> out;
  out.swap(failures_);
  return out;
}

void PriceFileCache::Flush() {
  for (auto& [key, e] : byKey_)
    if (e->Loaded && (!e->Held.empty() || e->ExtremesHeld)) (void)WriteHeld(*e);  // failures recorded inside
}

void PriceFileCache::CloseAll() {
  Flush();
  open_.clear();
  byKey_.clear();  // closes the files (every record went out with a write whose error was recorded)
  current_ = nullptr;
}

void PriceFileCache::CloseFd(Entry& e) {
  if (!e.File.IsOpen()) return;
  ClosePriceFile(e.File);
  open_.erase(e.OpenPos);
}

// The code of a step on the entry's file as a Status that names it.
Status PriceFileCache::Result(int code, FileAction action, const Entry& e) {
  return code == kOk ? Status() : Status(code, action, FileKind::PriceFile, Utf8ToCp437(e.OsPath));
}

Status PriceFileCache::OpenFd(Entry& e) {
  if (e.File.IsOpen()) {
    open_.splice(open_.end(), open_, e.OpenPos);
    return {};
  }
  while (!open_.empty() && open_.size() >= capacity_) CloseFd(*open_.front());
  int fd = -1;
  if (int rc = OpenFileForWriting(e.OsPath, WriteOpen::Existing, fd); rc != 0) return Result(rc, FileAction::Open, e);
  e.File.Fd = fd;
  e.File.Shown = Utf8ToCp437(e.OsPath);
  e.OpenPos = open_.insert(open_.end(), &e);
  return {};
}

Status PriceFileCache::Use(const void* key, const std::string& osPath) {
  ++clock_;
  if (current_ && current_->Key == key && current_->Loaded) return {};
  current_ = nullptr;
  auto it = byKey_.find(key);
  if (it == byKey_.end()) {
    auto fresh = std::make_unique<Entry>();
    fresh->Key = key;
    it = byKey_.emplace(key, std::move(fresh)).first;
  }
  Entry& e = *it->second;
  if (!e.Loaded) {
    e.OsPath = osPath;
    if (Status st = Load(e); !st.ok()) {
      CloseFd(e);
      return st;
    }
  }
  current_ = &e;
  return {};
}

Status PriceFileCache::Load(Entry& e) {
  e.Loaded = false;
  e.Held.clear();
  e.ExtremesHeld = false;
  e.SumW = e.SumM = 0.0;
  e.DaysW = e.DaysM = 0;
  if (Status st = OpenFd(e); !st.ok()) return st;
  if (int rc = FileSize(e.File.Fd, e.Bytes); rc != 0) return Result(rc, FileAction::Read, e);
  e.Written = e.Count = static_cast<std::int32_t>(e.Bytes / static_cast<std::int64_t>(kPriceRecordSize));
  if (e.Count == 0) {
    e.Loaded = true;
    return {};
  }
  const std::int32_t start = std::max<std::int32_t>(0, e.Count - kTailRead);
  std::vector<PriceRecord> tail(static_cast<std::size_t>(e.Count - start));
  std::int32_t got = 0;
  if (Status st = ReadPriceBlock(e.File, start, e.Count - start, tail.data(), got); !st.ok()) return st;
  if (got != e.Count - start) return Result(kReadPastEnd, FileAction::Read, e);
  e.Last = tail.back();
  std::int32_t lastW = -1, lastM = -1;
  for (std::int32_t p = e.Count - 1; p >= start; --p) {
    char kind = tail[static_cast<std::size_t>(p - start)].Kurstyp;
    if (kind == 'W' && lastW < 0) lastW = p;
    if (kind == 'M' && lastM < 0) lastM = p;
  }
  // An average further back: search for it.
  for (char kind : {'W', 'M'}) {
    std::int32_t& last = kind == 'W' ? lastW : lastM;
    if (last >= 0 || start == 0) continue;
    std::int32_t pos = start - 1;
    PriceRecord found;
    Status st = FindLastOfKind(e.File, kind, pos, found);
    if (st.ok()) last = pos;
    else if (st != kNoSuchRecord) return st;
  }
  auto add = [&](std::int32_t pos, const PriceRecord& r) {
    if (r.Kurstyp != 'T') return;
    double v = r.Kurs.ToDouble();
    if (pos > lastW) e.SumW = Float48Add(e.SumW, v), ++e.DaysW;
    if (pos > lastM) e.SumM = Float48Add(e.SumM, v), ++e.DaysM;
  };
  const std::int32_t first = std::min(lastW, lastM) + 1;
  PriceRecord buf[kTailRead];
  for (std::int32_t p = first; p < start;) {
    std::int32_t want = std::min(kTailRead, start - p);
    if (Status st = ReadPriceBlock(e.File, p, want, buf, got); !st.ok()) return st;
    if (got != want) return Result(kReadPastEnd, FileAction::Read, e);
    for (std::int32_t i = 0; i < got; ++i) add(p + i, buf[i]);
    p += got;
  }
  for (std::int32_t p = std::max(first, start); p < e.Count; ++p) add(p, tail[static_cast<std::size_t>(p - start)]);
  e.Loaded = true;
  return {};
}

void PriceFileCache::Hold(Entry& e, const PriceRecord& rec) {
  e.Held.push_back(rec);
  ++e.Count;
  e.Last = rec;
  if (rec.Kurstyp == 'T') {
    double v = rec.Kurs.ToDouble();
    e.SumW = Float48Add(e.SumW, v);
    e.SumM = Float48Add(e.SumM, v);
    ++e.DaysW;
    ++e.DaysM;
  } else if (rec.Kurstyp == 'W') {
    e.SumW = 0.0;
    e.DaysW = 0;
  } else if (rec.Kurstyp == 'M') {
    e.SumM = 0.0;
    e.DaysM = 0;
  }
}

// The average of the daily records since the last record of `kind`,
// held dated `datum`.
Status PriceFileCache::HoldAverage(Entry& e, char kind, std::string_view datum) {
  double sum = kind == 'W' ? e.SumW : e.SumM;
  std::int32_t days = kind == 'W' ? e.DaysW : e.DaysM;
  if (days == 0) return {};
  Float48 value;
  if (int rc = EncodeFloat48(Float48Div(sum, static_cast<double>(days)), value); rc != 0)
    return Result(rc, FileAction::Write, e);
  Hold(e, MakePriceRecord(datum, value, kind));
  return {};
}

void PriceFileCache::Fail(Entry& e, int code) {
  HeldWriteFailure f;
  f.Title = e.Title;
  f.OsPath = e.OsPath;
  f.Code = code;
  for (const PriceRecord& r : e.Held)
    if (r.Kurstyp == 'T') ++f.LostDaily;
  failures_.push_back(std::move(f));
  // The title's extremes follow what reached the files again.
  if (e.ExtremesHeld && e.Title) {
    e.Title->KursMin = e.StoredMin;
    e.Title->KursMax = e.StoredMax;
  }
  e.Held.clear();
  e.ExtremesHeld = false;
  e.Loaded = false;  // what reached the file is no longer sure: read it anew when used
  CloseFd(e);
  if (current_ == &e) current_ = nullptr;
}

Status PriceFileCache::WriteHeld(Entry& e) {
  if (!e.Held.empty()) {
    Status st = OpenFd(e);
    if (st.ok())
      st = Result(WriteRecordsAt(e.File.Fd, e.Held.data(), e.Held.size() * kPriceRecordSize,
                                 static_cast<std::int64_t>(e.Written) * static_cast<std::int64_t>(kPriceRecordSize),
                                 e.Bytes),
                  FileAction::Write, e);
    if (!st.ok()) {
      Fail(e, st.code());
      return st;
    }
    e.Written = e.Count;
    e.Bytes = std::max(e.Bytes, static_cast<std::int64_t>(e.Written) * static_cast<std::int64_t>(kPriceRecordSize));
    e.Held.clear();
  }
  if (e.ExtremesHeld && e.Title) {
    e.ExtremesHeld = false;
    if (Status st = WriteTitleExtremes(*e.Title); !st.ok()) {
      failures_.push_back(HeldWriteFailure{e.Title, e.OsPath, st.code(), 0});
      return st;
    }
  }
  return {};
}

// A price of the last stored date replaces it (the entry's way): what is
// held goes out first, the record is written in place and the sums are
// read anew.
Status PriceFileCache::ReplaceLast(Entry& e, TitleNode& title, const PriceRecord& rec) {
  if (Status st = WriteHeld(e); !st.ok()) return st;
  Status st = OpenFd(e);
  if (st.ok())
    st = Result(WriteRecordsAt(e.File.Fd, &rec, sizeof rec,
                               static_cast<std::int64_t>(e.Written - 1) * static_cast<std::int64_t>(kPriceRecordSize),
                               e.Bytes),
                FileAction::Write, e);
  if (st.ok()) st = Load(e);
  if (!st.ok()) {
    Fail(e, st.code());
    return st;
  }
  return StoreTitleExtremes(title, rec.Kurs);
}

Status PriceFileCache::AppendDaily(TitleNode& title, const PriceRecord& rec, AppendVariant variant, bool* stored) {
  if (stored) *stored = false;
  if (!current_ || !current_->Loaded) return Status(kNotOpen, FileAction::Write, FileKind::PriceFile, "");
  Entry& e = *current_;
  e.Title = &title;
  const std::string_view newDate = rec.Datum.View();
  if (e.Count > 0) {
    std::string_view lastDate = e.Last.Datum.View();
    if (newDate < lastDate) return {};
    if (newDate == lastDate) {
      if (variant == AppendVariant::Import) return {};
      Status st = ReplaceLast(e, title, rec);
      if (st.ok() && stored) *stored = true;
      return st;
    }
  }
  // Room for the record and the two averages it may close.
  const std::size_t block = std::min(std::max(kHeldBudget / std::max<std::size_t>(1, byKey_.size()), kSmallestBlock),
                                     static_cast<std::size_t>(block_));
  if (e.Held.size() + 3 > block) {
    if (Status st = WriteHeld(e); !st.ok()) return st;
  }
  if (e.Count > 0) {
    // A failing average leaves nothing of the record held.
    const PriceRecord last = e.Last;
    const std::int32_t count = e.Count, daysW = e.DaysW, daysM = e.DaysM;
    const double sumW = e.SumW, sumM = e.SumM;
    std::string_view lastDate = last.Datum.View();
    Status st;
    if (IsNewWeek(newDate, lastDate) == 1) st = HoldAverage(e, 'W', lastDate);
    std::string_view newMonth = newDate.size() >= 6 ? newDate.substr(4, 2) : std::string_view();
    std::string_view lastMonth = lastDate.size() >= 6 ? lastDate.substr(4, 2) : std::string_view();
    if (st.ok() && newMonth != lastMonth) st = HoldAverage(e, 'M', lastDate);
    if (!st.ok()) {
      e.Held.resize(e.Held.size() - static_cast<std::size_t>(e.Count - count));
      e.Count = count;
      e.Last = last;
      e.SumW = sumW, e.SumM = sumM, e.DaysW = daysW, e.DaysM = daysM;
      return st;
    }
  }
  Hold(e, rec);
  const Float48 oldMin = title.KursMin, oldMax = title.KursMax;
  if (WidenTitleExtremes(title, rec.Kurs) && !e.ExtremesHeld) {
    e.ExtremesHeld = true;
    e.StoredMin = oldMin;
    e.StoredMax = oldMax;
  }
  if (stored) *stored = true;
  return {};
}

}  // namespace zov
