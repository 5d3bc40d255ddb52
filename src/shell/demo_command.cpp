/*
 * Writes the demo data set and reports the counts on out, or the failure on err.
 */
#include "shell/demo_command.h"

#include "maintenance/demo_data.h"
#include "base/cp437.h"
#include "shell/command_line.h"

namespace zov {

int RunDemo(const std::string& osFolder, std::ostream& out, std::ostream& err) {
  DemoDataResult result;
  // A nonzero code means failure. The CP437 text is converted for the message.
  if (int rc = WriteDemoData(osFolder, result)) {
    err << "zov demo: " << Cp437ToUtf8(result.Failure) << " (Fehler " << rc << ")\n";
    return kExitError;
  }
  out << "zov demo: " << result.Titles << " Titel, " << result.PriceRecords << " Kurssätze in " << osFolder
      << "\n";
  return kExitDone;
}

}  // namespace zov
