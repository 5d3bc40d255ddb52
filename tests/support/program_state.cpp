#include "support/program_state.h"

#include <limits.h>
#include <unistd.h>

#include <array>
#include <optional>
#include <string>

#include "charts/chart_engine.h"
#include "charts/neural_net.h"
#include "charts/test_hooks.h"
#include "maintenance/import_profiles.h"
#include "maintenance/test_hooks.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/drives.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/printer_port.h"
#include "platform/settings.h"
#include "platform/test_hooks.h"
#include "shell/shell.h"
#include "shell/test_hooks.h"
#include "store/config.h"
#include "store/lists.h"
#include "store/test_hooks.h"
#include "store/title_file.h"
#include "ui/boxes.h"
#include "ui/edit_field.h"
#include "ui/pickers.h"
#include "ui/printer.h"
#include "ui/screen.h"
#ifdef ZOV_HAVE_SDL2
#include "platform/window_backend.h"
#endif

namespace zov::testing_support {
namespace {

// The program-wide objects that are plain values, as they were at start.
struct Snapshot {
  std::string workingDirectory;
  std::array<std::string, 26> drives;
  // store
  ConfigRecord config;
  // ui
  ScreenPaletteRecord screenPalette;
  MouseShape currentMouseShape;
  bool mousePresent;
  bool mouseEvent;
  bool breakFlag;
  bool mouseModeChanged;
  int largestX, largestY;
  bool herculesFlag;
  std::array<std::string, 5> messageLines;
  bool insertMode;
  std::array<std::string, 16> listPage;
  std::string listPageTitle;
  // charts
  ChartPaletteRecord chartPalette;
  SeriesStyleTable seriesStyle;
  int maxX, maxY;
  PlotAreaRecord plotArea;
  ChartSettingsRecord chartSettings;
  ScaleStateRecord scaleState;
  InterpolationNetRecord interpolationNet;
  // shell
  std::array<Menu, 5> menuTable;
  MenuStateRecord menuState;
  int adapterKind;
};

std::optional<Snapshot>& Saved() {
  static std::optional<Snapshot> saved;
  return saved;
}

}  // namespace

void RememberProgramState() {
  Snapshot s{};
  char cwd[PATH_MAX];
  s.workingDirectory = getcwd(cwd, sizeof cwd) ? cwd : "/";
  for (int i = 0; i < 26; ++i) s.drives[static_cast<std::size_t>(i)] = DriveDirectory(static_cast<char>('A' + i));
  s.config = Config;
  s.screenPalette = ScreenPalette;
  s.currentMouseShape = CurrentMouseShape;
  s.mousePresent = MousePresent;
  s.mouseEvent = MouseEvent;
  s.breakFlag = BreakFlag;
  s.mouseModeChanged = MouseModeChanged;
  s.largestX = LargestX;
  s.largestY = LargestY;
  s.herculesFlag = HerculesFlag;
  s.messageLines = MessageLines;
  s.insertMode = InsertMode;
  s.listPage = ListPage;
  s.listPageTitle = ListPageTitle;
  s.chartPalette = ChartPalette;
  s.seriesStyle = SeriesStyle;
  s.maxX = MaxX;
  s.maxY = MaxY;
  s.plotArea = PlotArea;
  s.chartSettings = ChartSettings;
  s.scaleState = ScaleState;
  s.interpolationNet = InterpolationNet;
  s.menuTable = MenuTable;
  s.menuState = MenuState;
  s.adapterKind = AdapterKind;
  Saved() = std::move(s);
}

void ResetProgramState() {
  // What a test may have left running.
  if (GraphActive()) EndChartGraphics();
  headless::Stop();
  PrinterPortFinish(0);
  SetPrinterTarget("");
  SetLastPrinterStatus(0);
  FreeTitleList(Titles);
  CurrentTitle.Clear();
  CloseTitleFile();
  CloseProfileFile();
  ClearKeyBuffer();
  SetBreakHook(nullptr);
  ClearTodayOverride();
  ClearSettings();
  SetOfferedGraph(kVga, kVgaHi);
#ifdef ZOV_HAVE_SDL2
  SetWindowIdleRoutine(nullptr);
#endif

  // Test hooks.
  SetNodeAllocationLimit(-1);
  SetPrinterWriteFailureForTests(-1, 0);
  SetChartImageAllocationLimit(-1);
  FixNetSeed(-1);
  SetCopyFaultForTests(CopyFault::None);
  SetDriveFreeBytesForTests(nullptr);
  CommandOverride = nullptr;

  if (!Saved()) return;
  const Snapshot& s = *Saved();
  if (chdir(s.workingDirectory.c_str()) != 0) ADD_FAILURE() << "working directory " << s.workingDirectory;
  for (int i = 0; i < 26; ++i) MapDrive(static_cast<char>('A' + i), s.drives[static_cast<std::size_t>(i)]);
  Config = s.config;
  ScreenPalette = s.screenPalette;
  CurrentMouseShape = s.currentMouseShape;
  MousePresent = s.mousePresent;
  MouseEvent = s.mouseEvent;
  BreakFlag = s.breakFlag;
  MouseModeChanged = s.mouseModeChanged;
  LargestX = s.largestX;
  LargestY = s.largestY;
  HerculesFlag = s.herculesFlag;
  MessageLines = s.messageLines;
  InsertMode = s.insertMode;
  ListPage = s.listPage;
  ListPageTitle = s.listPageTitle;
  ChartPalette = s.chartPalette;
  SeriesStyle = s.seriesStyle;
  MaxX = s.maxX;
  MaxY = s.maxY;
  PlotArea = s.plotArea;
  ChartSettings = s.chartSettings;
  ScaleState = s.scaleState;
  InterpolationNet = s.interpolationNet;
  MenuTable = s.menuTable;
  MenuState = s.menuState;
  AdapterKind = s.adapterKind;
}

}  // namespace zov::testing_support
