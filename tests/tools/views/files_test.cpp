/*
 * Checks that write_file_safely replaces a regular file but refuses a pipe, a symbolic link to a
 * device and a folder, throwing an error that names the path and leaving the pipe and the link as
 * they were.
 */
#include "views/files.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <stdexcept>

#include <gtest/gtest.h>

#include "support/scratch_directory.hpp"

namespace {

TEST(WriteFileSafely, NeverReplacesWhatIsNotARegularFile) {
    const scratch_directory dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/null", dir.path() / "device");
    std::filesystem::create_directory(dir.path() / "folder");
    for (const char* name : {"fifo", "device", "folder"}) {
        try {
            views::write_file_safely(dir.file(name), "image");
            // Reached only if the call returned without throwing, which would mean that the entry
            // was overwritten.
            ADD_FAILURE() << name << " was replaced";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), dir.file(name) + " exists and is not a regular file; not replaced");
        }
    }
    EXPECT_TRUE(std::filesystem::is_fifo(dir.path() / "fifo"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path() / "device"));
    views::write_file_safely(dir.file("plain"), "old");
    views::write_file_safely(dir.file("plain"), "new");
    EXPECT_EQ(read_file(dir.path() / "plain"), "new");
    // /dev/full is a device and not a folder, so no file can be made below it, even by root.
    EXPECT_THROW(views::write_file_safely("/dev/full/x", "new"), std::runtime_error);
}

}  // namespace
