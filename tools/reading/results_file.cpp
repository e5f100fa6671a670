/*
 * Finds results files, reads each one under a shared lock, and turns its bytes into experiments
 * and problems for a handler. A search gathers paths, using device and inode pairs to keep out
 * repeats. Each path is then opened and read in pieces, which go to the scanner and, when a digest
 * is wanted, to the hasher. The scanner joins the pieces into records, pairs parameter records
 * with outcome records, and holds problems back until nothing with a lower offset can follow. It
 * must be finished after the last piece, or a waiting record and the held problems are never
 * reported.
 */
#include "reading/results_file.hpp"
#include "reading/visible.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <limits>
#include <set>
#include <thread>
#include <utility>

#include "numeric/number_text.hpp"
#include "records/lock.hpp"
#include "records/lookup.hpp"
#include "records/record.hpp"

namespace reading {

namespace {

// 79 in an 81-byte record: the length byte is at 0, the text area starts at 1, and CR LF takes 79
// and 80.
constexpr std::size_t kCarriageReturnOffset = RECORD_SIZE - 2;
// A whole number of records, so while reads fill the buffer, the scanner can take records straight
// from it without carrying a partial one over.
constexpr std::size_t kReadPiece = RECORD_SIZE * 8192;  // about 650 KB

// Copied into a string at once, because a later strerror call may overwrite the text it returned.
std::string errno_text(int error) { return std::strerror(error); }

// Closes the descriptor, and with it the lock, on every way out.
class descriptor {
public:
    // Takes ownership of the descriptor. A negative value from a failed open is accepted and never
    // closed.
    explicit descriptor(int fd) : fd_(fd) {}
    ~descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    // A copy would close the same descriptor number a second time, perhaps after it had been given
    // to another file.
    descriptor(const descriptor&) = delete;
    descriptor& operator=(const descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

// Worded to follow a path, as in "is a FIFO, not a regular file; skipped".
std::string not_regular(mode_t mode) { return std::string("is ") + kind_of(mode) + ", not a regular file; skipped"; }

// "runs" and "a" give "runs/a", "/" and "a" give "/a", and "." adds no prefix. The directory must
// not be empty, since its last character is looked at.
std::string joined(const std::string& directory, const std::string& name) {
    if (directory == ".") return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

// Searches one directory and those below it, in byte-wise order of names.
class tree_search {
public:
    // Keeps references only, so the list and both reporters must outlive the search.
    tree_search(std::vector<std::string>& found, const trouble_reporter& report, const trouble_reporter& notice)
        : found_(found), report_(report), notice_(notice) {}

    // False when the directory was searched before (a loop, or named twice).
    bool directory(const std::string& path) {
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) {
            report_(path, "cannot search: " + errno_text(errno));
            return true;
        }
        // Inserted before descending, so a directory met again during its own search stops there.
        // Device and inode identify it whatever path led to it.
        if (!visited_.insert({st.st_dev, st.st_ino}).second) return false;
        if (const std::optional<std::string> name = find_results_file(path.c_str())) {
            file(joined(path, *name));
            tell_other_spellings(path, *name);
        }
        DIR* dir = ::opendir(path.c_str());
        if (dir == nullptr) {
            report_(path, "cannot search: " + errno_text(errno));
            return true;
        }
        std::vector<std::string> below;
        // readdir returns null both at the end and on failure. Only errno tells them apart, so it
        // is cleared first.
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string entry_name = entry->d_name;
            if (entry_name == "." || entry_name == "..") continue;
            const std::string child = joined(path, entry_name);
            // A symbolic link has its own entry type, so it does not count as a directory here.
            // When the file system gives no type, lstat keeps to the same rule because it does not
            // follow the link.
            bool is_directory = entry->d_type == DT_DIR;
            if (entry->d_type == DT_UNKNOWN) {
                struct stat cs {};
                is_directory = ::lstat(child.c_str(), &cs) == 0 && S_ISDIR(cs.st_mode);
            }
            if (is_directory) below.push_back(entry_name);
            // The lstat above may have set errno, which would make a normal end of the listing
            // look like a failure.
            errno = 0;
        }
        // Saved before closedir, which can change errno.
        const int listing_error = errno;
        ::closedir(dir);
        if (listing_error != 0) report_(path, "cannot list everything: " + errno_text(listing_error));
        std::sort(below.begin(), below.end());
        // The listing is already closed, so a deep tree does not keep one directory stream open
        // per level.
        for (const std::string& name : below) directory(joined(path, name));
        return true;
    }

    // Adds a file unless it is one already added (by another name or argument).
    void file(const std::string& path) {
        struct stat st {};
        // A path that cannot be examined is still added, so that reading it later reports the
        // reason.
        if (::stat(path.c_str(), &st) == 0 && !files_.insert({st.st_dev, st.st_ino}).second) return;
        found_.push_back(path);
    }

    // The regular files of a directory under other spellings of the results file's name
    // than `read`, the one taken, each told with what it holds.
    void tell_other_spellings(const std::string& path, const std::string& read) {
        // An empty function means that nobody wants these notices, so the second listing is
        // skipped.
        if (!notice_) return;
        DIR* dir = ::opendir(path.c_str());
        if (dir == nullptr) return;  // the search reports it
        std::vector<std::string> others;
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name != read && ::strcasecmp(entry->d_name, RESULTS_NAME) == 0)
                others.push_back(entry->d_name);
        ::closedir(dir);
        std::sort(others.begin(), others.end());
        for (const std::string& other : others) {
            const std::string other_path = joined(path, other);
            struct stat st {};
            if (::stat(other_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            const auto size = static_cast<unsigned long long>(st.st_size);
            // With 81-byte records, a size of 1000 gives "12 records and 28 bytes more".
            std::string held = std::to_string(size / RECORD_SIZE) + (size / RECORD_SIZE == 1 ? " record" : " records");
            if (size % RECORD_SIZE != 0) held += " and " + std::to_string(size % RECORD_SIZE) + " bytes more";
            notice_(other_path, "not read: another spelling of the results file beside " + visible_text(read) +
                                    ", which was read (as the program would); it holds " + held);
        }
    }

private:
    std::vector<std::string>& found_;
    const trouble_reporter& report_;
    const trouble_reporter& notice_;
    std::set<std::pair<dev_t, ino_t>> visited_, files_;
};

// The same wait as the program's own, with the same message; what is pending on
// `waiting` goes out before the wait begins. (No thread of the reader runs yet: the
// wait's timer signal finds this one.)
bool lock_shared(int fd, const std::string& path, std::ostream& waiting) {
    return wait_for_lock(fd, lock_kind::shared, "garesult", visible_text(path).c_str(), [&] { waiting.flush(); }) == 0;
}

}  // namespace

void record_scanner::hold(long long offset, std::string message) { held_.push_back({offset, std::move(message)}); }

// A problem at an offset below the record now taken can no longer be preceded by another.
void record_scanner::release_before(long long offset) {
    if (held_.empty()) return;
    // Stable, so problems at the same offset keep the order in which they were found.
    std::stable_sort(held_.begin(), held_.end(),
                     [](const problem& a, const problem& b) { return a.offset < b.offset; });
    std::size_t n = 0;
    while (n < held_.size() && held_[n].offset < offset) handler_.on_problem(held_[n++]);
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(n));
}

// Called when the waiting parameter record can no longer get its outcome: another kind of record
// followed, or the file ended. The problem carries that earlier record's offset, which is why
// later ones had to be held.
void record_scanner::resolve_pending() {
    if (pending_) hold(current_.offset, "parameter record without its outcome record");
    pending_ = false;
}

void record_scanner::take_record(long long offset, std::string_view bytes) {
    // Through unsigned char, so that bytes from 128 up count as too large and not as negative.
    const auto length = static_cast<unsigned char>(bytes[0]);
    if (length > STRING_CAPACITY) {
        resolve_pending();
        hold(offset, "length byte " + std::to_string(length) + " above " + std::to_string(STRING_CAPACITY));
    } else {
        const std::string_view text = bytes.substr(1, length);
        const bool parameter = text.substr(0, 2) == "K:";
        // The parameter record waiting for its outcome keeps its fields in current_.
        const bool parameters = parameter && parse_parameter_text(text, next_parameters_);
        // May write directly into current_, because a waiting record has no outcome yet. After a
        // failed parse the contents are unspecified, but they are read only when the parse
        // succeeded.
        const bool outcome = !parameter && parse_outcome_text(text, current_.outcome);
        if (outcome && pending_) {
            current_.outcome_text.assign(text);
            // The handler gets a reference to storage that later records reuse, so it must copy
            // whatever it keeps.
            handler_.on_experiment(current_);
            pending_ = false;
        } else {
            resolve_pending();
            if (parameters) {
                pending_ = true;
                current_.offset = offset;
                // Swapped so that the strings of both sets keep their storage for later records.
                std::swap(current_.parameters, next_parameters_);
                current_.parameter_text.assign(text);
            } else if (outcome) {
                hold(offset, "outcome record without its parameter record");
            } else {
                hold(offset, "text does not parse: \"" + visible_text(text) + "\"");
            }
        }
        // Capped at 79, because a text of 79 or 80 characters runs into the CR LF positions.
        // Length 10 checks bytes 11 to 78; length 78 or more leaves none to check.
        const std::size_t end_of_text = 1 + std::min<std::size_t>(length, kCarriageReturnOffset - 1);
        for (std::size_t i = end_of_text; i < kCarriageReturnOffset; ++i)
            if (bytes[i] != ' ') {
                hold(offset + static_cast<long long>(i), "bytes after the text are not spaces");
                break;
            }
    }
    if (bytes.substr(kCarriageReturnOffset) != "\r\n")
        hold(offset + static_cast<long long>(kCarriageReturnOffset), "record does not end in CR LF");
    // A waiting parameter record may still be reported at its own offset.
    release_before(pending_ ? offset : offset + static_cast<long long>(RECORD_SIZE));
}

void record_scanner::feed(std::string_view bytes) {
    if (!partial_.empty()) {
        // With 30 bytes kept from before, at most 51 are taken to complete the record.
        const std::size_t wanted = std::min(RECORD_SIZE - partial_.size(), bytes.size());
        partial_.append(bytes.substr(0, wanted));
        bytes.remove_prefix(wanted);
        // The piece was too short to complete the record, so what it brought stays for the next
        // call.
        if (partial_.size() < RECORD_SIZE) return;
        take_record(offset_, partial_);
        offset_ += static_cast<long long>(RECORD_SIZE);
        partial_.clear();
    }
    while (bytes.size() >= RECORD_SIZE) {
        take_record(offset_, bytes.substr(0, RECORD_SIZE));
        offset_ += static_cast<long long>(RECORD_SIZE);
        bytes.remove_prefix(RECORD_SIZE);
    }
    // Fewer than 81 bytes remain. They are copied because the caller may reuse its buffer after
    // this call.
    partial_.assign(bytes);
}

// Leaves offset_ as it is, so a scanner serves one file only.
void record_scanner::finish() {
    resolve_pending();
    if (!partial_.empty())
        hold(offset_, "trailing partial record of " + std::to_string(partial_.size()) + " bytes");
    partial_.clear();
    // No record can follow, so everything still held goes out.
    release_before(std::numeric_limits<long long>::max());
}

scan_result scan_bytes(std::string_view bytes) {
    struct collector : record_handler {
        scan_result result;
        void on_experiment(const experiment& e) override { result.experiments.push_back(e); }
        void on_problem(const problem& p) override { result.problems.push_back(p); }
    } c;
    record_scanner scanner(c);
    scanner.feed(bytes);
    scanner.finish();
    return c.result;
}

std::vector<std::string> find_inputs(const std::vector<std::string>& arguments, const trouble_reporter& report,
                                     const trouble_reporter& notice) {
    std::vector<std::string> found;
    // One search serves all the arguments, so its record of visited directories and files removes
    // repeats across them.
    tree_search search(found, report, notice);
    if (arguments.empty()) {
        // The current directory's file alone, named as the program names it.
        if (const std::optional<std::string> name = find_results_file(".")) {
            found.push_back(*name);
            search.tell_other_spellings(".", *name);
        } else {
            report(".", "no results file (garesult.dat in any case) here");
        }
        return found;
    }
    for (const std::string& argument : arguments) {
        struct stat st {};
        if (::stat(argument.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {  // the reading reports it in its turn
            search.file(argument);
            continue;
        }
        const std::size_t before = found.size();
        // The search returns false for a directory it has already visited, so naming one twice
        // does not report it as empty.
        if (search.directory(argument) && found.size() == before)
            report(argument, "no results file (garesult.dat in any case) in it or below it");
    }
    return found;
}

// Eight bytes at a time, little-endian, multiplied and rotated into the state; the bytes
// of a piece that do not fill a word wait for the next piece.
void content_hasher::mix(std::uint64_t word) {
    // Each of the three steps can be undone, so different words mixed into the same state give
    // different states. The rotation brings high bits down, since multiplication carries only
    // upwards.
    state_ ^= word;
    state_ *= 0x9E3779B97F4A7C15ULL;
    state_ = (state_ << 29) | (state_ >> 35);
}

void content_hasher::feed(std::string_view bytes) {
    size_ += bytes.size();
    std::size_t i = 0;
    // Completes the word begun by an earlier piece. After pieces of 3 and 10 bytes, 5 of the 10
    // fill that word and the other 5 wait in turn.
    while (pending_bytes_ != 0 && i < bytes.size()) {
        pending_ |= std::uint64_t{static_cast<unsigned char>(bytes[i++])} << (8 * pending_bytes_);
        if (++pending_bytes_ == 8) {
            mix(pending_);
            pending_ = 0;
            pending_bytes_ = 0;
        }
    }
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word = 0;
        // memcpy reads from any alignment. It takes the machine's byte order, which must be
        // little-endian to match the words put together byte by byte above.
        std::memcpy(&word, bytes.data() + i, 8);
        mix(word);
    }
    // At most 7 bytes are left, and none are pending when this loop has work to do, so the shift
    // stays below 64.
    for (; i < bytes.size(); ++i)
        pending_ |= std::uint64_t{static_cast<unsigned char>(bytes[i])} << (8 * pending_bytes_++);
}

content_digest content_hasher::digest() const {
    // At most 7 bytes wait, filling the low 56 bits, so their count fits in the top byte without
    // overlapping them. Works on a copy of the state, so feeding may continue afterwards.
    std::uint64_t h = state_ ^ pending_ ^ (std::uint64_t{pending_bytes_} << 56);
    h ^= size_;
    h *= 0xBF58476D1CE4E5B9ULL;  // the SplitMix64 finaliser
    h ^= h >> 31;
    h *= 0x94D049BB133111EBULL;
    h ^= h >> 29;
    return {size_, h};
}

bool read_results_file(const std::string& path, record_scanner& scanner, const trouble_reporter& report,
                       std::ostream& waiting, const std::function<bool()>& go_on, content_digest* digest) {
    struct stat st {};
    // Looked at before opening, because merely opening a device or a FIFO can have effects of its
    // own.
    if (::stat(path.c_str(), &st) != 0) {
        report(path, "cannot open: " + errno_text(errno));
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        report(path, not_regular(st.st_mode));
        return false;
    }
    // O_NONBLOCK keeps the open from hanging if a FIFO has taken the file's place since the look,
    // and O_NOCTTY keeps a terminal from becoming the controlling one.
    const descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0) {
        report(path, "cannot open: " + errno_text(errno));
        return false;
    }
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {  // replaced since the look
        report(path, not_regular(st.st_mode));
        return false;
    }
    if (!lock_shared(fd.get(), path, waiting)) {
        report(path, "cannot lock: " + errno_text(errno));
        return false;
    }
    std::vector<char> buffer(kReadPiece);
    content_hasher hasher;
    for (;;) {
        // Stopping on request returns true, but the scanner is not finished and the digest is not
        // written. The caller has to remember that it asked to stop.
        if (go_on && !go_on()) return true;
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) {
            // An interrupted read is tried again, after go_on has been asked once more.
            if (errno == EINTR || errno == EAGAIN) continue;
            // Finished here too, so that problems in the part already read still reach the
            // handler, ahead of the read error.
            scanner.finish();
            report(path, "cannot read: " + errno_text(errno));
            return false;
        }
        const std::string_view piece(buffer.data(), static_cast<std::size_t>(n));
        if (digest != nullptr) hasher.feed(piece);
        scanner.feed(piece);
    }
    scanner.finish();
    // Written only after the end of the file was reached, so it never describes part of a file.
    if (digest != nullptr) *digest = hasher.digest();
    return true;
}

}  // namespace reading
