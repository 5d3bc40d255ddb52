#include "shell/commands.h"

#include "maintenance/price_correction.h"
#include "maintenance/price_entry.h"

// Each subsystem adds its dialog here as it lands.

namespace zov {

bool RunDialog(int code) {
  switch (code) {
    case 107: EnterPrices(); return true;
    case 108: CorrectPrices(); return true;
    default:
      return false;
  }
}

}  // namespace zov
