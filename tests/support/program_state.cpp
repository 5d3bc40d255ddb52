/*
 * Takes a one-time snapshot of the working directory and the 26 drive mappings. After each test it
 * stops the headless back end, clears settings, switches off the listed test hooks and resets the
 * data set, machine and shell. Only then does it restore the snapshot. If RememberProgramState
 * never ran, the reset ends after the owned objects.
 */
#include "support/program_state.h"

#include <limits.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "charts/chart_engine.h"
#include "charts/neural_net.h"
#include "charts/test_hooks.h"
#include "maintenance/import_profiles.h"
#include "maintenance/test_hooks.h"
#include "platform/machine/clock.h"
#include "platform/machine/console.h"
#include "platform/files/drives.h"
#include "platform/files/file_faults.h"
#include "platform/graphics/graphics.h"
#include "platform/backends/scripted/headless.h"
#include "platform/machine/mouse_driver.h"
#include "platform/print/printer_port.h"
#include "platform/files/settings.h"
#include "platform/machine/test_hooks.h"
#include "shell/shell.h"
#include "store/config.h"
#include "store/data_set.h"
#include "store/lists.h"
#include "store/test_hooks.h"
#include "store/title_file.h"
#include "ui/boxes.h"
#include "ui/edit_field.h"
#include "ui/pickers.h"
#include "ui/printer.h"
#include "ui/screen.h"
#ifdef ZOV_HAVE_SDL2
#include "platform/backends/window/window_backend.h"
#endif

namespace zov::testing_support {
namespace {

// The program-wide objects that are plain values, as they were at start.
struct Snapshot {
  std::string workingDirectory;
  // Indexes 0 to 25 stand for drive letters A to Z.
  std::array<std::string, 26> drives;
};

// A function-local static exists on first use whatever the static initialisation order; it stays
// empty until RememberProgramState runs.
std::optional<Snapshot>& Saved() {
  static std::optional<Snapshot> saved;
  return saved;
}

std::string WorkingDirectory() {
  char cwd[PATH_MAX];
  // Falls back to "/" when getcwd fails, for example on a path longer than PATH_MAX.
  return getcwd(cwd, sizeof cwd) ? cwd : "/";
}

}  // namespace

void RememberProgramState() {
  Snapshot s{};
  s.workingDirectory = WorkingDirectory();
  for (int i = 0; i < 26; ++i) s.drives[static_cast<std::size_t>(i)] = DriveDirectory(static_cast<char>('A' + i));
  Saved() = std::move(s);
}

void ResetProgramState() {
  // What a test may have left running.
  headless::Stop();
  ClearSettings();
#ifdef ZOV_HAVE_SDL2
  SetWindowIdleRoutine(nullptr);
#endif

  // The test hooks.
  SetWorkClockForTests(nullptr);
  ResetFileSteps();
  SetPrinterWriteFailureForTests(-1, EIO);
  SetNodeAllocationLimit(-1);
  SetChartImageAllocationLimit(-1);
  FailNextPnfGridAllocation(false);
  FixNetSeed(-1);
  SetCopyFaultForTests(CopyFault::None);
  SetDriveFreeBytesForTests(nullptr);

  // The owned objects: the data set (files closed, lists freed), the
  // machine and the shell.
  Data().Reset();
  TheMachine().Reset();
  TheShell().Reset();

  if (!Saved()) return;
  const Snapshot& s = *Saved();
  // chdir only runs when the directory differs; a failure is reported, and the drives are still
  // remapped.
  if (WorkingDirectory() != s.workingDirectory && chdir(s.workingDirectory.c_str()) != 0)
    std::perror(("working directory " + s.workingDirectory).c_str());
  // Every drive is remapped, whether or not a test changed it.
  for (int i = 0; i < 26; ++i) MapDrive(static_cast<char>('A' + i), s.drives[static_cast<std::size_t>(i)]);
}

}  // namespace zov::testing_support
