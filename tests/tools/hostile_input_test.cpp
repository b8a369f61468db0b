// fdmatch-tools against careless and hostile input: endless devices and
// streams, DXF beside polygon text, numbers that would come out non-finite,
// options given twice. Every run has a scratch directory of its own and a
// TMPDIR of its own; each is checked for what it refuses, what it writes,
// that its inputs are byte for byte as they were, and that TMPDIR is left
// empty, killed runs included.
#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/text_escaping.h"
#include "tools/tools_run.h"

using namespace tools_run;

namespace {

// Polygon text counts the polygons, then the points of each, then lists the points with the first
// repeated as the last, so these 5 points make 4 corners. The larger one below has each coordinate
// doubled: same shape, twice the size, so a match between the two is a real one.
const std::string square = "1\n5\n0 0\n3 0\n3 1\n0 2\n0 0\n";
const std::string larger_square = "1\n5\n0 0\n6 0\n6 2\n0 4\n0 0\n";

// The polygon of `square` times 100 and moved by 1000, so (3, 1) becomes 1300,1100. The element
// ogr:a gives the layer its name 'a', and the fid is the one field; the refusals of an unknown
// layer or id field below list just these.
const char* const gml =
    "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
    "<ogr:FeatureCollection xmlns:gml=\"http://www.opengis.net/gml\" xmlns:ogr=\"http://ogr.maptools.org/\">\n"
    "  <gml:featureMember>\n"
    "    <ogr:a fid=\"a.0\">\n"
    "      <ogr:geometryProperty><gml:Polygon><gml:outerBoundaryIs><gml:LinearRing>"
    "<gml:coordinates>1000,1000 1300,1000 1300,1100 1000,1200 1000,1000</gml:coordinates>"
    "</gml:LinearRing></gml:outerBoundaryIs></gml:Polygon></ogr:geometryProperty>\n"
    "    </ogr:a>\n"
    "  </gml:featureMember>\n"
    "</ogr:FeatureCollection>\n";

// A DXF of one polyline, as any CAD program writes it: DXF's first line is
// a group code, a whole number alone on its line, like a polygon count.
const char* const dxf =
    "  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n  8\n0\n 66\n     1\n 70\n     1\n"
    "  0\nVERTEX\n  8\n0\n 10\n0.0\n 20\n0.0\n"
    "  0\nVERTEX\n  8\n0\n 10\n3.0\n 20\n0.0\n"
    "  0\nVERTEX\n  8\n0\n 10\n3.0\n 20\n1.0\n"
    "  0\nSEQEND\n  0\nENDSEC\n  0\nEOF\n";

// How one run ended and what it printed. With `status` at -1 and `signal` at 0 the wait itself
// failed, and both texts are empty.
struct finished_run {
    int status = -1;  // -1: ended by a signal
    int signal = 0;
    std::string out;
    std::string err;
};

// The files of `dir` by name, with their bytes.
std::map<std::string, std::string> contents(const fs::path& dir) {
    // Keyed by bare name, so two snapshots of a directory compare with ==. An entry that is no
    // regular file is kept with a fixed text in place of bytes, so a subdirectory that a run makes
    // still counts as a change. Subdirectories are not entered.
    std::map<std::string, std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        files[entry.path().filename().string()] = entry.is_regular_file() ? read_file(entry.path()) : "(not a file)";
    return files;
}

// The names come in the directory's own order, unsorted. That is enough here because the tests
// compare the result with no name or with one; a test of several names would have to sort them
// first.
std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    return names;
}

// Starts fdmatch-tools ARGS in `work` with TMPDIR `tmp`, standard input from
// `input_fd` and its standard streams into `streams`/out and /err. A
// SIGALRM ends a run that hangs, so a fault fails the test instead of
// blocking the suite.
pid_t start_tools(const fs::path& work, const fs::path& tmp, const fs::path& streams, int input_fd,
                  const std::vector<std::string>& args) {
    // The output files lie in `streams` and not in `work`, so they never count as files the run
    // made in its own directory.
    const std::string out = (streams / "out").string();
    const std::string err = (streams / "err").string();
    // All arguments are in place before any pointer is taken: a later push_back could move the
    // strings and leave `argv` pointing at freed memory. execv also needs the null pointer at the
    // end.
    std::vector<std::string> argv_text{FDMATCH_TOOLS_EXECUTABLE};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : argv_text) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // The parent leaves with the child's pid at once and the rest is the child's alone. The child
    // puts SIGPIPE back to its default because an ignored signal stays ignored across exec, and
    // tests below ignore it in this process. The alarm outlives exec too, so it limits the tool
    // itself.
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    // O_TRUNC lets two runs share one `streams` directory, as the test of vector files does: the
    // second run's output replaces the first's. Both files are opened before the chdir, so a
    // relative path still means what it meant to the caller.
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // 126 marks a failed setup and 127, below, a failed exec, as shells have it; no case expects
    // either, so they can't pass for a result of the tool. _exit skips the exit handlers and
    // buffered output that the child inherited from the test program.
    if (out_fd < 0 || err_fd < 0 || ::chdir(work.c_str()) != 0) ::_exit(126);
    ::dup2(input_fd, 0);
    ::dup2(out_fd, 1);
    ::dup2(err_fd, 2);
    ::setenv("TMPDIR", tmp.c_str(), 1);
    ::signal(SIGPIPE, SIG_DFL);
    ::alarm(run_time_limit_seconds);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

// Blocks until the run has ended and only then reads its streams, so both files are complete. It
// reaps the pid, so it can be called once for each run.
finished_run wait_for(pid_t pid, const fs::path& streams) {
    int wait_status = 0;
    finished_run run;
    if (::waitpid(pid, &wait_status, 0) != pid) return run;
    // Without WUNTRACED a run that was waited for has either exited or been killed, so just one of
    // these two lines sets its field and the other keeps its default.
    if (WIFEXITED(wait_status)) run.status = WEXITSTATUS(wait_status);
    if (WIFSIGNALED(wait_status)) run.signal = WTERMSIG(wait_status);
    run.out = read_file(streams / "out");
    run.err = read_file(streams / "err");
    return run;
}

// Whether standard output stays empty. A run that writes to a file with -o counts as `none`; what
// the output says is checked through `holds`.
enum class output { none, some };

// One row of the table: a command line, its standard input and all that is checked afterwards. The
// rows are aggregates filled in by position, so a new field belongs at the end with a default, as
// the last three have, or every row has to change.
struct hostile_case {
    const char* name;
    // Relative file names here are looked up in the scratch directory, since start_tools changes
    // to it before the exec.
    std::vector<std::string> args;
    const char* standard_input;  // a path, relative to the scratch directory or absolute; null: /dev/null
    int status;
    // Compared whole, not searched for. The rows about repaired ids hold "" here and get their
    // text from expected_message.
    const char* message;  // the one line on standard error; "" for none
    output out;
    // The list has to be complete: a file named here but not made fails the case, and so does a
    // file made but not named.
    std::vector<std::string> written;  // files the run makes in its directory
    // Random bytes that happen to begin with a digit are taken for polygon
    // text and refused by its reader instead: the line then starts so.
    const char* or_starting = nullptr;
    // A text the output must hold: in `holder`, a file written, or on
    // standard output when that is "".
    const char* holds = nullptr;
    // Never null, so the test can look at its first character without a check.
    const char* holder = "";
};

// Starts with a space because it follows a count that carries its own verb.
const char* const repaired_note_end =
    " not valid UTF-8, so each byte sequence that is not is written as U+FFFD; if the file is in another "
    "encoding, name it (--open-option ENCODING=ISO-8859-1, say, or a Shapefile's .cpg file)\n";

// `count` brings noun and verb together to suit the number: "1 id is" gives "note: map file
// latin.csv: 1 id is not valid UTF-8, ...", and two ids need "2 ids are".
std::string repaired_note(const std::string& file, const std::string& count) {
    return "note: map file " + file + ": " + count + repaired_note_end;
}

// Every coordinate is a finite double, the largest being about 1.8e308, so the file can be read
// and written as it stands. Measuring is another matter: the square of a side is 1e600, which no
// double holds. One case resamples it and is refused, another writes it unchanged and succeeds.
const std::string huge_coordinates = "1\n5\n0 0\n1e300 0\n1e300 1e300\n0 1e300\n0 0\n";
// Five times the same point: the ring has length 0, so there is no path along which new points
// could be spaced.
const std::string coinciding = "1\n5\n3 3\n3 3\n3 3\n3 3\n3 3\n";

// A DXF whose lone carriage returns end lines where no group code follows,
// which OGR's DXF reader would read without end.
const char* const broken_dxf =
    "  0\nSECTION\n  2\nENTITIES\n  0\nPOLYLINE\n  8\n!\n 66\n     1\n 70\n     1\n  00\nVERTEX\n"
    "  0\n1.0\n  0\nSEQEND\n01\n   \r\r\r\r\r\r\r\r\r\r\r\r  0\nENDSEC\n \r\r 0\r";

// Little-endian and big-endian words of a Shapefile, as its format has them.
void put_le(std::string& out, std::uint64_t value, int bytes) {
    // Appends the lowest `bytes` bytes of `value`, lowest first: 1000 in 4 bytes comes out as e8
    // 03 00 00. `bytes` must be at most 8, as a shift by 64 bits or more is undefined, and higher
    // bytes of a larger value are dropped.
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}
void put_be(std::string& out, std::uint32_t value) {
    // Counts down so that the highest byte goes first: 9994 comes out as 00 00 27 0a. The index
    // has to be signed, or it would never fall below 0.
    for (int i = 3; i >= 0; --i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}
void put_double(std::string& out, double value) {
    // memcpy takes the bit pattern without breaking the aliasing rules, and put_le then orders it
    // by value, so the bytes are the same whatever the byte order of the machine.
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    put_le(out, bits, 8);
}

// The bytes of the geometry, its index and its attribute table. They belong together by record
// order and by a common file stem, so `inputs` has to store all three under the same name.
struct shapefile_set {
    std::string shp, shx, dbf;
};

// A Shapefile written by hand, byte by byte: one square polygon per id,
// the ids in a text field "id" as the bytes given, and no .cpg, so nothing
// declares their encoding.
shapefile_set shapefile_of(const std::vector<std::string>& ids) {
    // The contents are built first because the file header, which comes before them, states the
    // total length.
    std::vector<std::string> records;
    for (std::size_t k = 0; k < ids.size(); ++k) {
        // Polygons start 10 apart and are 3 wide and 1 high, so they never touch: two ids give
        // 1000 to 1003 and 1010 to 1013.
        const double x = 1000.0 + 10.0 * static_cast<double>(k);
        // Up, right, down and back: clockwise, as a Shapefile wants its outer rings, with the
        // first point repeated to close the ring.
        const double ring[5][2] = {{x, 1000}, {x, 1001}, {x + 3, 1001}, {x + 3, 1000}, {x, 1000}};
        std::string content;
        put_le(content, 5, 4);  // polygon
        // The record's own bounds, in the order least x, least y, greatest x, greatest y.
        for (const double bound : {x, 1000.0, x + 3, 1001.0}) put_double(content, bound);
        // One ring, five points, and the ring starting at point 0. With the type, the bounds and
        // the 80 bytes of points, a record's content is 4 + 32 + 12 + 80 = 128 bytes.
        put_le(content, 1, 4);
        put_le(content, 5, 4);
        put_le(content, 0, 4);
        for (const auto& point : ring) {
            put_double(content, point[0]);
            put_double(content, point[1]);
        }
        records.push_back(content);
    }
    // The 100-byte header that .shp and .shx share. `words` is the length of the whole file in
    // 16-bit words, header included. The format mixes byte orders: everything up to the length is
    // big-endian, and the version, shape type and bounds after it are little-endian.
    const auto header = [&](std::size_t words) {
        std::string out;
        put_be(out, 9994);
        for (int i = 0; i < 5; ++i) put_be(out, 0);
        put_be(out, static_cast<std::uint32_t>(words));
        put_le(out, 1000, 4);
        put_le(out, 5, 4);
        // The right edge of the last polygon, 1013 for two ids. There must be at least one id,
        // since size() - 1 is unsigned and would wrap round for none.
        const double right = 1003.0 + 10.0 * static_cast<double>(ids.size() - 1);
        // The bounds of x and y, then four zeros for the z and m ranges, which plain polygons
        // don't have.
        for (const double bound : {1000.0, 1000.0, right, 1001.0, 0.0, 0.0, 0.0, 0.0}) put_double(out, bound);
        return out;
    };
    std::string shp_body, shx_body;
    // Counted in 16-bit words: the first record comes right after the 100-byte header.
    std::size_t offset = 50;
    for (std::size_t k = 0; k < records.size(); ++k) {
        // The length of the content alone, 128 / 2 = 64 words; the record header isn't counted.
        // Both files store this same number.
        const std::uint32_t words = static_cast<std::uint32_t>(records[k].size() / 2);
        // Record numbers start at 1, not 0.
        put_be(shp_body, static_cast<std::uint32_t>(k + 1));
        put_be(shp_body, words);
        shp_body += records[k];
        put_be(shx_body, static_cast<std::uint32_t>(offset));
        put_be(shx_body, words);
        // The 4 words are the 8-byte record header, so the second record of two starts at word 50
        // + 4 + 64 = 118.
        offset += 4 + words;
    }
    shapefile_set set;
    // Halving the bytes gives words. Two records make a .shp of 50 + 272 / 2 = 186 words and a
    // .shx of 50 + 16 / 2 = 58.
    set.shp = header(50 + shp_body.size() / 2) + shp_body;
    set.shx = header(50 + shx_body.size() / 2) + shx_body;
    // The field is as wide as the longest id in bytes, 5 for the two ids below, and at least 1.
    // The width is stored in a single byte further down, so ids have to stay short.
    std::size_t width = 1;
    for (const std::string& id : ids) width = std::max(width, id.size());
    std::string& dbf = set.dbf;
    dbf += '\x03';
    dbf += std::string("\x7e\x0c\x1a", 3);  // last updated 2026-12-26
    put_le(dbf, ids.size(), 4);
    // The length of the header: 32 bytes of its own, 32 for the one field's descriptor and 1 for
    // the carriage return that ends the list of fields.
    put_le(dbf, 32 + 32 + 1, 2);
    // The length of a record: one byte for the deletion mark, then the field.
    put_le(dbf, 1 + width, 2);
    dbf += std::string(20, '\0');  // language driver 0: no code page given
    // The descriptor's name takes 11 bytes, padded with NULs. Type, reserved bytes, width and the
    // 15 zeros after it bring it to the 32 counted in the header length; a change to any of these
    // has to keep that sum.
    std::string field("id");
    field.resize(11, '\0');
    dbf += field + "C" + std::string(4, '\0');
    dbf += static_cast<char>(width);
    dbf += std::string(15, '\0');
    dbf += '\r';
    for (const std::string& id : ids) {
        // Every record must have the stated length, so shorter ids are filled up with spaces on
        // the right. The space put in front is the mark of a record that is not deleted.
        std::string padded = id;
        padded.resize(width, ' ');
        dbf += " " + padded;
    }
    // The end-of-file mark of a dBASE table.
    dbf += '\x1a';
    return set;
}

// In ISO-8859-1 these bytes are e acute and i diaeresis. In UTF-8 each would open a three-byte
// sequence that doesn't follow, so both ids are invalid and the note speaks of 2 ids. It has to
// stand above `inputs`, which copies it while the file's globals are initialised in order.
const shapefile_set latin_shapefile = shapefile_of({"caf\xE9", "na\xEFve"});

// Polygon CSV for OGR, its id given as the bytes of `id`.
std::string csv_with_id(const std::string& id) {
    // The polygon is quoted for its commas; the id is not, so it must hold no comma, quote or line
    // feed. The header line is 7 characters long, which `inputs` relies on when it cuts it off to
    // join two such texts.
    return "WKT,id\n\"POLYGON((1000 1000,1003 1000,1003 1001,1000 1002,1000 1000))\"," + id + "\n";
}

// With the x or y that `inputs` adds, an id is 301 bytes, over the 254 a Shapefile field holds.
// The two differ only in the last byte, so any cut would make them the same.
const std::string long_id = std::string(300, 'a');

// A GeoJSON feature that claims longitude and latitude and lies far
// outside them, its id holding a line feed.
const char* const far_feature =
    "{\"type\":\"FeatureCollection\",\"features\":[{\"type\":\"Feature\",\"properties\":{\"id\":\"a\\nb\"},"
    "\"geometry\":{\"type\":\"Polygon\",\"coordinates\":[[[500000,10],[500003,10],[500003,11],[500000,12],"
    "[500000,10]]]}}]}\n";

// A GeoJSON of one polygon and one point, the point skipped.
const char* const polygon_and_point =
    "{\"type\":\"FeatureCollection\",\"crs\":{\"type\":\"name\",\"properties\":{\"name\":"
    "\"urn:ogc:def:crs:EPSG::32633\"}},\"features\":["
    "{\"type\":\"Feature\",\"properties\":{},\"geometry\":{\"type\":\"Polygon\",\"coordinates\":"
    "[[[1000,1000],[1003,1000],[1003,1001],[1000,1002],[1000,1000]]]}},"
    "{\"type\":\"Feature\",\"properties\":{},\"geometry\":{\"type\":\"Point\",\"coordinates\":[5,5]}}]}\n";

// Every case gets all of these files, whichever it names. The latin and declared sets have the
// same bytes and differ only in the .cpg. The truncated DXF stops just before its SEQEND. The long
// line has 16777216 + 10 digits, just over the limit its case quotes, and long_text.txt has 65536
// bytes against a limit of 1024.
const std::map<std::string, std::string> inputs{
    {"latin.csv", csv_with_id("caf\xE9")},
    {"long_ids.csv", csv_with_id(long_id + "x") + csv_with_id(long_id + "y").substr(7)},
    {"longest_id.csv", csv_with_id(std::string(254, 'b'))},
    {"latin.shp", latin_shapefile.shp},
    {"latin.shx", latin_shapefile.shx},
    {"latin.dbf", latin_shapefile.dbf},
    {"declared.shp", latin_shapefile.shp},
    {"declared.shx", latin_shapefile.shx},
    {"declared.dbf", latin_shapefile.dbf},
    {"declared.cpg", "ISO-8859-1"},
    {"far.geojson", far_feature},
    {"new\nline.geojson", polygon_and_point},
    {"caf\xE9.txt", square},
    {"map.txt", square},
    {"cand.txt", larger_square},
    {"a.gml", gml},
    {"o.dxf", dxf},
    {"broken.dxf", broken_dxf},
    {"truncated.dxf", std::string(dxf).substr(0, std::string(dxf).find("SEQEND"))},
    {"huge.txt", huge_coordinates},
    {"coinciding.txt", coinciding},
    {"overflowing.txt", "1\n0 0 1e308 1e308 0 0\n"},
    {"endless_line.txt", "1\n" + std::string((std::size_t{1} << 24) + 10, '5') + "\n"},
    {"long_text.txt", std::string(1 << 16, 'y')},
};

// In these rows status 2 goes with a command line that is refused, and its message names the
// command and its help; status 1 goes with a failure over a file, and its message starts with
// "error". A new row whose text depends on a repaired id also needs a branch in expected_message.
const hostile_case cases[] = {
    {"dxf of an endless device of zeros",
     {"dxf", "/dev/zero"},
     nullptr,
     1,
     "error in polygon file /dev/zero: not a vector format OGR reads (not recognized as a supported file format)\n",
     output::none,
     {}},
    {"dxf of an endless device of random bytes",
     {"dxf", "/dev/urandom", "-o", "out.dxf"},
     nullptr,
     1,
     "error in polygon file /dev/urandom: not a vector format OGR reads (not recognized as a supported file "
     "format)\n",
     output::none,
     {},
     "error in polygon file /dev/urandom line 1: expected a polygon count from 0 to 40, found '"},
    {"match of endless zeros on standard input",
     {"match", "-", "cand.txt"},
     "/dev/zero",
     1,
     "error in map file standard input: not a vector format OGR reads (not recognized as a supported file format)\n",
     output::none,
     {}},
    {"scores of endless random bytes on standard input",
     {"scores", "-", "cand.txt"},
     "/dev/urandom",
     1,
     "error in map file standard input: not a vector format OGR reads (not recognized as a supported file format)\n",
     output::none,
     {},
     "error in map file standard input line 1: expected a polygon count from 0 to 40, found '"},
    {"generate of an endless device",
     {"generate", "/dev/zero", "overflowing.txt", "-o", "out.txt"},
     nullptr,
     1,
     "error in map file /dev/zero: not a vector format OGR reads (not recognized as a supported file format)\n",
     output::none,
     {}},
    {"a stream longer than the copy limit",
     {"match", "-", "cand.txt", "--max-input-size", "1K"},
     "long_text.txt",
     1,
     "error in map file standard input: more than 1024 bytes, the most a stream is copied for OGR to read "
     "(--max-input-size)\n",
     output::none,
     {}},
    {"polygon text with a line longer than the line limit on standard input",
     {"match", "-", "cand.txt"},
     "endless_line.txt",
     1,
     "error in map file standard input line 2: line longer than 16777216 characters\n",
     output::none,
     {}},
    {"a match table from an endless device",
     {"svg", "--from-match", "/dev/zero", "map.txt", "cand.txt", "-o", "out.svg"},
     nullptr,
     1,
     "error in match result /dev/zero: it holds a NUL byte, so it is not a table of match\n",
     output::none,
     {}},
    {"a match table longer than the limit on standard input",
     {"svg", "--from-match", "-", "map.txt", "cand.txt", "-o", "out.svg", "--max-input-size", "1K"},
     "long_text.txt",
     1,
     "error in match result standard input: more than 1024 bytes, the most read (--max-input-size)\n",
     output::none,
     {}},
    {"two layouts",
     {"svg", "map.txt", "cand.txt", "--layout", "grid", "--layout", "in-place", "-o", "out.svg"},
     nullptr,
     2,
     "fdmatch-tools svg: option --layout given more than once (try 'fdmatch-tools svg --help')\n",
     output::none,
     {}},
    {"a copy limit of nothing",
     {"match", "map.txt", "cand.txt", "--max-input-size", "0"},
     nullptr,
     2,
     "fdmatch-tools match: --max-input-size needs a size in bytes of 1 or more (4294967296, 512M, 4G), not '0' "
     "(try 'fdmatch-tools match --help')\n",
     output::none,
     {}},
    {"gml on standard input leaves no side file",
     {"match", "-", "cand.txt"},
     "a.gml",
     0,
     "",
     output::some,
     {}},
    {"a gml file is read without a side file beside it",
     {"match", "a.gml", "cand.txt"},
     nullptr,
     0,
     "",
     output::some,
     {}},
    {"gml on standard input within a copy limit given in K",
     {"match", "-", "cand.txt", "--max-input-size", "64K"},
     "a.gml",
     0,
     "",
     output::some,
     {}},
    {"a copy limit beyond every size",
     {"scores", "-", "cand.txt", "--max-input-size", "18446744073709551615K"},
     "a.gml",
     2,
     "fdmatch-tools scores: --max-input-size needs a size in bytes of 1 or more (4294967296, 512M, 4G), not "
     "'18446744073709551615K' (try 'fdmatch-tools scores --help')\n",
     output::none,
     {}},
    {"dxf is read by OGR, and its polyline is no polygon",
     {"match", "o.dxf", "cand.txt"},
     nullptr,
     1,
     "error in map file o.dxf: no polygon in layer 'entities' (1 feature, none with a polygon geometry)\n",
     output::none,
     {}},
    {"a dxf whose group codes are not all numbers",
     {"match", "broken.dxf", "cand.txt"},
     nullptr,
     1,
     "error in map file broken.dxf: not DXF OGR can read: line 21 holds '' where a group code (a whole number) "
     "belongs\n",
     output::none,
     {}},
    {"a dxf that ends before its end-of-file record",
     {"dxf", "truncated.dxf", "-o", "out.dxf"},
     nullptr,
     1,
     "error in polygon file truncated.dxf: not DXF OGR can read: it ends before its EOF record (group 0, EOF)\n",
     output::none,
     {}},
    {"dxf on standard input is read by OGR too",
     {"scores", "-", "cand.txt"},
     "o.dxf",
     1,
     "error in map file standard input: no polygon in layer 'entities' (1 feature, none with a polygon "
     "geometry)\n",
     output::none,
     {}},
    {"a resampled square too large to measure",
     {"dxf", "huge.txt", "--resampled", "-o", "out.dxf"},
     nullptr,
     1,
     "error in polygon file huge.txt: polygon 0 ('0') resampled has coordinates that are not finite numbers (its "
     "points coincide, or its path is too long to measure)\n",
     output::none,
     {}},
    {"a resampled polygon whose points coincide",
     {"dxf", "coinciding.txt", "--resampled"},
     nullptr,
     1,
     "error in polygon file coinciding.txt: polygon 0 ('0') resampled has coordinates that are not finite numbers "
     "(its points coincide, or its path is too long to measure)\n",
     output::none,
     {}},
    {"the square too large to resample is written as read",
     {"dxf", "huge.txt", "-o", "out.dxf"},
     nullptr,
     0,
     "",
     output::none,
     {"out.dxf"}},
    {"a candidate transform that overflows",
     {"generate", "map.txt", "overflowing.txt", "-o", "out.txt"},
     nullptr,
     1,
     "error in candidate transform file overflowing.txt: candidate 0 has coordinates that are not finite numbers "
     "(the transform overflows)\n",
     output::none,
     {}},
    {"two outputs",
     {"dxf", "map.txt", "-o", "a.dxf", "-o", "b.dxf"},
     nullptr,
     2,
     "fdmatch-tools dxf: option --output given more than once (try 'fdmatch-tools dxf --help')\n",
     output::none,
     {}},
    {"two outputs, the second by its long name",
     {"generate", "map.txt", "overflowing.txt", "-oa.txt", "--output=b.txt"},
     nullptr,
     2,
     "fdmatch-tools generate: option --output given more than once (try 'fdmatch-tools generate --help')\n",
     output::none,
     {}},
    {"two formats",
     {"match", "map.txt", "cand.txt", "--format", "csv", "--format", "json"},
     nullptr,
     2,
     "fdmatch-tools match: option --format given more than once (try 'fdmatch-tools match --help')\n",
     output::none,
     {}},
    {"two layers for the map",
     {"scores", "a.gml", "cand.txt", "--map-layer", "a", "--map-layer", "b"},
     nullptr,
     2,
     "fdmatch-tools scores: option --map-layer given more than once (try 'fdmatch-tools scores --help')\n",
     output::none,
     {}},
    {"two open options, which gather",
     {"match", "map.txt", "cand.txt", "--open-option", "A=1", "--open-option", "B=2"},
     nullptr,
     0,
     "",
     output::some,
     {}},
    {"a latin-1 id of a csv is repaired in a geojson layer",
     {"match", "latin.csv", "cand.txt", "--map-id-field", "id", "-o", "out.geojson"},
     nullptr,
     0,
     "",  // repaired_note("latin.csv", "1 id is"), set below
     output::none,
     {"out.geojson"},
     nullptr,
     "\"map\": \"caf\xEF\xBF\xBD\"",
     "out.geojson"},
    {"a latin-1 id is noted once, though match --svg reads its file twice",
     {"match", "latin.csv", "cand.txt", "--map-id-field", "id", "--svg", "out.svg"},
     nullptr,
     0,
     "",  // repaired_note("latin.csv", "1 id is")
     output::some,
     {"out.svg"},
     nullptr,
     "map caf\xEF\xBF\xBD",
     "out.svg"},
    {"a latin-1 shapefile without a .cpg, repaired alike in json",
     {"match", "latin.shp", "cand.txt", "--map-id-field", "id", "--format", "json"},
     nullptr,
     0,
     "",  // repaired_note("latin.shp", "2 ids are")
     output::some,
     {},
     nullptr,
     "\"map\": \"caf\xEF\xBF\xBD\", \"score\""},
    {"a latin-1 shapefile without a .cpg, repaired alike in csv",
     {"match", "latin.shp", "cand.txt", "--map-id-field", "id"},
     nullptr,
     0,
     "",  // repaired_note("latin.shp", "2 ids are")
     output::some,
     {},
     nullptr,
     ",caf\xEF\xBF\xBD,"},
    {"a latin-1 shapefile whose encoding is given as an open option",
     {"match", "latin.shp", "cand.txt", "--map-id-field", "id", "--format", "json", "--map-open-option",
      "ENCODING=ISO-8859-1"},
     nullptr,
     0,
     "",
     output::some,
     {},
     nullptr,
     "\"second_map\": \"na\xC3\xAFve\""},
    {"a latin-1 csv whose encoding is given as an open option its driver lacks",
     {"match", "latin.csv", "cand.txt", "--map-id-field", "id", "--format", "json", "--map-open-option",
      "ENCODING=ISO-8859-1"},
     nullptr,
     0,
     "",
     output::some,
     {},
     nullptr,
     "\"map\": \"caf\xC3\xA9\""},
    {"a latin-1 shapefile whose .cpg names its encoding",
     {"match", "declared.shp", "cand.txt", "--map-id-field", "id", "--format", "json"},
     nullptr,
     0,
     "",
     output::some,
     {},
     nullptr,
     "\"map\": \"caf\xC3\xA9\""},
    {"ids longer than a shapefile's field are refused, nothing written",
     {"match", "long_ids.csv", "long_ids.csv", "--id-field", "id", "-o", "out.shp"},
     nullptr,
     1,
     "error writing output file out.shp: the id 'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...' is 301 bytes long, "
     "more than the 254 a Shapefile's field holds; a GeoPackage (.gpkg) or FlatGeobuf (.fgb) keeps long ids\n",
     output::none,
     {}},
    {"ids longer than a shapefile's field are kept whole in a geopackage",
     {"match", "long_ids.csv", "long_ids.csv", "--id-field", "id", "-o", "out.gpkg"},
     nullptr,
     0,
     "",
     output::none,
     {"out.gpkg"}},
    {"ids longer than a shapefile's field are kept whole in json",
     {"match", "long_ids.csv", "long_ids.csv", "--id-field", "id", "--format", "json"},
     nullptr,
     0,
     "",
     output::some,
     {},
     nullptr,
     "aaaaay\", \"map\""},
    {"the longest id a shapefile's field holds is written whole",
     {"match", "longest_id.csv", "cand.txt", "--map-id-field", "id", "-o", "out.shp"},
     nullptr,
     0,
     "",
     output::none,
     {"out.shp", "out.shx", "out.dbf", "out.cpg"},
     nullptr,
     "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"
     "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"
     "bbbbbbbbbbbbbbbbbbbbbbbbbb",
     "out.dbf"},
    {"a geojson layer named after a file name that is not utf-8",
     {"match", "map.txt", "cand.txt", "-o", "caf\xE9.geojson"},
     nullptr,
     0,
     "",
     output::none,
     {"caf\xE9.geojson"},
     nullptr,
     "\"name\": \"caf\xEF\xBF\xBD\"",
     "caf\xE9.geojson"},
    {"a layer name with a line feed",
     {"match", "a.gml", "cand.txt", "--layer", "a\nb"},
     nullptr,
     1,
     "error in map file a.gml: no layer named 'a?b' (its layers: 'a')\n",
     output::none,
     {}},
    {"an id field name with a line feed",
     {"match", "a.gml", "cand.txt", "--id-field", "a\nb"},
     nullptr,
     1,
     "error in map file a.gml: layer 'a' has no field named 'a?b' (its fields: 'fid')\n",
     output::none,
     {}},
    {"a filter with a line feed, and ogr's reason for refusing it",
     {"match", "a.gml", "cand.txt", "--where", "code\n= 1"},
     nullptr,
     1,
     "error in map file a.gml: the filter 'code?= 1' is refused: \"code\" not recognised as an available field.\n",
     output::none,
     {}},
    {"a feature id with a line feed in a refusal of its coordinates",
     {"match", "far.geojson", "cand.txt", "--map-id-field", "id"},
     nullptr,
     1,
     "error in map file far.geojson: it was taken as longitude/latitude (GeoJSON without a crs member is "
     "longitude/latitude by its standard), but feature a?b has the point (500000, 10), outside -540..540, "
     "-90..90; state its coordinate system with --map-crs (EPSG:32633, say, a WKT or a PROJ string)\n",
     output::none,
     {}},
    {"a file name with a line feed in the count of features skipped",
     {"match", "new\nline.geojson", "cand.txt"},
     nullptr,
     0,
     "1 feature without a polygon skipped in new?line.geojson\n",
     output::some,
     {}},
    {"a file name with a line feed in the count of scores",
     {"scores", "new\nline.geojson", "cand.txt"},
     nullptr,
     0,
     "1 feature without a polygon skipped in map file new?line.geojson\n",
     output::some,
     {}},
    {"a file name that is not utf-8",
     {"match", "caf\xE9.txt", "cand.txt", "--layer", "x"},
     nullptr,
     1,
     "error in map file caf\xEF\xBF\xBD.txt: polygon text has no layer named 'x'\n",
     output::none,
     {}},
    {"a missing file whose name is not utf-8",
     {"match", "cand.txt", "caf\xE8.txt"},
     nullptr,
     1,
     "error opening candidate file caf\xEF\xBF\xBD.txt: No such file or directory\n",
     output::none,
     {}},
};

// The notes of ids repaired, which the table's initialisers can't build.
std::string expected_message(const hostile_case& c) {
    // The rows are recognised by their names, so renaming one of them means changing it here too;
    // otherwise its "" would be expected and the case would fail.
    const std::string name = c.name;
    if (name == "a latin-1 id of a csv is repaired in a geojson layer" || name.rfind("a latin-1 id is noted once", 0) == 0)
        return repaired_note("latin.csv", "1 id is");
    // rfind from position 0 asks whether the name starts with this text. That takes in the json
    // and the csv row, but not the rows whose encoding is declared, which begin "a latin-1
    // shapefile whose" and print no note.
    if (name.rfind("a latin-1 shapefile without a .cpg", 0) == 0) return repaired_note("latin.shp", "2 ids are");
    return c.message;
}

// Each row starts afresh: inputs written, directory recorded, tool run, then exit, messages,
// output and both directories checked. The checks are EXPECTs, so one run can report everything
// that is wrong with it.
TEST(hostile_input, every_case_ends_as_stated_leaving_inputs_and_tmpdir_as_they_were) {
    for (const hostile_case& c : cases) {
        SCOPED_TRACE(c.name);
        scratch_directory dir;
        scratch_directory tmp;
        scratch_directory streams;
        // The snapshot comes after the last input is written and before the run starts, so any
        // difference later is the run's doing.
        for (const auto& [name, text] : inputs) dir.write(name, text);
        const std::map<std::string, std::string> before = contents(dir.path());

        // Null becomes /dev/null, "/dev/zero" stays as it is, and "a.gml" becomes the file in the
        // scratch directory. The full path is needed because the file is opened here, in the
        // test's own working directory and not the child's.
        const std::string input_path = c.standard_input == nullptr ? "/dev/null"
                                       : c.standard_input[0] == '/' ? c.standard_input
                                                                    : dir.file(c.standard_input);
        const int input_fd = ::open(input_path.c_str(), O_RDONLY);
        ASSERT_GE(input_fd, 0);
        const pid_t pid = start_tools(dir.path(), tmp.path(), streams.path(), input_fd, c.args);
        ::close(input_fd);
        const finished_run run = wait_for(pid, streams.path());

        // A run that hung shows up here as SIGALRM, with its status left at -1.
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.status, c.status);
        // The one alternative allowed: the message starts with the given text and its first line
        // feed is its last character, so it is a single line. The rest can't be compared because
        // it quotes random bytes.
        const bool taken_for_text = c.or_starting != nullptr && run.err.rfind(c.or_starting, 0) == 0 &&
                                    run.err.find('\n') == run.err.size() - 1;
        if (!taken_for_text) {
            EXPECT_EQ(run.err, expected_message(c));
        }
        // Whatever was given, what is printed is UTF-8.
        EXPECT_EQ(fdmatch::valid_utf8(run.err), run.err);
        // Each text is compared with what valid_utf8 makes of it, so the check holds when there
        // was nothing to repair.
        EXPECT_EQ(fdmatch::valid_utf8(run.out), run.out);
        if (c.holds != nullptr) {
            // An empty `holder` means standard output. The file may be binary, as out.dbf is; find
            // on a std::string searches past NUL bytes.
            const std::string held = *c.holder == '\0' ? run.out : read_file(dir.file(c.holder));
            EXPECT_NE(held.find(c.holds), std::string::npos) << held.substr(0, 400);
            // Only JSON files written are held to UTF-8 as a whole; a .dbf has binary bytes in its
            // header and would fail.
            if (*c.holder != '\0' && std::string(c.holder).find("json") != std::string::npos) {
                EXPECT_EQ(fdmatch::valid_utf8(held), held);
            }
        }
        // Checks both ways: output where none is expected fails, and so does silence where some
        // is.
        EXPECT_EQ(run.out.empty(), c.out == output::none) << run.out.substr(0, 200);
        std::map<std::string, std::string> after = contents(dir.path());
        // The expected files are taken out of the second snapshot, so what remains has to equal
        // the first one exactly: no input changed or lost, and nothing extra made.
        for (const std::string& name : c.written) {
            EXPECT_EQ(after.count(name), 1u) << name;
            after.erase(name);
        }
        // A plain truth check, so a failure doesn't print the maps, one of whose texts is over 16
        // MiB long.
        EXPECT_TRUE(after == before) << "the scratch directory changed";
        EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{});
    }
}

// Binary formats OGR reads from a stream, each made by
// match from polygon text, then read from standard input.
TEST(hostile_input, vector_files_on_standard_input_are_read_and_leave_tmpdir_empty) {
    // The candidate is the map shape at twice the size, moved: the side of 300 becomes 600 and the
    // side of 200 becomes 400.
    const std::string far_square = "1\n5\n1000 1000\n1300 1000\n1300 1100\n1000 1200\n1000 1000\n";
    const std::string far_candidate = "1\n5\n2000 2000\n2600 2000\n2600 2200\n2000 2400\n2000 2000\n";
    for (const char* layer : {"o.gpkg", "o.fgb"}) {
        SCOPED_TRACE(layer);
        scratch_directory dir;
        scratch_directory tmp;
        scratch_directory streams;
        dir.write("map.txt", far_square);
        dir.write("cand.txt", far_candidate);
        const int no_input = ::open("/dev/null", O_RDONLY);
        ASSERT_GE(no_input, 0);
        // The first of two runs makes the layer that the second reads. Both write into the same
        // `streams`, so the first result is taken before the second run starts.
        const finished_run made = wait_for(
            start_tools(dir.path(), tmp.path(), streams.path(), no_input, {"match", "map.txt", "cand.txt", "-o", layer}),
            streams.path());
        ::close(no_input);
        // An ASSERT, because without the layer there is nothing to send, and before.at(layer)
        // below would throw.
        ASSERT_EQ(made.status, 0) << made.err;
        // Taken after the first run, so it holds the new layer, and the second run must leave that
        // unchanged as well.
        const std::map<std::string, std::string> before = contents(dir.path());

        // A pipe, not the file: the bytes can be read once only, as a stream.
        int pipe_fds[2];
        // Close-on-exec matters for the write end: if the tool inherited it, its own standard
        // input would never come to an end. The copy that dup2 makes as descriptor 0 doesn't carry
        // the flag and stays open.
        ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
        const pid_t pid = start_tools(dir.path(), tmp.path(), streams.path(), pipe_fds[0], {"scores", "-", "cand.txt"});
        ::close(pipe_fds[0]);
        const std::string bytes = before.at(layer);
        ::signal(SIGPIPE, SIG_IGN);
        // The write comes after the start because a pipe holds only so much; a larger layer passes
        // through only while the tool reads. With SIGPIPE ignored, a tool that stops reading early
        // gives a failed write here and doesn't kill the test program. Closing the pipe afterwards
        // is what tells the tool that the stream is over.
        EXPECT_EQ(::write(pipe_fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(pipe_fds[1]);
        const finished_run run = wait_for(pid, streams.path());

        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        // Only the start of the CSV header is checked: enough to show that the layer was read and
        // scored.
        EXPECT_EQ(run.out.rfind("record,pass,candidate,map,", 0), 0u) << run.out;
        EXPECT_TRUE(contents(dir.path()) == before) << "the scratch directory changed";
        EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{});
    }
}

// Pours "y" lines into `fd` until the reader goes away.
void pour_endless_text(int fd, const std::atomic<bool>& stop) {
    // The block has no line feed, so the reader gets one line without end.
    const std::string block(1 << 16, 'y');
    // The flag is looked at only between writes. A writer stuck on a full pipe is freed when the
    // last reader closes it: the write then fails and the loop ends. The caller must have SIGPIPE
    // ignored, or that failure would end the whole test program.
    while (!stop.load())
        if (::write(fd, block.data(), block.size()) < 0) break;
}

// Whether `pid` holds a file in `tmp` open: the copy of a stream, which
// has no name there.
bool holds_file_in(pid_t pid, const fs::path& tmp) {
    // Given an error code, the directory listing of a process that is gone comes out empty and
    // doesn't throw, so the answer is then false.
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        // Linux shows each open descriptor as a link to its path, and for a file without a name it
        // still gives the directory it was made in. A descriptor closed since the listing sets
        // `error` and is passed over.
        const fs::path target = fs::read_symlink(entry.path(), error);
        // The slash keeps a directory such as /tmp/ab from being taken for one inside /tmp/a.
        if (!error && target.string().rfind(tmp.string() + "/", 0) == 0) return true;
    }
    return false;
}

// SIGKILL is the telling one: a process can't catch it and so can't tidy up. TMPDIR can be empty
// afterwards only if the copy has no name while the stream is still being read.
TEST(hostile_input, a_run_killed_while_copying_an_endless_stream_leaves_tmpdir_empty) {
    ::signal(SIGPIPE, SIG_IGN);
    for (const int signal_number : {SIGTERM, SIGINT, SIGKILL}) {
        SCOPED_TRACE(signal_number);
        scratch_directory dir;
        scratch_directory tmp;
        scratch_directory streams;
        dir.write("cand.txt", larger_square);
        int pipe_fds[2];
        ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
        // The run is forked before this round's writer thread starts, and the read end is then
        // closed here, so the tool alone holds it and its death breaks the pipe.
        const pid_t pid = start_tools(dir.path(), tmp.path(), streams.path(), pipe_fds[0], {"match", "-", "cand.txt"});
        ::close(pipe_fds[0]);
        // Shared with the writer thread by reference, so it has to outlive the thread; the join
        // below sees to that.
        std::atomic<bool> stop{false};
        std::thread writer(pour_endless_text, pipe_fds[1], std::cref(stop));

        // The copy is made once the first block is looked at; a run that
        // never makes one ends by the alarm, and the loop with it.
        int ended_status = 0;
        bool ended = false;
        while (!holds_file_in(pid, tmp.path())) {
            // WNOHANG returns 0 while the run goes on. Once it returns the pid, the run has been
            // reaped and its pid may be used again, so it must be neither signalled nor waited for
            // after that.
            if (::waitpid(pid, &ended_status, WNOHANG) == pid) {
                ended = true;
                break;
            }
            ::usleep(1000);
        }
        ASSERT_FALSE(ended) << "the run ended before it copied the stream";
        ASSERT_EQ(::kill(pid, signal_number), 0);
        int wait_status = 0;
        ASSERT_EQ(::waitpid(pid, &wait_status, 0), pid);
        // The reader is gone: the writer's next write fails, and it stops.
        stop.store(true);
        // Joined before the pipe is closed, so the descriptor can't be closed, and its number
        // reused, while the thread still writes to it.
        writer.join();
        ::close(pipe_fds[1]);

        EXPECT_TRUE(WIFSIGNALED(wait_status));
        // The run must die of the very signal sent. An ordinary exit after catching it would fail
        // here, and so would a death by the alarm.
        EXPECT_EQ(WTERMSIG(wait_status), signal_number);
        EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{});
        // The candidate file was the only thing in the directory and has to be still; a partial
        // output would show as a second name.
        EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"cand.txt"});
    }
}

}  // namespace

namespace {

// A GML long enough for OGR to be still reading it when the signal comes.
std::string long_gml(int features) {
    // The whole text is built in memory so that one write can send it and the sender knows its
    // exact length.
    std::string text =
        "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
        "<ogr:FeatureCollection xmlns:gml=\"http://www.opengis.net/gml\" xmlns:ogr=\"http://ogr.maptools.org/\">\n";
    // Feature i starts at x = 1000 + 10 i and is 3 wide, so neighbours stay apart: feature 0 runs
    // from 1000 to 1003 and feature 1 from 1010 to 1013. Each has a fid of its own.
    for (int i = 0; i < features; ++i) {
        const std::string x = std::to_string(1000 + 10 * i);
        const std::string x3 = std::to_string(1003 + 10 * i);
        text += "<gml:featureMember><ogr:a fid=\"a." + std::to_string(i) +
                "\"><ogr:geometryProperty><gml:Polygon><gml:outerBoundaryIs><gml:LinearRing><gml:coordinates>" + x +
                ",1000 " + x3 + ",1000 " + x3 + ",1001 " + x + ",1002 " + x +
                ",1000</gml:coordinates></gml:LinearRing></gml:outerBoundaryIs></gml:Polygon>"
                "</ogr:geometryProperty></ogr:a></gml:featureMember>\n";
    }
    return text + "</ogr:FeatureCollection>\n";
}

// Here the copy has a name, so the tool must remove it itself when it is stopped. SIGKILL is left
// out for that reason: no process can act on it, and a named file would stay behind.
TEST(hostile_input, a_run_stopped_while_ogr_reads_a_named_copy_removes_it) {
    // Built once for both signals; 100000 features come to more than 20 MB.
    const std::string gml_text = long_gml(100000);
    for (const int signal_number : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal_number);
        scratch_directory dir;
        scratch_directory tmp;
        scratch_directory streams;
        dir.write("cand.txt", larger_square);
        int pipe_fds[2];
        ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
        const pid_t pid = start_tools(dir.path(), tmp.path(), streams.path(), pipe_fds[0], {"match", "-", "cand.txt"});
        ::close(pipe_fds[0]);
        ::signal(SIGPIPE, SIG_IGN);
        // The write blocks until the tool has taken all but what the pipe itself can hold, so a
        // full count means the stream was read nearly to its end. The close that follows ends it.
        EXPECT_EQ(::write(pipe_fds[1], gml_text.data(), gml_text.size()), static_cast<ssize_t>(gml_text.size()));
        ::close(pipe_fds[1]);

        // The copy is named once the stream has ended; a run that reads it
        // all before the directory is seen has only its ordinary exit to
        // check.
        bool ended = false;
        int wait_status = 0;
        // Any name in TMPDIR is the sign that the copy has been made. The check of the pid inside
        // the loop keeps the test from waiting for ever on a run that has already ended.
        while (names_in(tmp.path()).empty()) {
            if (::waitpid(pid, &wait_status, WNOHANG) == pid) {
                ended = true;
                break;
            }
            ::usleep(1000);
        }
        // A run that ended by itself has been reaped in the loop, so it gets no signal: its pid
        // could belong to another process by now.
        if (!ended) {
            ASSERT_EQ(::kill(pid, signal_number), 0);
            ASSERT_EQ(::waitpid(pid, &wait_status, 0), pid);
            EXPECT_TRUE(WIFSIGNALED(wait_status));
            EXPECT_EQ(WTERMSIG(wait_status), signal_number);
        }
        // Holds for both ways out: stopped or finished, the run leaves no copy behind.
        EXPECT_EQ(names_in(tmp.path()), std::vector<std::string>{});
    }
}

}  // namespace
