// The console trace's lines of values it shows more than once: each line
// carries the text of the value it is given now, whatever was shown before.
#include "driver/console_trace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "driver/listing_files.h"

using namespace fdmatch;

namespace {

std::string lf(double v) {
    char text[FORMAT_LF_CAPACITY + 1];
    std::snprintf(text, sizeof text, "%lf", v);
    return text;
}

// A console trace whose console lines are kept, and its listings dropped.
struct kept_trace {
    kept_trace() : trace(console, listings) { console.collect(); }
    std::string lines() {
        std::string out;
        console.take_collected(out);
        return out;
    }
    text_sink console;
    listing_files listings;
    console_trace trace;
};

const double nan = std::numeric_limits<double>::quiet_NaN();

// Two values in turn, shown where the trace may show a value again: pairs
// whose bits differ, some with the same text, some not.
struct value_pair {
    const char* name;
    double first, second;
};

const value_pair pairs[] = {
    {"equal", 0.25, 0.25},
    {"zero_then_negative_zero", 0.0, -0.0},
    {"negative_zero_then_zero", -0.0, 0.0},
    {"same_text_other_bits", 1.0000001, 1.0000002},
    {"neighbours", 2.5, std::nextafter(2.5, 3.0)},
    {"nan_then_negative_nan", nan, -nan},
    {"large_then_small", 123456789.125, -3e-7},
    {"infinity_then_number", std::numeric_limits<double>::infinity(), 7.0},
};

class shown_again : public ::testing::TestWithParam<value_pair> {};

TEST_P(shown_again, parameters_of_a_round_show_their_own_text) {
    const value_pair& v = GetParam();
    kept_trace t;
    const similarity_parameters first{v.first, v.second, v.first};
    const similarity_parameters second{v.second, v.first, v.second};
    t.trace.pair_parameters(parameter_stage::updated, first);
    t.trace.design_parameters(second, 0.5);
    t.trace.pair_parameters(parameter_stage::adjusted, first);
    const std::string expected =
        "updated values scale = " + lf(v.first) + " theta=" + lf(v.second) +
        " phaseshift=" + lf(v.first) + "\n" + "updated values ina scale = " + lf(v.second) +
        " theta=" + lf(v.first) + " phaseshift=" + lf(v.second) + "\n" + "cos teta0=" + lf(0.5) +
        "\n" + "adjusted values scale = " + lf(v.first) + " theta=" + lf(v.second) +
        " phaseshift=" + lf(v.first) + "\n";
    EXPECT_EQ(t.lines(), expected);
}

TEST_P(shown_again, observation_rows_show_their_own_text) {
    const value_pair& v = GetParam();
    kept_trace t;
    t.trace.refinement_rows(v.first, v.second, 1.0, 2.0);
    t.trace.refinement_rows(v.second, v.first, 3.0, 4.0);
    const std::string expected = "b[0][0]=" + lf(v.first) + " b[1][0]=" + lf(v.second) + "\n" +
                                 "a[0][0]=" + lf(1.0) + " a[1][0]=" + lf(2.0) + "\n" +
                                 "b[0][0]=" + lf(v.second) + " b[1][0]=" + lf(v.first) + "\n" +
                                 "a[0][0]=" + lf(3.0) + " a[1][0]=" + lf(4.0) + "\n";
    EXPECT_EQ(t.lines(), expected);
}

// A^T A's mirrored entries differ here, and the inverse shown after the
// pseudo-inverse is another matrix: each entry still shows its own value.
TEST_P(shown_again, matrix_entries_show_their_own_text) {
    const value_pair& v = GetParam();
    kept_trace t;
    double m[3][3] = {{v.first, v.first, 1.5}, {v.second, 4.0, v.first}, {1.5, v.second, 9.0}};
    double n[3][3] = {{v.second, 2.0, 3.0}, {4.0, v.first, 6.0}, {7.0, 8.0, v.second}};
    double* mr[3] = {m[0], m[1], m[2]};
    double* nr[3] = {n[0], n[1], n[2]};
    double atobs[3][1] = {{1.0}, {2.0}, {3.0}};
    double* ar[3] = {atobs[0], atobs[1], atobs[2]};
    t.trace.normal_equations(128, ar, mr);
    t.trace.svd_pseudo_inverse(nr, 3);
    t.trace.normal_inverse(mr);
    t.trace.normal_inverse(nr);
    std::string expected = "cnt = 128\n";
    for (int i = 0; i < 3; ++i) expected += "atobs[i][j] = " + lf(atobs[i][0]) + "\n";
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) expected += "ata[i][j] = " + lf(m[i][j]) + "\n";
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            expected += "atainv=" + lf(n[i][j]) + " sor=" + std::to_string(i + 1) +
                        " oszlop=" + std::to_string(j + 1) + "\n";
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) expected += "atainverse[i][j] = " + lf(m[i][j]) + "\n";
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) expected += "atainverse[i][j] = " + lf(n[i][j]) + "\n";
    EXPECT_EQ(t.lines(), expected);
}

INSTANTIATE_TEST_SUITE_P(console_trace, shown_again, ::testing::ValuesIn(pairs),
                         [](const ::testing::TestParamInfo<value_pair>& param_info) {
                             return std::string(param_info.param.name);
                         });

}  // namespace
