#pragma once
// Each experiment's trajectory, kept only when GADEMO_TRAJECTORIES names a file: the
// generations at which the best distance so far improved (records/trajectory_format.hpp
// has the format). The line is appended while the results file's lock is held, just
// before the pair is written, so that a killed run holds at most one trajectory more
// than whole pairs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct EXPERIMENT_STATE;

// Reads GADEMO_TRAJECTORIES at start-up. Returns the message for standard error when it
// is set but cannot be used: empty, a results file's name, a file that cannot be opened
// for appending, or one that holds something other than trajectories.
std::optional<std::string> start_trajectories();

// Whether trajectories are being kept (cheap: asked for every progress line).
bool trajectories_kept();

// The number of the progress line just printed, of generation `generation`.
void note_progress(std::int32_t generation, std::string_view printed);

// Appends the finished experiment's line as the pair numbered `experiment`, with the
// header first when the file is empty. The signals are held by the caller. Returns 0, or
// the runtime error code (a failed or short write is cut back). Forgets the experiment.
int append_trajectory(const EXPERIMENT_STATE& s, long long experiment);

// Takes back the line just appended when the pair could not be written after it, unless
// another process has appended since.
void withdraw_trajectory();
