// The options of the program on the screen, declared on the one command
// line parser beside the commands.
#include "shell/screen_options.h"

#include <CLI/CLI.hpp>
#include <string_view>

#include "platform/print/printer_port.h"
#include "platform/backends/terminal/terminal_image.h"
#include "shell/command_line.h"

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

bool IsOption(const std::string& word) { return word.rfind("-", 0) == 0; }

}  // namespace

ScreenOptions::ScreenOptions(CLI::App& app, ProgramOptions& options) : app_(app), options_(options) {
  // Shown under the commands' help in the footer and on the screen's
  // own usage text, not among the options of the commands.
  const std::string hidden;
  terminal_ = app.add_flag("--terminal")->group(hidden);
  window_ = app.add_flag("--window")->group(hidden);
  noMouse_ = app.add_flag("--no-mouse")->group(hidden);
  drive_ = app.add_option("--drive", options.driveMaps)->group(hidden)->allow_extra_args(false);
  printer_ = app.add_option("--printer", options.printer)->group(hidden)
                 ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  graphics_ = app.add_option("--graphics", options.graphics)->group(hidden)
                  ->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
}

std::vector<std::string> ScreenOptions::Given() const {
  std::vector<std::string> given;
  for (const CLI::Option* o : {terminal_, window_, noMouse_, drive_, printer_, graphics_})
    if (o->count() > 0) given.push_back("--" + o->get_lnames().front());  // hidden: no get_name()
  return given;
}

int ScreenOptions::Failed(const CLI::Error& error, const std::vector<std::string>& args,
                          const std::vector<std::string>& passedOver, std::ostream& err) const {
  const bool adapterWord = !passedOver.empty() && !IsOption(passedOver.front());
  if (dynamic_cast<const CLI::CallForHelp*>(&error) != nullptr && adapterWord) {
    err << kUsage;
    return kExitDone;
  }
  // Only the last word can lack its value: the parser takes the word
  // after an option whatever it looks like.
  if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr && !args.empty() && IsOption(args.back()) &&
      std::string_view(error.what()).ends_with(" missing")) {
    err << "zov: " << args.back() << " braucht einen Wert\n" << kUsage;
    return kExitError;
  }
  return kRunScreen;
}

int ScreenOptions::Take(const std::vector<std::string>& passedOver, std::ostream& err) {
  for (const std::string& word : passedOver)
    if (IsOption(word)) {
      err << "zov: unbekannte Option " << word << "\n" << kUsage;
      return kExitError;
    }
  // Only the first word chooses the adapter.
  if (!passedOver.empty()) options_.adapterArg = passedOver.front();
  // Of --terminal and --window the last one given counts.
  for (const CLI::Option* o : app_.parse_order())
    if (o == terminal_) options_.backend = "terminal";
    else if (o == window_) options_.backend = "window";
  if (noMouse_->count() > 0) options_.mouse = false;
  for (const std::string& map : options_.driveMaps)
    if (map.size() < 3 || map[1] != '=') {
      err << "zov: --drive erwartet X=ORDNER\n";
      return kExitError;
    }
  PrinterTarget target;
  if (printer_->count() > 0 && !ParsePrinterTarget(options_.printer, target)) {
    err << "zov: --printer: kein gültiges Druckerziel: " << options_.printer << "\n";
    return kExitError;
  }
  TermGraphics mode;
  if (graphics_->count() > 0 && !ParseTermGraphics(options_.graphics, mode)) {
    err << "zov: --graphics erwartet auto, kitty, sixel, iterm2, text oder blocks\n";
    return kExitError;
  }
  return kRunScreen;
}

}  // namespace zov
