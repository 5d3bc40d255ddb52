// The commands for scripts against the dialogs: `zov import` of a CSV of
// 200 000 lines for 100 titles next to the dialog's import of the same
// prices as a fixed-column listing, and `zov export` / `zov report` of a
// title with 10 000 prices.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "maintenance/price_import.h"
#include "maintenance/text_lines.h"
#include "platform/backends/scripted/headless.h"
#include "shell/command_line.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/dates.h"
#include "store/lists.h"
#include "store/title_file.h"

namespace zov {
namespace {

// 100 titles times 2000 days gives the 200 000 lines of each listing.
constexpr int kTitles = 100;
constexpr int kDays = 2000;        // 200 000 lines
constexpr int kLongSeries = 10000;  // prices of the export and report title

// Built once through Bench(): the constructor moves the working directory into a fresh temporary
// folder and fills it, and the destructor at program exit moves back and removes the folder.
struct CommandData {
  std::string dir;
  std::filesystem::path oldCwd;

  CommandData() {
    char tmpl[] = "/tmp/zov_command_bench_XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    dir = tmpl;
    oldCwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    SetConfigDefaults(Data().Config);
    Data().Config.TitlePath.Set(dir + "/");
    Data().Config.PricePath.Set(dir + "/");
    if (SaveConfig() != 0 || OpenTitleFile() != 0) std::abort();
    // t runs up to kTitles inclusive: "Aktie 000" to "Aktie 099" (AKT000 to AKT099, WPK 500000 to
    // 500099), plus one extra title "Lang" (LANG) at t = 100. Each title gets an empty .KRS file.
    for (int t = 0; t <= kTitles; ++t) {
      char name[32], dos[16], wpk[8];
      std::snprintf(name, sizeof name, t < kTitles ? "Aktie %03d" : "Lang", t);
      std::snprintf(dos, sizeof dos, t < kTitles ? "AKT%03d" : "LANG", t);
      std::snprintf(wpk, sizeof wpk, "%06d", 500000 + t);
      TitleRecord r = MakeNewTitleRecord(name, dos);
      r.WPK.Set(wpk);
      if (AppendTitle(r) != 0) std::abort();
      std::ofstream(dir + "/" + dos + ".KRS", std::ios::binary);
    }
    CloseTitleFile();
    // The same prices as a bank's CSV and as a fixed-column listing.
    std::ofstream csv(dir + "/bank.csv", std::ios::binary);
    std::ofstream fixed(dir + "/kurse.txt", std::ios::binary);
    csv << "Datum;WPK;Schlusskurs\n";
    std::string key = "19900102";
    for (int d = 0; d < kDays; ++d) {
      std::string date = KeyToScreenDate(key);
      for (int t = 0; t < kTitles; ++t) {
        // For example, t = 5 and d = 40 give 100 + 5 + 3 * 0.25 = 105.75.
        double price = 100.0 + t + (d % 37) * 0.25;
        char line[64];
        std::snprintf(line, sizeof line, "%s;%06d;%.2f\n", date.c_str(), 500000 + t, price);
        // Dots in the first eleven characters, where the date sits, stay as they are; the price's
        // decimal point becomes a comma. This CSV is imported without --decimal, whereas lang.csv
        // is imported with "--decimal .".
        for (char* c = line; *c; ++c)
          if (*c == '.' && c > line + 10) *c = ',';
        csv << line;
        // With a 10-character date, the WPK starts at column 12 and the price fills columns 19 to
        // 27, which are the columns the dialog profile reads.
        std::snprintf(line, sizeof line, "%s %06d %9.2f\r\n", date.c_str(), 500000 + t, price);
        fixed << line;
      }
      key = NextBusinessDay(key);
    }
    // One title with a long history, stored by the import itself.
    std::ofstream series(dir + "/lang.csv", std::ios::binary);
    // 10 000 business days from 1970, with prices cycling from 50 to 100 in steps of 0.5.
    key = "19700102";
    for (int d = 0; d < kLongSeries; ++d) {
      series << KeyToScreenDate(key) << ";" << 50 + (d % 101) * 0.5 << "\n";
      key = NextBusinessDay(key);
    }
    series.close();
    std::ostringstream out, err;
    // The Lang prices are stored by the import command itself; on failure the output and the first
    // 400 characters of the errors are printed before aborting.
    if (RunCommandLine({"import", "--csv", dir + "/lang.csv", "--title", "Lang", "--date-field", "1",
                        "--price-field", "2", "--decimal", ".", "--data", dir},
                       out, err) != kExitDone) {
      std::fprintf(stderr, "%s%s", out.str().c_str(), err.str().substr(0, 400).c_str());
      std::abort();
    }
    FreeTitleList(Data().Titles);
    CloseTitleFile();
  }
  ~CommandData() {
    std::filesystem::current_path(oldCwd);
    std::filesystem::remove_all(dir);
  }
  // Truncates the 100 AKT price files so that each import iteration writes the same prices into
  // empty files; LANG.KRS is left untouched.
  void EmptyPriceFiles() {
    for (int t = 0; t < kTitles; ++t) {
      char dos[32];
      std::snprintf(dos, sizeof dos, "/AKT%03d.KRS", t);
      std::ofstream(dir + dos, std::ios::binary | std::ios::trunc);
    }
  }
  // Appends "--data dir" to the arguments and discards the output. It frees the title list and
  // closes the title file left by the command, so the next command starts from the same state.
  int Command(const std::vector<std::string>& args) {
    std::ostringstream out, err;
    std::vector<std::string> a = args;
    a.push_back("--data");
    a.push_back(dir);
    int rc = RunCommandLine(a, out, err);
    FreeTitleList(Data().Titles);
    CloseTitleFile();
    benchmark::DoNotOptimize(out.str().size());
    return rc;
  }
};

// The folder is built at the first call, before any timed loop, and shared by all four benchmarks.
CommandData& Bench() {
  static CommandData data;
  return data;
}

// The dialog's way: the many-titles import on the (headless) screen.
void BM_DialogImport200k(benchmark::State& state) {
  CommandData& data = Bench();
  ImportProfile profile = MakeNewProfile();
  profile.DateColumn = 1;
  profile.DateFormat.Set("TT/MM/JJJJ");
  profile.WpkColumn = 12;
  profile.PriceFromColumn = 19;
  profile.PriceToColumn = 27;
  int taken = 0;
  for (auto _ : state) {
    state.PauseTiming();
    data.EmptyPriceFiles();
    // The profile's file name "kurse.txt" is relative, so the data folder must be the working
    // directory.
    std::filesystem::current_path(data.dir);
    // Loaded again in every iteration because the previous iteration freed the list and closed the
    // file.
    if (LoadConfig() != 0 || LoadTitleList() != 0) std::abort();
    headless::Start({.mouse = false});
    auto run = std::make_unique<ImportRun>();
    state.ResumeTiming();
    BeginImportRun(*run);
    run->Input.Profile = profile;
    run->Input.FileName = "kurse.txt";
    if (ImportListing(*run) != 0) std::abort();
    // Only the last iteration's count is reported.
    taken = run->Counts.Taken;
    state.PauseTiming();
    headless::Stop();
    run.reset();
    FreeTitleList(Data().Titles);
    CloseTitleFile();
    state.ResumeTiming();
  }
  state.counters["taken"] = taken;
}
// Fixed at 3 iterations, since each one imports 200 000 lines.
BENCHMARK(BM_DialogImport200k)->Unit(benchmark::kMillisecond)->Iterations(3);

// `zov import --csv` of the same prices (start-up of the command included).
void BM_CommandImport200k(benchmark::State& state) {
  CommandData& data = Bench();
  for (auto _ : state) {
    state.PauseTiming();
    data.EmptyPriceFiles();
    state.ResumeTiming();
    // The field numbers match the CSV columns written above: date 1, WPK 2, price 3.
    if (data.Command({"import", "--csv", data.dir + "/bank.csv", "--wpk-field", "2", "--date-field", "1",
                      "--price-field", "3", "--header"}) != kExitDone)
      std::abort();
  }
}
BENCHMARK(BM_CommandImport200k)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CommandExport10k(benchmark::State& state) {
  // Any exit code other than kExitDone aborts, so a failed run never produces a timing.
  CommandData& data = Bench();
  for (auto _ : state)
    if (data.Command({"export", "Lang"}) != kExitDone) std::abort();
}
BENCHMARK(BM_CommandExport10k)->Unit(benchmark::kMillisecond);

void BM_CommandReport10k(benchmark::State& state) {
  CommandData& data = Bench();
  for (auto _ : state)
    if (data.Command({"report", "Lang"}) != kExitDone) std::abort();
}
BENCHMARK(BM_CommandReport10k)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zov
