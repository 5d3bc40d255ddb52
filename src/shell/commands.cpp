#include "shell/commands.h"

// Each subsystem adds its dialog here as it lands.

namespace zov {

bool RunDialog(int code) {
  switch (code) {
    default:
      return false;
  }
}

}  // namespace zov
