#include "numeric/random.hpp"

#include <ctime>

std::uint32_t RANDSEED = 0;
draw_observer random_detail::observer = nullptr;

namespace {

clock_source current_clock = local_time_of_day;

}  // namespace

std::uint16_t RANDOM_INT(std::uint16_t n) {
    seed_in_hand draws;
    const std::uint16_t value = draws.integer(n);
    draws.put_back();
    return value;
}

WORKING RANDOM_REAL() {
    seed_in_hand draws;
    const double value = draws.real();
    draws.put_back();
    return value;
}

time_of_day local_time_of_day() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 10000000)};
}

void set_clock_source(clock_source source) { current_clock = source; }
void set_draw_observer(draw_observer o) { random_detail::observer = o; }

void RESEED_FROM_CLOCK() {
    const time_of_day t = current_clock();
    const auto low = static_cast<std::uint32_t>(t.hour * 256 + t.minute);
    const auto high = static_cast<std::uint32_t>(t.second * 256 + t.hundredths);
    RANDSEED = (high << 16) | (low & 0xFFFFu);
}
