#pragma once
// Each experiment's trajectory, kept only when GADEMO_TRAJECTORIES names a file: the
// generations at which the best distance so far improved, the seed the experiment
// started from and the program's version (records/trajectory_format.hpp has the format).
//
// The line is written just before the pair, with the results file's lock held and then
// the trajectories file's own lock, both waited for with the signals free. So a killed
// run holds at most one trajectory more than whole pairs (an orphan: its number has no
// pair), and the next experiment's line is written over it, as the next pair is written
// over a torn pair. Nothing in the file is written over but an orphan numbered as the
// line that replaces it, and a last line cut short.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct EXPERIMENT_STATE;

// The exit statuses of the trajectories file's failures, apart from every other status
// of the program (its runtime errors, the system's error codes, a break's 255).
inline constexpr int TRAJECTORIES_REFUSED_STATUS = 240;  // refused at start-up
inline constexpr int TRAJECTORIES_FAILED_STATUS = 241;   // an append failed

// Reads GADEMO_TRAJECTORIES at start-up, creating an empty file when there is none.
// Returns the message for standard error when it is set but cannot be used: empty, a
// results file's name, the results file itself under another name (a link to it, or
// another spelling of its name), a symbolic link that leads nowhere, a file that cannot
// be opened for writing, one that is not a regular file, or one that holds something
// other than trajectories.
std::optional<std::string> start_trajectories();

// Whether trajectories are being kept (cheap: asked for every progress line).
bool trajectories_kept();

// The number of the progress line just printed, of generation `generation`.
void note_progress(std::int32_t generation, std::string_view printed);

// Opens the trajectories file for the finished experiment's line and takes its lock,
// waiting with the signals free (a break ends the wait; after a second standard error
// says which file is waited for). `results_fd` is the results file, locked by the
// caller. Ends the program with TRAJECTORIES_FAILED_STATUS and a message naming the
// file when it cannot be opened or locked, or is the results file.
void lock_trajectories(int results_fd);

// Writes the finished experiment's line as the pair numbered `experiment`, with the
// header first when the file holds none, and forgets the experiment. The signals are
// held by the caller. A failed or short write is cut back, and ends the program with
// TRAJECTORIES_FAILED_STATUS and a message naming the file.
void write_trajectory(const EXPERIMENT_STATE& s, long long experiment);

// Takes back the line just written when the pair could not be written after it.
void withdraw_trajectory();

// Closes the trajectories file, and with it its lock. A failed close (a network file
// system that could not store the line) ends the program as a failed write does.
void release_trajectories();
