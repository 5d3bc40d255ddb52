/*
 * Builds a test import profile from a fresh default profile. Stores a profile and its delimited
 * settings through the maintenance calls, asserting that each call returns 0.
 */
#include "support/profiles.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace zov::testing_support {

ImportProfile MakeTestProfile(int dateColumn, std::string_view format, int wpkColumn, int priceFrom, int priceTo,
                              int startLine) {
  ImportProfile p = MakeNewProfile();
  p.ProviderName.Set("Test                     ");
  // Columns are narrowed to uint8_t, so values above 255 wrap.
  p.DateColumn = static_cast<std::uint8_t>(dateColumn);
  p.DateFormat.Set(format);
  p.WpkColumn = static_cast<std::uint8_t>(wpkColumn);
  p.PriceFromColumn = static_cast<std::uint8_t>(priceFrom);
  p.PriceToColumn = static_cast<std::uint8_t>(priceTo);
  p.StartLine.Set(startLine);
  return p;
}

// The profile file is created if missing, then opened, appended to and closed before the settings
// are written; an ASSERT only returns from this function.
void StoreDelimitedProfile(const ImportProfile& profile, DelimitedSettings settings) {
  ASSERT_EQ(CreateEmptyProfileFileIfMissing(), 0);
  ASSERT_EQ(OpenProfileFile(ImportProfiles(Data())), 0);
  ASSERT_EQ(AppendProfile(profile, ImportProfiles(Data())), 0);
  CloseProfileFile(ImportProfiles(Data()));
  // Settings are keyed by the profile's provider name, so any name passed in is replaced.
  settings.ProviderName = profile.ProviderName.View();
  ASSERT_EQ(StoreDelimitedSettings("", &settings), 0);
}

}  // namespace zov::testing_support
