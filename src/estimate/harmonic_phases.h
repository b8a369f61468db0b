// The cosines and sines of a pair's harmonic phases, n * deltat0 for n = 1,
// 2, ...: four arguments at once in vector registers, each result with the
// very bits std::cos and std::sin return for it.
//
// The printed working values depend on every bit of these, so the vector
// path is taken only where it is the C library's own algorithm: the x86-64
// GNU C library whose release is named in the source, running its fused
// multiply-add variant (a processor with AVX2 and FMA), and where a probe
// of every branch, made once, gives the library's bits. Its arithmetic is
// repeated operation for operation, its table entry for entry, on every
// branch it takes below 105414350 in magnitude; a larger argument, an
// infinity or a NaN is handed to std::cos and std::sin themselves.
// Everywhere else, and configured with FDMATCH_PORTABLE, every argument is.
#pragma once

namespace fdmatch {

// Whether this build, its C library and the processor take the vector path.
bool vector_cos_sin_available();

// c[l] := std::cos(x[l]), s[l] := std::sin(x[l]), bit for bit, for l < 4.
void cos_sin_of_four(const double* x, double* c, double* s);

// c[i] := std::cos(x[i]), s[i] := std::sin(x[i]), bit for bit, for i < count.
void cos_sin_of_many(const double* x, int count, double* c, double* s);

// The same through std::cos and std::sin alone, argument by argument: the
// reference the vector path is measured against.
void cos_sin_of_four_plainly(const double* x, double* c, double* s);

}  // namespace fdmatch
