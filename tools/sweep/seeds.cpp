#include "sweep/seeds.hpp"

#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "sweep/grid.hpp"

namespace sweep {

namespace {

constexpr std::uint32_t kMultiplier = 134775813u;
constexpr std::uint32_t kIncrement = 1u;
constexpr std::uint64_t kCycle = std::uint64_t{1} << 32;
const std::string kHeader = "name\tvalue";

// FNV-1a, 64 bits: enough to tell an edited file from the one the sweep was made with.
std::uint64_t check_value(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

std::string hex64(std::uint64_t v) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

std::string record_lines(const sweep_record& r) {
    return "seed\t" + std::to_string(r.base) + "\nexperiments\t" + std::to_string(r.experiments) + "\n";
}

std::optional<std::uint64_t> parse_count(std::string_view text) {
    if (text.empty() || text.size() > 12) return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}

}  // namespace

std::uint32_t jump_ahead(std::uint32_t state, std::uint64_t steps) {
    // Compose the affine step with itself by squaring: (a, c) applied twice is
    // (a*a, a*c + c).
    std::uint32_t a = kMultiplier, c = kIncrement;
    std::uint32_t total_a = 1, total_c = 0;
    for (steps %= kCycle; steps != 0; steps >>= 1) {
        if (steps & 1) {
            total_a *= a;
            total_c = total_c * a + c;
        }
        c = c * a + c;
        a *= a;
    }
    return total_a * state + total_c;
}

std::uint32_t experiment_seed(std::uint32_t base, std::uint64_t experiments, std::uint64_t x) {
    const std::uint64_t spacing = experiments == 0 ? 0 : kCycle / experiments;
    return jump_ahead(base, x * spacing);
}

std::uint32_t clock_base() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // splitmix64's finaliser spreads nanoseconds and the process id over all 32 bits.
    std::uint64_t z = static_cast<std::uint64_t>(now.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(now.tv_nsec);
    z ^= static_cast<std::uint64_t>(::getpid()) << 40;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return static_cast<std::uint32_t>(z ^ (z >> 31));
}

std::optional<std::uint32_t> parse_seed(std::string_view text) {
    const std::optional<std::uint64_t> v = decimal_number(text, kCycle - 1);
    if (!v) return std::nullopt;
    return static_cast<std::uint32_t>(*v);
}

std::string sweep_text(const sweep_record& r, std::string_view settings_text) {
    const std::string lines = kHeader + "\n" + record_lines(r);
    return lines + "check\t" + hex64(check_value(lines + std::string(settings_text))) + "\n";
}

sweep_record parse_sweep(std::string_view text, std::string_view settings_text) {
    std::vector<std::string_view> lines;
    while (!text.empty() && lines.size() < 5) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) throw usage_error("the last line does not end");
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    if (lines.size() != 4 || !text.empty() || lines[0] != kHeader)
        throw usage_error("it is not a header line and the lines seed, experiments and check");
    const auto value = [&](std::size_t i, std::string_view name) {
        if (!lines[i].starts_with(std::string(name) + "\t"))
            throw usage_error("line " + std::to_string(i + 1) + " is not " + std::string(name));
        return lines[i].substr(name.size() + 1);
    };
    const std::optional<std::uint32_t> base = parse_seed(value(1, "seed"));
    const std::optional<std::uint64_t> experiments = parse_count(value(2, "experiments"));
    if (!base || !experiments || *experiments == 0)
        throw usage_error("its seed or number of experiments is not a number");
    const sweep_record r{*base, *experiments};
    if (sweep_text(r, settings_text) != std::string(lines[0]) + "\n" + std::string(lines[1]) + "\n" +
                                            std::string(lines[2]) + "\n" + std::string(lines[3]) + "\n")
        throw usage_error(
            "its check value does not match: settings.tsv or sweep.tsv was changed since the sweep was made");
    return r;
}

std::string seeds_text(const std::vector<std::uint32_t>& seeds) {
    std::string text = "experiment\tseed\n";
    for (std::size_t i = 0; i < seeds.size(); ++i)
        text += std::to_string(i + 1) + "\t" + std::to_string(seeds[i]) + "\n";
    return text;
}

std::vector<std::uint32_t> seeds_of(const sweep_record& r, std::uint64_t first, std::uint64_t count) {
    std::vector<std::uint32_t> seeds;
    seeds.reserve(count);
    for (std::uint64_t x = first; x < first + count; ++x) seeds.push_back(experiment_seed(r.base, r.experiments, x));
    return seeds;
}

}  // namespace sweep
