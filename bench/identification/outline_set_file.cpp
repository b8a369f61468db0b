/*
 * Reads polygon sets from a text file and splits the command-line form that names them. A set is
 * read strictly in order, a polygon count and then each polygon's point count and points, through
 * one line source that counts lines, so a refusal can say where the file went wrong. Ids are read
 * in step from a second file, whose absence is no error.
 */
#include "identification/outline_set_file.h"

#include <cerrno>
#include <cstdlib>
#include <fstream>

#include "common/fdmatch_error.h"
#include "identification/degrade.h"

namespace fdmatch {

namespace {

class line_source {
public:
    explicit line_source(const std::string& path) : path_(path), in_(path) {
        if (!in_) throw fdmatch_error("cannot open outline file " + path + "\n");
    }

    // The next line, or a refusal naming what was expected.
    const std::string& next(const char* expected) {
        // The line that could not be read was never counted, hence the + 1. The returned reference
        // is to a shared buffer, which the next call overwrites.
        if (!std::getline(in_, line_)) fail(std::string("expected ") + expected + ", found the end of the file", line_number_ + 1);
        ++line_number_;
        return line_;
    }

    [[noreturn]] void fail(const std::string& what, long line) const {
        throw fdmatch_error("error in outline file " + path_ + " line " + std::to_string(line) + ": " + what + "\n");
    }
    [[noreturn]] void fail(const std::string& what) const { fail(what, line_number_); }

private:
    std::string path_;
    std::ifstream in_;
    std::string line_;
    long line_number_ = 0;
};

long read_count(line_source& source, const char* expected, long least) {
    const std::string& text = source.next(expected);
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so a stale value would refuse a good
    // count.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || errno != 0 || value < least) source.fail(std::string("expected ") + expected);
    return value;
}

point2 read_point(line_source& source) {
    const std::string& text = source.next("a point (two numbers)");
    char* end = nullptr;
    const double x = std::strtod(text.c_str(), &end);
    const char* rest = end;
    const double y = std::strtod(rest, &end);
    // With no first number strtod leaves rest at the start of the text; with no second, end stays
    // at rest.
    if (rest == text.c_str() || end == rest) source.fail("expected a point (two numbers)");
    return point2{x, y};
}

std::string names_path(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t dot = path.find_last_of('.');
    // A dot in a directory name is no extension: "v1.2/coast" gives "v1.2/coast.names".
    const bool has_extension = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (has_extension ? path.substr(0, dot) : path) + ".names";
}

}  // namespace

std::vector<outline> read_outline_set(const std::string& path, std::size_t limit) {
    line_source source(path);
    const long count = read_count(source, "a polygon count", 0);
    // Polygons beyond the limit are never read, so errors there go unreported.
    const std::size_t kept = limit == 0 ? static_cast<std::size_t>(count)
                                        : std::min(limit, static_cast<std::size_t>(count));
    std::ifstream names(names_path(path));
    std::vector<outline> set;
    set.reserve(kept);
    for (std::size_t i = 0; i < kept; ++i) {
        outline shape;
        const long points = read_count(source, "a point count of at least 3", 3);
        shape.points.reserve(static_cast<std::size_t>(points));
        for (long p = 0; p < points; ++p) shape.points.push_back(read_point(source));
        shape.points = strip_closing_point(std::move(shape.points));
        // When the names run out early, the remaining outlines take their indexes: with two names,
        // the third gets "2".
        if (!(names && std::getline(names, shape.id))) shape.id = std::to_string(i);
        set.push_back(std::move(shape));
    }
    return set;
}

outline_set_argument parse_outline_set_argument(const std::string& argument) {
    outline_set_argument out{argument, 0};
    const std::size_t colon = argument.find_last_of(':');
    // "a.txt:50" gives "a.txt" and 50, while "a.txt:" and "a:b" stay whole paths with limit 0.
    if (colon != std::string::npos && colon + 1 < argument.size() &&
        argument.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
        out.path = argument.substr(0, colon);
        out.limit = std::strtoull(argument.c_str() + colon + 1, nullptr, 10);
    }
    return out;
}

}  // namespace fdmatch
