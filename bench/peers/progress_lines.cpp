// The output yardstick: COUNT lines shaped like gademo's progress line ("Within ",
// a percentage in width 8 with 5 decimals, "% of goal condition in generation ",
// the generation, CR LF), formatted by printf into stdio's buffer, as a program
// would that prints one line per generation.
//
//   progress_lines COUNT > /dev/null
//
// Prints "lines=N seconds=S" on standard error, the seconds measured around the loop.
#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: progress_lines COUNT\n");
        return 2;
    }
    const long count = std::atol(argv[1]);
    double percent = 42.0;
    const auto start = std::chrono::steady_clock::now();
    for (long line = 1; line <= count; ++line) {
        percent = percent > 1.0 ? percent * 0.9999993 : 42.0;  // a new number every line
        std::printf("Within %8.5f%% of goal condition in generation %ld\r\n", percent, line);
    }
    std::fflush(stdout);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "lines=%ld seconds=%.6f\n", count, elapsed.count());
    return 0;
}
