// The menu bar: every item with its label, its hot key and what it runs.
// Each subsystem adds its dialog here as it lands.
#include "analysis/technical_analysis.h"
#include "charts/line_chart.h"
#include "charts/pf_chart.h"
#include "maintenance/backup.h"
#include "maintenance/import_profiles.h"
#include "maintenance/price_correction.h"
#include "maintenance/price_entry.h"
#include "maintenance/price_import.h"
#include "maintenance/reorganisation.h"
#include "maintenance/system_parameters.h"
#include "maintenance/titles.h"
#include "base/cp437.h"
#include "shell/shell.h"
#include "store/data_lock.h"

namespace zov {

namespace {

// Every dialog starts from the titles as other processes left them.
template <void (*Dialog)()>
void FreshDialog() {
  // The titles are refreshed before the dialog runs. As a template, each dialog gets its own
  // argumentless function, which a constexpr menu table can hold like ShowAbout.
  RefreshIfChangedElsewhere();
  Dialog();
}

// The menu needs a function without arguments, so the call to ExitProgram with false is wrapped
// here.
void ConfirmExit() { ExitProgram(false); }

// Each entry holds the CP437 label, the 1-based position of its hot key letter and the function it
// runs. For example, 2 in "EXit ZOV" picks the X that matches Alt-X. Every dialog except ShowAbout
// and exit goes through FreshDialog.
constexpr MenuItem kFile[] = {
    {"Über ZOV"_cp, 1, ShowAbout},
    {"Anlegen Titel"_cp, 1, FreshDialog<NewTitle>},
    {"Ändern  Titel"_cp, 1, FreshDialog<ChangeTitle>},
    {"Löschen Titel"_cp, 1, FreshDialog<DeleteTitle>},
    {"Drucken Titel"_cp, 1, FreshDialog<PrintTitles>},
    {"BTX/ASCII einlesen"_cp, 1, FreshDialog<ImportPrices>},
    {"Eingeben Kurs"_cp, 1, FreshDialog<EnterPrices>},
    {"Korrigieren Kurs"_cp, 1, FreshDialog<CorrectPrices>},
    {"EXit ZOV     Alt-X"_cp, 2, ConfirmExit},
};

constexpr MenuItem kGraphics[] = {
    {"Liniengrafik"_cp, 1, FreshDialog<RunLineChart>},
    {"P & F-Grafik"_cp, 1, FreshDialog<RunPointFigure>},
};

constexpr MenuItem kAnalysis[] = {
    {"Technische Analyse"_cp, 1, FreshDialog<TechnicalAnalysis>},
};

// "Ändern BTX/ASCII-Konfig." uses 2, its n, because "Ändern Parameter" already holds the Ä at
// position 1 in this menu.
constexpr MenuItem kOptions[] = {
    {"Sichern Dateien"_cp, 1, FreshDialog<BackupFiles>},
    {"Einlagern Dateien"_cp, 1, FreshDialog<RestoreFiles>},
    {"Ändern Parameter"_cp, 1, FreshDialog<SystemParameters>},
    {"Reorganisation"_cp, 1, FreshDialog<Reorganise>},
    {"Anlegen BTX/ASCII-Konfig."_cp, 1, FreshDialog<CreateProfile>},
    {"Ändern BTX/ASCII-Konfig."_cp, 2, FreshDialog<ChangeProfile>},
    {"Löschen BTX/ASCII-Konfig."_cp, 1, FreshDialog<DeleteProfile>},
};

// The four menus are listed in bar order. Only Grafik sets the extra 'E' field; the other entries
// leave it value-initialised.
constexpr std::array<Menu, 4> kMenuBar = {{
    {"Datei"_cp, 1, kFile},
    {"Grafik"_cp, 1, kGraphics, 'E'},
    {"Analyse"_cp, 1, kAnalysis},
    {"Optionen"_cp, 1, kOptions},
}};

}  // namespace

// The table is returned by reference; as a namespace constant it lives for the whole run.
const std::array<Menu, 4>& MenuBar() { return kMenuBar; }

}  // namespace zov
