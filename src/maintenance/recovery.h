// What a run that was killed (power cut, kill, Ctrl-C) may leave behind is
// set right when the program starts again.
#pragma once

#include <string>
#include <vector>

namespace zov {

// Removes the scratch files of a dead run from the current directory, the
// title folder and the price folder: "TempZov.~~~" (import log and merge),
// "Titel.neu" and the ".Neu" files of the titles (reorganisation), the
// "*.tmp~" copies made before a data file is replaced (CONFIG.ZOV,
// TITEL.DAT, Config.BTX, Config.CSV, price files) and unfinished chart pictures
// ("ZOV0001.PNG.~~~"). A link under such a name is removed, never its
// target. The title and price folders are cleared only when they lie
// inside the data folder (the current directory); what lies elsewhere is
// not the program's to remove. Returns the OS paths removed; `reported`
// gets those the user must hear of: anything removed that was not a
// regular file of the program's own (a link, a FIFO).
std::vector<std::string> RemoveDeadRunScratch(std::vector<std::string>& reported);
std::vector<std::string> RemoveDeadRunScratch();

// A kill between a price's append and the title record's update can leave
// KursMin/KursMax short of the newest daily prices (an append, a
// correction): the daily prices among each title's 256 newest records are
// checked against them, and the record set right where one lies outside.
// The number of titles set right.
int CheckTitleExtremes();

}  // namespace zov
