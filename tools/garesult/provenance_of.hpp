#pragma once
// Where the reader's output comes from (views/provenance.hpp), from its command line and
// the files its search found.
#include <string>
#include <vector>

#include "views/provenance.hpp"

namespace garesult {

// `arguments`: the command line after the program's name; `inputs`: the files and
// directories it names (none: the current directory's `files`); `kind`: what `files` are.
views::provenance provenance_of(const std::vector<std::string>& arguments, const std::vector<std::string>& inputs,
                                const std::vector<std::string>& files, const char* kind);

}  // namespace garesult
