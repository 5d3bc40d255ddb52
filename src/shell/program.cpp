// The program entry on this system: options, data folder and back end.
#include <cstdio>
#include <cstring>
#include <iostream>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/drives.h"
#include "platform/printer_port.h"
#include "platform/settings.h"
#include "platform/terminal_backend.h"
#include "platform/terminal_image.h"
#include "shell/command_line.h"
#include "shell/data_folder.h"
#include "shell/shell.h"

namespace zov {

namespace {
const char kUsage[] =
    "Aufruf: zov [HERC|CGA|EGA|VGA] [Optionen]\n"
    "  --data DIR        Datenordner (Standard: der aktuelle Ordner, wenn er TITEL.DAT\n"
    "                    oder CONFIG.ZOV enthält, sonst ~/.local/share/zov)\n"
    "  --terminal        im Terminal laufen\n"
    "  --window          in einem Fenster laufen\n"
    "                    (ohne beide: Fenster, wenn eine Anzeige da ist, sonst Terminal)\n"
    "  --no-mouse        ohne Maus\n"
    "  --drive X=DIR     Laufwerk X: auf den Ordner DIR legen (z. B. A=/media/usb)\n"
    "  --printer ZIEL    Drucker LPT1: pdf:ORDNER, lp:WARTESCHLANGE, file:PFAD,\n"
    "                    device:/dev/usb/lp0 oder command:BEFEHL (Standard: pdf: im Datenordner)\n"
    "  --graphics MODUS  Grafik im Terminal: auto, kitty, sixel, iterm2, text oder blocks\n"
    "                    (Standard: auto, das Terminal wird gefragt; zov.ini: GRAPHICS=MODUS)\n";
}  // namespace

bool ParseOptions(int argc, char** argv, ProgramOptions& o, std::string& message) {
  bool haveAdapter = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        message = "zov: " + a + " braucht einen Wert\n" + kUsage;
        return false;
      }
      out = argv[++i];
      return true;
    };
    if (a == "--help" || a == "-h") {
      message = kUsage;
      return false;
    } else if (a == "--terminal") {
      o.backend = "terminal";
    } else if (a == "--window") {
      o.backend = "window";
    } else if (a == "--no-mouse") {
      o.mouse = false;
    } else if (a == "--data") {
      if (!value(o.dataDir)) return false;
    } else if (a == "--drive") {
      std::string v;
      if (!value(v)) return false;
      if (v.size() < 3 || v[1] != '=') {
        message = "zov: --drive erwartet X=ORDNER\n";
        return false;
      }
      o.driveMaps.push_back(v);
    } else if (a == "--printer") {
      if (!value(o.printer)) return false;
      PrinterTarget target;
      if (!ParsePrinterTarget(o.printer, target)) {
        message = "zov: --printer: kein gültiges Druckerziel: " + o.printer + "\n";
        return false;
      }
    } else if (a == "--graphics") {
      if (!value(o.graphics)) return false;
      TermGraphics mode;
      if (!ParseTermGraphics(o.graphics, mode)) {
        message = "zov: --graphics erwartet auto, kitty, sixel, iterm2, text oder blocks\n";
        return false;
      }
    } else if (a.rfind("--", 0) == 0) {
      message = "zov: unbekannte Option " + a + "\n" + kUsage;
      return false;
    } else if (!haveAdapter) {
      o.adapterArg = a;  // only the first argument chooses the adapter
      haveAdapter = true;
    }
  }
  return true;
}

int RunProgram(int argc, char** argv) {
  // A command word (or --help, --version): the commands for scripts.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (IsCommandLine(args)) {
    int rc = RunCommandLine(args, std::cout, std::cerr);
    // Whatever still sits in the C library's buffer leaves it here.
    if (rc != kExitError && !OutputWritten(std::cout, std::cerr)) rc = kExitError;
    return rc;
  }
  ProgramOptions options;
  std::string message;
  if (!ParseOptions(argc, argv, options, message)) {
    std::fputs(message.c_str(), stderr);
    return message == kUsage ? 0 : 2;
  }
  if (!DefaultDataFolder(options.dataDir, std::cerr)) return 2;
  if (!options.dataDir.empty() && ChangeCurrentFolder(options.dataDir) != 0) {
    std::fprintf(stderr, "zov: Datenordner %s nicht gefunden\n", options.dataDir.c_str());
    return 2;
  }
  std::string cwd = CurrentFolder();
  ResetDrives(cwd.empty() ? "." : cwd);
  // The user's settings, the data folder's, the command line over both.
  // Without a settings file (the usual case) the defaults stay.
  const std::vector<HeldSetting> held = ApplyProgramSettings(options);
  std::string err = StartBackend(options);
  if (!err.empty()) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 2;
  }
  int rc = StartUp(options.adapterArg);
  if (rc != 0) Halt(rc);
  DrawDesktop();
  AskAboutFolderSettings(held);
  MenuLoop();
  Halt(0);
}

}  // namespace zov
