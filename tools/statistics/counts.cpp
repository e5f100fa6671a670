#include "statistics/counts.hpp"

#include <algorithm>
#include <cstring>

namespace statistics {

std::uint64_t total_of(const figure_counts& counts) {
    std::uint64_t n = 0;
    for (const auto& [value, count] : counts) n += count;
    return n;
}

void figure_counter::add(double figure) {
    if (2 * (used_ + 1) > slots_.size()) {
        std::vector<std::pair<double, std::uint64_t>> old(std::max<std::size_t>(8, 2 * slots_.size()));
        old.swap(slots_);
        used_ = 0;
        for (const auto& [value, count] : old)
            if (count != 0) slots_[slot_of(value)].second = count;
    }
    ++slots_[slot_of(figure)].second;
}

// The slot that holds the figure, claimed for it when it is new (there is always a free one).
std::size_t figure_counter::slot_of(double figure) {
    const std::size_t mask = slots_.size() - 1;
    std::uint64_t bits = 0;
    std::memcpy(&bits, &figure, sizeof bits);
    std::size_t i = static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
    while (slots_[i].second != 0 && slots_[i].first != figure) i = (i + 1) & mask;
    if (slots_[i].second == 0) {  // claimed: the caller counts it at once
        slots_[i].first = figure;
        ++used_;
    }
    return i;
}

void figure_counter::move_into(figure_counts& sorted) {
    // The table itself becomes the sorted list. This runs on the finishing threads: an
    // allocation or a free here would wait for the allocator's lock of the thread that
    // read the runs, for every setting.
    slots_.erase(std::remove_if(slots_.begin(), slots_.end(), [](const auto& slot) { return slot.second == 0; }),
                 slots_.end());
    std::sort(slots_.begin(), slots_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    sorted = std::move(slots_);
    slots_ = {};
    used_ = 0;
}

}  // namespace statistics
