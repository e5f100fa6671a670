#include "numeric/random.hpp"

#include <ctime>

std::uint32_t RANDSEED = 0;

namespace {

clock_source current_clock = local_time_of_day;
draw_observer observer = nullptr;

std::uint32_t step_seed() {
    RANDSEED = RANDSEED * 134775813u + 1u;
    return RANDSEED;
}

}  // namespace

std::uint16_t RANDOM_INT(std::uint16_t n) {
    if (observer != nullptr) [[unlikely]]
        observer(draw_kind::integer, n);
    const auto high = static_cast<std::uint16_t>(step_seed() >> 16);
    return n == 0 ? std::uint16_t{0} : static_cast<std::uint16_t>(high % n);
}

WORKING RANDOM_REAL() {
    if (observer != nullptr) [[unlikely]]
        observer(draw_kind::real, 0);
    const auto as_signed = static_cast<std::int32_t>(step_seed());
    const std::int64_t magnitude = as_signed < 0 ? -static_cast<std::int64_t>(as_signed) : as_signed;
    return static_cast<WORKING>(magnitude) * 0x1p-31L;
}

time_of_day local_time_of_day() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 10000000)};
}

void set_clock_source(clock_source source) { current_clock = source; }
void set_draw_observer(draw_observer o) { observer = o; }

void RESEED_FROM_CLOCK() {
    const time_of_day t = current_clock();
    const auto low = static_cast<std::uint32_t>(t.hour * 256 + t.minute);
    const auto high = static_cast<std::uint32_t>(t.second * 256 + t.hundredths);
    RANDSEED = (high << 16) | (low & 0xFFFFu);
}
