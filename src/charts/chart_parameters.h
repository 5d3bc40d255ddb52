// The chart parameters window (F1 in the line chart and the Point & Figure
// chart): shows the chart settings in the top left corner of the graphics
// screen and lets the user change them. "Ok" applies the changes to the
// running chart, "Abbruch" or Esc drops them, "Parms sichern" applies them
// and writes them into the parameter record and CONFIG.ZOV. The window's
// caller redraws the chart when the applied settings draw it differently.
#pragma once

namespace zov {

struct ChartSettingsRecord;

// Opens the window on the graphics screen, runs it until it closes and puts
// the screen rectangle under it back. Changes the chart's settings (Ok, save) and,
// on save, the parameter record and its file. True when the settings now
// in force draw a chart differently from those before.
bool ChartParameters(ChartSettingsRecord& settings);

}  // namespace zov
