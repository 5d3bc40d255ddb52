// The parameter record as the tests start from it.
#pragma once

#include <string>

namespace zov::testing_support {

// The parameter record at its defaults, with the title file and the price
// files in the given folders (each with its trailing slash; "" for the
// working directory).
void UseDataPaths(const std::string& titlePath, const std::string& pricePath);

}  // namespace zov::testing_support
