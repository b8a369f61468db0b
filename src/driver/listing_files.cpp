#include "driver/listing_files.h"

#include <string>

#include "common/fdmatch_error.h"

namespace fdmatch {

void listing_files::open() {
    struct named_sink {
        const char* name;
        text_sink* sink;
    };
    const named_sink files[] = {
        {"b.dat", &outputfile1},   {"a.dat", &outputfile},     {"c.dat", &outputfile2},
        {"d.dat", &outputfile3},   {"out.dat", &outputfile22}, {"out1.dat", &outputfile11},
        {"x.dat", &outputfilex},   {"y.dat", &outputfiley},
    };
    for (const named_sink& file : files)
        if (!file.sink->open(file.name))
            throw fdmatch_error("error creating listing file " + std::string(file.name) + "\n");
}

}  // namespace fdmatch
