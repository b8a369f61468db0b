#include "driver/listing_files.h"

#include <string>

#include "common/fdmatch_error.h"
#include "contour/listing_streams.h"

text_sink outputfile1;
text_sink outputfile;
text_sink outputfile2;
text_sink outputfile3;
text_sink outputfile22;
text_sink outputfiley;

std::FILE* mapfile = nullptr;
std::FILE* canfile = nullptr;

namespace {

struct listing_file {
    const char* name;
    text_sink* sink;
};

const listing_file listing_files[] = {
    {"b.dat", &outputfile1},   {"a.dat", &outputfile},     {"c.dat", &outputfile2},
    {"d.dat", &outputfile3},   {"out.dat", &outputfile22}, {"out1.dat", &outputfile11},
    {"x.dat", &outputfilex},   {"y.dat", &outputfiley},
};

}  // namespace

void open_listing_files() {
    for (const listing_file& file : listing_files)
        if (!file.sink->open(file.name))
            throw fdmatch_error("error creating listing file " + std::string(file.name) + "\n");
}

void discard_listing_files() {
    for (const listing_file& file : listing_files) file.sink->discard();
}
