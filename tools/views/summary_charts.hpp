#pragma once
// Charts of the summaries: the runtime distribution (ECDF) of each setting, and the
// response of the ert and the success rate to one parameter; as a text chart or as a
// gnuplot script.
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/summary.hpp"
#include "views/gnuplot.hpp"

namespace views {

void draw_ecdf_text(std::ostream& out, const std::vector<analysis::setting_summary>& summaries);
void draw_response_text(std::ostream& out, const std::vector<analysis::setting_summary>& summaries,
                        std::size_t index);

std::string ecdf_script(const std::vector<analysis::setting_summary>& summaries, image_kind kind);
std::string response_script(const std::vector<analysis::setting_summary>& summaries, std::size_t index,
                            image_kind kind);

}  // namespace views
