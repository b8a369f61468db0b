// Matching passes on several threads at once, each with its own lists,
// workspace and trace writer, give exactly what the same passes give one
// after the other: nothing a pass writes is shared.
#include "matching/match_pass.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "matching/pair_fit.h"
#include "matching/trace_writer.h"
#include "matching/workspace.h"
#include "polygon/polygon_reader.h"

using namespace fdmatch;

namespace {

const std::string examples = FDMATCH_SOURCE_DIR "/examples/";
const std::string outlines = FDMATCH_FIXTURES "/e2e/matching/";

// A trace writer that keeps every value it is shown, as exact hexadecimal
// text, in a buffer of its own: what a worker thread's trace looks like.
class buffer_trace final : public trace_writer {
public:
    std::string text;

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

struct pass_job {
    std::string map_file;
    std::string candidate_file;
    bool robust;
    bool traced;
};

struct pass_outcome {
    std::unique_ptr<pass_result> result = std::make_unique<pass_result>();
    std::string trace;
};

// Both passes of a run, the second with the roles exchanged, on storage of
// the job's own.
std::vector<pass_outcome> run(const pass_job& job) {
    const classic_pair_fit classic;
    const robust_pair_fit robust(32);
    const pair_fit& fit = job.robust ? static_cast<const pair_fit&>(robust) : classic;
    const auto ws = std::make_unique<workspace>();
    const polylist_ptr maps = new_polylist();
    const polylist_ptr candidates = new_polylist();
    buffer_trace trace;
    std::vector<pass_outcome> outcomes(2);
    for (int pass = 0; pass < 2; ++pass) {
        load_polygons(*maps, (pass == 0 ? job.map_file : job.candidate_file).c_str());
        load_polygons(*candidates, (pass == 0 ? job.candidate_file : job.map_file).c_str());
        trace.text.clear();
        *outcomes[pass].result =
            match_pass(*candidates, *maps, fit, *ws, job.traced ? &trace : nullptr);
        outcomes[pass].trace = trace.text;
    }
    return outcomes;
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

TEST(concurrent_passes, classic_and_robust_passes_on_four_threads_equal_the_serial_runs) {
    const pass_job jobs[] = {
        {examples + "map.txt", examples + "candidates.txt", false, true},
        {examples + "map.txt", examples + "candidates.txt", true, false},
        {outlines + "outlines.txt", outlines + "outline_turned_30_scaled_2.txt", false, false},
        {outlines + "outlines.txt", outlines + "outline_turned_30_scaled_2.txt", true, true},
    };
    constexpr int JOBS = sizeof jobs / sizeof jobs[0];

    std::vector<pass_outcome> serial[JOBS];
    for (int k = 0; k < JOBS; ++k) serial[k] = run(jobs[k]);
    ASSERT_FALSE(serial[0][0].trace.empty());
    ASSERT_GE(serial[0][0].result->best_cand, 0);
    ASSERT_GE(serial[1][0].result->best_cand, 0);

    std::vector<pass_outcome> concurrent[JOBS];
    std::vector<std::thread> threads;
    for (int k = 0; k < JOBS; ++k)
        threads.emplace_back([&concurrent, &jobs, k] { concurrent[k] = run(jobs[k]); });
    for (std::thread& t : threads) t.join();

    for (int k = 0; k < JOBS; ++k)
        for (int pass = 0; pass < 2; ++pass)
            EXPECT_TRUE(same_outcome(concurrent[k][pass], serial[k][pass]))
                << "job " << k << ", pass " << pass + 1;
}

}  // namespace
