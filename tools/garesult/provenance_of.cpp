#include "garesult/provenance_of.hpp"

#include <algorithm>

namespace garesult {

views::provenance provenance_of(const std::vector<std::string>& arguments, const std::vector<std::string>& inputs,
                                const std::vector<std::string>& files, const char* kind) {
    views::provenance p;
    p.program = "garesult " GADEMO_VERSION;
    p.date = views::date_now();
    p.arguments = arguments;
    p.files_kind = kind;
    const std::vector<std::string> roots = inputs.empty() ? files : inputs;
    const std::vector<std::size_t> counts = reading::files_per_input(roots, files);
    for (std::size_t i = 0; i < roots.size(); ++i) p.inputs.push_back({roots[i], counts[i]});
    std::vector<std::string> folders;
    for (const std::string& f : files) {
        const std::string folder = reading::sweep_folder_of(f);
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    for (const std::string& folder : folders) p.sweeps.push_back(reading::read_sweep_provenance(folder));
    return p;
}

}  // namespace garesult
