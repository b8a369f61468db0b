// The windowed load against the serial reader on generated files: the same
// store, bit for bit, and the same message for every refused file; and the
// windowed load itself takes every well-formed regular file it is given.
#include "polygon/windowed_polygon_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>

#include "common/executor.h"
#include "common/fdmatch_error.h"
#include "polygon/polygon_reader.h"

using namespace fdmatch;

namespace {

// A generated polygon file, and whether it was made well-formed.
struct generated_file {
    std::string text;
    bool well_formed = true;
    std::size_t longest_line = 0;
};

class file_generator {
public:
    explicit file_generator(unsigned seed) : random_(seed) {}

    generated_file next() {
        generated_file file;
        const int polygons = pick(0, 6);
        file.text += count_line(polygons);
        for (int j = 0; j < polygons; ++j) {
            // Now and then a polygon that needs many windows.
            const int points = chance(10) ? pick(60, 150) : pick(2, 12);
            file.text += count_line(points);
            for (int i = 0; i < points; ++i) file.text += point_line();
        }
        // Lines after the last point are never read: anything may follow.
        if (chance(40)) file.text += garbage();
        if (chance(20) && !file.text.empty() && file.text.back() == '\n') file.text.pop_back();
        if (chance(35)) {
            spoil(file.text);
            file.well_formed = false;
        }
        std::size_t line_start = 0;
        for (std::size_t i = 0; i <= file.text.size(); ++i)
            if (i == file.text.size() || file.text[i] == '\n') {
                file.longest_line = std::max(file.longest_line, i - line_start);
                line_start = i + 1;
            }
        return file;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(int percent) { return pick(1, 100) <= percent; }

    std::string line_end() { return chance(15) ? "\r\n" : "\n"; }
    std::string blanks() {
        static const char* const kinds[] = {"", "", " ", "  ", "\t", " \t "};
        return kinds[pick(0, 5)];
    }

    std::string count_line(int count) {
        std::string line = blanks() + (chance(10) ? "+" : "") + std::to_string(count);
        if (chance(10)) line += " polygons or points";
        return line + blanks() + line_end();
    }

    std::string number() {
        const double value = std::uniform_real_distribution<double>(-2000.0, 2000.0)(random_);
        static const char* const formats[] = {"%.17g", "%.3f", "%g", "%.6e", "%.0f", "%.25f"};
        char text[64];
        std::snprintf(text, sizeof text, formats[pick(0, 5)], value);
        return text;
    }

    std::string point_line() {
        std::string line = blanks() + number() + (chance(50) ? " " : "\t") + blanks() + number();
        if (chance(10)) line += " " + number();
        if (chance(5)) line += " trailing words";
        return line + blanks() + line_end();
    }

    std::string garbage() {
        std::string text;
        const int lines = pick(1, 5);
        for (int k = 0; k < lines; ++k) {
            const int length = chance(20) ? pick(100, 400) : pick(0, 20);
            for (int c = 0; c < length; ++c) text += static_cast<char>(pick(1, 126));
            text += "\n";
        }
        return text;
    }

    // One fault the serial reader refuses, or may: a point line or a count
    // line replaced, or the file cut short.
    void spoil(std::string& text) {
        std::size_t at = static_cast<std::size_t>(pick(0, static_cast<int>(text.size())));
        switch (pick(0, 3)) {
        case 0:
            text.resize(at);
            return;
        case 1: {
            static const char* const bad_lines[] = {"7", "", "1,2", "x y", "-"};
            const std::size_t end = text.find('\n', at);
            at = text.rfind('\n', at == 0 ? 0 : at - 1);
            at = at == std::string::npos ? 0 : at + 1;
            const std::size_t stop = end == std::string::npos ? text.size() : end;
            // The last: a NUL ends the line for the conversion.
            const int which = pick(0, 5);
            const std::string bad = which == 5 ? std::string("0\0 1", 4) : bad_lines[which];
            text.replace(at, stop - at, bad);
            return;
        }
        case 2: {
            static const char* const bad_counts[] = {"41", "-1", "1", "0", "10001", "n", "99999999999"};
            text = bad_counts[pick(0, 6)] + line_end() + text;
            return;
        }
        default:
            text.insert(at, line_end());
            return;
        }
    }

    std::mt19937 random_;
};

std::FILE* stream_of(const std::string& content) {
    std::FILE* f = std::tmpfile();
    std::fwrite(content.data(), 1, content.size(), f);
    std::rewind(f);
    return f;
}

// What a load leaves: the message it was refused with, or none.
std::string load(polylist_type& target, const std::string& content, const load_options& options) {
    std::FILE* f = stream_of(content);
    std::string message;
    try {
        load_polygons_from(target, f, "generated.txt", options);
    } catch (const fdmatch_error& e) {
        message = e.what();
    }
    std::fclose(f);
    return message;
}

::testing::AssertionResult same_store(const polylist_type& a, const polylist_type& b) {
    if (a.num_poly != b.num_poly)
        return ::testing::AssertionFailure() << a.num_poly << " polygons, not " << b.num_poly;
    for (int j = 0; j < a.num_poly; ++j) {
        if (a.list[j].num_points != b.list[j].num_points)
            return ::testing::AssertionFailure() << "polygon " << j << " has "
                                                 << a.list[j].num_points << " points, not "
                                                 << b.list[j].num_points;
        const std::size_t bytes = sizeof(pt_type) * static_cast<std::size_t>(a.list[j].num_points);
        if (std::memcmp(a.list[j].points, b.list[j].points, bytes) != 0)
            return ::testing::AssertionFailure() << "polygon " << j << " has other points";
    }
    return ::testing::AssertionSuccess();
}

// Fills what `loaded` holds in `target` with what no load writes, so that a
// point the windowed load missed can't pass for one it wrote.
void scrub(polylist_type& target, const polylist_type& loaded) {
    target.num_poly = -1;
    for (int j = 0; j < MAX_POLYGONS; ++j) {
        target.list[j].num_points = -1;
        if (j < loaded.num_poly)
            std::memset(static_cast<void*>(target.list[j].points), 0xff,
                        sizeof(pt_type) * static_cast<std::size_t>(loaded.list[j].num_points));
    }
}

const load_options windowed_modes[] = {
    {2, 16}, {3, 100}, {4, 777}, {4, DEFAULT_LOAD_WINDOW}, {8, 4096},
};

TEST(windowed_polygon_reader, loads_generated_files_as_the_serial_reader_does) {
    const polylist_ptr serial = new_polylist();
    const polylist_ptr windowed = new_polylist();
    file_generator generator(20261223);
    int refused = 0;
    for (int k = 0; k < 200; ++k) {
        const generated_file file = generator.next();
        const std::string serial_message = load(*serial, file.text, load_options{});
        if (!serial_message.empty()) ++refused;
        for (const load_options& mode : windowed_modes) {
            SCOPED_TRACE("file " + std::to_string(k) + ", " + std::to_string(mode.threads) +
                         " threads, " + std::to_string(mode.window_bytes) + " byte windows");
            scrub(*windowed, *serial);
            EXPECT_EQ(load(*windowed, file.text, mode), serial_message);
            if (serial_message.empty()) {
                EXPECT_TRUE(same_store(*windowed, *serial));
            }
        }
    }
    // Guards the generator: both kinds of file must be met often.
    EXPECT_GT(refused, 30);
    EXPECT_LT(refused, 170);
}

// One context's threads and buffers serve file after file: a window larger
// than any before makes the buffers anew, a smaller one reuses them, and
// neither leaves anything of the file before in the next one's store.
TEST(windowed_polygon_reader, loads_file_after_file_in_one_context_as_the_serial_reader_does) {
    const polylist_ptr serial = new_polylist();
    const polylist_ptr windowed = new_polylist();
    executor workers(4);
    window_load_context context(workers);
    const std::size_t windows[] = {100, 16, 4096, 777, 16, DEFAULT_LOAD_WINDOW, 100};
    file_generator generator(20261226);
    int loaded = 0;
    for (int k = 0; k < 140; ++k) {
        const generated_file file = generator.next();
        const std::string serial_message = load(*serial, file.text, load_options{});
        load_options mode;
        mode.window_bytes = windows[k % 7];
        mode.context = &context;
        SCOPED_TRACE("file " + std::to_string(k) + ", " + std::to_string(mode.window_bytes) +
                     " byte windows");
        scrub(*windowed, *serial);
        EXPECT_EQ(load(*windowed, file.text, mode), serial_message);
        if (serial_message.empty()) {
            EXPECT_TRUE(same_store(*windowed, *serial));
            ++loaded;
        }
    }
    EXPECT_GT(loaded, 40);
}

// Each file holds every point its counts declare, so only the counts'
// bounds refuse it.
TEST(windowed_polygon_reader, refuses_counts_beyond_the_store_when_every_point_is_there) {
    std::string polygons_41 = "41\n";
    for (int j = 0; j <= MAX_POLYGONS; ++j) polygons_41 += "2\n0 0\n1 1\n";
    std::string points_10001 = "1\n10001\n";
    for (int i = 0; i <= MAX_POINTS; ++i) points_10001 += "1 2\n";
    const polylist_ptr windowed = new_polylist();
    for (const std::string& content : {polygons_41, points_10001, std::string("1\n1\n0 0\n")}) {
        const std::string refusal = load(*windowed, content, load_options{});
        ASSERT_NE(refusal, "");
        for (const load_options& mode : windowed_modes)
            EXPECT_EQ(load(*windowed, content, mode), refusal);
    }
}

TEST(windowed_polygon_reader, takes_every_well_formed_file_whose_lines_fit_a_window) {
    const polylist_ptr windowed = new_polylist();
    file_generator generator(7);
    int taken = 0;
    for (int k = 0; k < 200; ++k) {
        const generated_file file = generator.next();
        if (!file.well_formed) continue;
        for (const load_options& mode : windowed_modes) {
            // A window must hold a line and its line feed, and one byte more
            // when it is cut off at a window's end: a line that fills a
            // window is taken for an over-long one.
            if (file.longest_line + 2 > mode.window_bytes) continue;
            // Nor is a file of less than a quarter of a window read in windows.
            if (file.text.size() < mode.window_bytes / 4) continue;
            std::FILE* f = stream_of(file.text);
            EXPECT_TRUE(load_polygons_in_windows(*windowed, f, "generated.txt", mode.threads,
                                                 mode.window_bytes))
                << "file " << k << ", window " << mode.window_bytes;
            std::fclose(f);
            ++taken;
        }
    }
    EXPECT_GT(taken, 200);
}

TEST(windowed_polygon_reader, hands_a_refused_file_back_at_the_position_it_was_given) {
    const polylist_ptr windowed = new_polylist();
    std::FILE* f = stream_of("header\n1\n3\n0 0\n1 1\nno point\n");
    std::fseek(f, 7, SEEK_SET);
    EXPECT_FALSE(load_polygons_in_windows(*windowed, f, "bad.txt", 4, 8));
    EXPECT_EQ(std::ftell(f), 7);
    EXPECT_EQ(std::ferror(f), 0);
    EXPECT_EQ(std::feof(f), 0);
    std::fclose(f);
}

TEST(windowed_polygon_reader, leaves_a_pipe_a_single_thread_and_a_small_file_to_the_serial_reader) {
    const polylist_ptr windowed = new_polylist();
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string content = "1\n2\n0 0\n1 1\n";
    ASSERT_EQ(::write(ends[1], content.data(), content.size()),
              static_cast<ssize_t>(content.size()));
    ::close(ends[1]);
    std::FILE* pipe_stream = ::fdopen(ends[0], "r");
    EXPECT_FALSE(load_polygons_in_windows(*windowed, pipe_stream, "pipe", 4));
    // Nothing was read from it: the serial reader gets it whole.
    load_polygons_from(*windowed, pipe_stream, "pipe", load_options{4, DEFAULT_LOAD_WINDOW});
    EXPECT_EQ(windowed->list[0].points[1].y, 1.0);
    std::fclose(pipe_stream);

    std::FILE* f = stream_of(content);
    EXPECT_FALSE(load_polygons_in_windows(*windowed, f, "one thread", 1));
    EXPECT_EQ(std::ftell(f), 0);
    EXPECT_FALSE(load_polygons_in_windows(*windowed, f, "small file", 4, 4 * content.size() + 4));
    EXPECT_EQ(std::ftell(f), 0);
    EXPECT_TRUE(load_polygons_in_windows(*windowed, f, "small file", 4, 4 * content.size()));
    std::fclose(f);
}

TEST(windowed_polygon_reader, never_reads_past_the_last_point) {
    // What follows the last point would refuse the file at once if it were
    // read: a line far longer than a window.
    const polylist_ptr windowed = new_polylist();
    std::string content = "1\n2\n0 0\n1 1\n";
    content.append(10000, '#');
    std::FILE* f = stream_of(content);
    EXPECT_TRUE(load_polygons_in_windows(*windowed, f, "tail.txt", 3, 16));
    EXPECT_LT(std::ftell(f), 100);
    std::fclose(f);
}

}  // namespace
