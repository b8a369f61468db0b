// DXF polyline writer. The polyline carries no closed flag: a contour is drawn
// closed when its last point repeats its first, as a resampled one's does.
#include "tools/dxf_writer.h"

namespace fdmatch {

void dxf_header(std::FILE* infile) {
    std::fputs("  0\nSECTION\n"
               "  2\nENTITIES\n"
               "  0\nPOLYLINE\n"
               "  8\n0\n"
               " 66\n     1\n"
               " 10\n0.0\n"
               " 20\n0.0\n"
               " 30\n0.0\n"
               " 70\n     8\n"
               "  0\n",
               infile);
}

void dxf_vertex(std::FILE* infile, pt_type pt) {
    // Fixed point, never an exponent, so that every reader of DXF takes the
    // coordinate as written.
    std::fprintf(infile,
                 "VERTEX\n"
                 "  8\n0\n"
                 " 10\n%-.6lf\n"
                 " 20\n%-.6lf\n"
                 " 30\n%-.6lf\n"
                 " 70\n    32\n"
                 "  0\n",
                 pt.x, pt.y, pt.z);
}

void dxf_tail(std::FILE* infile) {
    std::fputs("SEQEND\n"
               "  8\n0\n"
               "  0\nENDSEC\n"
               "  0\nEOF\n",
               infile);
}

}  // namespace fdmatch
