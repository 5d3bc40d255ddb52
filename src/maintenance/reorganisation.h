// Reorganisation: TITEL.DAT is rewritten without deleted titles and in
// name order; price files keep only the prices of a date window, and each
// title's lowest and highest price are recomputed. New files replace the
// old ones only when they are complete and on disk.
#pragma once

namespace zov {

void Reorganise();  // menu item "Reorganisation"

}  // namespace zov
