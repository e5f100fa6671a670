// The program under an address-space limit (ulimit -v), swept across the sizes at which
// it starts to fit: it runs, or says that it ran out of memory, never aborts.
#include <sys/resource.h>

#include <string>

#include <gtest/gtest.h>

#include "reliability/result_records.hpp"
#include "support/child_process.hpp"
#include "support/emulator.hpp"

namespace reliability {
namespace {

TEST(MemoryLimit, EndsWithAMessageNeverAnAbort) {
    SKIP_UNDER_EMULATOR("the emulator reserves the address space that RLIMIT_AS limits");
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs far more address space than any limit tried here";
#else
    int ran = 0, out_of_memory = 0, not_loaded = 0;
    // One run under the limit; true when it ran to its end.
    auto run_under = [&](rlim_t kib) {
        SCOPED_TRACE("ulimit -v " + std::to_string(kib));
        scratch_directory dir;
        write_file(dir.file("GARESULT.DAT"), "");
        child_options o = program_in(dir.path(), quick_run(1));
        o.before_exec = [kib] {
            const struct rlimit limit { kib * 1024, kib * 1024 };
            ::setrlimit(RLIMIT_AS, &limit);
        };
        const child_result r = run_child(o);
        EXPECT_EQ(r.signal(), 0) << r.err;
        if (r.exit_code() == 127 && !r.err.starts_with("gademo: ")) {
            ++not_loaded;  // the loader could not map the libraries: the program never started
            return false;
        }
        const results_content content = read_results(read_file(dir.file("GARESULT.DAT")));
        EXPECT_EQ(content.tail, 0u);
        if (r.exit_code() == 0) {
            ++ran;
            EXPECT_EQ(content.texts.size(), 2u);
            EXPECT_EQ(r.err, "");
            return true;
        }
        ++out_of_memory;
        EXPECT_EQ(r.exit_code(), 1) << r.err;
        EXPECT_EQ(r.err, "gademo: out of memory\n");
        EXPECT_TRUE(content.texts.empty());
        return false;
    };
    // Coarse steps up to the first limit that runs, then fine steps below it, where the
    // program is loaded but its own allocations fail.
    rlim_t fits = 0;
    for (rlim_t kib = 3072; kib <= 16384 && fits == 0; kib += 64)
        if (run_under(kib)) fits = kib;
    ASSERT_NE(fits, 0u) << "no limit was large enough";
    for (rlim_t kib = fits - 512; kib < fits + 64; kib += 4) run_under(kib);
    std::printf("limits tried: %d ran, %d out of memory, %d not loaded\n", ran, out_of_memory, not_loaded);
    EXPECT_GT(out_of_memory, 0) << "no limit let the program start and then fail";
#endif
}

}  // namespace
}  // namespace reliability
