/*
 * Takes a flock in two stages: a non-blocking try, then a blocking flock that a periodic SIGALRM
 * keeps breaking off with EINTR, so that callbacks and the clock get a turn. Both waiting
 * functions build an interrupting_timer in an outer loop and retry flock in an inner one. A
 * SIGALRM from elsewhere sets foreign_alarm, which ends the inner loop; the timer's destructor
 * then passes the signal on, and the outer loop arms a new timer. The flag and the signal's
 * disposition belong to the whole process, so waits must not overlap.
 */
#include "records/lock.hpp"

#include <signal.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>

namespace {

constexpr std::chrono::seconds kSilentWait{1};
// A bounded wait looks at its patience this often.
constexpr std::chrono::milliseconds kPatienceStep{5};

volatile sig_atomic_t foreign_alarm = 0;

void on_alarm(int, siginfo_t* info, void*) {
    // A signal sent by kill or raise carries another si_code than a timer_create timer's, which
    // tells the two apart.
    if (info->si_code != SI_TIMER) foreign_alarm = 1;
}

// A timer that interrupts a blocking call once a period while it exists. On its end a
// SIGALRM that did not come from it is raised again under the old disposition.
class interrupting_timer {
public:
    // The handler must be in place before SIGALRM is unblocked, or one already pending would meet
    // the old disposition, which by default ends the process.
    explicit interrupting_timer(std::chrono::nanoseconds period) {
        foreign_alarm = 0;
        struct sigaction action {};
        action.sa_sigaction = on_alarm;
        action.sa_flags = SA_SIGINFO;  // no SA_RESTART: the blocking call returns EINTR
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGALRM, &action, &previous_action_);
        sigset_t alarm;
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        ::sigprocmask(SIG_UNBLOCK, &alarm, &previous_mask_);
        struct sigevent event {};
        event.sigev_notify = SIGEV_SIGNAL;
        event.sigev_signo = SIGALRM;
        armed_ = ::timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
        if (armed_) {
            const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(period);
            // tv_nsec must stay below 1000000000, hence the split: 1 s gives {1, 0}, 5 ms gives
            // {0, 5000000}.
            const timespec each{static_cast<time_t>(seconds.count()), static_cast<long>((period - seconds).count())};
            // Repeats because a tick that lands between two flock calls interrupts nothing; the
            // next one still does.
            const struct itimerspec every_period {each, each};
            ::timer_settime(timer_, 0, &every_period, nullptr);
        }
    }
    ~interrupting_timer() {
        // The callers return -1 from inside the timer's scope, so their errno has to survive these
        // calls.
        const int saved = errno;
        if (armed_) ::timer_delete(timer_);  // also drops its signal if still pending
        ::sigprocmask(SIG_SETMASK, &previous_mask_, nullptr);
        ::sigaction(SIGALRM, &previous_action_, nullptr);
        if (foreign_alarm) ::raise(SIGALRM);
        errno = saved;
    }
    interrupting_timer(const interrupting_timer&) = delete;
    interrupting_timer& operator=(const interrupting_timer&) = delete;

private:
    struct sigaction previous_action_ {};
    sigset_t previous_mask_{};
    timer_t timer_{};
    bool armed_ = false;
};

// Control characters of a name are shown as \xNN, so that no name can drive the terminal.
void say_waiting(const char* program, const char* file) {
    std::string text = std::string(program) + ": ";
    for (const char* p = file; *p != '\0'; ++p) {
        // Unsigned, so that bytes from 0x80 up pass through unchanged instead of comparing as
        // negative; 0x1B becomes \x1B.
        const auto c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F) {
            static const char digits[] = "0123456789ABCDEF";
            text += "\\x";
            text += digits[c >> 4];
            text += digits[c & 0xF];
        } else {
            text += static_cast<char>(c);
        }
    }
    text += " is locked by another process; waiting\n";
    const ssize_t ignored = ::write(2, text.data(), text.size());
    (void)ignored;
}

}  // namespace

int wait_for_lock(int fd, lock_kind kind, const char* program, const char* file, const std::function<void()>& on_wait) {
    const int operation = kind == lock_kind::exclusive ? LOCK_EX : LOCK_SH;
    int r;
    do r = ::flock(fd, operation | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r == 0 || errno != EWOULDBLOCK) return r;

    on_wait();
    const auto start = std::chrono::steady_clock::now();
    bool said = false;
    for (;;) {
        bool handed_on = false;
        {
            const interrupting_timer timer(kSilentWait);
            while (!handed_on) {
                if (::flock(fd, operation) == 0) return 0;
                if (errno != EINTR) return -1;
                // Measured by the clock, since other signals can interrupt flock before the second
                // is over.
                if (!said && std::chrono::steady_clock::now() - start >= kSilentWait) {
                    say_waiting(program, file);
                    said = true;
                }
                handed_on = foreign_alarm != 0;
                on_wait();
            }
        }
    }
}

int lock_within(int fd, lock_kind kind, std::chrono::nanoseconds patience, const std::function<void()>& on_interrupt) {
    const int operation = kind == lock_kind::exclusive ? LOCK_EX : LOCK_SH;
    int r;
    do r = ::flock(fd, operation | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r == 0 || errno != EWOULDBLOCK || patience <= std::chrono::nanoseconds::zero()) return r;

    const auto until = std::chrono::steady_clock::now() + patience;
    for (;;) {
        bool handed_on = false;
        {
            // A patience of 2 ms ticks every 2 ms, one of 12 ms every 5 ms. The period is never
            // zero, which would disarm the timer, because such a patience has returned above.
            const interrupting_timer timer(std::min<std::chrono::nanoseconds>(patience, kPatienceStep));
            while (!handed_on) {
                if (::flock(fd, operation) == 0) return 0;
                if (errno != EINTR) return -1;
                on_interrupt();
                // Looked at only after an interruption, so 12 ms of patience ends at the tick near
                // 15 ms.
                if (std::chrono::steady_clock::now() >= until) {
                    errno = EWOULDBLOCK;
                    return -1;
                }
                handed_on = foreign_alarm != 0;
            }
        }
    }
}
