// A map catalogue as bytes: every field copied bit for bit, so that a
// catalogue loaded back matches exactly as the one saved. The layout is
//   magic "FDMCATLG", u32 format version, u32 byte-order mark, i32 K,
//   the descriptions' frames, per level its slots, the magnitude rows, the
//   outlines' coefficients and samples, the simplified levels'
//   single-precision coefficients and normalised vertices, the vertices as
//   read of the levels of a few that keep them instead, and where each
//   level's vertices start,
// every array a u64 count, then zero bytes up to the next multiple of
// ARRAY_ALIGNMENT from the start, then its values, in the saving machine's
// byte order (the mark refuses another's). The padding lets a catalogue be
// loaded as a view: in bytes that start at an address of 8-byte alignment
// every array lies at its values' alignment, to be read where it lies.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <utility>

#include "catalog/map_catalogue.h"
#include "common/fdmatch_error.h"

namespace fdmatch {
namespace {

constexpr char MAGIC[8] = {'F', 'D', 'M', 'C', 'A', 'T', 'L', 'G'};
// Raised whenever the layout or what a description holds changes.
constexpr std::uint32_t FORMAT_VERSION = 4;
// A cache line: more than any value's alignment.
constexpr std::size_t ARRAY_ALIGNMENT = 64;
constexpr std::uint32_t BYTE_ORDER_MARK = 0x01020304;

[[noreturn]] void refuse(const std::string& why) {
    throw fdmatch_error("error loading map catalogue: " + why + "\n");
}

// The zero bytes after `offset` bytes of a saved catalogue, up to where an
// array's values start.
std::size_t padding(std::size_t offset) {
    return (ARRAY_ALIGNMENT - offset % ARRAY_ALIGNMENT) % ARRAY_ALIGNMENT;
}

class byte_writer {
public:
    explicit byte_writer(std::vector<unsigned char>& out) : out_(out), start_(out.size()) {}
    template <typename value>
    void put(const value& v) {
        static_assert(std::is_trivially_copyable_v<value>);
        const auto* from = reinterpret_cast<const unsigned char*>(&v);
        out_.insert(out_.end(), from, from + sizeof v);
    }
    template <typename value>
    void put_all(const packed_array<value>& values) {
        static_assert(ARRAY_ALIGNMENT % alignof(value) == 0);
        put(static_cast<std::uint64_t>(values.size()));
        out_.resize(out_.size() + padding(out_.size() - start_), 0);
        const auto* from = reinterpret_cast<const unsigned char*>(values.data());
        out_.insert(out_.end(), from, from + values.size() * sizeof(value));
    }

private:
    std::vector<unsigned char>& out_;
    std::size_t start_;
};

class byte_reader {
public:
    // `viewed`: arrays at their values' alignment are read where they lie.
    byte_reader(const unsigned char* bytes, std::size_t size, bool viewed)
        : start_(bytes), at_(bytes), left_(size), viewed_(viewed) {}
    template <typename value>
    value get(const char* what) {
        static_assert(std::is_trivially_copyable_v<value>);
        value v;
        take(&v, sizeof v, what);
        return v;
    }
    template <typename value>
    void get_all(packed_array<value>& values, const char* what) {
        const std::uint64_t count = get<std::uint64_t>(what);
        const std::size_t skipped = padding(static_cast<std::size_t>(at_ - start_));
        if (skipped > left_) cut_short(what);
        for (std::size_t k = 0; k < skipped; ++k)
            if (at_[k] != 0) refuse(std::string("the padding ahead of ") + what + " is not zero (corrupted)");
        at_ += skipped;
        left_ -= skipped;
        if (count > left_ / sizeof(value)) cut_short(what);
        const auto size = static_cast<std::size_t>(count);
        if (viewed_ && reinterpret_cast<std::uintptr_t>(at_) % alignof(value) == 0) {
            // Bytes written from values of this type, at its alignment.
            values = packed_array<value>::view_of(reinterpret_cast<const value*>(at_), size);
            at_ += size * sizeof(value);
            left_ -= size * sizeof(value);
            return;
        }
        values.resize(size);
        take(values.data(), size * sizeof(value), what);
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
    const unsigned char* start_;
    const unsigned char* at_;
    std::size_t left_;
    bool viewed_;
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
    w.put_all(vertices_);
    w.put_all(ring_starts_);
}

map_catalogue map_catalogue::load(const unsigned char* bytes, std::size_t size) {
    return read(bytes, size, false);
}

map_catalogue map_catalogue::load_view(const unsigned char* bytes, std::size_t size,
                                       std::shared_ptr<const void> owner) {
    map_catalogue m = read(bytes, size, true);
    // Bytes off every value's alignment were copied whole.
    if (m.viewed_bytes() > 0) m.bytes_ = std::move(owner);
    return m;
}

map_catalogue map_catalogue::read(const unsigned char* bytes, std::size_t size, bool viewed) {
    byte_reader r(bytes, size, viewed);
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
        const std::uint8_t usable = r.get<std::uint8_t>("a description");
        if (usable > 1) refuse("a description neither usable nor unusable");
        s.usable = usable != 0;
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
    r.get_all(m.vertices_, "the simplified levels' vertices as read");
    r.get_all(m.ring_starts_, "where the simplified levels' vertices start");
    if (r.left() != 0) refuse("bytes follow the saved map catalogue");

    // Every row an accessor reaches must be there: each outline's
    // descriptions in order, the first its outline as read, the others its
    // simplified levels, one row of each array apiece. Read through a
    // const reference: a viewed array changed is copied first.
    const map_catalogue& c = m;
    const std::size_t outlines = c.slots_[0].size();
    const std::size_t width = c.width();
    const std::size_t simplified = c.shapes_.size() - std::min(c.shapes_.size(), outlines);
    bool whole = c.shapes_.size() >= outlines && c.magnitudes_.size() == c.shapes_.size() * width &&
                 c.coefficients_.size() == outlines * width &&
                 c.samples_.size() == outlines * static_cast<std::size_t>(RING_SAMPLES) &&
                 c.ring_starts_.size() == (c.shapes_.empty() ? 0 : simplified + 1);
    for (std::size_t l = 1; whole && l < LEVEL_COUNT; ++l) whole = c.slots_[l].size() == outlines;
    for (std::size_t i = 0; whole && i < outlines; ++i) {
        const std::size_t first = c.slots_[0][i];
        const std::size_t end = i + 1 < outlines ? c.slots_[0][i + 1] : c.shapes_.size();
        whole = first < end && end <= c.shapes_.size() && (i > 0 || first == 0);
        for (std::size_t l = 1; whole && l < LEVEL_COUNT; ++l)
            whole = c.slots_[l][i] >= first && c.slots_[l][i] < end;
    }
    if (whole && !c.ring_starts_.empty()) {
        whole = c.ring_starts_[0] == 0;
        for (std::size_t j = 1; whole && j < c.ring_starts_.size(); ++j)
            whole = c.ring_starts_[j] > c.ring_starts_[j - 1];
    }
    // Each simplified level has either its coefficients and normalised
    // vertices or its vertices as read, by its count, and nothing else is
    // there.
    whole = whole && m.add_level_rows();
    if (!whole) refuse("the arrays do not hold the same outlines (inconsistent)");
    m.add_scan_rows(0);
    return m;
}

}  // namespace fdmatch
