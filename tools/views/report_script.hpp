#pragma once
// The report's own style sheet and script, inline in the page (its Content-Security-Policy
// lets nothing else in). The script, when it runs, makes the page fit any window and the
// charts interactive; without it the page is still whole: a table wider than the window
// scrolls in its box, and every curve is drawn.
//
// - Tables of class "fit" leave out columns (their headers' data-drop, 1 first) while
//   they are wider than their box, and say which, with a button that shows them all.
// - Tables of class "sortable" sort by a click on a column header (numbers by value, inf
//   above every figure, unknown last).
// - In every figure of class "chart" (svg_chart.hpp), a click on a key (or Enter and
//   Space on it) hides and shows its curve in every panel, two buttons show or hide them
//   all, and the point nearest the pointer tells its figures in a tip; the details (class
//   "detail": quartile bands, interval bars) are drawn for the curves marked data-best, or
//   for every curve shown when kBandedSettings (anytime_figures.hpp) or fewer are.
#include <string>

namespace views {

const char* report_style();
std::string report_script();

}  // namespace views
