// The Fourier series: the cases worked out by hand, and the tabulated series
// against the literal direct evaluation.
#include "contour/fourier.h"

#include <gtest/gtest.h>

#include <memory>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/sink_capture.h"
#include "common/console_capture.h"
#include "common/double_bits.h"
#include "literal/literal_fourier.h"
#include "common/text_lines.h"

using namespace fdmatch;
using namespace fdmatch_literal;

namespace {

// Checks the series in two ways: small inputs whose coefficients, constant term and listing can be
// worked out by hand, and random inputs compared bit for bit with a direct evaluation. run_fourier
// starts from outputs filled with the marker value below, calls fourier with its listing captured
// and returns everything in one series, so a test can also see which slots were left alone. The
// calls share one workspace, so the comparison covers state carried from one call to the next as
// well.
const double untouched = -12345.0;

struct series {
    // Room for the harmonics of any count the tests pass, not only 256.
    std::vector<double> a = std::vector<double>(MAX_POINTS / 2 + 1, untouched);
    std::vector<double> b = std::vector<double>(MAX_POINTS / 2 + 1, untouched);
    double a0 = untouched;
    std::string listing;
};

// Built on the first call and kept until the program ends, so each later call meets whatever the
// one before left in it.
fourier_workspace& series_work() {
    static const auto work = std::make_unique<fourier_workspace>();
    return *work;
}

series run_fourier(const std::vector<pt_type>& points, int ix, int num_pts) {
    series s;
    console_capture out;
    // The capture has to be in place before fourier runs, and its text is read while it is still
    // alive. Declared after out, it is also destroyed before it.
    sink_capture capture(out.listings().outputfile11);
    fourier(s.a.data(), s.b.data(), points.data(), &s.a0, ix, num_pts, series_work(), out.trace());
    s.listing = capture.text();
    return s;
}

std::vector<pt_type> samples_of_x(const std::vector<double>& xs) {
    std::vector<pt_type> points;
    // y is the negated x, so a series taken from the wrong coordinate comes out with its signs
    // flipped.
    for (double x : xs) points.push_back(pt_type{x, -x, 1.0, 0.0});
    return points;
}

TEST(fourier, two_samples_give_the_hand_worked_series) {
    const series s = run_fourier(samples_of_x({1, 5}), 0, 2);
    EXPECT_EQ(s.a0, 1.0);
    // The samples sit at iii = -1 and 0, and a[0] holds harmonic 1: (1 * cos(-pi) + 5 * cos(0)) /
    // 2 = 2.
    EXPECT_EQ(s.a[0], 2.0);
    EXPECT_NEAR(s.b[0], 0.0, 1e-15);
    EXPECT_EQ(s.a[1], untouched) << "only harmonic 1 exists for two samples";
    // Each s is a0 + 2 * a[0] * cos(pi * iii), which is 1 - 4 = -3 at -1 and 1 + 4 = 5 at 0.
    EXPECT_EQ(s.listing, "a0=1.000000\ns=-3.000000  iii=-1\ns=5.000000  iii=0\n");
}

TEST(fourier, cosine_of_the_first_harmonic_has_only_a_first_cosine_coefficient) {
    const double pi = std::acos(-1.0);
    std::vector<double> xs;
    // The series counts its samples from -128, so the cosine is shifted by the same 128; without
    // the shift a[0] would change sign.
    for (int k = 0; k < 256; ++k) xs.push_back(std::cos(2 * pi * (k - 128) / 256));
    const series s = run_fourier(samples_of_x(xs), 0, 256);
    // The squared cosines sum to 128 over the 256 samples, and 128 / 256 is 0.5.
    EXPECT_NEAR(s.a[0], 0.5, 1e-13);
    for (int i = 1; i < 128; ++i) EXPECT_NEAR(s.a[i], 0.0, 1e-13) << "a[" << i << "]";
    for (int i = 0; i < 128; ++i) EXPECT_NEAR(s.b[i], 0.0, 1e-13) << "b[" << i << "]";
    EXPECT_EQ(s.a[128], untouched);
    // The mean leaves out the last sample: cos(pi / 128) / 255.
    EXPECT_NEAR(s.a0, 0.0039204, 1e-7);
    // All 256 cosines sum to 0 and the last, at 127, is -cos(pi / 128), so the other 255 sum to
    // cos(pi / 128).
    EXPECT_NEAR(s.a0, std::cos(pi / 128) / 255, 1e-15);
}

TEST(fourier, constant_coordinate_gives_its_value_and_vanishing_harmonics) {
    const series s = run_fourier(samples_of_x(std::vector<double>(256, 7.25)), 0, 256);
    EXPECT_NEAR(s.a0, 7.25, 1e-12);
    for (int i = 0; i < 128; ++i) {
        EXPECT_NEAR(s.a[i], 0.0, 1e-12) << "a[" << i << "]";
        EXPECT_NEAR(s.b[i], 0.0, 1e-12) << "b[" << i << "]";
    }
    const std::vector<std::string> lines = lines_of(s.listing);
    ASSERT_EQ(lines.size(), 257u);
    EXPECT_EQ(lines[0], "a0=7.250000");
    for (int iii = -128; iii < 128; ++iii)
        EXPECT_EQ(lines[129 + iii], "s=7.250000  iii=" + std::to_string(iii));
}

TEST(fourier, any_selector_but_zero_takes_the_y_coordinate) {
    std::vector<pt_type> points;
    for (int k = 0; k < 256; ++k) points.push_back(pt_type{k * 1.0, std::sin(k * 0.3) * 40, 1.0, 0.0});
    const series y1 = run_fourier(points, 1, 256);
    const series y5 = run_fourier(points, 5, 256);
    const series x0 = run_fourier(points, 0, 256);
    EXPECT_EQ(y1.listing, y5.listing);
    EXPECT_EQ(y1.a, y5.a);
    EXPECT_EQ(y1.b, y5.b);
    EXPECT_NE(y1.listing, x0.listing);
}

TEST(fourier, fewer_than_two_samples_list_only_a_zero_constant_term) {
    for (int num_pts : {0, 1}) {
        const series s = run_fourier(samples_of_x({9.0}), 0, num_pts);
        // The sample is 9, so a result of 0 shows that it did not enter the mean even with a count
        // of 1.
        EXPECT_EQ(s.a0, 0.0) << num_pts << " samples";
        EXPECT_EQ(s.a[0], untouched) << num_pts << " samples";
        EXPECT_EQ(s.b[0], untouched) << num_pts << " samples";
        EXPECT_EQ(s.listing, "a0=0.000000\n") << num_pts << " samples";
    }
}

TEST(fourier, odd_sample_count_uses_the_samples_before_the_last) {
    const double nan_value = std::numeric_limits<double>::quiet_NaN();
    // Half of 5 is 2, so the harmonics run over iii = -2 to 1, the first four samples. The NaN in
    // the fifth would spread into any sum that read it.
    const series s = run_fourier(samples_of_x({1, 2, 3, 4, nan_value}), 0, 5);
    EXPECT_EQ(s.a0, (1.0 / 4) * 1 + (1.0 / 4) * 2 + (1.0 / 4) * 3 + (1.0 / 4) * 4);
    EXPECT_FALSE(std::isnan(s.a[0]));
    EXPECT_FALSE(std::isnan(s.b[1]));
    EXPECT_EQ(s.a[2], untouched);
    const std::vector<std::string> lines = lines_of(s.listing);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1].substr(lines[1].find("iii=")), "iii=-2");
    EXPECT_EQ(lines[4].substr(lines[4].find("iii=")), "iii=1");
}

// ---- the tabulated series against the direct evaluation ----

::testing::AssertionResult same_bits(const double* x, const double* y, int n, const char* what) {
    // Comparing bits tells 0.0 from -0.0 and lets a NaN match a NaN of the same bits, neither of
    // which == would do.
    for (int i = 0; i < n; ++i)
        if (bits_of(x[i]) != bits_of(y[i]))
            return ::testing::AssertionFailure() << what << "[" << i << "]: " << x[i] << " against the direct " << y[i];
    return ::testing::AssertionSuccess();
}

std::vector<pt_type> random_samples(std::mt19937& rng, int count) {
    std::uniform_real_distribution<double> coordinate(-2000.0, 2000.0);
    std::uniform_int_distribution<int> kind(0, 3);
    std::vector<pt_type> points;
    for (int k = 0; k < count; ++k) {
        double x = coordinate(rng);
        double y = coordinate(rng);
        // About one point in four gets a whole x and a y that is a multiple of 1/64, no larger
        // than 125 / 64.
        if (kind(rng) == 0) {
            x = std::round(x);
            y = std::round(y / 16) / 64;
        }
        points.push_back(pt_type{x, y, 1.0, 0.0});
    }
    if (count > 0) points.back() = points.front();
    return points;
}

TEST(fourier, tabulated_series_matches_the_direct_evaluation_bit_for_bit) {
    std::mt19937 rng(99);
    // 256 is the run's count; the others cross the tabulation limit and
    // alternate so that the cached table is rebuilt between calls.
    const int counts[] = {256, 256, 2, 3, 5, 7, 16, 256, 255, 257, 512, 513, 600, 256, 1, 0};
    for (int num_pts : counts) {
        for (int ix : {0, 1}) {
            // A count of 0 still gets one point, so the pointer handed over refers to real
            // storage.
            std::vector<pt_type> points = random_samples(rng, std::max(num_pts, 1));
            const series fast = run_fourier(points, ix, num_pts);
            series direct;
            literal_fourier(direct.a.data(), direct.b.data(), points.data(), &direct.a0, ix, num_pts,
                            direct.listing);
            // Comparing n + 1 entries takes in the slot after the last harmonic, where both sides
            // must still hold the marker: for 257 samples n is 128 and that slot is a[128].
            const int n = num_pts / 2;
            ASSERT_TRUE(same_bits(&fast.a0, &direct.a0, 1, "a0")) << num_pts << " samples, ix " << ix;
            ASSERT_TRUE(same_bits(fast.a.data(), direct.a.data(), n + 1, "a")) << num_pts << " samples, ix " << ix;
            ASSERT_TRUE(same_bits(fast.b.data(), direct.b.data(), n + 1, "b")) << num_pts << " samples, ix " << ix;
            ASSERT_EQ(fast.listing, direct.listing) << num_pts << " samples, ix " << ix;

            // The call without a listing must give the same numbers, here on the workspace that
            // fourier has just used for the same count.
            series quiet;
            fourier_coefficients(quiet.a.data(), quiet.b.data(), points.data(), &quiet.a0, ix, num_pts,
                                 series_work());
            ASSERT_TRUE(same_bits(&quiet.a0, &direct.a0, 1, "a0")) << num_pts << " samples, ix " << ix;
            ASSERT_TRUE(same_bits(quiet.a.data(), direct.a.data(), n + 1, "a")) << num_pts << " samples, ix " << ix;
            ASSERT_TRUE(same_bits(quiet.b.data(), direct.b.data(), n + 1, "b")) << num_pts << " samples, ix " << ix;
        }
    }
}

}  // namespace
