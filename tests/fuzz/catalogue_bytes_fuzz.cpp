// Fuzz target: any bytes as a saved map catalogue, loaded copied and read in
// place, at an address of every alignment. Both loads must refuse alike or
// load alike; a loaded catalogue saves the very bytes it was loaded from
// (the format has one spelling of each catalogue), and every row an
// accessor reaches lies in them.
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "catalog/map_catalogue.h"
#include "common/fdmatch_error.h"

using namespace fdmatch;

namespace {

void check(bool holds) {
    if (!holds) std::abort();
}

// Every level of every outline, through each accessor.
void read_every_row(const map_catalogue& maps) {
    std::vector<std::complex<double>> coefficients;
    std::vector<std::complex<float>> ring;
    double sum = 0;
    for (std::size_t i = 0; i < maps.size(); ++i)
        for (std::size_t level = 0; level < LEVEL_COUNT; ++level) {
            const std::size_t width = 2 * static_cast<std::size_t>(maps.harmonics());
            const std::complex<double>* c = maps.coefficients(level, i, coefficients);
            const float* m = maps.magnitudes(level, i);
            for (std::size_t k = 0; k < width; ++k) sum += c[k].real() + m[k];
            if (maps.shape(level, i).usable) sum += maps.ring(level, i, ring).size();
        }
    // Kept, so that no read is left out.
    volatile double sink = sum;
    (void)sink;
}

struct loaded {
    std::string refusal;  // empty when loaded
    std::vector<unsigned char> saved;
};

template <typename load_call>
loaded attempt(load_call load) {
    loaded out;
    try {
        const map_catalogue maps = load();
        read_every_row(maps);
        maps.save(out.saved);
    } catch (const fdmatch_error& e) {
        out.refusal = e.what();
        check(out.refusal.rfind("error loading map catalogue: ", 0) == 0);
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Bytes at an address of 16-byte alignment, then off it by 1, 4 and 8.
    std::vector<unsigned char> held(size + 8);
    const loaded copied = attempt([&] { return map_catalogue::load(data, size); });
    if (copied.refusal.empty())
        check(copied.saved == std::vector<unsigned char>(data, data + size));
    for (std::size_t shift : {0, 1, 4, 8}) {
        if (size) std::memcpy(held.data() + shift, data, size);
        const loaded viewed =
            attempt([&] { return map_catalogue::load_view(held.data() + shift, size, nullptr); });
        check(viewed.refusal == copied.refusal);
        check(viewed.saved == copied.saved);
    }
    return 0;
}
