/*
 * Draws random numbers and reseeds them from the time of day. A reseed packs a clock reading into
 * RANDSEED, first waiting for one that differs from the reading before. The clock, the sleep and
 * the last reading are globals shared by all callers, and the first two can be replaced.
 */
#include "numeric/random.hpp"

#include <ctime>

std::uint32_t RANDSEED = 0;
draw_observer random_detail::observer = nullptr;

namespace {

clock_source current_clock = local_time_of_day;
sleep_source current_sleep = sleep_a_millisecond;

// While false, a reseed takes its first reading without waiting.
bool has_previous = false;
time_of_day previous{};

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

void sleep_a_millisecond() {
    const timespec millisecond{0, 1000000};
    nanosleep(&millisecond, nullptr);  // a signal cuts it short: the caller looks at it
}
void set_sleep_source(sleep_source source) { current_sleep = source; }
void forget_previous_reading() { has_previous = false; }

void RESEED_FROM_CLOCK(void (*after_sleep)()) {
    time_of_day t = current_clock();
    // Equal readings would give equal seeds and so repeat the draws. The sleep limit ends the wait
    // under a stopped clock, and the repeated reading is then used.
    for (int sleeps = 0; has_previous && t == previous && sleeps < RESEED_WAIT_SLEEPS; ++sleeps) {
        current_sleep();
        if (after_sleep != nullptr) after_sleep();
        t = current_clock();
    }
    previous = t;
    has_previous = true;
    const auto low = static_cast<std::uint32_t>(t.hour * 256 + t.minute);
    const auto high = static_cast<std::uint32_t>(t.second * 256 + t.hundredths);
    // 13:45:30.07 gives low 0x0D2D and high 0x1E07, so the seed is 0x1E070D2D.
    RANDSEED = (high << 16) | (low & 0xFFFFu);
}
