// A map catalogue as bytes: every field copied bit for bit, so that a
// catalogue loaded back matches exactly as the one saved. The layout is
//   magic "FDMCATLG", u32 format version, u32 byte-order mark, i32 K,
//   u64 description count, each description's fields, then per level its
//   slots and magnitude rows, then the single-precision coefficients,
// every count a u64 ahead of its values, in the saving machine's byte
// order (the mark refuses another's).
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "catalog/map_catalogue.h"
#include "common/fdmatch_error.h"

namespace fdmatch {
namespace {

constexpr char MAGIC[8] = {'F', 'D', 'M', 'C', 'A', 'T', 'L', 'G'};
// Raised whenever the layout or what a description holds changes.
constexpr std::uint32_t FORMAT_VERSION = 1;
constexpr std::uint32_t BYTE_ORDER_MARK = 0x01020304;

[[noreturn]] void refuse(const std::string& why) {
    throw fdmatch_error("error loading map catalogue: " + why + "\n");
}

class byte_writer {
public:
    explicit byte_writer(std::vector<unsigned char>& out) : out_(out) {}
    template <typename value>
    void put(const value& v) {
        static_assert(std::is_trivially_copyable_v<value>);
        const auto* from = reinterpret_cast<const unsigned char*>(&v);
        out_.insert(out_.end(), from, from + sizeof v);
    }
    template <typename value>
    void put_all(const std::vector<value>& values) {
        static_assert(std::is_trivially_copyable_v<value>);
        put(static_cast<std::uint64_t>(values.size()));
        const auto* from = reinterpret_cast<const unsigned char*>(values.data());
        out_.insert(out_.end(), from, from + values.size() * sizeof(value));
    }

private:
    std::vector<unsigned char>& out_;
};

class byte_reader {
public:
    byte_reader(const unsigned char* bytes, std::size_t size) : at_(bytes), left_(size) {}
    template <typename value>
    value get(const char* what) {
        static_assert(std::is_trivially_copyable_v<value>);
        value v;
        take(&v, sizeof v, what);
        return v;
    }
    template <typename value>
    void get_all(std::vector<value>& values, const char* what) {
        const std::uint64_t count = get<std::uint64_t>(what);
        if (count > left_ / sizeof(value)) cut_short(what);
        values.resize(static_cast<std::size_t>(count));
        take(values.data(), values.size() * sizeof(value), what);
    }
    std::size_t left() const { return left_; }

private:
    [[noreturn]] static void cut_short(const char* what) {
        refuse(std::string("the bytes end inside ") + what + " (truncated)");
    }
    void take(void* to, std::size_t bytes, const char* what) {
        if (bytes > left_) cut_short(what);
        if (bytes) std::memcpy(to, at_, bytes);
        at_ += bytes;
        left_ -= bytes;
    }
    const unsigned char* at_;
    std::size_t left_;
};

std::vector<std::uint64_t> widened(const std::vector<std::size_t>& values) {
    return {values.begin(), values.end()};
}

}  // namespace

void map_catalogue::save(std::vector<unsigned char>& out) const {
    byte_writer w(out);
    for (char c : MAGIC) w.put(c);
    w.put(FORMAT_VERSION);
    w.put(BYTE_ORDER_MARK);
    w.put(static_cast<std::int32_t>(harmonics_));
    w.put(static_cast<std::uint64_t>(shapes_.size()));
    for (const shape_descriptor& s : shapes_) {
        w.put(static_cast<std::uint8_t>(s.usable));
        w.put(static_cast<std::int32_t>(s.harmonics));
        w.put(static_cast<std::uint64_t>(s.vertices));
        w.put(s.centroid.x);
        w.put(s.centroid.y);
        w.put(s.size);
        w.put(s.energy);
        w.put_all(s.coefficients);
        w.put_all(s.ring);
        w.put_all(s.samples);
        w.put_all(s.outline);
    }
    for (std::size_t l = 0; l < LEVEL_COUNT; ++l) {
        w.put_all(widened(slots_[l]));
        w.put_all(magnitudes_[l]);
    }
    w.put_all(widened(narrow_at_));
    w.put_all(narrow_coefficients_);
}

map_catalogue map_catalogue::load(const unsigned char* bytes, std::size_t size) {
    byte_reader r(bytes, size);
    char magic[sizeof MAGIC];
    if (size < sizeof MAGIC) refuse("the bytes are too few to be a saved map catalogue");
    for (char& c : magic) c = r.get<char>("the magic");
    if (std::memcmp(magic, MAGIC, sizeof MAGIC) != 0)
        refuse("the bytes are not a saved map catalogue (wrong magic)");
    const std::uint32_t version = r.get<std::uint32_t>("the format version");
    if (version != FORMAT_VERSION)
        refuse("format version " + std::to_string(version) + ", where this library reads version " +
               std::to_string(FORMAT_VERSION));
    if (r.get<std::uint32_t>("the byte-order mark") != BYTE_ORDER_MARK)
        refuse("saved on a machine of another byte order");
    const std::int32_t harmonics = r.get<std::int32_t>("the harmonic count");
    if (harmonics < 1) refuse("harmonic count " + std::to_string(harmonics) + " is below 1");
    map_catalogue m(harmonics);
    const std::uint64_t count = r.get<std::uint64_t>("the description count");
    // Each description takes at least its fixed fields and four counts.
    if (count > r.left() / (1 + 4 + 8 + 4 * 8 + 4 * 8)) refuse("the bytes end inside the descriptions (truncated)");
    m.shapes_.resize(static_cast<std::size_t>(count));
    for (shape_descriptor& s : m.shapes_) {
        s.usable = r.get<std::uint8_t>("a description") != 0;
        s.harmonics = r.get<std::int32_t>("a description");
        s.vertices = static_cast<std::size_t>(r.get<std::uint64_t>("a description"));
        s.centroid.x = r.get<double>("a description");
        s.centroid.y = r.get<double>("a description");
        s.size = r.get<double>("a description");
        s.energy = r.get<double>("a description");
        r.get_all(s.coefficients, "a description's coefficients");
        r.get_all(s.ring, "a description's ring");
        r.get_all(s.samples, "a description's samples");
        r.get_all(s.outline, "a description's vertices");
        if (s.harmonics != harmonics) refuse("a description of another harmonic count");
    }
    const std::size_t width = 2 * static_cast<std::size_t>(harmonics);
    std::vector<std::uint64_t> wide;
    for (std::size_t l = 0; l < LEVEL_COUNT; ++l) {
        r.get_all(wide, "the levels' slots");
        m.slots_[l].assign(wide.begin(), wide.end());
        r.get_all(m.magnitudes_[l], "the magnitude rows");
        if (m.slots_[l].size() != m.slots_[0].size() ||
            m.magnitudes_[l].size() != m.slots_[l].size() * width)
            refuse("the levels do not hold the same outlines (inconsistent)");
        for (std::size_t slot : m.slots_[l])
            if (slot >= m.shapes_.size()) refuse("a level names a missing description (inconsistent)");
    }
    r.get_all(wide, "the coefficient offsets");
    m.narrow_at_.assign(wide.begin(), wide.end());
    r.get_all(m.narrow_coefficients_, "the single-precision coefficients");
    if (m.narrow_at_.size() != m.shapes_.size())
        refuse("the coefficient offsets do not match the descriptions (inconsistent)");
    for (std::size_t slot = 0; slot < m.shapes_.size(); ++slot) {
        const std::size_t at = m.narrow_at_[slot];
        const bool kept = at == NOT_NARROWED ? m.shapes_[slot].coefficients.size() == width
                                             : at <= m.narrow_coefficients_.size() &&
                                                   m.narrow_coefficients_.size() - at >= width;
        if (!kept) refuse("a description's coefficients are missing (inconsistent)");
    }
    if (r.left() != 0) refuse("bytes follow the saved map catalogue");
    return m;
}

}  // namespace fdmatch
