// The chart commands: `zov chart` (the line chart) and `zov pnf` (Point &
// Figure) draw a title's chart without a screen and write it as PNG, SVG
// or PDF at a chosen size, with or without the screen's key bars, with
// dates along the time axis and for a chosen range of prices.
#pragma once

#include <memory>
#include <ostream>
#include <string>

namespace CLI {
class App;
}

namespace zov {

struct ChartCommandArgs;
struct DataSet;

// Registers both commands with their options on app; Run runs the one
// given.
class ChartCommands {
 public:
  ChartCommands(CLI::App& app, std::string& dataDir);
  ~ChartCommands();
  ChartCommands(const ChartCommands&) = delete;
  ChartCommands& operator=(const ChartCommands&) = delete;
  // The exit status; kExitError when neither command was given.
  int Run(std::ostream& err);

 private:
  std::string& dataDir_;
  std::unique_ptr<ChartCommandArgs> chart_, pnf_;
  CLI::App* chartApp_ = nullptr;
  CLI::App* pnfApp_ = nullptr;
};

// Why a picture may not be written to osPath ("" when it may): a file of
// the data set (title file, parameter record, profiles, price files), a
// folder, or a file protected from writing.
std::string PictureTargetFault(const DataSet& dataSet, const std::string& osPath);

}  // namespace zov
