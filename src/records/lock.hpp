#pragma once
// The lock on a results file: a writer holds it exclusive while it appends, a reader
// holds it shared while it reads. Whoever finds it taken waits, and says so.
#include <chrono>
#include <functional>

enum class lock_kind { shared, exclusive };

// Takes the flock on fd, waiting as long as another process holds a lock that conflicts.
// When the lock is not free at once, `on_wait` runs before the wait begins (flush the
// console there) and again after every interruption of the wait by a signal, and at
// least once a second (act on a break there). After about a second of waiting, standard
// error is told once "PROGRAM: FILE is locked by another process; waiting".
// Returns 0, or -1 with errno set (never EINTR).
//
// The wait is interrupted every second by a SIGALRM of a timer of its own, with a handler
// in place only while it waits; a SIGALRM sent by anyone else meanwhile is handed on to
// the disposition the process had before.
int wait_for_lock(int fd, lock_kind kind, const char* program, const char* file, const std::function<void()>& on_wait);

// Takes the flock on fd, waiting at most about `patience` while another process holds a
// lock that conflicts, without a word. `on_interrupt` runs after every interruption of
// the wait by a signal (act on a break there). Returns 0, or -1 with errno set:
// EWOULDBLOCK when the patience ran out (at once when it is zero), never EINTR. The wait
// is interrupted by a timer of its own, as wait_for_lock's is.
int lock_within(int fd, lock_kind kind, std::chrono::nanoseconds patience, const std::function<void()>& on_interrupt);
