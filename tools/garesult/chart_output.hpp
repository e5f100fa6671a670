#pragma once
// A chart as the user asked for it: an image through gnuplot, or the text chart.
#include <iostream>
#include <string>

#include "reading/visible.hpp"
#include "views/files.hpp"
#include "views/gnuplot.hpp"

namespace garesult {

// Draws through gnuplot into `image` when one was asked for and gnuplot is there (else
// says so); the text form (`text(out)`) otherwise.
template <typename Script, typename Text>
void show_chart(const std::string& image, views::image_kind kind, std::ostream& out, Script script, Text text) {
    if (!image.empty()) {
        if (views::gnuplot_available()) {
            views::write_file_safely(image, views::run_gnuplot(script(kind), kind));
            return;
        }
        std::cerr << "garesult: gnuplot is not installed; drawing a text chart instead of "
                  << reading::visible_text(image) << '\n';
    }
    text(out);
}

}  // namespace garesult
