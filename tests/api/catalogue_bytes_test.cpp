// A catalogue saved to bytes and loaded back, copied or read where the bytes
// lie, matches as the one saved, bit for bit; bytes that are not a whole
// catalogue of this format are refused with an error that names what is
// wrong, by either load.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include "api/api_shapes.h"
#include "api/rows_equal.h"
#include "fdmatch/fdmatch.h"

namespace {

// A few outlines, one of more than 32 vertices: it has simplified levels,
// whose coefficients the catalogue keeps in single precision.
std::vector<unsigned char> saved_catalogue() {
    // Asking for no candidates skips the second loop of shapes(), so the set holds just three map
    // outlines, made with 24, 25 and 26 as their point counts.
    api_shapes::shape_set s = api_shapes::shapes(3, 0);
    std::mt19937 random(7);
    s.maps.push_back({"fine", catalog_shapes::random_blob(random, 70)});
    // Built with 4 harmonics on 2 threads. The test that cuts the bytes loads once for each length
    // they can be cut to, so its running time grows with the size of what is returned here.
    return fdmatch::catalogue::build(s.maps, 4, 2).save();
}

TEST(catalogue_bytes, a_loaded_catalogue_gives_the_rows_of_the_one_saved_bit_for_bit) {
    const api_shapes::shape_set s = api_shapes::shapes();
    const api_shapes::xy_arrays candidates = api_shapes::arrays_of(s.candidates);
    const fdmatch::catalogue original = fdmatch::catalogue::build(s.maps, 32, 3);
    // These bytes serve twice: as the input of the load, and as the value the loaded catalogue
    // must give when it is saved again. Saving must therefore write the same bytes for the same
    // content, with nothing in them that varies between runs or objects.
    const std::vector<unsigned char> bytes = original.save();
    const fdmatch::catalogue loaded = fdmatch::catalogue::load(bytes.data(), bytes.size());
    EXPECT_EQ(loaded.size(), original.size());
    EXPECT_EQ(loaded.harmonics(), 32);
    EXPECT_EQ(loaded.save(), bytes);
    for (fdmatch::assign_mode assign : {fdmatch::assign_mode::best, fdmatch::assign_mode::one_to_one}) {
        // A shortlist of 8 and a shortlist of 0 are both tried, so the rows are compared with and
        // without a shortlist in each assign mode.
        for (std::size_t shortlist : {std::size_t{8}, std::size_t{0}}) {
            fdmatch::match_options options;
            options.assign = assign;
            options.shortlist = shortlist;
            options.threads = 2;
            rows_equal::expect_same_rows(fdmatch::match_catalogue(original, candidates.views, options),
                                         fdmatch::match_catalogue(loaded, candidates.views, options));
        }
    }
}

TEST(catalogue_bytes, an_empty_catalogue_saves_and_loads) {
    // The saved bytes are a temporary that is gone at the end of this statement. The checks below
    // work because this load keeps a copy; a view of the bytes would be left pointing at freed
    // memory.
    const fdmatch::catalogue loaded = fdmatch::catalogue::load(fdmatch::catalogue(8).save());
    EXPECT_EQ(loaded.size(), 0u);
    EXPECT_EQ(loaded.harmonics(), 8);
}

// Overwrites four bytes in the machine's own byte order. The copy by memcpy works at any offset,
// aligned or not, but nothing checks the range: at + 4 must not exceed the size of the vector.
void put_u32(std::vector<unsigned char>& bytes, std::size_t at, std::uint32_t v) {
    std::memcpy(bytes.data() + at, &v, sizeof v);
}

// One way to spoil a good catalogue, with the words its refusal must contain. The spoiling
// functions are lambdas without captures, which convert to plain function pointers, so a case can
// be copied freely as a test parameter.
struct refusal {
    const char* name;
    // Changes the bytes in place and may change their number too, so a test must take the size
    // after this call, not before it.
    void (*spoil)(std::vector<unsigned char>&);
    const char* named;  // in the message
};

// Each entry starts from good bytes and breaks one thing, so the message can be tied to that
// fault. The offsets written to are 0 for the magic, 8 for the format version, 12 for the byte
// order, 16 for the harmonic count and 28 for a usable flag, which follows the eight-byte
// description count at 20. A change to the layout of the format has to be followed here, and a new
// version number also changes the expected messages.
const refusal refusals[] = {
    {"no_bytes", [](std::vector<unsigned char>& b) { b.clear(); }, "too few"},
    {"another_magic", [](std::vector<unsigned char>& b) { b[0] = 'X'; }, "not a saved map catalogue"},
    {"a_later_format_version", [](std::vector<unsigned char>& b) { put_u32(b, 8, 5); },
     "format version 5"},
    {"the_first_format_version", [](std::vector<unsigned char>& b) { put_u32(b, 8, 1); },
     "format version 1, where this library reads version 4"},
    // Its arrays were not padded to lie aligned.
    {"the_second_format_version", [](std::vector<unsigned char>& b) { put_u32(b, 8, 2); },
     "format version 2, where this library reads version 4"},
    // Every simplified level kept its coefficients, none its vertices as read.
    {"the_third_format_version", [](std::vector<unsigned char>& b) { put_u32(b, 8, 3); },
     "format version 3, where this library reads version 4"},
    {"another_byte_order", [](std::vector<unsigned char>& b) { put_u32(b, 12, 0x04030201); },
     "byte order"},
    {"the_header_alone", [](std::vector<unsigned char>& b) { b.resize(16); }, "truncated"},
    {"the_last_byte_missing", [](std::vector<unsigned char>& b) { b.pop_back(); }, "truncated"},
    {"a_byte_too_many", [](std::vector<unsigned char>& b) { b.push_back(0); }, "bytes follow"},
    // The last value saved is where the last simplified level's vertices end.
    {"vertices_ending_past_the_last", [](std::vector<unsigned char>& b) { ++b[b.size() - 8]; },
     "inconsistent"},
    {"a_usable_flag_of_two", [](std::vector<unsigned char>& b) { b[28] = 2; },
     "neither usable nor unusable"},
    {"a_harmonic_count_of_zero", [](std::vector<unsigned char>& b) { put_u32(b, 16, 0); },
     "harmonic count 0"},
};

// Each way of loading: copied, and read in place.
struct loader {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores.
    const char* name;
    // The size is passed apart from the vector so that a test can offer just the first bytes of it
    // without making a shorter copy.
    fdmatch::catalogue (*load)(const std::vector<unsigned char>& bytes, std::size_t size);
};

const loader loaders[] = {
    {"copied", [](const std::vector<unsigned char>& b, std::size_t size) {
         return fdmatch::catalogue::load(b.data(), size);
     }},
    {"viewed", [](const std::vector<unsigned char>& b, std::size_t size) {
         // The null last argument names no owner of the bytes, so nothing but the caller keeps
         // them alive: b must outlive the returned catalogue. The tests that use this loader hold
         // the vector in a local until the catalogue is gone.
         return fdmatch::catalogue::load_view(b.data(), size, nullptr);
     }},
};

// Runs over each pair of a fault and a loader: 13 faults by 2 loaders make 26 tests. A fault added
// to the table is thereby tried against both loads.
class catalogue_refusal : public ::testing::TestWithParam<std::tuple<refusal, loader>> {};

TEST_P(catalogue_refusal, spoiled_bytes_are_refused_with_an_error_naming_the_fault) {
    const auto& [fault, how] = GetParam();
    // Built afresh for each test, because the fault changes the bytes in place.
    std::vector<unsigned char> bytes = saved_catalogue();
    fault.spoil(bytes);
    try {
        how.load(bytes, bytes.size());
        // Reached only if the load accepted the spoiled bytes. The handler below takes
        // fdmatch_error alone, so an exception of another kind, such as a failed allocation, also
        // fails the test.
        FAIL() << "loaded";
    } catch (const fdmatch::fdmatch_error& e) {
        const std::string message = e.what();
        // A search from the end that may start no later than position 0 can match only at the
        // front, so this checks that the message begins with the prefix, without searching the
        // rest of it.
        EXPECT_EQ(message.rfind("error loading map catalogue: ", 0), 0u) << message;
        EXPECT_NE(message.find(fault.named), std::string::npos) << message;
        EXPECT_EQ(message.back(), '\n');
    }
}

INSTANTIATE_TEST_SUITE_P(faults, catalogue_refusal,
                         ::testing::Combine(::testing::ValuesIn(refusals), ::testing::ValuesIn(loaders)),
                         [](const auto& test) {
                             // Joins the two names, as in no_bytes_viewed. The loader's part is
                             // needed: without it the two tests of one fault would share a name,
                             // which the test library does not accept.
                             return std::string(std::get<0>(test.param).name) + "_" +
                                    std::get<1>(test.param).name;
                         });

class catalogue_load : public ::testing::TestWithParam<loader> {};

TEST_P(catalogue_load, every_cut_of_the_bytes_is_refused) {
    // The sizes run from 0 to one less than the whole, so the full length, the only one that
    // should load, is left out. A failure prints the size at which the cut was accepted.
    const std::vector<unsigned char> bytes = saved_catalogue();
    for (std::size_t size = 0; size < bytes.size(); ++size)
        EXPECT_THROW(GetParam().load(bytes, size), fdmatch::fdmatch_error) << size;
}

TEST_P(catalogue_load, a_count_larger_than_the_bytes_is_refused_before_it_is_allocated) {
    std::vector<unsigned char> bytes = saved_catalogue();
    // 2^62 is chosen so that multiplying gives no protection: times an element of 4 bytes it is
    // 2^64, which wraps to 0 in 64 bits and would pass a comparison with the bytes left. Expecting
    // fdmatch_error also rules out the exception an attempted allocation of that size would throw.
    const std::uint64_t huge = std::uint64_t{1} << 62;
    // The count takes bytes 20 to 27, which is no multiple of eight from the start, hence the
    // memcpy in place of an assignment through a pointer.
    std::memcpy(bytes.data() + 20, &huge, sizeof huge);  // the description count
    EXPECT_THROW(GetParam().load(bytes, bytes.size()), fdmatch::fdmatch_error);
}

TEST_P(catalogue_load, a_loaded_catalogue_saves_the_bytes_it_was_loaded_from) {
    const std::vector<unsigned char> bytes = saved_catalogue();
    EXPECT_EQ(GetParam().load(bytes, bytes.size()).save(), bytes);
}

INSTANTIATE_TEST_SUITE_P(loads, catalogue_load, ::testing::ValuesIn(loaders),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(catalogue_bytes, a_catalogue_read_in_place_gives_the_rows_of_the_one_saved_bit_for_bit) {
    const api_shapes::shape_set s = api_shapes::shapes();
    const api_shapes::xy_arrays candidates = api_shapes::arrays_of(s.candidates);
    const fdmatch::catalogue original = fdmatch::catalogue::build(s.maps, 32, 3);
    // Held by a shared pointer so that ownership can be handed to the catalogue that reads the
    // bytes in place.
    auto bytes = std::make_shared<const std::vector<unsigned char>>(original.save());
    // Off an 8-byte address too, where the arrays are copied.
    std::vector<unsigned char> shifted(bytes->size() + 1);
    // Memory from the allocator is aligned for the basic types, so starting one byte in gives an
    // address that is off an 8-byte boundary.
    std::memcpy(shifted.data() + 1, bytes->data(), bytes->size());
    const fdmatch::catalogue in_place = fdmatch::catalogue::load_view(bytes->data(), bytes->size(), bytes);
    const fdmatch::catalogue off_alignment =
        fdmatch::catalogue::load_view(shifted.data() + 1, bytes->size(), nullptr);
    // Drops the test's own reference. From here on the bytes live only through the owner passed to
    // in_place, and the matches below would read freed memory if it did not hold on to them. The
    // shifted copy has no such owner and stays alive as a local.
    bytes.reset();
    EXPECT_EQ(in_place.size(), original.size());
    for (fdmatch::assign_mode assign : {fdmatch::assign_mode::best, fdmatch::assign_mode::one_to_one}) {
        fdmatch::match_options options;
        options.assign = assign;
        options.threads = 2;
        const std::vector<fdmatch::match_row> want = fdmatch::match_catalogue(original, candidates.views, options);
        rows_equal::expect_same_rows(want, fdmatch::match_catalogue(in_place, candidates.views, options));
        rows_equal::expect_same_rows(want, fdmatch::match_catalogue(off_alignment, candidates.views, options));
    }
}

TEST(catalogue_bytes, a_catalogue_read_in_place_and_its_copies_keep_the_bytes_until_the_last_is_gone) {
    auto bytes = std::make_shared<const std::vector<unsigned char>>(saved_catalogue());
    // A weak pointer sees whether the bytes still exist without keeping them alive itself.
    const std::weak_ptr<const std::vector<unsigned char>> watch = bytes;
    // A separate copy to compare with at the end, since the test gives up its own hold on the
    // original bytes before then.
    const std::vector<unsigned char> kept = *bytes;
    // Held by pointer so that the first catalogue can be destroyed while its copy lives on, which
    // a plain local would not allow within this order of steps.
    auto in_place = std::make_unique<fdmatch::catalogue>(
        fdmatch::catalogue::load_view(bytes->data(), bytes->size(), bytes));
    bytes.reset();
    {
        const fdmatch::catalogue copy = *in_place;
        in_place.reset();
        // Stops the test if the bytes are already gone, because the save on the next line would
        // then read freed memory.
        ASSERT_FALSE(watch.expired());
        EXPECT_EQ(copy.save(), kept);
    }
    // The copy ended with the inner block, so no catalogue is left. A reference still held at this
    // point would be a leak of the bytes.
    EXPECT_TRUE(watch.expired());
}

}  // namespace
