// A look at a whole listing before the import stores anything: is it a
// text file, do its dates read in the profile's date form (or only in
// another), do they run newest first; and, for a listing without a
// profile, its separator, decimal mark, date form and fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "store/float48.h"

namespace zov {

struct ImportRun;

// The result of a listing whose dates do not all read in the profile's
// form while every one reads in another (ListingScan::FittingForm).
inline constexpr int kOtherDateForm = -41;

struct ListingScan {
  int Lines = 0;             // lines of the file
  int DateLines = 0;         // lines whose date field reads in one of the forms
  int WrongDates = 0;        // of them, the lines whose date is no date in the profile's form
  int FirstWrongLine = 0;    // the number of the first of those
  std::string FittingForm;   // a form (kDateForms name) every such date reads in
  bool NewestFirst = false;  // the dates of the one-title way run newest first
  // The lines from the start line on, when NewestFirst: their start
  // offsets, where the last ends, and the number of the first.
  std::vector<std::int64_t> Starts;
  std::int64_t End = 0;
  int FirstNumber = 0;
};

// Reads the listing run.Input.FileName once (by run.Input.Profile, run.Input.Delimited and
// run.Input.Csv). 0, kNotTextFile, or the error number of opening the file.
int ScanListing(const ImportRun& run, ListingScan& scan);

// Scans the listing into run.Scan and, when its dates run newest first,
// makes run.Text (open, nothing read yet) read them oldest first. 0,
// kNotTextFile, kOtherDateForm (nothing to be stored), or an error number.
int PrepareListing(ImportRun& run);
// Opens run.Input.FileName, prepares it (PrepareListing) and, for a profile
// without date column, takes run.Input.CaptureDate as the date of every price.
// 0, or the result of the step that failed (the file closed again).
int OpenListing(ImportRun& run);

// What DetectListing took from a listing without a profile.
struct DetectedListing {
  char Separator = 0;        // ';', ',' or '\t'
  char Decimal = 0;          // ',' or '.'
  std::string DateForm;      // a kDateForms name
  int DateField = 0;         // fields from 1
  int PriceField = 0;
  bool Header = false;       // the first line names the fields
  std::string PriceName;     // the header's name of the price field ("" none)
  // What could not be told, as the options to give ("" when all was).
  std::string Missing;
};

// Looks at the first lines of a listing of one title: the separator (the
// one that cuts every line into as many fields), the date field and its
// form (the one form every date reads in), the price field (a header named
// Schluss, Schlusskurs, Kurs, Close or Zuletzt, or else the only other
// numeric field) and the decimal mark (from the numbers). 0, kNotTextFile
// or the error number of opening the file.
int DetectListing(std::string_view cp437Path, DetectedListing& found);

// One row of a dry run, as it would be stored.
struct DryRunRow {
  std::string DateKey;
  Float48 Price;
};
struct DryRun {
  std::vector<DryRunRow> First, Last;  // up to five each, Last in file order
  int Taken = 0, PassedOver = 0, Unknown = 0;
};
// The rows a run would store (by the rules of the import, against the
// prices already stored), writing nothing: run as for ImportListing. 0,
// the error number of opening the file, kNotTextFile or kOtherDateForm.
int DryRunListing(ImportRun& run, DryRun& result);

}  // namespace zov
