/*
 * Gathers what the output says about its origin: program, date, arguments, inputs with their file
 * counts, and the sweeps the files belong to. Sweep folders are looked up once per shared parent
 * folder and listed in the order in which the files first lead to them.
 */
#include "garesult/provenance_of.hpp"

#include <algorithm>
#include <unordered_map>

namespace garesult {

views::provenance provenance_of(const std::vector<std::string>& arguments, const std::vector<std::string>& inputs,
                                const std::vector<std::string>& files, const char* kind) {
    views::provenance p;
    p.program = "garesult " GADEMO_VERSION;
    p.date = reading::date_now();
    p.arguments = arguments;
    p.files_kind = kind;
    const std::vector<std::string> roots = inputs.empty() ? files : inputs;
    const std::vector<std::size_t> counts = reading::files_per_input(roots, files);
    for (std::size_t i = 0; i < roots.size(); ++i) p.inputs.push_back({roots[i], counts[i]});
    // The files of one sweep share the folder above their job folders: one look each.
    std::vector<std::string> folders;
    std::unordered_map<std::string, std::string> found;
    for (const std::string& f : files) {
        // Finds the second slash from the end: "s/jobs/j1/r" gives "s/jobs", while "j1/r" has no
        // such slash and gives an empty name.
        const std::size_t job = f.rfind('/', f.rfind('/') == std::string::npos ? 0 : f.rfind('/') - 1);
        const std::string above = job == std::string::npos ? std::string() : f.substr(0, job);
        const auto [at, added] = found.try_emplace(above);
        if (added) at->second = reading::sweep_folder_of(f);
        const std::string& folder = at->second;
        // Different parent folders may lead to the same sweep, which is listed once.
        if (!folder.empty() && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    for (const std::string& folder : folders) p.sweeps.push_back(reading::read_sweep_provenance(folder));
    return p;
}

}  // namespace garesult
