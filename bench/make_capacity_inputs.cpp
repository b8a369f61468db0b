// Writes a map file and a candidate file of star-like polygons at the
// capacity of the polygon lists, the same for a given seed on every machine.
//
// usage: make_capacity_inputs MAP_FILE CAN_FILE [SEED [MAP_COUNT [CAN_COUNT [POINTS]]]]
//
// Each map polygon is a closed outline r(t) = R (1 + spikes + a few random
// harmonics); each candidate is a map polygon (taken in a shuffled order)
// rotated, scaled, shifted and walked from another starting point with
// unevenly spaced points, so that every pair has a real fit to make.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int MAX_POLYGONS = 40;
constexpr int MAX_POINTS = 10000;
constexpr double TWO_PI = 6.283185307179586;

// splitmix64: a generator fixed by its own definition, unlike the standard
// library's distributions, so the files do not depend on the library.
struct random_source {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // Uniform in [low, high).
    double uniform(double low, double high) {
        return low + (high - low) * (static_cast<double>(next() >> 11) * 0x1.0p-53);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
};

struct outline {
    double radius;
    double centre_x, centre_y;
    int spikes;
    double spike_depth;
    double amplitude[6];
    double phase[6];
    int order[6];

    double r(double t) const {
        double value = 1.0 + spike_depth * std::cos(spikes * t);
        for (int k = 0; k < 6; ++k) value += amplitude[k] * std::cos(order[k] * t + phase[k]);
        return radius * value;
    }
};

outline random_outline(random_source& rng) {
    outline o;
    o.radius = rng.uniform(50.0, 400.0);
    o.centre_x = rng.uniform(-1000.0, 1000.0);
    o.centre_y = rng.uniform(-1000.0, 1000.0);
    o.spikes = 3 + rng.below(9);
    o.spike_depth = rng.uniform(0.1, 0.35);
    for (int k = 0; k < 6; ++k) {
        o.order[k] = 1 + rng.below(24);
        o.amplitude[k] = rng.uniform(0.0, 0.06);
        o.phase[k] = rng.uniform(0.0, TWO_PI);
    }
    return o;
}

struct placement {
    double rotation, scale, shift_x, shift_y;
    double start;   // parameter of the first point
    double jitter;  // unevenness of the point spacing
};

// The points of `o` walked once around from `p.start`, transformed by `p`;
// the last point repeats the first, which closes the contour.
void write_polygon(std::FILE* out, const outline& o, const placement& p, int points) {
    std::fprintf(out, "%d\n", points);
    const double c = std::cos(p.rotation);
    const double s = std::sin(p.rotation);
    double first_x = 0.0;
    double first_y = 0.0;
    for (int i = 0; i < points; ++i) {
        double x;
        double y;
        if (i == points - 1 && points > 1) {
            x = first_x;
            y = first_y;
        } else {
            const double u = static_cast<double>(i) / (points - 1);
            const double t = p.start + TWO_PI * (u + p.jitter * std::sin(TWO_PI * u) / TWO_PI);
            const double r = o.r(t);
            const double ox = o.centre_x + r * std::cos(t);
            const double oy = o.centre_y + r * std::sin(t);
            x = p.scale * (c * ox - s * oy) + p.shift_x;
            y = p.scale * (s * ox + c * oy) + p.shift_y;
            if (i == 0) {
                first_x = x;
                first_y = y;
            }
        }
        std::fprintf(out, "%.15g %.15g\n", x, y);
    }
}

int parse_count(const char* text, int low, int high, const char* what) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < low || value > high) {
        std::printf("make_capacity_inputs: %s must be a number from %d to %d\n", what, low, high);
        std::exit(2);
    }
    return static_cast<int>(value);
}

std::FILE* create(const char* path) {
    std::FILE* f = std::fopen(path, "w");
    if (f == nullptr) {
        std::printf("make_capacity_inputs: can't create %s\n", path);
        std::exit(1);
    }
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 7) {
        std::printf("usage: make_capacity_inputs MAP_FILE CAN_FILE [SEED [MAP_COUNT [CAN_COUNT [POINTS]]]]\n");
        return 2;
    }
    const std::uint64_t seed = argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1;
    const int map_count = argc > 4 ? parse_count(argv[4], 0, MAX_POLYGONS, "MAP_COUNT") : MAX_POLYGONS;
    const int can_count = argc > 5 ? parse_count(argv[5], 0, MAX_POLYGONS, "CAN_COUNT") : MAX_POLYGONS;
    const int points = argc > 6 ? parse_count(argv[6], 2, MAX_POINTS, "POINTS") : MAX_POINTS;

    random_source rng{seed};
    std::vector<outline> outlines;
    for (int i = 0; i < MAX_POLYGONS; ++i) outlines.push_back(random_outline(rng));

    std::FILE* map_file = create(argv[1]);
    std::fprintf(map_file, "%d\n", map_count);
    for (int i = 0; i < map_count; ++i)
        write_polygon(map_file, outlines[i], placement{0.0, 1.0, 0.0, 0.0, 0.0, 0.0}, points);
    std::fclose(map_file);

    // The candidates show the map polygons in a shuffled order.
    std::vector<int> order(MAX_POLYGONS);
    for (int i = 0; i < MAX_POLYGONS; ++i) order[i] = i;
    for (int i = MAX_POLYGONS - 1; i > 0; --i) std::swap(order[i], order[rng.below(i + 1)]);

    std::FILE* can_file = create(argv[2]);
    std::fprintf(can_file, "%d\n", can_count);
    for (int i = 0; i < can_count; ++i) {
        placement p;
        p.rotation = rng.uniform(-3.0, 3.0);
        p.scale = rng.uniform(0.5, 2.0);
        p.shift_x = rng.uniform(-500.0, 500.0);
        p.shift_y = rng.uniform(-500.0, 500.0);
        p.start = rng.uniform(0.0, TWO_PI);
        p.jitter = rng.uniform(0.0, 0.5);
        write_polygon(can_file, outlines[order[i] % (map_count > 0 ? map_count : 1)], p, points);
    }
    std::fclose(can_file);
    return 0;
}
