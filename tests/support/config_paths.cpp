/*
 * Resets the global parameter record to its defaults first, so the two paths set afterwards are
 * not overwritten by the defaults.
 */
#include "support/config_paths.h"

#include "store/config.h"
#include "store/data_set.h"

namespace zov::testing_support {

void UseDataPaths(const std::string& titlePath, const std::string& pricePath) {
  SetConfigDefaults(Data().Config);
  Data().Config.TitlePath.Set(titlePath);
  Data().Config.PricePath.Set(pricePath);
}

}  // namespace zov::testing_support
