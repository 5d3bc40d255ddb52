// The data folder of a run without --data.
#pragma once

#include <ostream>
#include <string>

namespace zov {

struct DataFolderChoice {
  std::string Folder;      // the folder to work in (empty: the current directory)
  bool ByConvention = false;  // the user's folder under XDG_DATA_HOME, to be named at start
  std::string Failure;     // why no folder could be had (UTF-8); empty when one was found
};

// The current directory when it holds a data set (a TITEL.DAT or a
// CONFIG.ZOV, in any case of letters), otherwise $XDG_DATA_HOME/zov
// (~/.local/share/zov when the variable is unset or not absolute),
// created with its parents on first use. A run never scatters its files
// into whatever directory it was started in.
DataFolderChoice ChooseDataFolder();

// For a run without --data (dataDir empty): dataDir set to the chosen folder
// and, when it is the user's folder, its name said on err. False with the
// reason on err when there is none.
bool DefaultDataFolder(std::string& dataDir, std::ostream& err);

}  // namespace zov
