// The long check of ln and exp against MPFR, too long for the test run: COUNT seeded
// arguments of each range the program uses (ln of every stored distance, exp of minus a
// stored logarithm), or of any argument with --any, over THREADS threads.
//
//   lnexp_long_check COUNT [THREADS [SEED]] [--any]
//
// Prints per range the differences, how many arguments each route left to the next, and
// the time; exits 1 when any result differs from MPFR's.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "lnexp_arguments.hpp"
#include "mpfr_reference.hpp"
#include "numeric/lnexp_detail.hpp"

namespace {

using namespace lnexp_check;

struct tally {
    long cases = 0, differences = 0, left_by_first = 0, left_by_second = 0;
};

tally checked(family f, long count, std::uint64_t seed) {
    const bool ln = is_ln(f);
    exhaustive::draws draws(seed);
    tally t;
    for (long i = 0; i < count; ++i) {
        const WORKING x = argument(f, draws);
        const WORKING got = ln ? working_ln(x) : working_exp(x);
        const WORKING wanted = reference(ln, x);
        ++t.cases;
        if (!(ln ? lnexp_detail::ln_first(x) : lnexp_detail::exp_first(x))) {
            ++t.left_by_first;
            if (!(ln ? lnexp_detail::ln_second(x) : lnexp_detail::exp_second(x))) ++t.left_by_second;
        }
        if (!same(got, wanted) && ++t.differences <= 10)
            std::printf("%s of %s: %s, correct %s\n", name_of(f), shown(x).c_str(), shown(got).c_str(),
                        shown(wanted).c_str());
    }
    return t;
}

bool whole_number(const char* text, long& value) {
    char* end = nullptr;
    value = std::strtol(text, &end, 10);
    return *text != '\0' && *end == '\0' && value > 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<const char*> numbers;
    bool any = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--any") == 0) any = true;
        else numbers.push_back(argv[i]);
    }
    long count = 0, threads = 1, seed = 1;
    if (numbers.empty() || numbers.size() > 3 || !whole_number(numbers[0], count) ||
        (numbers.size() > 1 && !whole_number(numbers[1], threads)) ||
        (numbers.size() > 2 && !whole_number(numbers[2], seed))) {
        std::fprintf(stderr, "usage: lnexp_long_check COUNT [THREADS [SEED]] [--any]\n");
        return 2;
    }
    int status = 0;
    const family families[2] = {any ? family::ln_of_any_working : family::ln_of_every_real,
                                any ? family::exp_of_any_argument : family::exp_of_minus_stored_ln};
    for (const family f : families) {
        const auto start = std::chrono::steady_clock::now();
        std::vector<tally> parts(static_cast<std::size_t>(threads));
        std::vector<std::thread> workers;
        for (long k = 0; k < threads; ++k) {
            const long share = count / threads + (k < count % threads ? 1 : 0);
            const std::uint64_t stream = static_cast<std::uint64_t>(seed) * 0x100000 +
                                         0x1000 * static_cast<std::uint64_t>(f) + static_cast<std::uint64_t>(k);
            workers.emplace_back([&parts, k, f, share, stream] {
                parts[static_cast<std::size_t>(k)] = checked(f, share, stream);
                mpfr_free_cache();  // the library's constants are kept per thread
            });
        }
        for (std::thread& w : workers) w.join();
        tally all;
        for (const tally& t : parts) {
            all.cases += t.cases;
            all.differences += t.differences;
            all.left_by_first += t.left_by_first;
            all.left_by_second += t.left_by_second;
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: %ld cases, %ld differences from MPFR, %ld left by the first route, %ld of them by the "
                    "second too; %.1f s on %ld threads\n",
                    name_of(f), all.cases, all.differences, all.left_by_first, all.left_by_second, seconds, threads);
        std::fflush(stdout);
        if (all.differences != 0) status = 1;
    }
    return status;
}
