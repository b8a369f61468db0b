// A trace writer that keeps every value it is shown as exact hexadecimal
// text in a buffer of its own, so that two runs' traces can be compared to
// the bit. `Base` is pair_text_trace: a pass splits its trace across its
// workers.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>

#include "matching/trace_writer.h"

namespace fdmatch {

// The line "<what> <v1> <v2> ..." with each value as "%a".
inline void append_hex_values(std::string& text, const char* what,
                              std::initializer_list<double> vs) {
    text += what;
    char number[64];
    for (double v : vs) {
        std::snprintf(number, sizeof number, " %a", v);
        text += number;
    }
    text += '\n';
}

// The lines of the harmonic stage's polygon calls, for either kind of trace.
inline void append_hex_series(std::string& text, double a0, const double* s, int n) {
    append_hex_values(text, "series", {a0, s[0], s[n], s[2 * n - 1]});
}
inline void append_hex_resampled(std::string& text, const poly_type& p) {
    append_hex_values(text, "resampled", {p.points[0].x, p.points[NUM_SAMPLES - 2].y});
}
inline void append_hex_harmonics(std::string& text, const poly_type& p) {
    append_hex_values(text, "harmonics", {p.harmonic.a0, p.harmonic.d[127]});
}

template <class Base>
class hex_value_trace : public Base {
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
        append_hex_series(text, a0, s, n);
    }
    void resampled(const poly_type& p) override { append_hex_resampled(text, p); }
    void map_harmonics(const poly_type& p) override { append_hex_harmonics(text, p); }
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
        append_hex_values(text, what, vs);
    }
    void square(const char* what, double* const* m, int n) {
        for (int i = 0; i < n; ++i) values(what, {m[i][0], m[i][1], m[i][2]});
    }
};

// A worker's trace of the harmonic stage's polygon calls, its lines in one
// stream.
class hex_polygon_trace final : public polygon_text_trace {
public:
    void fourier_series(double a0, const double* s, int n) override {
        append_hex_series(text_, a0, s, n);
    }
    void resampled(const poly_type& p) override { append_hex_resampled(text_, p); }
    void map_harmonics(const poly_type& p) override { append_hex_harmonics(text_, p); }
    void take_text(polygon_listing_text& out) override {
        out.streams.resize(1);
        out.streams[0].swap(text_);
        text_.clear();
    }

private:
    std::string text_;
};

// The trace, split as a pass splits it: a pair trace of its own kind and a
// polygon trace for every worker, their lines appended to its own.
class splitting_hex_trace final : public hex_value_trace<pair_text_trace> {
public:
    std::unique_ptr<pair_text_trace> make_pair_trace() override {
        return std::make_unique<splitting_hex_trace>();
    }
    void pair_text(const std::string& t) override { text += t; }
    void take_text(std::string& out) override {
        out.swap(text);
        text.clear();
    }
    std::unique_ptr<polygon_text_trace> make_polygon_trace() override {
        return std::make_unique<hex_polygon_trace>();
    }
    void polygon_text(const polygon_listing_text& t) override { text += t.streams.at(0); }
};

}  // namespace fdmatch
