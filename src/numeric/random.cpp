#include "numeric/random.hpp"

#include <ctime>
#include <optional>

std::uint32_t RANDSEED = 0;
draw_observer random_detail::observer = nullptr;

namespace {

clock_source current_clock = local_time_of_day;
sleep_source current_sleep = sleep_a_millisecond;

reading_claim shared_claim = nullptr;

// While false, a reseed takes its first reading without waiting.
bool has_previous = false;
time_of_day previous{};

// One look at the clock during the wait: the reading, and whether it may be taken.
struct look {
    time_of_day reading{};
    bool busy = false;   // the shared record was held: no reading
    bool taken = false;  // by this run before, or by another process
};

look look_at_clock(bool& use_shared) {
    look l;
    if (use_shared) {
        const claimed_reading c = shared_claim(current_clock);
        switch (c.outcome) {
            case claim_outcome::fresh:
                l.reading = c.reading;
                break;
            case claim_outcome::taken:
                l.reading = c.reading;
                l.taken = true;
                break;
            case claim_outcome::busy:
                l.busy = true;
                return l;
            case claim_outcome::unusable:
                use_shared = false;
                break;
        }
    }
    if (!use_shared) l.reading = current_clock();
    if (has_previous && l.reading == previous) l.taken = true;
    return l;
}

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

void set_shared_readings(reading_claim claim) { shared_claim = claim; }

std::uint32_t seed_of_reading(const time_of_day& t) {
    const auto low = static_cast<std::uint32_t>(t.hour * 256 + t.minute);
    const auto high = static_cast<std::uint32_t>(t.second * 256 + t.hundredths);
    return (high << 16) | (low & 0xFFFFu);
}

// The sleeps are counted from the clock's last move: a frozen clock is taken after
// RESEED_WAIT_SLEEPS of them, a moving one waited for until a reading is free. A busy
// machine can keep a holder of the record off the processor for milliseconds, so only
// a record held for RESEED_BUSY_SLEEPS sleeps in a row (its holder stopped, say) is
// given up, for this call.
void RESEED_FROM_CLOCK(void (*after_sleep)()) {
    bool use_shared = shared_claim != nullptr;
    int busy_sleeps = 0;
    int still_sleeps = 0;
    std::optional<time_of_day> last_seen;
    time_of_day t{};
    for (;;) {
        const look l = look_at_clock(use_shared);
        if (l.busy) {
            if (++busy_sleeps >= RESEED_BUSY_SLEEPS) use_shared = false;
        } else {
            t = l.reading;
            if (!l.taken) break;
            if (last_seen && t != *last_seen) still_sleeps = 0;
            last_seen = t;
            if (still_sleeps >= RESEED_WAIT_SLEEPS) break;
            ++still_sleeps;
        }
        current_sleep();
        if (after_sleep != nullptr) after_sleep();
    }
    previous = t;
    has_previous = true;
    RANDSEED = seed_of_reading(t);
}
