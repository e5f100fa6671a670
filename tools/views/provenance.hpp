#pragma once
// Where an output came from, for the report and as the first line of every JSON Lines
// output: the reader and its version, when it ran (UTC), its command line, its inputs
// with the number of files it found in each, and for each sweep folder among them what
// the folder records (reading/sweep_provenance.hpp): the gasweep command lines, the base
// seed, the grid and the gademo versions.
#include <cstddef>
#include <string>
#include <vector>

#include "reading/sweep_provenance.hpp"

namespace views {

struct input_files {
    std::string path;
    std::size_t files = 0;
};

struct provenance {
    std::string program;                 // "garesult 1.0.0"
    std::string date;                    // reading::date_now()
    std::vector<std::string> arguments;  // the command line after the program's name
    std::string files_kind;              // what the inputs' files are: "results files", "trajectories files"
    std::vector<input_files> inputs;
    std::vector<reading::sweep_provenance> sweeps;
};

// Such a date for a reader: <time datetime="...">2027-01-03 13:07:44 UTC</time>.
std::string date_html(const std::string& date);

// The first line of a JSON Lines output, ending in LF:
// {"provenance":{"program":...,"date":...,"arguments":[...],"inputs":[{"path":...,
// "results_files":N}],"sweeps":[{"folder":...,"seed":S,"experiments":N,"jobs":N,
// "grid":{"K":[...],...},"commands":[{"date":...,"gasweep":...,"gademo":...,
// "command":...}],"gademo":[...]}]}}; a figure a folder does not record is null.
std::string provenance_json(const provenance& p);

// The report's section on it.
std::string provenance_html(const provenance& p);

}  // namespace views
