#pragma once
// The record of the clock readings the user's gademo processes on this machine have
// seeded from, so that no two of them seed from the same reading.
//
// It lives in $XDG_RUNTIME_DIR/gademo-clock-readings when that is an absolute path to a
// directory of the user's that nobody else may write to, else in
// $TMPDIR/gademo-clock-readings-UID (TMPDIR when it is an absolute path, else /tmp).
// The file is opened without following a link and without blocking, and used only when
// it is a regular file of the user's with mode 0600 and one link; anything else there
// is left alone and the program seeds as if there were no record. Its content is text:
// a header line, then the latest readings, newest first, one "HH:MM:SS.cc" a line;
// content that does not read so counts as no reading and is written over.
#include <string>

#include "numeric/random.hpp"

// The record's path under the current environment.
std::string clock_record_path();

// Claims a reading with the record at the path locked (never waiting for the lock).
claimed_reading claim_reading_in(const std::string& path, clock_source clock);

// Makes RESEED_FROM_CLOCK consult the record of the current environment (looked up once).
void use_clock_record();
