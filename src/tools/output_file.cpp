#include "tools/output_file.h"

#include "common/fdmatch_error.h"

namespace fdmatch {

output_file::output_file(const std::string& path) : path_(path) {
    if (path.empty()) {
        stream_ = stdout;
        return;
    }
    stream_ = std::fopen(path.c_str(), "w");
    if (stream_ == nullptr) throw fdmatch_error("error creating output file " + path + "\n");
    owned_ = true;
}

output_file::~output_file() {
    if (owned_ && stream_ != nullptr) std::fclose(stream_);
}

void output_file::finish() {
    bool failed = std::fflush(stream_) != 0 || std::ferror(stream_) != 0;
    if (owned_) {
        failed = std::fclose(stream_) != 0 || failed;
        stream_ = nullptr;
        owned_ = false;
    }
    if (failed)
        throw fdmatch_error("error writing output file " +
                            (path_.empty() ? std::string("(standard output)") : path_) + "\n");
}

}  // namespace fdmatch
