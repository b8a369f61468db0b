// Every line here is part of fdmatch's output contract, byte for byte.
#include "driver/console_trace.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "common/fixed_format.h"

namespace fdmatch {

namespace {

// The end of a square's line for row i and column j (from 0), " sor=<i+1>
// oszlop=<j+1>": whole for the 3 x 3 squares the solve shows, so that a
// line is three writes, its label, its value and this.
constexpr std::string_view square_line_ends[3][3] = {
    {" sor=1 oszlop=1\n", " sor=1 oszlop=2\n", " sor=1 oszlop=3\n"},
    {" sor=2 oszlop=1\n", " sor=2 oszlop=2\n", " sor=2 oszlop=3\n"},
    {" sor=3 oszlop=1\n", " sor=3 oszlop=2\n", " sor=3 oszlop=3\n"},
};

// Writes `v` as "%lf" from `kept` when it holds v's very bits (the same
// bits make the same text), else formats it into `kept` first.
void show_real(text_sink& out, double v, shown_real& kept) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    if (kept.length == 0 || kept.bits != bits) {
        kept.length = format_lf(v, kept.text);
        kept.bits = bits;
    }
    out.text(kept.text, kept.length);
}

// A square's entry (i, j) through `kept` where the 3 x 3 of them reach,
// plainly beyond.
void show_entry(text_sink& out, double v, int i, int j, shown_real (*kept)[3]) {
    if (kept != nullptr && i < 3 && j < 3)
        show_real(out, v, kept[i][j]);
    else
        out.lf(v);
}

template <std::size_t N>
void print_square(text_sink& out, const char (&label_and_equals)[N], double* const* x, int n,
                  shown_real (*kept)[3] = nullptr) {
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            out.text(label_and_equals);
            show_entry(out, x[i][j], i, j, kept);
            if (i < 3 && j < 3) {
                const std::string_view end = square_line_ends[i][j];
                out.text(end.data(), end.size());
            } else {
                out.text(" sor=").d(i + 1).text(" oszlop=").d(j + 1).text("\n");
            }
        }
    }
}

// The nine entries of a 3 x 3 matrix row by row, one "<label> = %lf" line
// each; `label_and_equals` ends in " = ". Entry (i, j) goes through
// kept[i][j], or through kept[j][i] below the diagonal of a matrix that is
// symmetric term by term, where the entry mirrored has the same bits.
template <std::size_t N>
void print_entries(text_sink& out, const char (&label_and_equals)[N], double* const* m,
                   shown_real (*kept)[3], bool mirrored) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            out.text(label_and_equals);
            show_real(out, m[i][j], mirrored && j < i ? kept[j][i] : kept[i][j]);
            out.text("\n", 1);
        }
}

// One coordinate's block: the mean, then harmonic by harmonic the cosine
// and sine coefficients, on the console and in the coordinate's two files;
// a value shown in both is formatted once.
void list_coordinate(text_sink& console, std::string_view heading, double mean,
                     std::string_view cos_label, const double* cosines, std::string_view sin_label,
                     const double* sines, int hc, text_sink& cos_file, text_sink& sin_file) {
    char text[FORMAT_LF_CAPACITY];
    std::size_t length = format_lf(mean, text);
    console.text(heading.data(), heading.size()).text(text, length).text("\n", 1);
    cos_file.text(text, length).text("\n", 1);
    sin_file.lf(0).text("\n", 1);
    for (int j = 0; j < hc; ++j) {
        length = format_lf(cosines[j], text);
        console.text(cos_label.data(), cos_label.size()).text(text, length);
        cos_file.text(text, length).text("\n", 1);
        length = format_lf(sines[j], text);
        console.text(sin_label.data(), sin_label.size()).text(text, length).text(" \n");
        sin_file.text(text, length).text("\n", 1);
    }
}

std::string_view stage_label(parameter_stage stage) {
    switch (stage) {
        case parameter_stage::initial: return "initial";
        case parameter_stage::updated: return "updated";
        case parameter_stage::adjusted: return "adjusted";
    }
    return "";
}

}  // namespace

console_trace::console_trace(std::unique_ptr<text_sink> kept)
    : kept_lines_(std::move(kept)), console_(*kept_lines_), listings_(nullptr) {
    console_.collect();
}

namespace {

constexpr std::size_t WORKER_BUFFER = 4096;

}  // namespace

namespace {

// The console and listing lines of polygons, made as the console trace makes
// them into sinks that keep them: stream 0 the console, then the eight
// listings in their order.
class kept_polygon_lines final : public polygon_text_trace {
public:
    explicit kept_polygon_lines(bool list_map_harmonics)
        : console_(WORKER_BUFFER), listings_(WORKER_BUFFER), lines_(console_, listings_) {
        console_.collect();
        listings_.collect();
        lines_.list_map_harmonics(list_map_harmonics);
    }
    void fourier_series(double a0, const double* series, int n) override {
        lines_.fourier_series(a0, series, n);
    }
    void resampled(const poly_type& polygon) override { lines_.resampled(polygon); }
    void map_harmonics(const poly_type& polygon) override { lines_.map_harmonics(polygon); }
    void take_text(polygon_listing_text& out) override {
        out.streams.resize(1 + listing_files::COUNT);
        console_.take_collected(out.streams[0]);
        listings_.take_collected(&out.streams[1]);
    }

private:
    text_sink console_;
    listing_files listings_;
    console_trace lines_;
};

}  // namespace

std::unique_ptr<polygon_text_trace> console_trace::make_polygon_trace() {
    return std::make_unique<kept_polygon_lines>(list_map_harmonics_);
}

void console_trace::polygon_text(const polygon_listing_text& text) {
    if (text.streams.size() != 1 + listing_files::COUNT) return;
    console_.text(text.streams[0].data(), text.streams[0].size());
    listings_->write(&text.streams[1]);
}

std::unique_ptr<pair_text_trace> console_trace::make_pair_trace() {
    // A small buffer: what it gathers is appended to the pair's text anyway.
    return std::unique_ptr<pair_text_trace>(
        new console_trace(std::make_unique<text_sink>(WORKER_BUFFER)));
}

// No line end: the next printed line follows the message.
void console_trace::svd_no_convergence() { console_.text("no conv in 30 its"); }

void console_trace::svd_reconstruction(double* const* uwvt, int n) {
    print_square(console_, "a=", uwvt, n);
}

void console_trace::svd_pseudo_inverse(double* const* inverse, int n) {
    print_square(console_, "atainv=", inverse, n, pseudo_inverse_);
}

void console_trace::design_parameters(const similarity_parameters& p, double cos_teta0) {
    console_.text("updated values ina scale = ");
    show_real(console_, p.sc0, parameters_[0]);
    console_.text(" theta=");
    show_real(console_, p.teta0, parameters_[1]);
    console_.text(" phaseshift=");
    show_real(console_, p.deltat0, parameters_[2]);
    console_.text("\n");
    console_.text("cos teta0=").lf(cos_teta0).text("\n");
}

void console_trace::normal_equations(int cnt, double* const* atobs, double* const* ata) {
    console_.text("cnt = ").d(cnt).text("\n");
    for (int i = 0; i < 3; ++i) console_.text("atobs[i][j] = ").lf(atobs[i][0]).text("\n", 1);
    // The lower half of A^T A is a copy of its upper half.
    print_entries(console_, "ata[i][j] = ", ata, normal_matrix_, true);
}

// The inverse shown is the pseudo-inverse the SVD showed just before.
void console_trace::normal_inverse(double* const* atainverse) {
    print_entries(console_, "atainverse[i][j] = ", atainverse, pseudo_inverse_, false);
}

void console_trace::fourier_series(double a0, const double* series, int n) {
    text_sink& out = listings_->outputfile11;
    out.text("a0=").lf(a0).text("\n", 1);
    for (int iii = -n; iii < n; ++iii)
        out.text("s=").lf(series[n + iii]).text("  iii=").d(iii).text("\n", 1);
}

void console_trace::resampled(const poly_type& polygon) {
    console_.text("number_of_sample points = ").d(NUM_SAMPLES).text("  \n");
    text_sink& out = listings_->outputfilex;
    for (int k = 0; k < polygon.num_points; ++k)
        out.lf(polygon.points[k].x).text(" ", 1).lf(polygon.points[k].y).text("\n", 1);
}

void console_trace::map_harmonics(const poly_type& polygon) {
    if (!list_map_harmonics_) return;
    const harmonic_type& h = polygon.harmonic;
    const int hc = polygon.harmonic_count;
    list_coordinate(console_, "map x harmonic a0=", h.a0, "a[j]=", h.a, "   b[j]=", h.b, hc,
                    listings_->outputfile, listings_->outputfile1);
    list_coordinate(console_, "map y harmonic c0=", h.c0, "c[j]=", h.c, "   d[j]=", h.d, hc,
                    listings_->outputfile2, listings_->outputfile3);
}

void console_trace::pair_means(double deltax, double deltay) {
    console_.text("\ndx=").lf(deltax).text("\ndx=").lf(deltay).text("\n\n");
}

void console_trace::pair_parameters(parameter_stage stage, const similarity_parameters& p) {
    const std::string_view label = stage_label(stage);
    console_.text(label.data(), label.size()).text(" values scale = ");
    show_real(console_, p.sc0, parameters_[0]);
    console_.text(" theta=");
    show_real(console_, p.teta0, parameters_[1]);
    console_.text(" phaseshift=");
    show_real(console_, p.deltat0, parameters_[2]);
    console_.text("\n", 1);
}

// The observations' rows are a pair's own, the same every round.
void console_trace::refinement_rows(double b00, double b10, double a00, double a10) {
    console_.text("b[0][0]=");
    show_real(console_, b00, observations_[0]);
    console_.text(" b[1][0]=");
    show_real(console_, b10, observations_[1]);
    console_.text("\n", 1);
    console_.text("a[0][0]=").lf(a00).text(" a[1][0]=").lf(a10).text("\n", 1);
}

void console_trace::pair_scored(int cand, int map, double score) {
    console_.text("mean squared error for cand obj").d(cand).text(" and map obj").d(map)
        .text(" is ").lf(score).text("\n", 1);
}

void console_trace::pass_best(int cand, int map, double score) {
    console_.text("min mean squared error is cand obj").d(cand).text(" and map obj").d(map)
        .text(" at ").lf(score).text("\n", 1);
}

}  // namespace fdmatch
