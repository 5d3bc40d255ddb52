#include "support/config_paths.h"

#include "store/config.h"

namespace zov::testing_support {

void UseDataPaths(const std::string& titlePath, const std::string& pricePath) {
  SetConfigDefaults(Config);
  Config.TitlePath.Set(titlePath);
  Config.PricePath.Set(pricePath);
}

}  // namespace zov::testing_support
