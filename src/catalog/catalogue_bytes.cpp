// A map catalogue as bytes: every field copied bit for bit, so that a
// catalogue loaded back matches exactly as the one saved. The layout is
//   magic "FDMCATLG", u32 format version, u32 byte-order mark, i32 K,
//   the descriptions' frames, per level its slots, the magnitude rows, the
//   outlines' coefficients and samples, the simplified levels'
//   single-precision coefficients, their vertices and where each starts,
// every array a u64 count ahead of its values, in the saving machine's
// byte order (the mark refuses another's).
#include <algorithm>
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
constexpr std::uint32_t FORMAT_VERSION = 2;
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

    template <typename value>
    void put_all(const packed_array<value>& values) {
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
    template <typename value>
    void get_all(packed_array<value>& values, const char* what) {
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


}  // namespace

void map_catalogue::save(std::vector<unsigned char>& out) const {
    byte_writer w(out);
    for (char c : MAGIC) w.put(c);
    w.put(FORMAT_VERSION);
    w.put(BYTE_ORDER_MARK);
    w.put(static_cast<std::int32_t>(harmonics_));
    w.put(static_cast<std::uint64_t>(shapes_.size()));
    for (std::size_t d = 0; d < shapes_.size(); ++d) {
        const map_shape& s = shapes_[d];
        w.put(static_cast<std::uint8_t>(s.usable));
        w.put(static_cast<std::uint8_t>(s.unusable));
        w.put(static_cast<std::int32_t>(s.harmonics));
        w.put(static_cast<std::uint64_t>(s.vertices));
        w.put(s.centroid.x);
        w.put(s.centroid.y);
        w.put(s.size);
        w.put(s.energy);
    }
    for (std::size_t l = 0; l < LEVEL_COUNT; ++l) w.put_all(slots_[l]);
    w.put_all(magnitudes_);
    w.put_all(coefficients_);
    w.put_all(samples_);
    w.put_all(narrow_);
    w.put_all(rings_);
    w.put_all(ring_starts_);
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
    constexpr std::size_t frame_bytes = 2 + 4 + 8 + 4 * 8;
    if (count > r.left() / frame_bytes) refuse("the bytes end inside the descriptions (truncated)");
    m.shapes_.resize(static_cast<std::size_t>(count));
    for (std::size_t d = 0; d < m.shapes_.size(); ++d) {
        map_shape& s = m.shapes_[d];
        s.usable = r.get<std::uint8_t>("a description") != 0;
        const std::uint8_t reason = r.get<std::uint8_t>("a description");
        if (reason > static_cast<std::uint8_t>(unusable_reason::no_finite_extent) || (s.usable && reason != 0))
            refuse("a description with an impossible reason it can't be matched");
        s.unusable = static_cast<unusable_reason>(reason);
        s.harmonics = r.get<std::int32_t>("a description");
        s.vertices = static_cast<std::size_t>(r.get<std::uint64_t>("a description"));
        s.centroid.x = r.get<double>("a description");
        s.centroid.y = r.get<double>("a description");
        s.size = r.get<double>("a description");
        s.energy = r.get<double>("a description");
        if (s.harmonics != harmonics) refuse("a description of another harmonic count");
    }
    for (std::size_t l = 0; l < LEVEL_COUNT; ++l) r.get_all(m.slots_[l], "the levels' slots");
    r.get_all(m.magnitudes_, "the magnitude rows");
    r.get_all(m.coefficients_, "the outlines' coefficients");
    r.get_all(m.samples_, "the outlines' samples");
    r.get_all(m.narrow_, "the single-precision coefficients");
    r.get_all(m.rings_, "the simplified levels' vertices");
    r.get_all(m.ring_starts_, "where the simplified levels' vertices start");
    if (r.left() != 0) refuse("bytes follow the saved map catalogue");

    // Every row an accessor reaches must be there: each outline's
    // descriptions in order, the first its outline as read, the others its
    // simplified levels, one row of each array apiece.
    const std::size_t outlines = m.slots_[0].size();
    const std::size_t width = m.width();
    const std::size_t simplified = m.shapes_.size() - std::min(m.shapes_.size(), outlines);
    bool whole = m.shapes_.size() >= outlines && m.magnitudes_.size() == m.shapes_.size() * width &&
                 m.coefficients_.size() == outlines * width &&
                 m.samples_.size() == outlines * static_cast<std::size_t>(RING_SAMPLES) &&
                 m.narrow_.size() == simplified * width &&
                 m.ring_starts_.size() == (m.shapes_.empty() ? 0 : simplified + 1);
    for (std::size_t l = 1; whole && l < LEVEL_COUNT; ++l) whole = m.slots_[l].size() == outlines;
    for (std::size_t i = 0; whole && i < outlines; ++i) {
        const std::size_t first = m.slots_[0][i];
        const std::size_t end = i + 1 < outlines ? m.slots_[0][i + 1] : m.shapes_.size();
        whole = first < end && end <= m.shapes_.size() && (i > 0 || first == 0);
        for (std::size_t l = 1; whole && l < LEVEL_COUNT; ++l)
            whole = m.slots_[l][i] >= first && m.slots_[l][i] < end;
    }
    if (whole && !m.ring_starts_.empty()) {
        whole = m.ring_starts_[0] == 0 && m.ring_starts_.back() == m.rings_.size();
        for (std::size_t j = 1; whole && j < m.ring_starts_.size(); ++j)
            whole = m.ring_starts_[j] > m.ring_starts_[j - 1];
    }
    if (!whole) refuse("the arrays do not hold the same outlines (inconsistent)");
    m.add_scan_rows(0);
    return m;
}

}  // namespace fdmatch
