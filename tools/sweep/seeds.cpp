/*
 * Treats a seed as a position on the one cycle of a 32-bit generator: job_seeds turns an
 * experiment's place in the sweep into a number of steps from the base, and jump_ahead finds the
 * state there. The places come from layout_of, so job_seeds needs a layout built from the same
 * settings as its record. sweep_text and parse_sweep are a pair that must agree byte for byte,
 * because parsing ends by writing the record again and comparing.
 */
#include "sweep/seeds.hpp"

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "reading/count_text.hpp"
#include "reading/generation_limit.hpp"
#include "sweep/grid.hpp"

namespace sweep {

namespace {

constexpr std::uint32_t kMultiplier = 134775813u;
constexpr std::uint32_t kIncrement = 1u;
// 2^32 needs 33 bits, so step counts and spacings are computed in 64 bits.
constexpr std::uint64_t kCycle = std::uint64_t{1} << 32;
const std::string kHeader = "name\tvalue";

// The order of these lines is the order in which parse_sweep looks for them. An optional value
// that is not set gives no line at all, so a record read from a text without that line produces
// the same bytes again and its check value still matches.
std::string record_lines(const sweep_record& r) {
    return "seed\t" + std::to_string(r.base) + "\nexperiments\t" + std::to_string(r.experiments) + "\n" +
           (r.scheme == seed_scheme::over_sweep ? "" : "seeding\t2\n") + (r.trajectories ? "trajectories\t1\n" : "") +
           (r.views ? std::string("views\t") + (*r.views ? "1" : "0") + "\n" : "") +
           (r.program.empty() ? "" : "program\t" + r.program + "\n");
}

// The draws between two experiments of setting s that follow each other in its stream.
std::uint64_t spacing_of(const sweep_record& r, const stream_layout& l, std::size_t s) {
    // The first scheme shares the cycle among all experiments, the second among those of one
    // setting: 1000 runs are 4294967 draws apart.
    const std::uint64_t n = r.scheme == seed_scheme::over_sweep ? l.experiments : l.runs[s];
    return n == 0 ? kCycle : kCycle / n;
}


std::optional<std::uint64_t> parse_count(std::string_view text) {
    // Twelve digits stay far below 2^64, so the sum cannot overflow.
    if (text.empty() || text.size() > 12) return std::nullopt;
    std::uint64_t v = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return v;
}

}  // namespace

std::uint64_t check_value(std::string_view bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (const char c : bytes) {
        // The cast keeps a byte of 0x80 or more from being sign-extended, which would flip the
        // upper bits of h and make the result depend on whether char is signed.
        h ^= static_cast<unsigned char>(c);
        h *= 1099511628211ull;
    }
    return h;
}

std::string hex64(std::uint64_t v) {
    // 16 digits and the terminating zero; the zero padding keeps the width fixed.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

std::uint32_t jump_ahead(std::uint32_t state, std::uint64_t steps) {
    // Compose the affine step with itself by squaring: (a, c) applied twice is
    // (a*a, a*c + c).
    std::uint32_t a = kMultiplier, c = kIncrement;
    // The total starts as the identity x -> 1*x + 0, so zero steps return the state itself. For 3
    // steps, bit 0 makes it (a, c) and bit 1 composes the doubled step after it, which gives (a^3,
    // a^2 + a + 1) with c = 1.
    std::uint32_t total_a = 1, total_c = 0;
    for (steps %= kCycle; steps != 0; steps >>= 1) {
        if (steps & 1) {
            total_a *= a;
            total_c = total_c * a + c;
        }
        // c has to be doubled while a still holds the old multiplier.
        c = c * a + c;
        a *= a;
    }
    return total_a * state + total_c;
}

std::uint32_t experiment_seed(std::uint32_t base, std::uint64_t experiments, std::uint64_t x) {
    // With 3 experiments the spacing is 1431655765, and x = 2 lies 2863311530 steps on.
    const std::uint64_t spacing = experiments == 0 ? 0 : kCycle / experiments;
    return jump_ahead(base, x * spacing);
}

std::uint32_t clock_base() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    // splitmix64's finaliser spreads nanoseconds and the process id over all 32 bits.
    std::uint64_t z = static_cast<std::uint64_t>(now.tv_sec) * 1000000000ull + static_cast<std::uint64_t>(now.tv_nsec);
    // The shift puts the process id in the high half, which the cast to 32 bits would drop if the
    // mixing below did not fold it down.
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

// The range also keeps out the newline, which would split the program's line in two. record_lines
// writes the name as it is, so parse_sweep would refuse such a text.
bool is_program_name(std::string_view text) {
    return !text.empty() && text.size() <= 200 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= 0x20 && c < 0x7F; });
}

std::string sweep_text(const sweep_record& r, std::string_view settings_text) {
    const std::string lines = kHeader + "\n" + record_lines(r);
    return lines + "check\t" + hex64(check_value(lines + std::string(settings_text))) + "\n";
}

sweep_record parse_sweep(std::string_view text, std::string_view settings_text) {
    std::vector<std::string_view> lines;
    // Nine is one more than the longest valid text has, enough to see that there are too many
    // lines without splitting the rest. The lines are views into the caller's text, so only the
    // program name is copied out.
    while (!text.empty() && lines.size() < 9) {
        const std::size_t end = text.find('\n');
        if (end == std::string_view::npos) throw usage_error("the last line does not end");
        lines.push_back(text.substr(0, end));
        text.remove_prefix(end + 1);
    }
    if (lines.size() < 4 || lines.size() > 8 || !text.empty() || lines[0] != kHeader)
        throw usage_error("it is not a header line and the lines seed, experiments, seeding and check");
    const auto value = [&](std::size_t i, std::string_view name) {
        if (!lines[i].starts_with(std::string(name) + "\t"))
            throw usage_error("line " + std::to_string(i + 1) + " is not " + std::string(name));
        return lines[i].substr(name.size() + 1);
    };
    const std::optional<std::uint32_t> base = parse_seed(value(1, "seed"));
    const std::optional<std::uint64_t> experiments = parse_count(value(2, "experiments"));
    if (!base || !experiments || *experiments == 0)
        throw usage_error("its seed or number of experiments is not a number");
    // The scheme is set to the first one here, against the struct's default, because a text
    // without a seeding line means that scheme.
    sweep_record r{*base, *experiments, seed_scheme::over_sweep, false, std::nullopt, ""};
    // Optional lines between experiments and check: seeding (none in a sweep of the first
    // scheme), trajectories, views, program.
    std::size_t next = 3;
    // next + 1 < lines.size() keeps the last line for check: with 4 lines, next = 3 fails here and
    // in the tests below, so no optional line is looked for.
    if (next + 1 < lines.size() && lines[next].starts_with("seeding\t")) {
        if (value(next, "seeding") != "2") throw usage_error("its seeding is not 2");
        r.scheme = seed_scheme::per_setting;
        ++next;
    }
    if (next + 1 < lines.size() && lines[next].starts_with("trajectories\t")) {
        if (value(next, "trajectories") != "1") throw usage_error("its trajectories line is not 1");
        r.trajectories = true;
        ++next;
    }
    if (next + 1 < lines.size() && lines[next].starts_with("views\t")) {
        const std::string_view v = value(next, "views");
        if (v != "0" && v != "1") throw usage_error("its views line is not 0 or 1");
        r.views = v == "1";
        ++next;
    }
    if (next + 1 < lines.size() && lines[next].starts_with("program\t")) {
        r.program = std::string(value(next, "program"));
        if (!is_program_name(r.program)) throw usage_error("its program line is not a program's name");
        ++next;
    }
    if (next + 1 != lines.size()) throw usage_error("line " + std::to_string(next + 1) + " is not check");
    std::string read;
    for (const std::string_view line : lines) read += std::string(line) + "\n";
    // The check line is not parsed by itself: the whole text is made again and compared. That also
    // refuses a number written in another way, such as 007 for 7.
    if (sweep_text(r, settings_text) != read)
        throw usage_error(
            "its check value does not match: settings.tsv or sweep.tsv was changed since the sweep was made");
    return r;
}

// Experiment n stands on line n + 1, and the Slurm script counts on this when it skips the seeds
// already used.
std::string seeds_text(const std::vector<std::uint32_t>& seeds) {
    std::string text = "experiment\tseed\n";
    for (std::size_t i = 0; i < seeds.size(); ++i)
        text += std::to_string(i + 1) + "\t" + std::to_string(seeds[i]) + "\n";
    return text;
}

std::uint64_t most_draws(long long K, long long E) {
    const auto members = static_cast<std::uint64_t>(std::max(K, 1LL));
    // Without a generation limit only the starting population counts. For 100 members and a limit
    // of 50 the result is 300 + 49 * 100 * 16 = 78700.
    const std::uint64_t limit = reading::generation_limit(static_cast<long long>(members), E).value_or(1);
    return 3 * members + (limit - 1) * members * 16;
}

// A job is compared only with the one before it, so equal values further apart make separate
// settings. Jobs of 10 and 5 runs of one setting, then one of 4 of another, give first_in_sweep 0,
// 10, 15, first_in_setting 0, 10, 0 and runs 15, 4.
stream_layout layout_of(const std::vector<setting>& settings) {
    stream_layout l;
    for (std::size_t j = 0; j < settings.size(); ++j) {
        const bool same = j > 0 && std::equal(settings[j].begin(), settings[j].begin() + kExperimentsIndex,
                                              settings[j - 1].begin());
        if (!same) {
            l.runs.push_back(0);
            l.first_job.push_back(j);
        }
        l.setting_of.push_back(l.runs.size() - 1);
        l.first_in_sweep.push_back(l.experiments);
        l.first_in_setting.push_back(l.runs.back());
        // A count that is missing or negative adds nothing; cast directly, a negative one would
        // become huge. The job's first places are stored above, before n is added.
        const auto n = static_cast<std::uint64_t>(std::max(gademo_integer(settings[j][kExperimentsIndex]).value_or(0), 0LL));
        l.runs.back() += n;
        l.experiments += n;
    }
    return l;
}

std::vector<std::uint32_t> job_seeds(const sweep_record& r, const stream_layout& l, std::size_t job,
                                     std::uint64_t from, std::uint64_t count) {
    std::vector<std::uint32_t> seeds;
    seeds.reserve(count);
    const std::size_t s = l.setting_of[job];
    const std::uint64_t spacing = spacing_of(r, l, s);
    // Setting s of S starts s / S of its spacing after the base, so that settings of as
    // many runs as the cycle holds apart are apart from each other too.
    const std::uint64_t offset = spacing / l.runs.size() * s;
    for (std::uint64_t k = from; k < from + count; ++k) {
        // The first scheme takes the place in the whole sweep and ignores the offset. In the
        // other, with two settings of 1000 runs, setting 1 starts at step 2147483, halfway between
        // the first two experiments of setting 0.
        if (r.scheme == seed_scheme::over_sweep) seeds.push_back(experiment_seed(r.base, r.experiments, l.first_in_sweep[job] + k));
        else seeds.push_back(jump_ahead(r.base, offset + (l.first_in_setting[job] + k) * spacing));
    }
    return seeds;
}

std::vector<std::string> overlap_warnings(const sweep_record& r, const std::vector<setting>& settings) {
    const stream_layout l = layout_of(settings);
    std::vector<std::string> found;
    for (std::size_t s = 0; s < l.runs.size(); ++s) {
        const setting& values = settings[l.first_job[s]];
        const std::uint64_t draws =
            most_draws(gademo_integer(values[0]).value_or(1), gademo_integer(values[2]).value_or(1));
        // A single run has no neighbour to overlap, and a spacing of at least draws keeps
        // neighbours apart. With 78700 draws, 60000 runs are only 71582 apart and are reported,
        // since the cycle holds 54573.
        if (l.runs[s] < 2 || spacing_of(r, l, s) >= draws) continue;
        std::string name;
        for (std::size_t p = 0; p < kExperimentsIndex; ++p)
            name += (p ? " " : "") + std::string(1, kParameterNames[p]) + "=" + printable(values[p]);
        std::string text = "the random streams of the experiments of " + name + " overlap: one can make up to " +
                           reading::thousands(draws) + " draws, so the random source's cycle of 2^32 holds at most " +
                           reading::thousands(kCycle / draws) + " of them apart, and " + reading::thousands(l.runs[s]) +
                           " were asked for";
        if (r.scheme == seed_scheme::over_sweep)
            text += " (this sweep's seeds, of an earlier gasweep, are " + reading::thousands(spacing_of(r, l, s)) +
                    " draws apart over all its " + reading::thousands(l.experiments) + " experiments)";
        found.push_back(text + "; experiments that share draws repeat part of each other's runs");
    }
    return found;
}

}  // namespace sweep
