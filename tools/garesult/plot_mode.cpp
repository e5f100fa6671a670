/*
 * Reads a console log piece by piece, turns it into curves and passes them on to be shown as an
 * image or a text chart. The result is an exit status: kTrouble when the log cannot be opened or
 * read, kPartly when it holds nothing to plot, and 0 once the chart has been handed over. The
 * curves are complete only after the reader's finish(), which follows the last piece.
 */
#include "garesult/plot_mode.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "garesult/chart_output.hpp"
#include "reading/console_log.hpp"
#include "reading/visible.hpp"
#include "views/convergence_chart.hpp"

namespace garesult {

namespace {

void say(const std::string& path, const std::string& message) {
    std::cerr << "garesult: " << reading::visible_text(path) << ": " << message << '\n';
}

}  // namespace

// The log: a regular file, or standard input for "-", read in pieces.
int plot(const options& o, std::ostream& out) {
    int fd = STDIN_FILENO;
    if (o.plot_log != "-") {
        struct stat st {};
        if (::stat(o.plot_log.c_str(), &st) != 0) {
            say(o.plot_log, std::string("cannot open: ") + std::strerror(errno));
            return kTrouble;
        }
        if (!S_ISREG(st.st_mode)) {
            say(o.plot_log, "is not a regular file");
            return kTrouble;
        }
        // O_NONBLOCK keeps the open from hanging if a named pipe has taken the file's place since
        // the check above.
        fd = ::open(o.plot_log.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        // Asks again about the file actually opened, since the path may lead elsewhere by now.
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            say(o.plot_log, fd < 0 ? std::string("cannot open: ") + std::strerror(errno) : "is not a regular file");
            if (fd >= 0) ::close(fd);
            return kTrouble;
        }
    }
    reading::log_reader reader;
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            say(o.plot_log, std::string("cannot read: ") + std::strerror(errno));
            // Standard input was not opened here and is left open.
            if (fd != STDIN_FILENO) ::close(fd);
            return kTrouble;
        }
        reader.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    if (fd != STDIN_FILENO) ::close(fd);
    const std::vector<reading::convergence_curve> curves = reader.finish();
    if (const std::string why = views::nothing_to_plot(curves); !why.empty()) {
        say(o.plot_log, why);
        return kPartly;
    }
    // Both functions refer to the local curves, so they must not be kept beyond this call.
    show_chart(
        image_path(o), image_kind_of(o), out, [&](views::image_kind k) { return views::gnuplot_script(curves, k); },
        [&](std::ostream& os) { views::draw_text_chart(os, curves); });
    return 0;
}

}  // namespace garesult
