#pragma once
// The record of the clock readings the user's gademo processes on this machine have
// seeded from, so that no two of them seed from the same reading.
//
// It lives where no other user can put anything in its place: in
// $XDG_RUNTIME_DIR/gademo-clock-readings when that is an absolute path to a directory of
// the user's that nobody else may write to, else in a folder of the user's own,
// $TMPDIR/gademo-UID/clock-readings (TMPDIR when it is an absolute path, else /tmp). The
// program makes that folder with mode 0700 when it is missing and uses it only when it
// is a folder itself (not a link to one), of the user's, with mode 0700. The file is
// opened without following a link and without blocking, and used only when it is a
// regular file of the user's with mode 0600 and one link; anything else there is left
// alone. Its content is text: a header line, then the latest readings, newest first,
// one "HH:MM:SS.cc" a line; content that does not read so counts as no reading and is
// written over.
//
// A record that cannot be used, or that other processes keep locked for
// CLOCK_RECORD_PATIENCE in all (counting each wait beyond its CLOCK_RECORD_GRACE, and no
// wait during which the record changed: the lock was in use, not kept), is said once on
// standard error, with its path and why, and the rest of the run seeds as if there were
// no record.
#include <chrono>
#include <string>

#include "numeric/random.hpp"

// The longest a run waits in all for the record's lock, beyond the grace of each wait:
// another process's claim held up by a busy machine's scheduler is not counted, nor a
// wait while others took readings (many runs started together on a machine whose every
// core is busy queue for the lock far longer than the grace), so only a holder that
// keeps the lock (one stopped while it held it) uses the patience up.
inline constexpr std::chrono::milliseconds CLOCK_RECORD_PATIENCE{100};
// And the longest it waits in all while others take readings: bounded too, whatever
// another process of the user's does with the record.
inline constexpr std::chrono::milliseconds CLOCK_RECORD_IN_USE{10'000};
inline constexpr std::chrono::milliseconds CLOCK_RECORD_GRACE{10};

// Where the record lives under the current environment: its path, and the folder of the
// user's own that holds it (empty when that is XDG_RUNTIME_DIR, which is not made).
struct clock_record_place {
    std::string path;
    std::string folder;
};
clock_record_place clock_record_place_now();

// The record's path under the current environment.
std::string clock_record_path();

// Makes the record's own folder when it is missing, then checks it (with lstat): empty
// when it can hold the record, else why not.
std::string prepare_record_folder(const std::string& folder);

// How long a claim may wait for the lock, and what runs after each signal during the
// wait (a break's check). Without patience a held lock makes the claim busy at once.
struct claim_request {
    std::chrono::nanoseconds patience{0};
    void (*on_interrupt)() = nullptr;
};

// A claim's outcome, why the record cannot be used when it cannot (for the message), how
// long it waited for the lock (zero when it was free at once), and whether the record
// changed meanwhile (other processes held the lock in turn and took readings).
struct claim_report {
    claimed_reading claim;
    std::string why;
    std::chrono::nanoseconds waited{0};
    bool changed_while_waiting = false;
};

// Claims a reading with the record at the path locked; busy when the lock stayed held
// by another process through the patience.
claim_report claim_reading_in(const std::string& path, clock_source clock, const claim_request& request = {});

// Makes RESEED_FROM_CLOCK consult the record of the current environment for the rest of
// the run (looked up now, its folder made at the first claim).
void use_clock_record();
