#pragma once
// Where a run that misses the goal stops, as the program works it out from its record's
// K and E.
#include <cstdint>
#include <optional>

namespace reading {

// The generation at which a run of K members and error level E stops without reaching
// the goal: the least generation number g >= 1 with g >= E x 256 / K as the program
// works it out. Empty when K is not 1 or more, or E is beyond any the program can write.
std::optional<std::uint64_t> generation_limit(long long K, long long E);

}  // namespace reading
