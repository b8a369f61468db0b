// The harmonic stage: every polygon gets 128 harmonics, and the first pass
// lists the map polygons' harmonics in blocks of 129 lines per file.
#include "matching/harmonic_stage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/sink_capture.h"
#include "contour/resample.h"
#include "common/console_capture.h"
#include "common/double_bits.h"
#include "common/text_lines.h"
#include "common/scratch_polygon_lists.h"

using namespace fdmatch;

namespace {

// Checks the harmonic stage through the text it writes and the counts and means it leaves in the
// polygons. Each test refills the shared map and candidate lists with a square and a segment whose
// means can be worked out by hand, then runs the stage under a capture of the console and the
// listings. The two workspaces here are scratch storage used by all the tests in turn. The lists
// must be loaded before the stage runs, since it expects polygons that are already resampled.
const std::unique_ptr<resample_workspace> resampling = std::make_unique<resample_workspace>();
const std::unique_ptr<fourier_workspace> series_work = std::make_unique<fourier_workspace>();

std::string lf(double v) {
    char text[400];
    std::snprintf(text, sizeof text, "%lf", v);
    return text;
}

void set_points(poly_type& polygon, const std::vector<pt_type>& points) {
    for (std::size_t i = 0; i < points.size(); ++i) polygon.points[i] = points[i];
    polygon.num_points = static_cast<int>(points.size());
    resample_polygon(polygon, *resampling);
    // Reset so that a count of 128 found later can only come from the stage under test, not from
    // an earlier test on the same list.
    polygon.harmonic_count = 0;
}

// Map list: the square of side 10 and a segment; candidate list: the segment.
void load_resampled_lists() {
    // The first corner is repeated at the end, so the fourth side is part of the perimeter: 40 in
    // all, or 0.15625 per step with 256 samples.
    const std::vector<pt_type> square = {{0, 0, 1, 0}, {10, 0, 1, 0}, {10, 10, 1, 0}, {0, 10, 1, 0}, {0, 0, 1, 0}};
    // The length of 512 is chosen for a step of exactly 2 between the 256 samples.
    const std::vector<pt_type> segment = {{100, 50, 1, 0}, {612, 50, 1, 0}};
    map_polygons.num_poly = 2;
    set_points(map_polygons.list[0], square);
    set_points(map_polygons.list[1], segment);
    can_polygons.num_poly = 1;
    set_points(can_polygons.list[0], segment);
}

// fdmatch's console trace, its console and the five listings it writes here
// captured.
struct captured_stage {
    // Declared first because the members below are initialised from it, in order of declaration.
    console_capture out;
    struct console_text_of {
        console_capture& out;
        std::string text() { return out.text(); }
    } console_text{out};
    sink_capture a_dat{out.listings().outputfile};
    sink_capture b_dat{out.listings().outputfile1};
    sink_capture c_dat{out.listings().outputfile2};
    sink_capture d_dat{out.listings().outputfile3};
    sink_capture out1_dat{out.listings().outputfile11};

    // The harmonic stage of a pass: every candidate, then every map polygon,
    // the map polygons' harmonics listed in the first pass only.
    void harmonic_stage(bool with_listing) {
        console_trace* trace = out.trace();
        // Set on every call, so the listing of map harmonics depends on this pass alone. The
        // Fourier series listing does not depend on it.
        trace->list_map_harmonics(with_listing);
        // Candidates go first, which fixes the order of the series in the listing: the candidate's
        // two, then two for each map polygon.
        for (int i = 0; i < can_polygons.num_poly; ++i)
            polygon_harmonics(can_polygons.list[i], *series_work, trace);
        for (int i = 0; i < map_polygons.num_poly; ++i) {
            polygon_harmonics(map_polygons.list[i], *series_work, trace);
            trace->map_harmonics(map_polygons.list[i]);
        }
    }
};

TEST(harmonic_stage, lists_each_map_polygon_as_a_block_of_129_lines_per_file) {
    load_resampled_lists();
    captured_stage stage;
    stage.harmonic_stage(true);

    struct column {
        const char* file;
        std::vector<std::string> lines;
        bool x_series;
        bool sine;
    };
    const column columns[] = {
        {"a.dat", lines_of(stage.a_dat.text()), true, false},
        {"b.dat", lines_of(stage.b_dat.text()), true, true},
        {"c.dat", lines_of(stage.c_dat.text()), false, false},
        {"d.dat", lines_of(stage.d_dat.text()), false, true},
    };
    for (const column& c : columns) {
        // Two map polygons, each with one line for the mean and 128 for the harmonics.
        ASSERT_EQ(c.lines.size(), 2u * 129) << c.file;
        for (int p = 0; p < 2; ++p) {
            const harmonic_type& h = map_polygons.list[p].harmonic;
            const std::vector<std::string>::const_iterator block = c.lines.begin() + 129 * p;
            // Sine series have no constant term, so their files hold 0 in the mean's place, which
            // keeps the four files aligned line by line.
            const double mean = c.sine ? 0.0 : c.x_series ? h.a0 : h.c0;
            EXPECT_EQ(block[0], lf(mean)) << c.file << ", polygon " << p;
            for (int k = 0; k < 128; ++k) {
                // The x series uses a for cosine and b for sine, the y series c and d.
                const double* coefficients = c.x_series ? (c.sine ? h.b : h.a) : (c.sine ? h.d : h.c);
                EXPECT_EQ(block[k + 1], lf(coefficients[k])) << c.file << ", polygon " << p << ", harmonic " << k + 1;
            }
        }
    }
    EXPECT_EQ(columns[1].lines[0], "0.000000");
    EXPECT_EQ(columns[3].lines[129], "0.000000");
    // The square's means, summed by hand over its 255 distinct samples.
    EXPECT_EQ(columns[0].lines[0], "5.019608");
    // The two means differ because the 256th position on the walk, (0, 0.15625), is replaced by
    // the closing point. All 256 positions sum to 1280 in x and in y; without that one, x gives
    // 1280 / 255 = 5.019608 and y gives 1279.84375 / 255 = 5.018995.
    EXPECT_EQ(columns[2].lines[0], "5.018995");

    const std::vector<std::string> console_lines = lines_of(stage.console_text.text());
    ASSERT_EQ(console_lines.size(), 2u * 258);
    EXPECT_EQ(console_lines[0], "map x harmonic a0=5.019608");
    EXPECT_EQ(console_lines[129], "map y harmonic c0=5.018995");
    EXPECT_EQ(console_lines[258], "map x harmonic a0=" + lf(map_polygons.list[1].harmonic.a0));
    const harmonic_type& square = map_polygons.list[0].harmonic;
    EXPECT_EQ(console_lines[1], "a[j]=" + lf(square.a[0]) + "   b[j]=" + lf(square.b[0]) + " ");
    // The square's last line: 129 lines for x, the c0 line, then index 127 of the y harmonics, 129
    // + 1 + 127 = 257.
    EXPECT_EQ(console_lines[257], "c[j]=" + lf(square.c[127]) + "   d[j]=" + lf(square.d[127]) + " ");
}

TEST(harmonic_stage, gives_every_polygon_128_harmonics_candidates_first) {
    load_resampled_lists();
    captured_stage stage;
    stage.harmonic_stage(true);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(map_polygons.list[i].harmonic_count, 128) << "map polygon " << i;
    EXPECT_EQ(can_polygons.list[0].harmonic_count, 128);

    const std::vector<std::string> series = lines_of(stage.out1_dat.text());
    // Three polygons with an x and a y series each; a series takes 257 lines and starts with its
    // constant term.
    ASSERT_EQ(series.size(), 3u * 2 * 257);
    // The segment's samples are x = 100 + 2j at y = 50: means 354 and 50.
    const char* const constant_terms[] = {"a0=354.000000", "a0=50.000000", "a0=5.019608",
                                          "a0=5.018995",   "a0=354.000000", "a0=50.000000"};
    for (int s = 0; s < 6; ++s) EXPECT_EQ(series[257 * s], constant_terms[s]) << "series " << s;
}

TEST(harmonic_stage, second_pass_lists_nothing_but_still_computes_every_harmonic) {
    load_resampled_lists();
    captured_stage stage;
    stage.harmonic_stage(false);
    EXPECT_EQ(stage.console_text.text(), "");
    EXPECT_EQ(stage.a_dat.text(), "");
    EXPECT_EQ(stage.b_dat.text(), "");
    EXPECT_EQ(stage.c_dat.text(), "");
    EXPECT_EQ(stage.d_dat.text(), "");
    // The same number of lines as in a first pass: only the map harmonics are withheld, while the
    // series are still written.
    EXPECT_EQ(lines_of(stage.out1_dat.text()).size(), 3u * 2 * 257);
    EXPECT_EQ(map_polygons.list[1].harmonic_count, 128);
    EXPECT_EQ(lf(map_polygons.list[0].harmonic.a0), "5.019608");
}

TEST(harmonic_stage, empty_map_list_lists_nothing) {
    load_resampled_lists();
    // Emptied after loading, so the one candidate is still expanded and accounts for the two
    // series expected below.
    map_polygons.num_poly = 0;
    captured_stage stage;
    stage.harmonic_stage(true);
    EXPECT_EQ(stage.console_text.text(), "");
    EXPECT_EQ(stage.a_dat.text(), "");
    EXPECT_EQ(stage.d_dat.text(), "");
    EXPECT_EQ(lines_of(stage.out1_dat.text()).size(), 2u * 257);
}

}  // namespace
