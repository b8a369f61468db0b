// fdmatch's trace: the working values of a pass written as the console lines
// and listing files that fdmatch has always printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/text_sink.h"
#include "driver/listing_files.h"
#include "matching/trace_writer.h"

namespace fdmatch {

// The "%lf" text of a real, kept with the real's bits: a value a pair's
// trace shows again, as the pseudo-inverse is shown twice, the parameters of
// a round at its start and its end, and A^T A's mirrored entries, is
// formatted once.
struct shown_real {
    std::uint64_t bits = 0;
    std::size_t length = 0;  // 0 while nothing is kept
    char text[FORMAT_LF_CAPACITY];
};

class console_trace final : public pair_text_trace {
public:
    console_trace(text_sink& console, listing_files& listings)
        : console_(console), listings_(&listings) {}

    // A worker's trace: the same console lines kept in memory, and no
    // listings (a pair writes none).
    std::unique_ptr<pair_text_trace> make_pair_trace() override;
    void pair_text(const std::string& text) override { console_.text(text.data(), text.size()); }
    void take_text(std::string& out) override { console_.take_collected(out); }
    // A worker's trace of the harmonic stage: the same console and listing
    // lines kept in memory, stream by stream, and written by polygon_text.
    std::unique_ptr<polygon_text_trace> make_polygon_trace() override;
    void polygon_text(const polygon_listing_text& text) override;

    // Whether map polygons' harmonics are listed (the first pass only).
    void list_map_harmonics(bool on) { list_map_harmonics_ = on; }

    void svd_no_convergence() override;
    void svd_reconstruction(double* const* uwvt, int n) override;
    void svd_pseudo_inverse(double* const* inverse, int n) override;
    void design_parameters(const similarity_parameters& p, double cos_teta0) override;
    void normal_equations(int cnt, double* const* atobs, double* const* ata) override;
    void normal_inverse(double* const* atainverse) override;
    void fourier_series(double a0, const double* series, int n) override;
    void resampled(const poly_type& polygon) override;
    void map_harmonics(const poly_type& polygon) override;
    void pair_means(double deltax, double deltay) override;
    void pair_parameters(parameter_stage stage, const similarity_parameters& p) override;
    void refinement_rows(double b00, double b10, double a00, double a10) override;
    void pair_scored(int cand, int map, double score) override;
    void pass_best(int cand, int map, double score) override;

private:
    // A worker's: its console lines collected in a sink of its own.
    explicit console_trace(std::unique_ptr<text_sink> kept);

    // What the trace showed last of the values it may show again.
    shown_real pseudo_inverse_[3][3];
    shown_real normal_matrix_[3][3];
    shown_real parameters_[3];
    shown_real observations_[2];

    std::unique_ptr<text_sink> kept_lines_;
    text_sink& console_;
    listing_files* listings_;
    bool list_map_harmonics_ = false;
};

}  // namespace fdmatch
