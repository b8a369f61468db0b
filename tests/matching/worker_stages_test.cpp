// Passes whose polygons and pairs are computed on workers equal the serial
// pass, result and trace, at any thread count.
#include "matching/worker_stages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "matching/match_pass.h"
#include "matching/pair_fit.h"
#include "matching/trace_writer.h"
#include "polygon/polygon_reader.h"

using namespace fdmatch;

namespace {

const std::string examples = FDMATCH_SOURCE_DIR "/examples/";

// A trace that keeps every value it is shown as exact hexadecimal text and
// can be split: a pair trace of its own kind for every worker.
class splitting_trace final : public pair_text_trace {
public:
    std::string text;

    std::unique_ptr<pair_text_trace> make_pair_trace() override {
        return std::make_unique<splitting_trace>();
    }
    void pair_text(const std::string& t) override { text += t; }
    void take_text(std::string& out) override {
        out.swap(text);
        text.clear();
    }

    void svd_no_convergence() override { text += "no conv\n"; }
    void svd_reconstruction(double* const* m, int n) override { square("uwvt", m, n); }
    void svd_pseudo_inverse(double* const* m, int n) override { square("pinv", m, n); }
    void design_parameters(const similarity_parameters& p, double c) override {
        values("design", {p.sc0, p.teta0, p.deltat0, c});
    }
    void normal_equations(int cnt, double* const* atobs, double* const* ata) override {
        values("normal", {static_cast<double>(cnt), atobs[0][0], atobs[1][0], atobs[2][0]});
        square("ata", ata, 3);
    }
    void normal_inverse(double* const* m) override { square("atainverse", m, 3); }
    void fourier_series(double a0, const double* s, int n) override {
        values("series", {a0, s[0], s[n], s[2 * n - 1]});
    }
    void resampled(const poly_type& p) override {
        values("resampled", {p.points[0].x, p.points[NUM_SAMPLES - 2].y});
    }
    void map_harmonics(const poly_type& p) override {
        values("harmonics", {p.harmonic.a0, p.harmonic.d[127]});
    }
    void pair_means(double dx, double dy) override { values("means", {dx, dy}); }
    void pair_parameters(parameter_stage stage, const similarity_parameters& p) override {
        values("parameters", {static_cast<double>(stage), p.sc0, p.teta0, p.deltat0});
    }
    void refinement_rows(double b00, double b10, double a00, double a10) override {
        values("rows", {b00, b10, a00, a10});
    }
    void pair_scored(int cand, int map, double score) override {
        values("score", {static_cast<double>(cand), static_cast<double>(map), score});
    }
    void pass_best(int cand, int map, double score) override {
        values("best", {static_cast<double>(cand), static_cast<double>(map), score});
    }

private:
    void values(const char* what, std::initializer_list<double> vs) {
        text += what;
        char number[64];
        for (double v : vs) {
            std::snprintf(number, sizeof number, " %a", v);
            text += number;
        }
        text += '\n';
    }
    void square(const char* what, double* const* m, int n) {
        for (int i = 0; i < n; ++i) values(what, {m[i][0], m[i][1], m[i][2]});
    }
};

struct pass_outcome {
    std::unique_ptr<pass_result> result = std::make_unique<pass_result>();
    std::string trace;
};

// The first pass over the bundled examples, traced or not, on `threads`.
pass_outcome run_pass(const pair_fit& fit, bool traced, int threads) {
    const auto ws = std::make_unique<workspace>();
    const polylist_ptr maps = new_polylist();
    const polylist_ptr candidates = new_polylist();
    load_polygons(*maps, (examples + "map.txt").c_str());
    load_polygons(*candidates, (examples + "candidates.txt").c_str());
    pass_workers workers(threads);
    splitting_trace trace;
    pass_outcome outcome;
    *outcome.result = match_pass(*candidates, *maps, fit, *ws, traced ? &trace : nullptr, &workers);
    outcome.trace = trace.text;
    return outcome;
}

::testing::AssertionResult same_outcome(const pass_outcome& a, const pass_outcome& b) {
    const pass_result& x = *a.result;
    const pass_result& y = *b.result;
    if (x.cand_count != y.cand_count || x.map_count != y.map_count)
        return ::testing::AssertionFailure() << "list sizes differ";
    for (int i = 0; i < x.cand_count; ++i)
        for (int j = 0; j < x.map_count; ++j)
            if (std::memcmp(&x.pairs[i][j], &y.pairs[i][j], sizeof(pair_score)) != 0)
                return ::testing::AssertionFailure() << "pair " << i << "," << j << " differs";
    if (x.best_cand != y.best_cand || x.best_map != y.best_map ||
        std::memcmp(&x.best_score, &y.best_score, sizeof(double)) != 0)
        return ::testing::AssertionFailure() << "best pair differs";
    if (a.trace != b.trace) return ::testing::AssertionFailure() << "traces differ";
    return ::testing::AssertionSuccess();
}

TEST(threaded_pass, pairs_scored_on_2_7_and_15_workers_equal_the_serial_pass) {
    const classic_pair_fit classic;
    const robust_pair_fit robust(32);
    struct fit_case {
        const char* name;
        const pair_fit& fit;
        bool traced;
    };
    const fit_case cases[] = {{"classic, traced", classic, true},
                              {"classic", classic, false},
                              {"robust", robust, false}};
    for (const fit_case& c : cases) {
        const pass_outcome serial = run_pass(c.fit, c.traced, 1);
        ASSERT_GE(serial.result->best_cand, 0) << c.name;
        if (c.traced) {
            ASSERT_NE(serial.trace.find("score"), std::string::npos);
        }
        for (const int threads : {2, 7, 15})
            EXPECT_TRUE(same_outcome(run_pass(c.fit, c.traced, threads), serial))
                << c.name << ", " << threads << " threads";
    }
}

}  // namespace
