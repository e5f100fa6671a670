/*
 * Estimates how many experiments are done and draws that as one terminal line. An update first
 * takes the newly added part of the job log and marks the jobs it names as ended, then measures
 * the results files of the next few unmarked jobs, and adds both to the count from before the run.
 * That order matters: measured first, a job ending in between would be counted twice. The log
 * offset, the unfinished last line and the index of the first unended job carry over between
 * updates, so that log bytes already taken are not read again.
 */
#include "sweep/progress.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "sweep/folder.hpp"
#include "records/lookup.hpp"
#include "records/record.hpp"

namespace sweep {

namespace {

constexpr off_t kPair = 2 * RECORD_SIZE;

// Writes the whole text only when the terminal takes it now (a stopped terminal, ^S,
// never holds the sweep up) and gasweep runs in its foreground (a sweep sent to the
// background neither draws over the shell nor stops on SIGTTOU).
void write_if_ready(const std::string& text) {
    // tcgetpgrp gives -1 when standard error is no terminal, which equals no process group, so
    // nothing is drawn into a file or pipe either.
    if (::tcgetpgrp(STDERR_FILENO) != ::getpgrp()) return;
    pollfd p{STDERR_FILENO, POLLOUT, 0};
    if (::poll(&p, 1, 0) != 1 || (p.revents & POLLOUT) == 0) return;
    const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
    (void)ignored;
}

}  // namespace

std::string duration_text(double seconds) {
    const long long s = std::llround(seconds);
    if (s < 60) return std::to_string(s) + " s";
    // Rounded to the nearest minute: 90 s gives 2 min, and 3599 s gives 60 minutes, which falls
    // through to "1 h 00 min".
    const long long minutes = (s + 30) / 60;
    if (minutes < 60) return std::to_string(minutes) + " min";
    const long long m = minutes % 60;
    return std::to_string(minutes / 60) + " h " + (m < 10 ? "0" : "") + std::to_string(m) + " min";
}

std::string progress_line::text(std::uint64_t done, std::uint64_t total, double seconds, std::uint64_t done_in_run) {
    const std::uint64_t percent = total == 0 ? 100 : done * 100 / total;
    std::string line = "gasweep: " + std::to_string(done) + " of " + std::to_string(total) + " experiments done (" +
                       std::to_string(percent) + " %)";
    // The pace is that of this run alone, as earlier experiments took none of its time: 80 done in
    // 60 s with 180 to go gives 60 / 80 * 180 = 135 s, "about 2 min".
    if (done_in_run > 0 && done < total && seconds > 0)
        line += ", about " +
                duration_text(seconds / static_cast<double>(done_in_run) * static_cast<double>(total - done)) + " left";
    return line;
}

progress_line::progress_line(std::filesystem::path folder, std::vector<progress_job> jobs, std::uint64_t done_before,
                             std::uint64_t total, std::size_t running)
    : folder_(std::move(folder)), jobs_(std::move(jobs)), ended_(jobs_.size(), false), done_before_(done_before),
      total_(total), running_(running) {}

// The lines parallel has added to the job log since the last look: Seq is the job's
// place in this run.
void progress_line::read_job_log() {
    const int fd = ::open((folder_ / kJobLog).c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > log_offset_) {
        std::string bytes(static_cast<std::size_t>(std::min<off_t>(st.st_size - log_offset_, 1 << 20)), '\0');
        const ssize_t n = ::pread(fd, bytes.data(), bytes.size(), log_offset_);
        if (n > 0) {
            log_offset_ += n;
            partial_line_.append(bytes.data(), static_cast<std::size_t>(n));
            std::size_t start = 0;
            // Only lines ended by a newline are taken; a tail still being written stays in
            // partial_line_ until a later look completes it.
            for (std::size_t end; (end = partial_line_.find('\n', start)) != std::string::npos; start = end + 1) {
                const unsigned long seq = std::strtoul(partial_line_.c_str() + start, nullptr, 10);
                // A line that starts with no number, such as a heading, parses as 0 and is passed
                // over; a job named twice counts once.
                if (seq >= 1 && seq <= jobs_.size() && !ended_[seq - 1]) {
                    ended_[seq - 1] = true;
                    ended_experiments_ += static_cast<std::uint64_t>(jobs_[seq - 1].remaining);
                }
            }
            partial_line_.erase(0, start);
        }
    }
    ::close(fd);
    while (first_unended_ < ended_.size() && ended_[first_unended_]) ++first_unended_;
}

// Experiments that the next jobs not yet ended have added to their results files.
std::uint64_t progress_line::running_experiments() const {
    std::uint64_t count = 0;
    std::size_t looked = 0;
    for (std::size_t i = first_unended_; i < jobs_.size() && looked < running_; ++i) {
        if (ended_[i]) continue;
        ++looked;
        struct stat st {};
        const std::filesystem::path file = folder_ / kJobsFolder / jobs_[i].name / RESULTS_CREATED_NAME;
        if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        // Whole pairs only, capped at what the job should hold: with 10 kept, 15 remaining and 18
        // and a half pairs in the file, this gives 18, so 8 count for this run.
        const auto pairs = static_cast<int>(std::min<off_t>(st.st_size / kPair, jobs_[i].kept + jobs_[i].remaining));
        if (pairs > jobs_[i].kept) count += static_cast<std::uint64_t>(pairs - jobs_[i].kept);
    }
    return count;
}

void progress_line::update() {
    const auto now = std::chrono::steady_clock::now();
    if (shown_ && now - drawn_ < std::chrono::seconds(1)) return;
    drawn_ = now;
    read_job_log();
    const std::uint64_t in_run = ended_experiments_ + running_experiments();
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::string line = text(std::min(total_, done_before_ + in_run), total_, seconds, in_run);
    if (!label_.empty()) line.insert(std::string_view("gasweep: ").size(), label_ + ": ");
    write_if_ready("\r" + line + "\033[K");
    shown_ = true;
}

void progress_line::clear() {
    if (shown_) write_if_ready("\r\033[K");
    shown_ = false;
}

}  // namespace sweep
