// Which outputs would write over an input: by identity (links, other
// spellings) and by a set's stem in any letter case.
#include "formats/output_safety.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/scratch_directory.h"

namespace {

using test_support::scratch_directory;
namespace fs = std::filesystem;

// One output path, relative to the scratch directory, with the flag handed to output_clash and a
// piece of the message expected back.
struct clash_case {
    const char* output;
    bool shapefile;
    const char* phrase;  // null: no clash
};

TEST(output_clash, finds_every_spelling_of_an_input_and_its_sets_files) {
    scratch_directory dir;
    for (const char* name : {"c.shp", "c.shx", "c.dbf", "m.gpkg", "t.tab", "t.dat", "w.gml"}) dir.write(name, name);
    fs::create_directory(dir.path() / "folder");
    dir.write("folder/a.shp", "a");
    // The link shares neither stem nor extension with c.dbf, so only the identity of the file can
    // reveal the clash.
    fs::create_hard_link(dir.path() / "c.dbf", dir.path() / "hard.csv");
    fs::create_directory_symlink(dir.path() / "folder", dir.path() / "linked");
    const std::string root = dir.path().string() + "/";
    // The list mixes single files, a folder taken as one input, and a dash. The dash is among the
    // inputs so that the last case can show that a dash as output doesn't clash with it.
    const std::vector<fdmatch::named_input> inputs = {{"map file", root + "c.shp"},
                                                      {"candidate file", root + "folder"},
                                                      {"map file", root + "m.gpkg"},
                                                      {"map file", root + "t.tab"},
                                                      {"map file", root + "w.gml"},
                                                      {"map file", "-"}};
    // c.qix and w.xsd don't exist on disk and are still refused, by stem and extension. Sharing a
    // stem is not enough: c.csv and c.gpkg may stand beside c.shp. Nor is a common beginning, as
    // folder.csv beside folder shows.
    const clash_case cases[] = {
        {"c.shp", true, "is the input"},
        {"./c.shp", true, "is the input"},
        {"C.SHP", true, "is a file of the map file"},
        {"c.Dbf", false, "is a file of the map file"},
        {"c.qix", false, "is a file of the map file"},
        {"hard.csv", false, "is c.dbf, a file of the map file"},
        {"x/../c.prj", false, nullptr},  // no directory x: nothing is there to write
        {"folder/a.shp", true, "lies in the folder"},
        {"linked/new.csv", false, "lies in the folder"},
        {"folder/sub/new.csv", false, "lies in the folder"},
        {"m.gpkg-wal", false, "is a file of the map file"},
        {"t.DAT", false, "is a file of the map file"},
        {"w.xsd", false, "is a file of the map file"},
        {"c.csv", false, nullptr},
        {"c.gpkg", false, nullptr},
        {"m.shp", true, nullptr},
        {"folder.csv", false, nullptr},
        {"-", false, nullptr},
    };
    for (const clash_case& c : cases) {
        const std::string output = std::string(c.output) == "-" ? "-" : root + c.output;
        const std::optional<std::string> clash = fdmatch::output_clash(output, c.shapefile, inputs);
        if (c.phrase == nullptr) {
            EXPECT_FALSE(clash) << c.output << ": " << clash.value_or("");
        } else {
            // An assertion rather than an expectation, since the next line dereferences the
            // optional. A missing clash therefore ends the test and the later cases don't run.
            ASSERT_TRUE(clash) << c.output;
            EXPECT_NE(clash->find(c.phrase), std::string::npos) << c.output << ": " << *clash;
        }
    }
}

// The order is part of what is checked: the .shp first, then .shx, then .dbf. The case of the
// given extension carries over to the others, so OUT.SHP goes with OUT.DBF.
TEST(files_of_output, names_a_shapefiles_set_in_the_case_of_its_extension) {
    const std::vector<std::string> lower = fdmatch::files_of_output("d/out.shp", true);
    EXPECT_EQ(lower.at(0), "d/out.shp");
    EXPECT_EQ(lower.at(1), "d/out.shx");
    EXPECT_EQ(lower.at(2), "d/out.dbf");
    const std::vector<std::string> upper = fdmatch::files_of_output("OUT.SHP", true);
    EXPECT_EQ(upper.at(0), "OUT.SHP");
    EXPECT_EQ(upper.at(2), "OUT.DBF");
    EXPECT_EQ(fdmatch::files_of_output("out.gpkg", false), std::vector<std::string>{"out.gpkg"});
}

TEST(replacement_file, puts_the_new_file_in_place_only_on_commit) {
    scratch_directory dir;
    dir.write("f.txt", "old");
    {
        // The inner block ends the object's life before the checks. It was written and closed but
        // not committed, so the old text must survive.
        fdmatch::replacement_file file(dir.file("f.txt"), "output file f.txt");
        file.write("new", 3);
        file.close();
    }
    EXPECT_EQ(dir.read("f.txt"), "old");
    // One directory entry means that f.txt is alone and no working file was left beside it. The
    // same count is taken again after the commit.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    fdmatch::replacement_file file(dir.file("f.txt"), "output file f.txt");
    file.write("new", 3);
    // Commit is called here without a close before it, so it has to work on a file still open for
    // writing.
    file.commit();
    EXPECT_EQ(dir.read("f.txt"), "new");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

}  // namespace
