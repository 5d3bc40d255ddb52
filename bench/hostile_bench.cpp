// A price file of 1 GiB that is mostly a hole (a sparse file: records of
// zeros) with a few weeks of real prices at its end: how long the price
// correction takes to show its rows and to write them back.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "maintenance/price_correction.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/dates.h"
#include "store/lists.h"
#include "store/price_file.h"

namespace {

using namespace zov;

constexpr std::int64_t kSparseBytes = std::int64_t{1} << 30;

const std::string& SparseFolder() {
  static std::string folder = [] {
    char tmpl[] = "/tmp/zov_hostile_bench_XXXXXX";
    std::string dir = mkdtemp(tmpl) ? tmpl : "/tmp";
    std::atexit([] { std::filesystem::remove_all(SparseFolder()); });
    return dir;
  }();
  SetConfigDefaults(Data().Config);
  Data().Config.TitlePath.Set(folder + "/");
  Data().Config.PricePath.Set(folder + "/");
  return folder;
}

// 1 GiB of zero records, then 30 business days of prices with their
// weekly and monthly averages (`withTail`), or nothing else.
void MakeSparse(const char* dosName, bool withTail) {
  const std::string path = SparseFolder() + "/" + dosName + ".KRS";
  std::filesystem::remove(path);
  int fd = open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd < 0 || ftruncate(fd, kSparseBytes) != 0) std::abort();
  close(fd);
  if (!withTail) return;
  PriceFile f;
  if (OpenPriceFile(dosName, f) != 0) std::abort();
  TitleNode node;  // extremes wide enough: no title file to update
  (void)EncodeFloat48(1e30, node.KursMax);
  std::string day = "19910603";
  for (int k = 0; k < 30; ++k, day = NextBusinessDay(day)) {
    Float48 kurs;
    (void)EncodeFloat48(100.0 + k, kurs);
    PriceRecord rec = MakePriceRecord(day, kurs, 'T');
    (void)AppendDailyPrice(f, node, rec, AppendVariant::Entry);
  }
}

// The correction dialog up to showing its rows.
void BM_CorrectionRowsOfSparse1GiB(benchmark::State& state) {
  const bool withTail = state.range(0) != 0;
  MakeSparse("SPARSE", withTail);
  for (auto _ : state) {
    PriceFile f;
    if (OpenPriceFile("SPARSE", f) != 0) state.SkipWithError("open");
    CorrectionRows rows;
    (void)FillCorrectionRows(f, rows);
    if (rows.Count != (withTail ? kCorrectionRows : 0)) state.SkipWithError("rows");
  }
}
BENCHMARK(BM_CorrectionRowsOfSparse1GiB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// Shown and written back unchanged (a new file of 1 GiB).
void BM_CorrectionWriteBackOfSparse1GiB(benchmark::State& state) {
  MakeSparse("SPARSE", true);
  for (auto _ : state) {
    PriceFile f;
    if (OpenPriceFile("SPARSE", f) != 0) state.SkipWithError("open");
    CorrectionRows rows;
    (void)FillCorrectionRows(f, rows);
    if (WriteBackCorrection(f, rows) != 0) state.SkipWithError("write-back");
  }
  std::filesystem::remove(SparseFolder() + "/SPARSE.KRS");
}
BENCHMARK(BM_CorrectionWriteBackOfSparse1GiB)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
