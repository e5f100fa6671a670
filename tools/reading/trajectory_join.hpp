#pragma once
// The trajectories of a results file's experiments as the reader gives them, one after
// another: the trajectories.tsv in the results file's folder (when that folder's results
// file, by the program's name rule, is this one), its lines paired with the experiments by
// the one rule of trajectory_pairing.hpp. Only a counted line joins its experiment; every
// other line is reported.
//
// Memory: a file whose lines come in the order of their numbers (as gademo, gasweep and
// --trajectories-from write them) is read a piece at a time beside the results, so that
// at most a piece of lines is held; a file in another order (made by hand, files
// concatenated) is held whole while its results file is read.
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "reading/results_file.hpp"
#include "reading/trajectories.hpp"
#include "reading/trajectory_pairing.hpp"

namespace reading {

class trajectory_join {
public:
    // `trouble` hears of a trajectories file that cannot be read; `notice` of its
    // malformed lines and of the lines not counted. `waiting` is flushed before a wait
    // for a lock.
    trajectory_join(trouble_reporter trouble, trouble_reporter notice, std::ostream& waiting);
    ~trajectory_join();
    trajectory_join(const trajectory_join&) = delete;
    trajectory_join& operator=(const trajectory_join&) = delete;

    // Starts a results file; nothing is opened yet.
    void start_file(const std::string& results_path);
    // The counted line of `e`, the results file's next experiment, or null; valid until
    // the next call. The trajectories file is opened at the first call: call it while
    // the results file's shared lock is held, since gademo writes a line only under that
    // lock, so that the two files hold still together.
    const trajectory* line_of(const experiment& e);
    // After the results file's last experiment: reports the lines that no experiment
    // took, and closes the trajectories file.
    void finish_file();

    // Whether the file being read has a trajectories file that could be read.
    bool joined() const { return fd_ >= 0 || held_; }

private:
    struct queue;
    bool open();
    const trajectory* front();
    void settle_front_number();
    void say(pairing p, const trajectory& t);
    void close();

    trouble_reporter trouble_, notice_;
    std::ostream& waiting_;
    std::string results_path_, path_;
    bool started_ = false, opened_ = false, held_ = false, ended_ = false;
    int fd_ = -1;
    std::unique_ptr<queue> queue_;
    std::deque<trajectory> lines_;  // read and not yet taken, in the order of their numbers
    trajectory taken_;
};

}  // namespace reading
