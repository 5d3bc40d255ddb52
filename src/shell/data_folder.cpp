/*
 * Picks the folder for a run without --data: the current directory if it already holds a data set,
 * otherwise a per-user folder that it creates. Problems are reported as text.
 */
#include "shell/data_folder.h"

#include <cstdlib>

#include "platform/files/files.h"
#include "platform/files/folder_tree.h"
#include "store/config.h"
#include "store/title_file.h"

namespace zov {

DataFolderChoice ChooseDataFolder() {
  DataFolderChoice choice;
  // An empty Folder means the run stays in the current directory.
  if (FileExists(std::string(kTitleFileName)) || FileExists(std::string(kConfigFileName))) return choice;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  std::string base;
  // Only absolute values count, so a relative XDG_DATA_HOME falls back to HOME.
  if (xdg && xdg[0] == '/') base = xdg;
  else if (home && home[0] == '/') base = std::string(home) + "/.local/share";
  if (base.empty()) {
    choice.Failure = "kein Datenordner: HOME ist nicht gesetzt (--data DIR angeben)";
    return choice;
  }
  choice.Folder = base + "/zov";
  choice.ByConvention = true;
  if (MakeFolderWithParents(choice.Folder) != 0)
    choice.Failure = "Datenordner " + choice.Folder + " nicht angelegt";
  return choice;
}

bool DefaultDataFolder(std::string& dataDir, std::ostream& err) {
  if (!dataDir.empty()) return true;
  DataFolderChoice choice = ChooseDataFolder();
  if (!choice.Failure.empty()) {
    err << "zov: " << choice.Failure << "\n";
    return false;
  }
  // In the current-directory case dataDir stays empty, so the caller does not change folder.
  if (choice.ByConvention) err << "zov: Datenordner " << choice.Folder << "\n";
  dataDir = choice.Folder;
  return true;
}

}  // namespace zov
