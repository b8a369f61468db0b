// Random polygon files for the end-to-end runs: star-like closed outlines
// with random harmonics, point counts and number styles, some lines ending
// in CR or carrying trailing words. The same seed writes the same bytes with
// any compiler and standard library (the unit interval is taken from the
// generator's bits, not from a library distribution), so the golden digests
// of the runs on these files hold everywhere; changing a byte written here
// changes those digests.
#pragma once

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>

namespace e2e {

// A double in [0, 1) from 32 bits of the generator.
inline double unit_interval(std::mt19937& rng) { return rng() / 4294967296.0; }

// A real written in one of the styles a polygon file may use.
inline std::string real_text(double v, std::mt19937& rng) {
    char buffer[64];
    switch (rng() % 6) {
        case 0: std::snprintf(buffer, sizeof buffer, "%.17g", v); break;
        case 1: std::snprintf(buffer, sizeof buffer, "%.3f", v); break;
        case 2: std::snprintf(buffer, sizeof buffer, "%+.6e", v); break;
        case 3: std::snprintf(buffer, sizeof buffer, "%.0f", v); break;
        case 4: std::snprintf(buffer, sizeof buffer, "%a", v); break;
        default: std::snprintf(buffer, sizeof buffer, "%g", v); break;
    }
    return buffer;
}

inline std::string random_polygon_file(std::mt19937& rng, int polygons) {
    std::ostringstream out;
    out << polygons << (rng() % 3 == 0 ? " polygons" : "") << "\n";
    for (int p = 0; p < polygons; ++p) {
        const int vertices = 3 + static_cast<int>(rng() % 120);
        const double radius = 10 + 500 * unit_interval(rng);
        const double cx = 2000 * unit_interval(rng) - 1000;
        const double cy = 2000 * unit_interval(rng) - 1000;
        double amp[4], phase[4];
        for (int k = 0; k < 4; ++k) {
            amp[k] = 0.3 * unit_interval(rng);
            phase[k] = 6.28 * unit_interval(rng);
        }
        out << (rng() % 4 == 0 ? "  +" : "") << vertices + 1 << "\n";
        for (int i = 0; i <= vertices; ++i) {
            const int at = i % vertices;
            const double t = 6.283185307179586 * at / vertices;
            double r = radius;
            for (int k = 0; k < 4; ++k) r += radius * amp[k] * std::sin((k + 2) * t + phase[k]);
            const double x = cx + r * std::cos(t), y = cy + r * std::sin(t);
            out << (rng() % 5 == 0 ? "   " : "") << real_text(x, rng) << (rng() % 2 ? " " : "\t")
                << real_text(y, rng);
            if (rng() % 7 == 0) out << " 1.0 extra words";
            out << (rng() % 6 == 0 ? "\r\n" : "\n");
        }
    }
    return out.str();
}

}  // namespace e2e
