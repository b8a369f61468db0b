// Harmonic stage and the first pass's harmonic listing.
#include "driver/harmonic_stage.h"

#include "common/console.h"
#include "contour/fourier.h"
#include "driver/listing_files.h"

void polygon_harmonics(poly_type& polygon) {
    polygon.harmonic_count = polygon.num_points / 2;
    harmonic_type& h = polygon.harmonic;
    fourier(h.a, h.b, polygon.points, &h.a0, 0, polygon.num_points);
    fourier(h.c, h.d, polygon.points, &h.c0, 1, polygon.num_points);
}

namespace {

void list_harmonics(const poly_type& polygon) {
    const harmonic_type& h = polygon.harmonic;
    const int hc = polygon.harmonic_count;
    console.text("map x harmonic a0=").lf(h.a0).text("\n", 1);
    outputfile.lf(h.a0).text("\n", 1);
    outputfile1.lf(0).text("\n", 1);
    for (int j = 0; j < hc; ++j) {
        console.text("a[j]=").lf(h.a[j]).text("   b[j]=").lf(h.b[j]).text(" \n");
        outputfile.lf(h.a[j]).text("\n", 1);
        outputfile1.lf(h.b[j]).text("\n", 1);
    }
    console.text("map y harmonic c0=").lf(h.c0).text("\n", 1);
    outputfile2.lf(h.c0).text("\n", 1);
    outputfile3.lf(0).text("\n", 1);
    for (int j = 0; j < hc; ++j) {
        console.text("c[j]=").lf(h.c[j]).text("   d[j]=").lf(h.d[j]).text(" \n");
        outputfile2.lf(h.c[j]).text("\n", 1);
        outputfile3.lf(h.d[j]).text("\n", 1);
    }
}

}  // namespace

void harmonic_stage(bool with_listing) {
    for (int i = 0; i < can_polygons.num_poly; ++i) polygon_harmonics(can_polygons.list[i]);
    for (int i = 0; i < map_polygons.num_poly; ++i) {
        polygon_harmonics(map_polygons.list[i]);
        if (with_listing) list_harmonics(map_polygons.list[i]);
    }
}
