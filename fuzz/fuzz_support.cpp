/*
 * Support code for the fuzz targets. A scratch folder for each process is created under /dev/shm
 * or /tmp and made the current directory, so the files a target writes and the program opens by
 * relative path land there. MakeDataFolder builds a sample data set once through the program's own
 * store functions, keeps the bytes of the resulting files in memory and writes them back on later
 * calls. StartScriptedScreen starts a fresh headless back end, QueueScript turns input bytes into
 * events for it, and PlayScript runs the code under test, treating an exhausted script or a
 * program halt as a normal end.
 */
#include "fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <map>
#include <vector>

#include "platform/machine/console.h"
#include "platform/backends/scripted/headless.h"
#include "platform/machine/keys.h"
#include "platform/print/printer_port.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/float48.h"
#include "store/lists.h"
#include "store/price_file.h"
#include "store/title_file.h"
#include "ui/screen.h"

namespace zov::fuzz {

const std::string& ScratchDir() {
  // Never destroyed: the clean-up at exit still needs it.
  static const std::string& dir = *new std::string([] {
    // In memory when the machine offers it: every input rewrites files.
    char shm[] = "/dev/shm/zov-fuzz-XXXXXX";
    char tmp[] = "/tmp/zov-fuzz-XXXXXX";
    // mkdtemp rewrites the X's of the chosen array in place, so afterwards tmpl names the folder
    // it made.
    char* tmpl = access("/dev/shm", W_OK) == 0 ? shm : tmp;
    if (!mkdtemp(tmpl)) {
      std::perror("mkdtemp");
      std::abort();
    }
    // Entering the folder makes every relative path of the program resolve inside it.
    if (chdir(tmpl) != 0) std::abort();
    // Remove the folder when the fuzzer ends normally.
    std::atexit([] {
      // The error_code overload keeps a failed removal from throwing while the process exits.
      std::error_code ec;
      std::filesystem::remove_all(ScratchDir(), ec);
    });
    // The trailing slash lets callers append a file name directly, as in ScratchDir() + name.
    return std::string(tmpl) + "/";
  }());
  return dir;
}

void WriteScratchFile(const char* name, const std::uint8_t* data, std::size_t size) {
  std::string path = ScratchDir() + name;
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) std::abort();
  std::size_t done = 0;
  // write may accept fewer bytes than asked, so the loop resumes where it stopped, and an error or
  // a zero-byte write aborts. With size 0 nothing is written and the file stays empty, which
  // MakeDataFolder relies on for a title without prices.
  while (done < size) {
    ssize_t n = write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
  close(fd);
}

void ClearScratchDir() {
  std::error_code ec;
  // Only the contents are removed; the folder stays, since it is the current directory.
  for (const auto& e : std::filesystem::directory_iterator(ScratchDir(), ec))
    std::filesystem::remove_all(e.path(), ec);
}

std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::vector<std::uint8_t> out;
  // A file that cannot be opened gives an empty vector, the same as an empty file.
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::uint8_t buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.insert(out.end(), buf, buf + n);
    std::fclose(f);
  }
  return out;
}

namespace {

// The prices of a title: `days` working days from 2 January 1991 on,
// stored the way the program stores them (averages included).
void StorePrices(TitleNode& title, int days, double start) {
  PriceFile file;
  if (OpenPriceFile(title.DosName.View(), file, FileOpenMode::CreateEmpty) != 0) std::abort();
  int day = 2, month = 1;
  // n counts stored working days, not calendar days, so the loop runs until `days` prices exist.
  for (int n = 0; n < days;) {
    char key[32];
    std::snprintf(key, sizeof key, "1991%02d%02d", month, day);
    // Weekday 0 is Sunday and 6 is Saturday, and the offset adds the days of the earlier months.
    // For day 2 of month 1, (2 + 0 + 1) % 7 = 3, a working day.
    int weekday = (day + (month == 1 ? 0 : month == 2 ? 31 : 59) + 1) % 7;  // 1 Jan 1991 is a Tuesday
    if (weekday != 0 && weekday != 6) {
      Float48 f;
      (void)EncodeFloat48(start + (n % 7) * 1.25 - (n % 3) * 0.5 + n * 0.1, f);
      if (AppendDailyPrice(file, title, MakePriceRecord(key, f, 'T'), AppendVariant::Entry) != 0) std::abort();
      ++n;
    }
    // Every month is cut at day 28.
    if (++day > 28) {
      day = 1;
      ++month;
    }
  }
  ClosePriceFile(file);
}

}  // namespace

void MakeDataFolder() {
  // Holds the folder's files, keyed by file name, for the life of the process. It stays empty
  // until the first call has built the data.
  static std::map<std::string, std::vector<std::uint8_t>> files;
  ScratchDir();
  ClearScratchDir();
  // An earlier input may have left the title list loaded and the title file open, so both are
  // released before the config is reset.
  FreeTitleList(Data().Titles);
  CloseTitleFile();
  SetConfigDefaults(Data().Config);
  // Both paths point at the scratch folder, so the store functions read and write their files
  // there.
  Data().Config.TitlePath.Set(ScratchDir());
  Data().Config.PricePath.Set(ScratchDir());
  if (files.empty()) {
    struct {
      const char* name;
      const char* dos;
      const char* wpk;
      int days;
      double start;
    } titles[] = {{"Allianz", "ALLIANZ", "840400", 30, 1800},
                  {"Bayer", "BAYER", "723610", 12, 250.5},
                  {"Conti", "CONTI", "543900", 0, 0},
                  {"Daimler", "DAIMLER", "550000", 45, 640}};
    if (OpenTitleFile() != 0) std::abort();
    for (const auto& t : titles) {
      TitleRecord r = MakeNewTitleRecord(t.name, t.dos);
      r.WPK.Set(t.wpk);
      if (AppendTitle(r) != 0) std::abort();
    }
    // Loading the list yields the nodes that StorePrices needs. Each node is found by its WPK, so
    // every title's prices go to its own file.
    if (LoadTitleList() != 0) std::abort();
    for (const auto& t : titles) {
      TitleNode* node = FindTitleByWPK(t.wpk);
      if (!node) std::abort();
      if (t.days > 0) StorePrices(*node, t.days, t.start);
      else WriteScratchFile((std::string(t.dos) + ".KRS").c_str(), nullptr, 0);
    }
    // The file is closed and the list freed, so the files are complete before they are read below
    // and both branches end with the same LoadTitleList.
    CloseTitleFile();
    FreeTitleList(Data().Titles);
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(ScratchDir(), ec))
      files[e.path().filename().string()] = FileBytes(e.path().string());
  } else {
    // Later calls write the saved bytes back into the cleared folder instead of running the store
    // code again.
    for (const auto& [name, bytes] : files) WriteScratchFile(name.c_str(), bytes.data(), bytes.size());
  }
  if (LoadTitleList() != 0) std::abort();
}

void StartScriptedScreen(bool mouse) {
  headless::Options options;
  options.mouse = mouse;
  // A dialog that waits this long with nothing left to read has played
  // its script.
  options.idlePolls = 40;
  headless::Start(options);
  // Flags left by a previous input are reset, so a new script starts with no pending mouse event,
  // break or mode change.
  TheMachine().MouseEvent = false;
  TheMachine().BreakFlag = false;
  TheMachine().MouseModeChanged = false;
  MouseReset();
  MouseSetHandler(10, MouseHandler);
  // Printouts (chart hardcopies) go to a file of the scratch folder.
  static const bool printer = SetPrinterTarget("file:" + ScratchDir() + "LPT1.PRN");
  (void)printer;
}

std::size_t QueueScript(const std::uint8_t* data, std::size_t size, std::size_t maxEvents) {
  static constexpr std::uint8_t kCommon[] = {
      scan::kF1,   scan::kF2,   scan::kF3,   scan::kF4,    scan::kF5,   scan::kF6,  scan::kF7,   scan::kF8,
      scan::kF9,   scan::kF10,  scan::kUp,   scan::kDown,  scan::kLeft, scan::kRight, scan::kPgUp, scan::kPgDn,
      scan::kHome, scan::kEnd,  scan::kIns,  scan::kDel};
  // i is both the read position and the result. It can stop short of size once maxEvents events
  // have been queued.
  std::size_t i = 0;
  std::uint64_t pausedMs = 0;
  for (std::size_t events = 0; i < size && events < maxEvents; ++events) {
    const std::uint8_t b = data[i++];
    // Reading past the end yields 0, so an event cut off by the end of the input still runs with 0
    // as its operand.
    auto next = [&] { return i < size ? data[i++] : std::uint8_t{0}; };
    if (b == 0) {
      headless::Extended(next());
    } else if (b < 0x7F) {
      headless::Key(static_cast<char>(b));
    } else if (b == 0x7F) {
      headless::Break();
    } else if (b < 0xA0) {
      headless::Key(static_cast<char>(b));
    } else if (b < 0xE0) {
      // The modulo wraps the 64 codes onto the 20 keys: both A0 and B4 ((0xB4 - 0xA0) % 20 = 0)
      // give F1.
      headless::Extended(kCommon[(b - 0xA0) % sizeof kCommon]);
    } else if (b < 0xF0) {
      // Operands fold into the 80 x 25 text grid, counted from 1. For example, E5 51 1A gives
      // column 81 % 80 + 1 = 2, row 26 % 25 + 1 = 2, and a right click because E5 is odd.
      const int col = next() % 80 + 1;
      const int row = next() % 25 + 1;
      headless::ClickCell(col, row, b & 1);
    } else if (b < 0xF8) {
      // Operand bytes scale onto 640 x 480 pixels, so F0 80 80 moves the pointer to 320, 240.
      const int x = next() * 640 / 256;
      const int y = next() * 480 / 256;
      headless::MouseTo(x, y);
    } else if (b < 0xFC) {
      headless::MouseButtons(b & 3);
    } else {
      // Virtual time passes only as the program polls: a program that
      // computes between polls (the learning net) needs many polls, and
      // real time, for a long pause. The pauses of a script stay short.
      const std::uint64_t ms = static_cast<std::uint64_t>(next() % 32) * 10;
      // A pause that would push the total past 1000 ms is dropped, yet its bytes are consumed and
      // it counts as an event. FC 25, for example, asks for 37 % 32 = 5, that is 50 ms.
      if (pausedMs + ms <= 1000) {
        pausedMs += ms;
        headless::Pause(ms);
      }
    }
  }
  return i;
}

bool PlayScript(const std::function<void()>& body) {
  try {
    body();
    return true;
  } catch (const headless::ScriptExhausted&) {
  } catch (const ProgramHalt&) {
  }
  return false;
}

void Fault(const std::string& what) {
  std::fprintf(stderr, "==FAULT== %s\n", what.c_str());
  // Flushed so the message is written before abort ends the process.
  std::fflush(stderr);
  std::abort();
}

}  // namespace zov::fuzz
