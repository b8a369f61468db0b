// Harmonic stage and the first pass's harmonic listing.
#include "driver/harmonic_stage.h"

#include <string_view>

#include "common/console.h"
#include "contour/fourier.h"
#include "driver/listing_files.h"

// Both fourier calls pass the same point count, so x and y get equally many harmonics and one
// harmonic_count serves all four coefficient arrays.
void polygon_harmonics(poly_type& polygon) {
    // Integer division: 256 points give 128 harmonics, and an odd count such as 5 gives 2.
    polygon.harmonic_count = polygon.num_points / 2;
    harmonic_type& h = polygon.harmonic;
    fourier(h.a, h.b, polygon.points, &h.a0, 0, polygon.num_points);
    fourier(h.c, h.d, polygon.points, &h.c0, 1, polygon.num_points);
}

namespace {

// One coordinate's block: the mean, then harmonic by harmonic the cosine
// and sine coefficients, on the console and in the coordinate's two files.
void list_coordinate(std::string_view heading, double mean, std::string_view cos_label,
                     const double* cosines, std::string_view sin_label, const double* sines, int hc,
                     text_sink& cos_file, text_sink& sin_file) {
    console.text(heading.data(), heading.size()).lf(mean).text("\n", 1);
    cos_file.lf(mean).text("\n", 1);
    // The constant term has no sine part; this zero keeps the two files level, so harmonic j + 1
    // stands on the same line of a polygon's block in both.
    sin_file.lf(0).text("\n", 1);
    for (int j = 0; j < hc; ++j) {
        console.text(cos_label.data(), cos_label.size()).lf(cosines[j]);
        console.text(sin_label.data(), sin_label.size()).lf(sines[j]).text(" \n");
        cos_file.lf(cosines[j]).text("\n", 1);
        sin_file.lf(sines[j]).text("\n", 1);
    }
}

// Polygons follow one another in the four files without a separator; each adds harmonic_count + 1
// lines to every file, 129 for 256 points.
void list_harmonics(const poly_type& polygon) {
    const harmonic_type& h = polygon.harmonic;
    const int hc = polygon.harmonic_count;
    list_coordinate("map x harmonic a0=", h.a0, "a[j]=", h.a, "   b[j]=", h.b, hc, outputfile,
                    outputfile1);
    list_coordinate("map y harmonic c0=", h.c0, "c[j]=", h.c, "   d[j]=", h.d, hc, outputfile2,
                    outputfile3);
}

}  // namespace

void harmonic_stage(bool with_listing) {
    for (int i = 0; i < can_polygons.num_poly; ++i) polygon_harmonics(can_polygons.list[i]);
    for (int i = 0; i < map_polygons.num_poly; ++i) {
        polygon_harmonics(map_polygons.list[i]);
        // Has to follow polygon_harmonics, since the listing reads the coefficients and count that
        // call has just stored in the polygon.
        if (with_listing) list_harmonics(map_polygons.list[i]);
    }
}
