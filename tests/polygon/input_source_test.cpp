// Opening a command's input: the role and the system's reason in the message.
#include "polygon/line_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "common/fdmatch_error.h"

using namespace fdmatch;

namespace {

// Opens input_source on missing, unreadable, directory, ordinary and "-" inputs, and checks what
// it reports. refusal_of turns a failed open into its message, or into an empty string if the open
// succeeds, so that a test can compare the whole text. A directory is different: it opens, and the
// error comes only when its lines are asked for.
std::string refusal_of(const std::string& path, const std::string& role) {
    try {
        const input_source input(path, role);
        return "";
    } catch (const fdmatch_error& e) {
        EXPECT_EQ(e.exit_status(), 1);
        return e.what();
    }
}

TEST(input_source, names_the_role_and_the_reason_of_a_file_that_cannot_be_opened) {
    EXPECT_EQ(refusal_of("no/such/candidates.txt", "candidate file"),
              "error opening candidate file no/such/candidates.txt: No such file or directory\n");
    // A line feed in the path is shown as '?', which keeps the message on one line.
    EXPECT_EQ(refusal_of("two\nlines.txt", "map file"),
              "error opening map file two?lines.txt: No such file or directory\n");
}

TEST(input_source, gives_permission_denied_for_an_unreadable_file) {
    // Permission bits do not stop root from reading, so the open below would succeed.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const std::string path = (std::filesystem::temp_directory_path() / "fdmatch_unreadable.txt").string();
    // The file has to exist before its permissions are removed; otherwise the reason given would
    // be a missing file.
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    ::chmod(path.c_str(), 0);
    EXPECT_EQ(refusal_of(path, "candidate file"),
              "error opening candidate file " + path + ": Permission denied\n");
    // Deleting depends on the directory's permissions, not the file's, so this works although the
    // file cannot be read.
    std::remove(path.c_str());
}

TEST(input_source, opens_a_directory_for_others_to_read_and_refuses_its_lines) {
    const std::string path = std::filesystem::temp_directory_path().string();
    input_source input(path, "map file");
    EXPECT_TRUE(input.is_directory());
    EXPECT_FALSE(input.is_empty());
    EXPECT_EQ(input.stream(), nullptr);
    try {
        input.lines();
        // Reached only if lines() returns instead of throwing.
        ADD_FAILURE() << "lines of a directory";
    } catch (const fdmatch_error& e) {
        EXPECT_EQ(std::string(e.what()), "error reading map file " + path + ": Is a directory\n");
    }
}

TEST(input_source, shows_the_first_block_before_any_line_is_taken) {
    const std::string path = (std::filesystem::temp_directory_path() / "fdmatch_input_source.txt").string();
    std::FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("1\n2\n", f);
    std::fclose(f);
    {
        // The inner block ends the input's lifetime before the file is removed.
        input_source input(path, "candidate file");
        EXPECT_TRUE(input.is_regular());
        EXPECT_FALSE(input.is_empty());
        EXPECT_EQ(input.start(), "1\n2\n");
        std::string_view line;
        ASSERT_TRUE(input.lines().next(line));
        EXPECT_EQ(line, "1");
        // start() follows the reading: taking the first line uses up "1\n" and leaves "2\n".
        EXPECT_EQ(input.start(), "2\n");
        input.release();
        EXPECT_EQ(input.stream(), nullptr);
    }
    std::remove(path.c_str());
}

TEST(input_source, dash_is_standard_input) {
    const input_source input("-", "map file");
    EXPECT_EQ(input.stream(), stdin);
    EXPECT_EQ(input.label(), "map file standard input");
}

}  // namespace
