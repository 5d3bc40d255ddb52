// Import profiles as the tests build and store them.
#pragma once

#include <string_view>

#include "maintenance/delimited_profiles.h"
#include "maintenance/import_profiles.h"

namespace zov::testing_support {

// A fixed-column profile of the provider "Test": the columns of the date
// (in `format`), the WPK and the price, the first line read.
ImportProfile MakeTestProfile(int dateColumn, std::string_view format, int wpkColumn, int priceFrom, int priceTo,
                              int startLine = 1);

// Stores a profile as the dialog does: appended to Config.BTX (made when
// missing), its delimited settings (named after it) in Config.CSV. Use
// with ASSERT_NO_FATAL_FAILURE.
void StoreDelimitedProfile(const ImportProfile& profile, DelimitedSettings settings = {});

}  // namespace zov::testing_support
