// Loads the binding at run time, as an interpreter loads an extension, and
// prints the map outline it finds for a triangle and for a square.
#include <dlfcn.h>

#include <cstddef>
#include <cstdio>

int main() {
    void* binding = dlopen(BINDING, RTLD_NOW | RTLD_LOCAL);
    if (!binding) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    using best_map_type = long (*)(const double*, std::size_t);
    const auto best_map = reinterpret_cast<best_map_type>(dlsym(binding, "best_map"));
    if (!best_map) return 1;
    const double triangle[] = {5, 5, 21, 5, 9, 15};
    const double square[] = {1, 1, 1, 4, 4, 4, 4, 1};
    std::printf("triangle %ld square %ld\n", best_map(triangle, 3), best_map(square, 4));
    return dlclose(binding) == 0 ? 0 : 1;
}
