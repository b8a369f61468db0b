/*
 * Pins down where GDAL's messages end up: a process-wide printer receives them in GDAL's own
 * wording, except while a session is open. Both tests begin with route_to_capture, because the
 * list of captured messages is shared and has to be emptied before each check.
 */
#include "formats/gdal_session.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <cpl_error.h>

using namespace fdmatch;

namespace {

std::vector<std::string>& printed() {
    static std::vector<std::string> messages;
    return messages;
}

void capture(std::string_view message) noexcept { printed().emplace_back(message); }

// Once for the process, as a program does: GDAL keeps what it is given.
void route_to_capture() {
    // The comma expression makes the routing call part of a static's initialiser, which runs on
    // the first call alone; later calls just clear the list.
    static const bool routed = (route_gdal_messages(capture), true);
    (void)routed;
    printed().clear();
}

TEST(gdal_session, what_gdal_says_outside_a_session_goes_to_the_printer_as_gdal_words_it) {
    route_to_capture();
    CPLError(CE_Warning, CPLE_AppDefined, "two\nlines");
    CPLError(CE_Failure, CPLE_OpenFailed, "no file");
    const std::vector<std::string> expected{"Warning 1: two\nlines", "ERROR 4: no file"};
    EXPECT_EQ(printed(), expected);
}

TEST(gdal_session, a_session_gathers_failures_as_one_line_and_drops_warnings) {
    route_to_capture();
    {
        // The inner block ends the session before the printer's list is checked.
        gdal_session session;
        CPLError(CE_Warning, CPLE_AppDefined, "a warning");
        EXPECT_FALSE(session.failed());
        CPLError(CE_Failure, CPLE_AppDefined, "first\nfailure\r");
        CPLError(CE_Failure, CPLE_AppDefined, "second");
        // Each line break became one space, and the later failure didn't displace the first.
        EXPECT_EQ(session.first_failure("none"), "first failure ");
    }
    EXPECT_TRUE(printed().empty());
    // The session's handler is gone with it.
    CPLError(CE_Failure, CPLE_AppDefined, "after");
    EXPECT_EQ(printed(), std::vector<std::string>{"ERROR 1: after"});
}

}  // namespace
