#include "store/price_file_cache.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/result_codes.h"
#include "store/dates.h"
#include "store/float48.h"
#include "store/lists.h"

namespace zov {
namespace {

constexpr std::int32_t kTailBlock = 256;  // records read when a file opens

std::size_t FileLimit(std::size_t wanted) {
  std::size_t limit = OpenFileLimit();
  if (limit == 0) return wanted;
  // Leave most descriptors to the rest of the program.
  std::size_t allowed = limit / 4;
  return std::max<std::size_t>(1, std::min(wanted, allowed));
}

}  // namespace

struct PriceFileCache::Entry {
  const void* Key = nullptr;
  PriceFile File;
  std::int32_t Count = 0;
  // The records from TailStart to the end: at least the last one and
  // every record after the last weekly and the last monthly average.
  std::int32_t TailStart = 0;
  std::vector<PriceRecord> Tail;
  std::int32_t LastW = -1, LastM = -1;  // positions, -1 for none
  std::uint64_t LastUse = 0;

  const PriceRecord& At(std::int32_t pos) const { return Tail[static_cast<std::size_t>(pos - TailStart)]; }
  void Trim() {
    std::int32_t keep = (LastW < 0 || LastM < 0) ? 0 : std::min(LastW, LastM);
    keep = std::min(keep, Count - 1);
    if (keep - TailStart < kTailBlock) return;
    Tail.erase(Tail.begin(), Tail.begin() + (keep - TailStart));
    TailStart = keep;
  }
};

PriceFileCache::PriceFileCache(std::size_t capacity) : capacity_(FileLimit(capacity)) {}

PriceFileCache::~PriceFileCache() { CloseAll(); }

void PriceFileCache::CloseAll() {
  byKey_.clear();
  current_ = nullptr;
}

void PriceFileCache::Drop(const void* key) {
  auto it = byKey_.find(key);
  if (it == byKey_.end()) return;
  if (current_ == it->second.get()) current_ = nullptr;
  byKey_.erase(it);
}

std::int32_t PriceFileCache::Count() const { return current_ ? current_->Count : 0; }

int PriceFileCache::Use(const void* key, const std::string& osPath) {
  ++clock_;
  if (current_ && current_->Key == key) {
    current_->LastUse = clock_;
    return 0;
  }
  auto it = byKey_.find(key);
  if (it != byKey_.end()) {
    current_ = it->second.get();
    current_->LastUse = clock_;
    return 0;
  }
  current_ = nullptr;
  if (byKey_.size() >= capacity_) {
    auto oldest = std::min_element(byKey_.begin(), byKey_.end(),
                                   [](const auto& a, const auto& b) { return a.second->LastUse < b.second->LastUse; });
    byKey_.erase(oldest);
  }
  auto e = std::make_unique<Entry>();
  e->Key = key;
  int fd = -1;
  if (int rc = OpenFileForWriting(osPath, WriteOpen::Existing, fd); rc != 0) return rc;
  e->File.Fd = fd;
  e->File.OsPathName = osPath;
  if (int rc = Load(*e); rc != 0) return rc;
  e->LastUse = clock_;
  current_ = e.get();
  byKey_.emplace(key, std::move(e));
  return 0;
}

int PriceFileCache::Load(Entry& e) {
  int rc = PriceRecordCount(e.File, e.Count);
  if (rc != 0) return rc;
  e.LastW = e.LastM = -1;
  std::int32_t start = std::max<std::int32_t>(0, e.Count - kTailBlock);
  auto readFrom = [&](std::int32_t first) {
    e.TailStart = first;
    e.Tail.resize(static_cast<std::size_t>(e.Count - first));
    std::int32_t got = 0;
    int r = ReadPriceBlock(e.File, first, e.Count - first, e.Tail.data(), got);
    if (r != 0) return r;
    return got == e.Count - first ? 0 : kReadPastEnd;
  };
  if ((rc = readFrom(start)) != 0) return rc;
  for (std::int32_t p = e.Count - 1; p >= start; --p) {
    char kind = e.At(p).Kurstyp;
    if (kind == 'W' && e.LastW < 0) e.LastW = p;
    if (kind == 'M' && e.LastM < 0) e.LastM = p;
  }
  if (start == 0 || (e.LastW >= 0 && e.LastM >= 0)) return 0;
  // An average lies further back: search for it and keep all after it.
  for (char kind : {'W', 'M'}) {
    std::int32_t& last = kind == 'W' ? e.LastW : e.LastM;
    if (last >= 0) continue;
    std::int32_t pos = start - 1;
    PriceRecord found;
    rc = FindLastOfKind(e.File, kind, pos, found);
    if (rc == 0) last = pos;
    else if (rc != kNoSuchRecord) return rc;
  }
  std::int32_t first = (e.LastW < 0 || e.LastM < 0) ? 0 : std::min(e.LastW, e.LastM);
  return readFrom(first);
}

int PriceFileCache::Write(Entry& e, const PriceRecord& rec, std::int32_t pos) {
  int rc = WriteRecordAt(e.File.Fd, &rec, sizeof rec, static_cast<std::int64_t>(pos) * kPriceRecordSize);
  if (rc != 0) return rc;
  if (pos == e.Count) {
    e.Tail.push_back(rec);
    ++e.Count;
    if (rec.Kurstyp == 'W') e.LastW = pos;
    if (rec.Kurstyp == 'M') e.LastM = pos;
    e.Trim();
  } else {
    e.Tail[static_cast<std::size_t>(pos - e.TailStart)] = rec;
  }
  return 0;
}

// The average of the daily records after the last record of `kind`, in
// Float48 arithmetic, appended dated `datum`.
int PriceFileCache::AppendAverage(Entry& e, char kind, std::string_view datum) {
  std::int32_t after = kind == 'W' ? e.LastW : e.LastM;
  double sum = 0.0;
  int count = 0;
  for (std::int32_t p = after + 1; p < e.Count; ++p) {
    const PriceRecord& r = e.At(p);
    if (r.Kurstyp != 'T') continue;
    sum = Float48Add(sum, r.Kurs.ToDouble());
    ++count;
  }
  if (count == 0) return 0;
  Float48 value;
  int rc = EncodeFloat48(Float48Div(sum, static_cast<double>(count)), value);
  if (rc != 0) return rc;
  return Write(e, MakePriceRecord(datum, value, kind), e.Count);
}

int PriceFileCache::AppendDaily(TitleNode& title, const PriceRecord& rec, AppendVariant variant, bool* stored) {
  if (stored) *stored = false;
  if (!current_) return kNotOpen;
  Entry& e = *current_;
  int rc = 0;
  if (e.Count == 0) {
    rc = Write(e, rec, 0);
  } else {
    std::string_view newDate = rec.Datum.View();
    const PriceRecord last = e.At(e.Count - 1);
    std::string_view lastDate = last.Datum.View();
    if (newDate < lastDate) return 0;
    if (newDate == lastDate) {
      if (variant == AppendVariant::Import) return 0;
      rc = Write(e, rec, e.Count - 1);
    } else {
      if (IsNewWeek(newDate, lastDate) == 1) rc = AppendAverage(e, 'W', lastDate);
      std::string_view newMonth = newDate.size() >= 6 ? newDate.substr(4, 2) : std::string_view();
      std::string_view lastMonth = lastDate.size() >= 6 ? lastDate.substr(4, 2) : std::string_view();
      if (rc == 0 && newMonth != lastMonth) rc = AppendAverage(e, 'M', lastDate);
      if (rc == 0) rc = Write(e, rec, e.Count);
    }
  }
  if (rc != 0) {
    // What reached the file is no longer sure: read it anew next time.
    Drop(e.Key);
    return rc;
  }
  if (stored) *stored = true;
  return StoreTitleExtremes(title, rec.Kurs);
}

}  // namespace zov
