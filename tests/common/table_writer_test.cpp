// The table writer: one spelling of a number, a NaN and an empty field in
// CSV and in JSON, whichever command writes the table.
#include "common/table_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <string>

using namespace fdmatch;

namespace {

// Lets unique_ptr close the stream on every way out, a failed fatal assertion included.
struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// What `row` writes, line feed included.
template <typename fill_type>
std::string written(fill_type fill) {
    std::unique_ptr<std::FILE, file_closer> stream(std::tmpfile());
    csv_row row;
    fill(row);
    row.write(stream.get());
    // Rewinding also flushes what was written, as a stream must be before it is read.
    std::rewind(stream.get());
    std::string text;
    char buffer[256];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, stream.get())) != 0) text.append(buffer, n);
    return text;
}

struct real_case {
    const char* what;
    double value;
    const char* csv;
    const char* json;
};

TEST(table_writer, writes_each_real_one_way_in_csv_and_one_way_in_json) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Seventeen significant digits identify any double, which is why 0.1 shows its tail while 3.0
    // needs no decimals. JSON has no spelling for a NaN or an infinity, so both become null there,
    // whereas CSV keeps them and their sign.
    const real_case cases[] = {
        {"seventeen digits", 0.1, "0.10000000000000001", "0.10000000000000001"},
        {"a whole number", 3.0, "3", "3"},
        {"negative zero", -0.0, "-0", "-0"},
        {"tiny", 4.9406564584124654e-324, "4.9406564584124654e-324", "4.9406564584124654e-324"},
        {"NaN", nan, "nan", "null"},
        {"NaN with its sign set", std::copysign(nan, -1.0), "-nan", "null"},
        {"infinity", inf, "inf", "null"},
        {"negative infinity", -inf, "-inf", "null"},
    };
    for (const real_case& c : cases) {
        EXPECT_EQ(written([&](csv_row& row) { row.real(c.value); }), std::string(c.csv) + "\n") << c.what;
        std::string json;
        // The last argument marks the first member, which gets no separator in front.
        json_real(json, "v", c.value, true);
        EXPECT_EQ(json, std::string("\"v\": ") + c.json) << c.what;
    }
}

TEST(table_writer, an_empty_field_is_told_apart_from_a_nan) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Four fields make three commas: an empty field adds nothing between them, and one at the end
    // leaves the line with a trailing comma.
    EXPECT_EQ(written([&](csv_row& row) {
                  row.text("a");
                  row.empty();
                  row.real(nan);
                  row.empty();
              }),
              "a,,nan,\n");
}

TEST(table_writer, quotes_a_csv_field_only_when_it_must) {
    // A comma, a quote, a line feed or a carriage return forces quotes around the field, and a
    // quote inside is doubled.
    EXPECT_EQ(written([](csv_row& row) {
                  row.text("plain");
                  row.text("a,b");
                  row.text("say \"hi\"");
                  row.text("two\nlines");
                  row.text("cr\r");
              }),
              "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\nlines\",\"cr\r\"\n");
}

TEST(table_writer, starts_each_row_afresh) {
    std::unique_ptr<std::FILE, file_closer> stream(std::tmpfile());
    csv_row row;
    row.integer(-7);
    row.flag(true);
    row.write(stream.get());
    // The second row must not repeat the fields of the first, nor begin with a comma.
    row.flag(false);
    row.write(stream.get());
    std::rewind(stream.get());
    // The read below leaves the last zero byte alone, so the text stays terminated for the
    // comparison.
    char text[64] = {};
    // "-7,true" and "false" with their line feeds are 8 and 6 bytes; leftover fields would change
    // the sum.
    ASSERT_EQ(std::fread(text, 1, sizeof text - 1, stream.get()), 14u);
    EXPECT_STREQ(text, "-7,true\nfalse\n");
}

TEST(table_writer, json_members_are_separated_but_the_first) {
    std::string json;
    json_integer(json, "candidate", 2, true);
    // Leaving out the last argument means a member that is not the first, so ", " goes before it.
    json_text(json, "id", "a\"b");
    json_flag(json, "reversed", false);
    json_null(json, "map");
    EXPECT_EQ(json, "\"candidate\": 2, \"id\": \"a\\\"b\", \"reversed\": false, \"map\": null");
}

}  // namespace
