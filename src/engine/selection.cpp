#include "engine/selection.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "diagnostics/traces.hpp"
#include "state/experiment_state.hpp"

WORKING raw_weight(WORKING distance) {
    if (distance == 0.0_w) return 1.0_w;  // the limit of the weight; ln 0 does not exist
    const REAL DIST = working_ln(distance);
    return 1.0_w - 1.0_w / (working_exp(-static_cast<WORKING>(DIST)) + 1.0_w);
}

namespace {

// From 2^65 on, ln d >= 45.05 (DIST too: its two roundings move it by less than 2^-38
// relative), so exp(-DIST) <= 0.503 * 2^-64, even with an error of 90% in the libraries'
// logarithm and exponential. An addend of at most 2^-64 leaves 1.0 unchanged (half a unit
// or less; the tie goes to even), so the weight is 1.0 - 1.0 / 1.0 = 0 exactly.
constexpr double kWeightlessFrom = 0x1p65;
// Up to 2^-45, DIST <= -31.19 and exp(-DIST) >= 0.99 * 2^45, so 1.0 / (exp(-DIST) + 1.0)
// is below 2^-44 and the weight above 1 - 2^-44. Storing keeps 40 bits: from 1 - 2^-41 up
// the guard bit is set under 39 fraction bits of ones, so every such weight stores as 1.0.
constexpr double kFullWeightUpTo = 0x1p-45;

// The stored weights of recently seen distances. The weight is a function of the stored
// distance alone, so a remembered one is exactly the one computed again; populations
// carry many copies of the same member, so about four in ten are found here.
class weight_memo {
public:
    weight_memo() {
        for (entry& e : entries_) e.distance_bits = kEmpty;
    }
    double& operator()(double distance, bool& found) {
        const auto bits = std::bit_cast<std::uint64_t>(distance);
        entry& e = entries_[(bits * 0x9E3779B97F4A7C15ull) >> (64 - kBits)];
        found = e.distance_bits == bits;
        e.distance_bits = bits;
        return e.weight;
    }

private:
    static constexpr int kBits = 11;
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};  // a NaN: never a distance
    struct entry {
        std::uint64_t distance_bits;
        double weight;
    };
    std::array<entry, std::size_t{1} << kBits> entries_;
};

weight_memo memo;

// first[b] for every bucket: the number of sums below b / buckets, which (the sums never
// decrease) is the index of the first that reaches it. Counted without branches: each sum
// adds one above its own level floor(sum * buckets), then the counts add up.
void index_buckets(parent_table& t) {
    t.buckets = 4;
    while (t.buckets < 4 * t.members && t.buckets < parent_table::MAX_BUCKETS) t.buckets *= 2;
    const auto levels = static_cast<std::size_t>(t.buckets);
    std::fill_n(t.first.begin(), levels + 2, std::uint16_t{0});
    const double scale = t.buckets;  // exact: a power of two
    for (int II = 0; II < t.members; ++II) {
        const double level = std::min(t.so_far[static_cast<std::size_t>(II)] * scale, scale);
        ++t.first[static_cast<std::size_t>(level) + 1];
    }
    for (std::size_t b = 1; b <= levels; ++b) t.first[b] = static_cast<std::uint16_t>(t.first[b] + t.first[b - 1]);
}

// The weights, normalised and tabulated: SEL_DIST and the parent table. `raw` holds
// the stored raw weights, `SUM_DISTANCE` their total.
void normalise(EXPERIMENT_STATE& s, const double* raw, double SUM_DISTANCE) {
    trace_distribution_header();
    parent_table& t = s.parents;
    t.members = s.K + 1;
    t.past_end = 0;
    double SO_FAR = 0.0;
    for (int II = 0; II <= s.K; ++II) {
        const double weight = rounded_to_real(static_cast<WORKING>(raw[II]) / static_cast<WORKING>(SUM_DISTANCE));
        s.SEL_DIST[II].bytes() = bytes_of_real_value(weight);
        trace_distribution_row(s.POP[II], s.SEL_DIST[II]);
        SO_FAR = rounded_to_real(static_cast<WORKING>(SO_FAR) + static_cast<WORKING>(weight));
        t.so_far[static_cast<std::size_t>(II)] = SO_FAR;
        if (weight > 0.0) t.past_end = II;
    }
    t.so_far[static_cast<std::size_t>(t.members)] = HUGE_VAL;
    index_buckets(t);
    trace_distribution_end();
}

// The stored raw weight by the formula, for a distance above 0. Kept out of line: the
// logarithm and the exponential take their 80-bit arguments in memory, and a call of
// its own lets each be stored there once, straight from the register.
[[gnu::noinline]] double weighed_by_formula(double distance) {
    const double DIST = rounded_to_real(working_ln(static_cast<WORKING>(distance)));
    return rounded_to_real(1.0_w - 1.0_w / (working_exp(-static_cast<WORKING>(DIST)) + 1.0_w));
}

}  // namespace

double stored_raw_weight(double distance) {
    if (distance >= kWeightlessFrom) return 0.0;
    if (distance <= kFullWeightUpTo) return 1.0;
    bool found;
    double& weight = memo(distance, found);
    if (!found) weight = weighed_by_formula(distance);
    return weight;
}

void GENERATE_SELECTIONIST_DISTRIBUTION(EXPERIMENT_STATE& s) {
    std::array<double, MAX_K + 1> raw;
    if (s.K == 0) {
        // A lone member's weight divided by itself is exactly 1.0, and so is the uniform
        // weight when it weighs nothing: its distance need not be weighed at all.
        raw[0] = 1.0;
        normalise(s, raw.data(), 1.0);
        return;
    }
    double SUM_DISTANCE = 0.0;
    for (int II = 0; II <= s.K; ++II) {
        // HOW_FAR holds this generation's DISTANCE of every member.
        raw[II] = stored_raw_weight(real_value(s.HOW_FAR[II].bytes()));
        SUM_DISTANCE = rounded_to_real(static_cast<WORKING>(SUM_DISTANCE) + static_cast<WORKING>(raw[II]));
    }
    if (SUM_DISTANCE == 0.0) {
        // Every member is too far to weigh anything: choose among them uniformly.
        for (int II = 0; II <= s.K; ++II) raw[II] = 1.0;
        SUM_DISTANCE = static_cast<double>(s.K + 1);
    }
    normalise(s, raw.data(), SUM_DISTANCE);
}

int FIND_PARENT(const EXPERIMENT_STATE& s, WORKING PROB) {
    if (working_isnan(PROB)) return s.parents.past_end;  // no sum ever reaches it
    // A sum (a double) reaches PROB exactly when it reaches the first double from PROB up.
    double p = static_cast<double>(PROB);
    if (static_cast<WORKING>(p) < PROB) p = std::nextafter(p, HUGE_VAL);
    return parent_for(s.parents, p);
}
