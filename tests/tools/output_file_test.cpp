// The file a command writes with -o: made beside the target and renamed into
// place when whole, so a failed or abandoned write leaves the old file as it
// was and nothing of its own behind.
#include "tools/output_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/fdmatch_error.h"
#include "common/scratch_directory.h"

namespace {

using test_support::scratch_directory;
namespace fs = std::filesystem;

// Sorted, because a directory iterator gives its entries in no set order. Comparing the whole list
// shows a leftover temporary file under whatever name it has.
std::vector<std::string> names_in(const scratch_directory& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(output_file, replaces_a_file_only_when_finished_and_keeps_its_permissions) {
    scratch_directory dir;
    dir.write("out.csv", "old\n");
    ::chmod(dir.file("out.csv").c_str(), 0640);
    {
        // This writer goes out of scope without finish(), which is how a write is abandoned; the
        // second one below is finished.
        fdmatch::output_file out(dir.file("out.csv"));
        std::fputs("new\n", out.stream());
        // Without the flush the new text could still sit in the stream's buffer, and finding the
        // old file unchanged would prove little.
        std::fflush(out.stream());
        EXPECT_EQ(dir.read("out.csv"), "old\n") << "the old file until the new one is whole";
    }
    EXPECT_EQ(dir.read("out.csv"), "old\n") << "abandoned: the old file as it was";
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"out.csv"}) << "and nothing left beside it";

    fdmatch::output_file out(dir.file("out.csv"));
    std::fputs("new\n", out.stream());
    out.finish();
    EXPECT_EQ(dir.read("out.csv"), "new\n");
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"out.csv"});
    struct stat status;
    ASSERT_EQ(::stat(dir.file("out.csv").c_str(), &status), 0);
    // The mask drops the file type bits, leaving the permissions. A file renamed into place brings
    // its own mode, so the 0640 set above has to be carried over to it.
    EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(output_file, replaces_the_file_a_link_names_and_keeps_the_link) {
    scratch_directory dir;
    dir.write("real.csv", "old\n");
    // The link's target is relative to the link's own directory. A rename onto the link's name
    // would put a plain file in its place and leave real.csv old.
    fs::create_symlink("real.csv", dir.path() / "link.csv");
    fdmatch::output_file out(dir.file("link.csv"));
    std::fputs("new\n", out.stream());
    out.finish();
    EXPECT_TRUE(fs::is_symlink(dir.path() / "link.csv"));
    EXPECT_EQ(dir.read("real.csv"), "new\n");
}

TEST(output_file, names_the_systems_reason_when_a_device_is_full) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    fdmatch::output_file out("/dev/full");
    // The device refuses writes with ENOSPC, but these few bytes only reach the stream's buffer.
    // The failure appears when the buffer is written out, so finish() has to report it.
    std::fputs("rows\n", out.stream());
    try {
        out.finish();
        FAIL() << "a full device reported as written";
    } catch (const fdmatch::fdmatch_error& e) {
        EXPECT_STREQ(e.what(), "error writing output file /dev/full: No space left on device\n");
    }
}

TEST(output_file, refuses_a_directory_in_one_line) {
    scratch_directory dir;
    fs::create_directory(dir.path() / "d.csv");
    try {
        // The refusal comes from the constructor, before there is a stream to write to.
        fdmatch::output_file out(dir.file("d.csv"));
        FAIL() << "a directory accepted";
    } catch (const fdmatch::fdmatch_error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "error creating output file " + dir.file("d.csv") + ": it is a directory; name a file to write\n");
        EXPECT_EQ(e.exit_status(), 1);
    }
}

}  // namespace
