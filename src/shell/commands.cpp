#include "shell/commands.h"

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
#include "store/data_lock.h"

// Each subsystem adds its dialog here as it lands.

namespace zov {

bool RunDialog(int code) {
  // Every dialog starts from the titles as other processes left them.
  RefreshIfChangedElsewhere();
  switch (code) {
    case 102: NewTitle(); return true;
    case 103: ChangeTitle(); return true;
    case 104: DeleteTitle(); return true;
    case 105: PrintTitles(); return true;
    case 107: EnterPrices(); return true;
    case 106: ImportPrices(); return true;
    case 108: CorrectPrices(); return true;
    case 201: RunLineChart(); return true;
    case 202: RunPointFigure(); return true;
    case 301: TechnicalAnalysis(); return true;
    case 401: BackupFiles(); return true;
    case 402: RestoreFiles(); return true;
    case 403: SystemParameters(); return true;
    case 404: Reorganise(); return true;
    case 405: CreateProfile(); return true;
    case 406: ChangeProfile(); return true;
    case 407: DeleteProfile(); return true;
    default:
      return false;
  }
}

}  // namespace zov
