#include <algorithm>
#include <string>

#include "base/strings.h"
#include "platform/machine/console.h"
#include "base/cp437.h"
#include "platform/files/drives.h"
#include "platform/files/files.h"
#include "platform/files/settings.h"
#include "platform/backends/terminal/terminal_backend.h"
#include "shell/shell.h"
#include "ui/boxes.h"
#include "ui/screen.h"
#include "ui/screen_state.h"
#ifdef ZOV_HAVE_SDL2
#include "platform/backends/window/window_backend.h"
#endif

namespace zov {

std::vector<HeldSetting> LoadDataFolderSettings() {
  // The user's own settings first; the data folder's harmless lines (and
  // those the user agreed to) over them.
  ClearSettings();
  (void)LoadSettings(UserSettingsPath());
  std::vector<HeldSetting> held;
  const std::string folder = CanonicalPath(".");
  if (!folder.empty()) (void)LoadFolderSettings(kSettingsFileName, folder, held);
  return held;
}

std::vector<HeldSetting> ApplyProgramSettings(const ProgramOptions& options) {
  std::vector<HeldSetting> held = LoadDataFolderSettings();
  // The command line over every settings file; a line it overrides is not
  // asked about.
  if (!options.printer.empty()) SetSetting("LPT1", options.printer);
  if (!options.graphics.empty()) SetSetting("GRAPHICS", options.graphics);
  for (const std::string& map : options.driveMaps) MapDrive(map[0], map.substr(2));
  std::erase_if(held, [&](const HeldSetting& s) {
    if (s.Key == "LPT1" && !options.printer.empty()) return true;
    return std::any_of(options.driveMaps.begin(), options.driveMaps.end(), [&](const std::string& map) {
      return s.Key.size() == 2 && UpCaseChar(map[0]) == s.Key[0];
    });
  });
  return held;
}

void AskAboutFolderSettings(const std::vector<HeldSetting>& held) {
  const std::string folder = CanonicalPath(".");
  for (const HeldSetting& s : held) {
    if (s.Answer != -1) continue;  // answered before: not asked again
    const bool drive = s.Key.size() == 2 && s.Key[1] == ':';
    bool use = false;
    {
      ScreenStateGuard desk(KeepScreen::Contents);
      std::string line = Utf8ToCp437(s.Line());
      if (line.size() > 72) line = line.substr(0, 69) + "...";
      ClearArea(3, 11, 77, 15, TheMachine().ScreenPalette.MenuBack);
      TextColor(TheMachine().ScreenPalette.MenuText);
      TextBackground(TheMachine().ScreenPalette.MenuBack);
      DrawFrame(3, 11, 77, 15, 1);
      WriteAt(5, 12, drive ? "Laufwerk aus zov.ini dieses Datenordners verwenden:"
                           : "Druckerziel aus zov.ini dieses Datenordners verwenden:");
      WriteAt(5, 13, line + " ?");
      WriteAt(5, 14, std::string("(Die Antwort gilt für diesen Ordner und diese Zeile.)"_cp));
      use = AskJaNein(drive ? "Laufwerk verwenden ?" : "Druckerziel verwenden ?", false);
    }
    if (use) SetSetting(s.Key, s.Value);
    if (RememberFolderSetting(folder, s, use) != 0)
      ShowMessageLines("Datei-Fehler", "   Die Antwort kann nicht gespeichert werden;",
                       "   die Frage kommt beim nächsten Start wieder."_cp);
  }
}

// --window and --terminal choose; without either the program opens its
// window when a display is there and it can be opened, else it runs in
// the terminal.
std::string StartBackend(const ProgramOptions& options) {
#ifdef ZOV_HAVE_SDL2
  if (options.backend == "window") return StartWindowBackend(options.mouse);
  if (options.backend.empty() && WindowDisplayAvailable() && StartWindowBackend(options.mouse).empty())
    return "";
#else
  if (options.backend == "window") return "zov: das Fenster ist in diesem Build nicht verfügbar.";
#endif
  return StartTerminalBackend(options.mouse);
}

}  // namespace zov
