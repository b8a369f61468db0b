// One polygon as a three-dimensional POLYLINE entity of an ASCII DXF file:
// dxf_header once, dxf_vertex for each point in contour order, dxf_tail once.
#pragma once

#include <cstdio>

#include "polygon/polygon_store.h"

namespace fdmatch {

// The ENTITIES section, the polyline with base point 0.0 and its 3D flag,
// and the group 0 line of the first VERTEX (or of SEQEND): 19 lines.
void dxf_header(std::FILE* infile);

// One VERTEX with x, y, z as "%-.6lf" and the group 0 line of what follows:
// 12 lines. The point's distance is not written.
void dxf_vertex(std::FILE* infile, pt_type pt);

// SEQEND, the end of the section and the end of the file: 7 lines.
void dxf_tail(std::FILE* infile);

}  // namespace fdmatch
