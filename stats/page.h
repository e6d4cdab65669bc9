// The page of charts of the progress figures: one self-contained HTML file (no script, no font or
// picture fetched from anywhere), the charts as inline SVG, its labels in Japanese.
//
// Every chart gives its numbers as text too: each bar and cell has a title with its figures, and
// a table below the chart lists them. Each bar is a rect of class "bar" with its value in
// data-value; its length is that value times the data-scale of its svg (pixels per unit),
// along data-axis ("y" upwards, "x" to the right), so a test can check what a browser drew.
#pragma once

#include "stats/figures.h"

#include <string>

namespace stats {

std::string StatsPage(const Figures& figures);

}  // namespace stats
