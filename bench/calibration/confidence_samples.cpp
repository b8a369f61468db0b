// The confidence model's training and checking data: catalogues and
// degraded candidates with impostors, one CSV line per candidate with the
// features the model reads, whether the answer was right, and the
// confidence the compiled model gives.
//
//   confidence_samples [--candidates N] [--seed S] [--threads N]
//                      [--shortlist N] [--twins] [--heavy-noise] SET[:LIMIT]...
//   confidence_samples --same-frame [--seed S] [--threads N]
//
// Each SET (a polygon file of bench/outlines/build_outline_sets.py) is
// split in two by a seeded shuffle: the first half is the catalogue, the
// second the impostors, outlines whose true shape is not in it. Every
// scenario degrades each catalogue outline into a genuine candidate and
// each impostor outline into an impostor, again with new draws until each
// kind has at least N candidates. --twins adds to the catalogue a near-twin
// (re-traced, 1 or 0.2 % noise) of every other catalogue outline, its set named
// "... twins". --heavy-noise degrades by noise of 15 and 20 % instead,
// past what the model is fitted on, to see how it reads such rows.
// --same-frame instead makes conflation
// scenes of footprints (bench/conflation_scene.h) in which some map
// footprints are taken out or rebuilt as another shape, so the survey's
// copies of them are impostors among their neighbours or in their place.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "catalog/catalogue_match.h"
#include "catalog/map_catalogue.h"
#include "catalog/match_confidence.h"
#include "catalog/same_frame_search.h"
#include "catalog/shape_descriptor.h"
#include "common/fdmatch_error.h"
#include "conflation_scene.h"
#include "identification/identification_scenario.h"
#include "identification/outline_set_file.h"

namespace {

using fdmatch::identification_scenario;
using kind = fdmatch::simplification;

// The degradations the model is fitted and checked over, then the ones
// past them (--heavy-noise); a scenario's place seeds its draws.
const std::vector<identification_scenario> scenarios{
    {"noise 0 %", 0.00, kind::none, 0, 0, 0.0},   {"noise 1 %", 0.01, kind::none, 0, 0, 0.0},
    {"noise 2 %", 0.02, kind::none, 0, 0, 0.0},   {"noise 5 %", 0.05, kind::none, 0, 0, 0.0},
    {"noise 10 %", 0.10, kind::none, 0, 0, 0.0},  {"12 vertices", 0.0, kind::peucker, 12, 12, 0.0},
    {"cut 10 %", 0.0, kind::none, 0, 0, 0.10},    {"cut 15 %", 0.0, kind::none, 0, 0, 0.15},
    {"cut 20 %", 0.0, kind::none, 0, 0, 0.20},
    {"noise 15 %", 0.15, kind::none, 0, 0, 0.0},  {"noise 20 %", 0.20, kind::none, 0, 0, 0.0},
};
constexpr std::size_t FITTED_SCENARIOS = 9;

struct settings {
    std::size_t least_candidates = 400;
    std::uint64_t seed = 1;
    bool same_frame = false;
    bool twins = false;
    bool heavy_noise = false;
    fdmatch::match_options options;
    std::vector<std::string> sets;
};

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr,
                 "confidence_samples: %s\n"
                 "usage: confidence_samples [--candidates N] [--seed S] [--threads N] [--shortlist N] [--twins] [--heavy-noise] SET[:LIMIT]...\n"
                 "       confidence_samples --same-frame [--seed S] [--threads N]\n",
                 why);
    std::exit(2);
}

unsigned long long number_argument(int argc, char** argv, int& i) {
    if (i + 1 >= argc) usage((std::string(argv[i]) + " needs a number").c_str());
    char* end = nullptr;
    const unsigned long long value = std::strtoull(argv[i + 1], &end, 10);
    if (*argv[i + 1] == '\0' || *end != '\0') usage((std::string(argv[i]) + " needs a number").c_str());
    ++i;
    return value;
}

settings parse_arguments(int argc, char** argv) {
    settings s;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--candidates") s.least_candidates = number_argument(argc, argv, i);
        else if (arg == "--seed") s.seed = number_argument(argc, argv, i);
        else if (arg == "--threads") s.options.threads = static_cast<unsigned>(number_argument(argc, argv, i));
        else if (arg == "--shortlist") s.options.shortlist = number_argument(argc, argv, i);
        else if (arg == "--same-frame") s.same_frame = true;
        else if (arg == "--twins") s.twins = true;
        else if (arg == "--heavy-noise") s.heavy_noise = true;
        else if (arg.rfind("--", 0) == 0) usage(("unknown option " + arg).c_str());
        else s.sets.push_back(arg);
    }
    if (s.sets.empty() != s.same_frame) usage("needs SET files, or --same-frame alone");
    return s;
}

std::vector<fdmatch::outline> load_set(const std::string& argument, std::string& stem) {
    const auto [path, limit] = fdmatch::parse_outline_set_argument(argument);
    const std::size_t slash = path.find_last_of('/');
    stem = path.substr(slash == std::string::npos ? 0 : slash + 1);
    stem = stem.substr(0, stem.find_last_of('.'));
    return fdmatch::read_outline_set(path, limit);
}

fdmatch::map_catalogue catalogue_of(const std::vector<fdmatch::outline>& maps, int harmonics) {
    fdmatch::map_catalogue catalogue(harmonics);
    for (const fdmatch::outline& m : maps) catalogue.add(m.points);
    return catalogue;
}

// One line per candidate: the features, the label and the confidence.
void write_rows(const std::string& set, const std::string& scenario, std::uint64_t seed,
                const fdmatch::map_catalogue& catalogue, const std::vector<fdmatch::outline>& candidates,
                const std::vector<std::size_t>& truth, const fdmatch::match_options& options) {
    std::vector<fdmatch::shape_descriptor> described;
    described.reserve(candidates.size());
    for (const fdmatch::outline& c : candidates)
        described.push_back(fdmatch::describe_outline(c.points, catalogue.harmonics()));
    const std::vector<fdmatch::shortlist> lists = fdmatch::search_shortlists(catalogue, described, options);
    for (std::size_t c = 0; c < candidates.size(); ++c) {
        const bool impostor = truth[c] == conflation_scene::NO_TRUTH;
        fdmatch::match_row row = fdmatch::row_of(c, lists[c], 0, described[c], catalogue);
        if (row.map == fdmatch::NO_MATCH) {
            std::printf("%s,%s,%llu,%s,0,,,,,,,,,,,,\n", set.c_str(), scenario.c_str(),
                        static_cast<unsigned long long>(seed), impostor ? "impostor" : "genuine");
            continue;
        }
        const fdmatch::shape_descriptor outline = catalogue.outline_as_read(row.map);
        if (options.same_frame) {
            fdmatch::set_overlap(row, described[c], catalogue, row.map);
            row.confidence = fdmatch::match_confidence(row, lists[c], 0, described[c], outline);
        }
        const fdmatch::confidence_features f = fdmatch::features_of(row, lists[c], 0, described[c], outline);
        std::printf("%s,%s,%llu,%s,%d", set.c_str(), scenario.c_str(), static_cast<unsigned long long>(seed),
                    impostor ? "impostor" : "genuine", row.map == truth[c] ? 1 : 0);
        for (double v : f) std::printf(",%.17g", v);
        std::printf(",%.17g\n", row.confidence);
    }
}

void outline_sets(const settings& s) {
    for (const std::string& argument : s.sets) {
        std::string stem;
        const std::vector<fdmatch::outline> all = load_set(argument, stem);
        if (all.size() < 4) throw fdmatch::fdmatch_error("outline file " + argument + " holds too few outlines\n");
        std::vector<std::size_t> order(all.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::mt19937_64 shuffle(fdmatch::mixed_seed(s.seed, 1000, 0));
        for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[fdmatch::uniform_index(shuffle, i)]);
        const std::size_t kept = all.size() / 2;
        std::vector<fdmatch::outline> maps;
        for (std::size_t i = 0; i < kept; ++i) maps.push_back(all[order[i]]);
        if (s.twins) {
            // A near-twin of every other catalogue outline joins it, as
            // parcels or buildings of one plan do: another outline, not an
            // answer for the first one's candidates. Half of them differ
            // by 1 % noise, half by 0.2 %: as good as the same shape.
            for (std::size_t i = 0; i < kept; i += 2) {
                std::mt19937_64 rng(fdmatch::mixed_seed(s.seed, 3000, i));
                const std::vector<fdmatch::point2>& ring = maps[i].points;
                fdmatch::outline twin;
                twin.points = fdmatch::with_gaussian_noise(
                    fdmatch::jittered_retrace(ring, std::max(ring.size(), fdmatch::RETRACE_VERTICES), rng),
                    i % 4 == 0 ? 0.01 : 0.002, rng);
                maps.push_back(std::move(twin));
            }
            stem += " twins";
        }
        const fdmatch::map_catalogue catalogue = catalogue_of(maps, s.options.harmonics);
        const std::size_t first_scenario = s.heavy_noise ? FITTED_SCENARIOS : 0;
        const std::size_t end_scenario = s.heavy_noise ? scenarios.size() : FITTED_SCENARIOS;
        for (std::size_t k = first_scenario; k < end_scenario; ++k) {
            std::vector<fdmatch::outline> candidates;
            std::vector<std::size_t> truth;
            std::size_t drawn = 0;
            for (const bool impostor : {false, true}) {
                const std::size_t first = impostor ? kept : 0;
                const std::size_t count = impostor ? all.size() - kept : kept;
                const std::size_t rounds = (s.least_candidates + count - 1) / count;
                for (std::size_t round = 0; round < rounds; ++round)
                    for (std::size_t i = 0; i < count; ++i) {
                        std::mt19937_64 rng(fdmatch::mixed_seed(s.seed, k, drawn++));
                        fdmatch::outline candidate;
                        candidate.points = fdmatch::degraded_candidate(all[order[first + i]].points, scenarios[k], rng);
                        candidates.push_back(std::move(candidate));
                        truth.push_back(impostor ? conflation_scene::NO_TRUTH : i);
                    }
            }
            write_rows(stem, scenarios[k].name, s.seed, catalogue, candidates, truth, s.options);
            std::fflush(stdout);
        }
    }
}

fdmatch::point2 vertex_mean(const std::vector<fdmatch::point2>& points) {
    double x = 0, y = 0;
    for (const fdmatch::point2& p : points) {
        x += p.x;
        y += p.y;
    }
    return {x / static_cast<double>(points.size()), y / static_cast<double>(points.size())};
}

// Conflation scenes: each with a share of its map footprints taken out.
void same_frame_scenes(const settings& s) {
    fdmatch::match_options options = s.options;
    options.same_frame = true;
    options.min_scale = fdmatch::SAME_FRAME_MIN_SCALE;
    options.max_scale = fdmatch::SAME_FRAME_MAX_SCALE;
    options.max_rotation = fdmatch::SAME_FRAME_MAX_ROTATION_DEGREES * 3.141592653589793 / 180;
    struct variant {
        const char* name;
        conflation_scene::footprints kind;
        double offset;
        double noise;
    };
    const variant variants[] = {
        {"rectangles", conflation_scene::footprints::rectangles, 0.3, 0.01},
        {"rectangles noisy", conflation_scene::footprints::rectangles, 0.3, 0.04},
        {"distinctive", conflation_scene::footprints::distinctive, 0.3, 0.01},
        {"distinctive noisy", conflation_scene::footprints::distinctive, 0.5, 0.04},
    };
    std::uint32_t scene_seed = static_cast<std::uint32_t>(s.seed * 16);
    for (const variant& v : variants) {
        conflation_scene::scene_options o;
        o.kind = v.kind;
        o.max_offset = v.offset;
        o.vertex_noise = v.noise;
        o.seed = ++scene_seed;
        const conflation_scene::scene scene = conflation_scene::make_scene(o);
        // Every fifth map footprint, at a seeded place, is taken out, and
        // in two of three of those places another shape stands in its
        // stead (a rectangle for a footprint of more corners, a U for a
        // rectangle), as a building pulled down and built anew: its survey
        // then meets a stranger in its own place, or only neighbours.
        std::mt19937_64 pick(fdmatch::mixed_seed(s.seed, 2000, scene_seed));
        std::vector<std::size_t> new_index(scene.maps.size());
        std::vector<fdmatch::outline> maps;
        for (std::size_t m = 0; m < scene.maps.size(); ++m) {
            const bool out = fdmatch::uniform_index(pick, 5) == 0;
            const bool rebuilt = out && fdmatch::uniform_index(pick, 3) != 0;
            new_index[m] = out ? conflation_scene::NO_TRUTH : maps.size();
            if (!out) {
                maps.push_back(scene.maps[m]);
            } else if (rebuilt) {
                const std::vector<fdmatch::point2>& old = scene.maps[m].points;
                const double w = o.side * fdmatch::uniform_between(pick, 0.8, 1.0);
                const double h = o.side * fdmatch::uniform_between(pick, 0.5, 0.8);
                std::vector<fdmatch::point2> shape = conflation_scene::detail::unit_footprint(old.size() == 4 ? 3 : 0, w, h);
                const fdmatch::point2 from = vertex_mean(shape);
                const fdmatch::point2 to = vertex_mean(old);
                for (fdmatch::point2& p : shape) p = {p.x + to.x - from.x, p.y + to.y - from.y};
                maps.push_back({"rebuilt", std::move(shape)});
            }
        }
        std::vector<std::size_t> truth;
        for (std::size_t t : scene.truth) truth.push_back(t == conflation_scene::NO_TRUTH ? t : new_index[t]);
        const fdmatch::map_catalogue catalogue = catalogue_of(maps, options.harmonics);
        write_rows("footprints", v.name, s.seed, catalogue, scene.candidates, truth, options);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const settings s = parse_arguments(argc, argv);
    try {
        std::printf("set,scenario,seed,kind,right,log_score,log_ratio,log_pool_gap,log_fourier,log_roughness,"
                    "log_vertices,overlap,log_residual,log_separation,log_close_fit,log_chord,confidence\n");
        if (s.same_frame)
            same_frame_scenes(s);
        else
            outline_sets(s);
    } catch (const fdmatch::fdmatch_error& error) {
        std::fputs(error.what(), stderr);
        return error.exit_status();
    }
    return 0;
}
