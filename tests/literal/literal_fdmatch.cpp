// A literal twin of the whole matching run, for well-formed input only: every
// step written the plain way (printf, a resampling walk restarted from the
// first segment for every sample, Fourier sums with a cosine and a sine per
// term, an explicit transpose, matrices allocated where the classic toolkit
// allocates them). The end-to-end tests compare fdmatch with it byte for byte.
// Independent of src/: it includes no header of the library and shares no
// text with it; its decomposition in particular is written apart from
// src/matrix/svd.cpp, the same arithmetic in its own form.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Reads two outline files named on standard input and searches for the pair of outlines, one from
// each, that match best under a scale, a rotation and a phase shift. main sets up the shared
// matrices and output files, then runs pass twice with the two files' roles swapped. Within a pass
// the stages hand data on through globals: points are resampled, turned into Fourier coefficients,
// then fitted pair by pair, so their order is fixed. The printed trace is itself the result, so
// the order of prints and of floating-point terms matters.
const int MAXP = 40;
const int MAXPTS = 10000;
// Half of MAXPTS, since n points give n / 2 harmonics.
const int MAXH = 5000;
// Sizes the sample buffer only; resample spells out 256 and 255 itself, so these must change
// together.
const int NSAMP = 256;

// distance is the length along the outline from its first point, filled in by resample.
struct pt {
    double x, y, z, distance;
};
// a and b are the cosine and sine coefficients of x, c and d those of y. Index h holds harmonic h
// + 1; the averages a0 and c0 are kept apart.
struct harm {
    double a[MAXH], b[MAXH], c[MAXH], d[MAXH], a0, c0;
};
// points holds the file's outline after load and its 256 samples after resample, with num_points
// changed to match.
struct poly {
    int num_points;
    pt points[MAXPTS];
    harm harmonic;
    int harmonic_count;
};
struct plist {
    int num_poly;
    poly list[MAXP];
};

// Each list takes about 19 MB (40 outlines of some 480 kB), far too much for a usual stack, so
// both are static.
plist maps, cans;
FILE *fa, *fb, *fc, *fd, *fout, *fout1, *fx, *fy;
// The current estimate for the pair being fitted: match_pass writes it, amatrix and bmatcan read
// it.
double sc0, teta0, deltat0;

// The upper row bound is exclusive, so (0, 3, 0, 3) gives rows 0 to 2, each with room for 4
// doubles. Row indexing is not shifted, so nrl must be 0. The memory is not cleared.
double** dmatrix(int nrl, int nrh, int ncl, int nch) {
    double** m = (double**)malloc((size_t)(nrh - nrl + 1) * sizeof(double*));
    for (int i = nrl; i < nrh; i++) m[i] = (double*)malloc((size_t)(nch - ncl + 1) * sizeof(double)) - ncl;
    return m;
}

// Multiplies an m x n matrix by an n x p one. C must not share storage with A or B, as its entries
// are written while they are still being read.
void matrix_mult(int m, int n, int p, double** A, double** B, double** C) {
    for (int i = 0; i < m; i++)
        for (int j = 0; j < p; j++) {
            double s = 0;
            for (int k = 0; k < n; k++) s += A[i][k] * B[k][j];
            C[i][j] = s;
        }
}

void transpose(int m, int n, double** a, double** at) {
    for (int i = 0; i < m; i++)
        for (int j = 0; j < n; j++) at[j][i] = a[i][j];
}

// Gauss-Jordan inversion in place, without row exchanges, so each pivot must be nonzero when its
// turn comes. For rows (1, 2) and (3, 4), the first pivot leaves (1, 2) and (-3, -2), and the
// second gives (-2, 1) and (1.5, -0.5).
void inverse(int n, double** A) {
    for (int k = 0; k < n; k++) {
        double p = A[k][k];
        for (int j = 0; j < n; j++) A[k][j] = A[k][j] / p;
        // Column k of the identity is not stored separately; the inverse's column takes over the
        // place that elimination frees.
        A[k][k] = 1 / p;
        for (int i = 0; i < n; i++) {
            if (i == k) continue;
            // The factor is saved because column k of this row is overwritten last, from the same
            // value.
            double f = A[i][k];
            if (f == 0) continue;
            for (int j = 0; j < n; j++)
                if (j != k) A[i][j] = A[i][j] - f * A[k][j];
            A[i][k] = -f * A[k][k];
        }
    }
}

double maxarg1, maxarg2;
double dmax(double a, double b) {
    maxarg1 = a;
    maxarg2 = b;
    return maxarg1 > maxarg2 ? maxarg1 : maxarg2;
}
double at_, bt_, ct_;
// Length of (a, b), dividing by the larger part so that squaring cannot overflow needlessly. For 3
// and 4 the ratio is 0.75 and the result 4 * sqrt(1.5625) = 5.
double hyp(double a, double b) {
    at_ = fabs(a);
    bt_ = fabs(b);
    if (at_ > bt_) {
        ct_ = bt_ / at_;
        return at_ * sqrt(1.0 + ct_ * ct_);
    }
    // Both parts zero would otherwise divide 0 by 0.
    if (at_ == 0 && bt_ == 0) return 0.0;
    ct_ = at_ / bt_;
    return bt_ * sqrt(1.0 + ct_ * ct_);
}

// (p, q) turned by the plane rotation of cosine c and sine s.
void turn(double& p, double& q, double c, double s) {
    // Both results need both old values, so they are copied before p is overwritten.
    const double p0 = p, q0 = q;
    p = p0 * c + q0 * s;
    q = q0 * c - p0 * s;
}

// Golub-Reinsch on a 3 x 3 matrix, 1-based positions p stored at p - 1.
void svdcmp(double** a, int m, int n) {
    // On return `a` holds its pseudo-inverse, not the factor U. The scratch matrices have three
    // rows, so m and n may not exceed 3.
    double** w = dmatrix(0, 3, 0, 3);
    double** v = dmatrix(0, 3, 0, 3);
    double** rv = dmatrix(0, 3, 0, 1);
    double** ut = dmatrix(0, 3, 0, 3);
    double** vt = dmatrix(0, 3, 0, 3);
    double** winv = dmatrix(0, 3, 0, 3);
    double** wvt = dmatrix(0, 3, 0, 3);
    double** uwvt = dmatrix(0, 3, 0, 3);
    double** atai = dmatrix(0, 3, 0, 3);
#define A(i, j) a[(i)-1][(j)-1]
#define V(i, j) v[(i)-1][(j)-1]
// The singular values sit on the diagonal of w, so w can go straight into the matrix products at
// the end.
#define W(i) w[(i)-1][(i)-1]
#define RV(i) rv[(i)-1][0]
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) w[i][j] = 0;
    // Clears tiny entries by a fixed limit, not one relative to the matrix size.
    for (int i = 0; i < m; i++)
        for (int j = 0; j < n; j++)
            if (fabs(a[i][j]) < 1e-6) a[i][j] = 0;
    double g = 0, scale = 0, anorm = 0, s, f, h, c, x, y, z;
    int l = 0, nm = 0;
    // Householder reduction to bidiagonal form: step i clears column i below the diagonal, then
    // row i beyond the superdiagonal. W receives the diagonal and RV the superdiagonal.
    for (int i = 1; i <= n; i++) {
        l = i + 1;
        // Stores the superdiagonal entry left by the previous row step, so it must run before g
        // and scale are reset.
        RV(i) = scale * g;
        g = s = scale = 0;
        if (i <= m) {
            // Dividing by this sum keeps the squares in range; a column of zeros needs no
            // reflection.
            for (int k = i; k <= m; k++) scale += fabs(A(k, i));
            if (scale != 0) {
                for (int k = i; k <= m; k++) {
                    A(k, i) /= scale;
                    s += A(k, i) * A(k, i);
                }
                f = A(i, i);
                // g takes the sign opposite to f so that f - g cannot cancel. A first column (3,
                // 4, 0) has scale 7, f = 3/7 and g = -5/7, giving W = -5.
                g = f > 0 ? -sqrt(s) : sqrt(s);
                h = f * g - s;
                A(i, i) = f - g;
                for (int j = l; j <= n; j++) {
                    double sum = 0;
                    for (int k = i; k <= m; k++) sum += A(k, i) * A(k, j);
                    f = sum / h;
                    for (int k = i; k <= m; k++) A(k, j) += f * A(k, i);
                }
                for (int k = i; k <= m; k++) A(k, i) *= scale;
            }
        }
        W(i) = scale * g;
        g = s = scale = 0;
        if (i <= m && i != n) {
            for (int k = l; k <= n; k++) scale += fabs(A(i, k));
            if (scale != 0) {
                for (int k = l; k <= n; k++) {
                    A(i, k) /= scale;
                    s += A(i, k) * A(i, k);
                }
                f = A(i, l);
                g = f > 0 ? -sqrt(s) : sqrt(s);
                h = f * g - s;
                A(i, l) = f - g;
                // RV serves as scratch here for the reflection vector over h; the real entries are
                // stored as later steps begin.
                for (int k = l; k <= n; k++) RV(k) = A(i, k) / h;
                if (i != m) {
                    for (int j = l; j <= m; j++) {
                        double sum = 0;
                        for (int k = l; k <= n; k++) sum += A(j, k) * A(i, k);
                        for (int k = l; k <= n; k++) A(j, k) += sum * RV(k);
                    }
                }
                for (int k = l; k <= n; k++) A(i, k) *= scale;
            }
        }
        // The largest column sum of the bidiagonal form sets the scale for the negligibility tests
        // below.
        anorm = dmax(anorm, fabs(W(i)) + fabs(RV(i)));
    }
    // Builds V from the last reflection back to the first. g and l carry over from the step
    // before, so at i they describe the row reflection that linked i to i + 1.
    for (int i = n; i >= 1; i--) {
        if (i < n) {
            if (g != 0) {
                // Dividing twice, rather than by a product, avoids a possible underflow in the
                // divisor.
                for (int j = l; j <= n; j++) V(j, i) = (A(i, j) / A(i, l)) / g;
                for (int j = l; j <= n; j++) {
                    double sum = 0;
                    for (int k = l; k <= n; k++) sum += A(i, k) * V(k, j);
                    for (int k = l; k <= n; k++) V(k, j) += sum * V(k, i);
                }
            }
            for (int j = l; j <= n; j++) V(i, j) = V(j, i) = 0;
        }
        V(i, i) = 1;
        g = RV(i);
        l = i;
    }
    // Builds U in the storage of `a`, again backwards, from the column reflections still held
    // there. A zero W gives a zero column before the 1 is added on the diagonal.
    for (int i = n; i >= 1; i--) {
        l = i + 1;
        g = W(i);
        for (int j = l; j <= n; j++) A(i, j) = 0;
        if (g != 0) {
            g = 1.0 / g;
            for (int j = l; j <= n; j++) {
                double sum = 0;
                for (int k = l; k <= m; k++) sum += A(k, i) * A(k, j);
                f = (sum / A(i, i)) * g;
                for (int k = i; k <= m; k++) A(k, j) += f * A(k, i);
            }
            for (int j = i; j <= m; j++) A(j, i) *= g;
        } else {
            for (int j = i; j <= m; j++) A(j, i) = 0;
        }
        ++A(i, i);
    }
    // Finds the singular values from the last to the first, with at most 30 iterations for each.
    for (int k = n; k >= 1; k--) {
        for (int its = 1; its <= 30; its++) {
            int flag = 1;
            for (l = k; l >= 1; l--) {
                nm = l - 1;
                // Adding a negligible number to anorm leaves it unchanged. A negligible RV(l)
                // splits the matrix at l, and l == 1 stops the scan before W(0) could be read.
                if (fabs(RV(l)) + anorm == anorm || l == 1) {
                    flag = 0;
                    break;
                }
                // Here W(l - 1) is negligible instead, so flag stays 1 and RV(l) must be rotated
                // away first.
                if (fabs(W(nm)) + anorm == anorm) break;
            }
            if (flag) {
                c = 0;
                s = 1;
                for (int i = l; i <= k; i++) {
                    f = s * RV(i);
                    RV(i) = c * RV(i);
                    if (fabs(f) + anorm == anorm) break;
                    g = W(i);
                    h = hyp(f, g);
                    W(i) = h;
                    h = 1.0 / h;
                    c = g * h;
                    s = -f * h;
                    for (int j = 1; j <= m; j++) {
                        y = A(j, nm);
                        z = A(j, i);
                        A(j, nm) = y * c + z * s;
                        A(j, i) = z * c - y * s;
                    }
                }
            }
            z = W(k);
            // The block has shrunk to one value. A negative one is made positive by flipping its
            // column of V, which leaves the product U W V' unchanged.
            if (l == k) {
                if (z < 0) {
                    W(k) = -z;
                    for (int j = 1; j <= n; j++) V(j, k) = -V(j, k);
                }
                break;
            }
            // The thirtieth iteration reports, still does one more sweep, then leaves the loop
            // with the values reached.
            if (its == 30) printf("no conv in 30 its");
            x = W(l);
            nm = k - 1;
            y = W(nm);
            g = RV(nm);
            h = RV(k);
            // The shift comes from the trailing 2 x 2 block. Below, |g| is added with the sign of
            // f, so the denominator cannot cancel.
            f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = hyp(f, 1.0);
            if (f > 0)
                f = ((x - z) * (x + z) + h * ((y / (f + fabs(g))) - h)) / x;
            else
                f = ((x - z) * (x + z) + h * ((y / (f - fabs(g))) - h)) / x;
            // The shifted QR sweep as pairs of plane rotations (cosine c, sine
            // s): one from the right takes out the bulge above the diagonal
            // and turns the columns of V, one from the left puts it back on
            // the bidiagonal and turns the columns of U.
            c = s = 1;
            for (int j = l; j <= nm; j++) {
                const int i = j + 1;
                const double off = RV(i), diag = W(i);
                const double bulge = s * off, kept = c * off;
                const double right = hyp(f, bulge);
                RV(j) = right;
                c = f / right, s = bulge / right;
                const double new_diag = x * c + kept * s, new_off = kept * c - x * s;
                const double below = diag * s, stays = diag * c;
                for (int row = 1; row <= n; row++) turn(V(row, j), V(row, i), c, s);
                double left = hyp(new_diag, below);
                W(j) = left;
                // With a zero length there is no direction to normalise, so c and s keep the
                // values of the right rotation.
                if (left != 0) left = 1.0 / left, c = new_diag * left, s = below * left;
                f = c * new_off + s * stays;
                x = c * stays - s * new_off;
                for (int row = 1; row <= m; row++) turn(A(row, j), A(row, i), c, s);
            }
            // The first step of the sweep put its length into RV(l), which lies above the active
            // block and has to be zero.
            RV(l) = 0;
            RV(k) = f;
            W(k) = x;
            if (its == 30) break;
        }
    }
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) winv[i][j] = 0;
    // A singular value under 1e-6 gets 0 instead of a huge reciprocal: 4, 2 and 1e-9 become 0.25,
    // 0.5 and 0. A rank-deficient system so still yields a finite answer.
    for (int i = 0; i < 3; i++) winv[i][i] = fabs(w[i][i]) < 1e-6 ? 0 : 1 / w[i][i];
    transpose(m, n, a, ut);
    transpose(n, n, v, vt);
    // Rebuilds U W V' for the trace. This has to come while `a` still holds U.
    matrix_mult(n, n, n, w, vt, wvt);
    matrix_mult(n, n, n, a, wvt, uwvt);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) printf("a=%lf sor=%d oszlop=%d\n", uwvt[i][j], i + 1, j + 1);
    // wvt is reused for the inverted values times U', and V times that is the pseudo-inverse.
    matrix_mult(n, n, n, winv, ut, wvt);
    matrix_mult(n, n, n, v, wvt, atai);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) printf("atainv=%lf sor=%d oszlop=%d\n", atai[i][j], i + 1, j + 1);
    for (int i = 0; i < n; i++)
        for (int j = 0; j < n; j++) a[i][j] = atai[i][j];
    double** all[] = {w, v, rv, ut, vt, winv, wvt, uwvt, atai};
    for (double** mtx : all) {
        for (int i = 0; i < 3; i++) free(mtx[i]);
        free(mtx);
    }
#undef A
#undef V
#undef W
#undef RV
}

// Working matrices allocated once in main and overwritten for each pair, so nothing in them
// outlives a fit except mse.
double **onemat, **twomat, **oneres, **twores, **onevec, **twovec, **trix, **unknowns, **bcantrix,
    **bmaptrix, **diffb, **ata, **atrans, **atobs, **atainverse, **mse;

// Least squares through the normal equations: unk = inverse(A'A) * A'b, with 4 cnt equations and
// three unknowns.
void lsq(double** a, double** b, double** unk, int cnt) {
    int num_n = 4 * cnt;
    printf("cnt = %d\n", cnt);
    transpose(num_n, 3, a, atrans);
    matrix_mult(3, num_n, 1, atrans, b, atobs);
    for (int i = 0; i < 3; i++) printf("atobs[i][j] = %lf\n", atobs[i][0]);
    matrix_mult(3, num_n, 3, atrans, a, ata);
    // svdcmp overwrites its argument, so it gets a copy and ata remains for printing.
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) atainverse[i][j] = ata[i][j];
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) printf("ata[i][j] = %lf\n", ata[i][j]);
    svdcmp(atainverse, 3, 3);
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 3; j++) printf("atainverse[i][j] = %lf\n", atainverse[i][j]);
    matrix_mult(3, 3, 1, atainverse, atobs, unk);
    // Results within 1e-6 of zero, the scale included, are set to exactly 0.
    for (int i = 0; i < 3; i++)
        if (fabs(unk[i][0]) < 1e-6) unk[i][0] = 0.0;
}

// Lays the coefficients out in the row order of amatrix: index 2 fills rows 8 to 11 with its a, b,
// c and d.
void bmatmap(double** bm, double* aa, double* bb, double* cc, double* dd, int cnt) {
    for (int io = 0; io < cnt; io++) {
        bm[4 * io][0] = aa[io];
        bm[4 * io + 1][0] = bb[io];
        bm[4 * io + 2][0] = cc[io];
        bm[4 * io + 3][0] = dd[io];
    }
}

// Applies the current scale, rotation and phase shift to the candidate's coefficients. The scale
// multiplies the finished sum; spreading it over the terms could change the rounding.
void bmatcan(double** bc, double* a, double* b, double* c, double* d, int cnt) {
    double s = sc0;
    for (int k = 0; k < cnt; k++) {
        double kk = k + 1;
        int m = 4 * k + 4;
        double C = cos(teta0), S = sin(teta0), Cn = cos(kk * deltat0), Sn = sin(kk * deltat0);
        bc[m - 4][0] = (a[k] * C * Cn + b[k] * C * Sn + -(c[k] * S * Cn) + -(d[k] * S * Sn)) * s;
        bc[m - 3][0] = (b[k] * C * Cn + -(a[k] * C * Sn) + -(d[k] * S * Cn) + c[k] * S * Sn) * s;
        bc[m - 2][0] = (c[k] * C * Cn + d[k] * C * Sn + a[k] * S * Cn + b[k] * S * Sn) * s;
        bc[m - 1][0] = (d[k] * C * Cn + -(c[k] * C * Sn) + b[k] * S * Cn + -(a[k] * S * Sn)) * s;
    }
}

// Uses the same row order as bmatmap, so row r here and row r there form one equation. m - 4 is
// 4k, the first row of harmonic k.
void amatrix(double** t, double* a, double* b, double* c, double* d, int cnt) {
    printf("updated values ina scale = %lf theta=%lf phaseshift=%lf\n", sc0, teta0, deltat0);
    printf("cos teta0=%lf\n", cos(teta0));
    double s = sc0;
    for (int k = 0; k < cnt; k++) {
        double n = k + 1;
        int m = 4 * k + 4;
        double C = cos(teta0), S = sin(teta0), Cn = cos(n * deltat0), Sn = sin(n * deltat0);
        double A_ = a[k], B = b[k], Cc = c[k], D = d[k];
        t[m - 4][0] = A_ * C * Cn + B * C * Sn + -(Cc * S * Cn) + -(D * S * Sn);
        t[m - 4][1] = -(s * A_ * S * Cn) + -(s * B * S * Sn) + -(s * Cc * C * Cn) + -(s * D * C * Sn);
        t[m - 4][2] = -(n * s * A_ * C * Sn) + n * s * B * C * Cn + n * s * Cc * S * Sn + -(n * s * D * S * Cn);
        t[m - 3][0] = B * C * Cn + -(A_ * C * Sn) + -(D * S * Cn) + Cc * S * Sn;
        t[m - 3][1] = -(s * B * S * Cn) + s * A_ * S * Sn + -(s * D * C * Cn) + s * Cc * C * Sn;
        t[m - 3][2] = -(n * s * B * C * Sn) + -(n * s * A_ * C * Cn) + n * s * D * S * Sn + n * s * Cc * S * Cn;
        t[m - 2][0] = Cc * C * Cn + D * C * Sn + A_ * S * Cn + B * S * Sn;
        t[m - 2][1] = -(s * Cc * S * Cn) + -(s * D * S * Sn) + s * A_ * C * Cn + s * B * C * Sn;
        t[m - 2][2] = -(n * s * Cc * C * Sn) + n * s * D * C * Cn + -(n * s * A_ * S * Sn) + n * s * B * S * Cn;
        t[m - 1][0] = D * C * Cn + -(Cc * C * Sn) + B * S * Cn + -(A_ * S * Sn);
        t[m - 1][1] = -(s * D * S * Cn) + s * Cc * S * Sn + s * B * C * Cn + -(s * A_ * C * Sn);
        t[m - 1][2] = -(n * s * D * C * Sn) + -(n * s * Cc * C * Cn) + -(n * s * B * S * Sn) + -(n * s * A_ * S * Cn);
    }
}

// Works in steps of pi and only beyond two pi: 7.0 becomes about 3.858, while 5.0 is returned as
// it is. The negated test also returns NaN at once.
double normalise_angle(double x) {
    const double tp = 6.283185307179586, p = 3.141592653589793;
    if (!(fabs(x) > tp)) return x;
    if (x > tp)
        while (x > tp) x -= p;
    else
        while (x < -tp) x += p;
    return x;
}

double dist(pt p1, pt p2) { return sqrt((p1.x - p2.x) * (p1.x - p2.x) + (p1.y - p2.y) * (p1.y - p2.y)); }

// Replaces each outline by 256 samples at steps of 1/256 of its length. Sample 0 is the first
// point, and sample 255 repeats it with the full length as its distance.
void resample(plist& L) {
    // A separate buffer is needed because the walk still reads the points that the samples will
    // replace.
    static pt samples[NSAMP];
    for (int i = 0; i < L.num_poly; i++) {
        poly& P = L.list[i];
        double total = 0.0;
        for (int j = 0; j < P.num_points - 1; j++) total += dist(P.points[j], P.points[j + 1]);
        printf("number_of_sample points = %d  \n", 256);
        double sd = total / 256;
        samples[0] = P.points[0];
        samples[0].distance = 0;
        for (int j = 1; j < 255; j++) {
            int l = 0, r = 1;
            pt p1 = P.points[l], p2 = P.points[r];
            double csd = dist(p1, p2);
            double sdist = j * sd;
            while (sdist > csd) {
                // On the last segment the indices stay put, so rounding in the summed lengths
                // cannot carry r past the end.
                if (r < P.num_points - 1) {
                    l++;
                    r++;
                }
                p1 = P.points[l];
                p2 = P.points[r];
                csd += dist(p1, p2);
            }
            double tcsd = dist(p1, p2);
            // t is first the part of the segment still ahead. With segments of 3 and 4 and a
            // target of 4, csd is 7, so t = 3/4 and then 1/4 of the way from p1.
            double t = (csd - sdist) / tcsd;
            t = 1 - t;
            samples[j].x = p1.x + (p2.x - p1.x) * t;
            samples[j].y = p1.y + (p2.y - p1.y) * t;
            samples[j].distance = sdist;
        }
        samples[255] = samples[0];
        samples[255].distance = total;
        for (int j = 0; j < 256; j++) P.points[j] = samples[j];
        P.num_points = 256;
        for (int k = 0; k < P.num_points; k++) fprintf(fx, "%lf %lf\n", P.points[k].x, P.points[k].y);
    }
}

// Computes one coordinate's series, x for ix 0 and y otherwise, then sums it back at each sample
// for out1.dat.
void fourier(double* a, double* b, pt* y, double* a0, int ix, int num_pts) {
    static double s[MAXH];
    int n = num_pts / 2;
    double rr = num_pts, pi = acos(-1.0);
    *a0 = 0;
    // The last sample repeats the first, so the average leaves it out and divides by num_pts - 1.
    for (int k = 0; k < num_pts - 1; k++) *a0 += (1 / (rr - 1)) * (ix == 0 ? y[k].x : y[k].y);
    fprintf(fout1, "a0=%lf\n", *a0);
    for (int i = 0; i < n; i++) {
        int m = i + 1;
        a[i] = 0;
        b[i] = 0;
        // Angles are centred on the middle sample: with 256 points, iii = 0 is sample 128, where
        // the phase is zero.
        for (int iii = -n; iii < n; iii++) {
            double th = 2 * pi * m * iii / rr;
            double v = ix == 0 ? y[n + iii].x : y[n + iii].y;
            a[i] += cos(th) * v;
            b[i] += sin(th) * v;
        }
        a[i] /= rr;
        b[i] /= rr;
    }
    for (int iii = -n; iii < n; iii++) {
        double acc = *a0;
        for (int i = 0; i < n; i++) {
            double th = 2 * pi * (i + 1) * iii / rr;
            // The coefficients were divided by the full count, so the factor 2 belongs here.
            acc += 2 * (a[i] * cos(th) + b[i] * sin(th));
        }
        s[n + iii] = acc;
    }
    for (int iii = -n; iii < n; iii++) fprintf(fout1, "s=%lf  iii=%d\n", s[n + iii], iii);
}

// Candidates go before maps, which fixes the order in out1.dat. Only the first pass lists the map
// coefficients.
void harmonics(bool listing) {
    for (int i = 0; i < cans.num_poly; i++) {
        poly& P = cans.list[i];
        P.harmonic_count = P.num_points / 2;
        fourier(P.harmonic.a, P.harmonic.b, P.points, &P.harmonic.a0, 0, P.num_points);
        fourier(P.harmonic.c, P.harmonic.d, P.points, &P.harmonic.c0, 1, P.num_points);
    }
    for (int i = 0; i < maps.num_poly; i++) {
        poly& P = maps.list[i];
        P.harmonic_count = P.num_points / 2;
        fourier(P.harmonic.a, P.harmonic.b, P.points, &P.harmonic.a0, 0, P.num_points);
        fourier(P.harmonic.c, P.harmonic.d, P.points, &P.harmonic.c0, 1, P.num_points);
        if (!listing) continue;
        harm& H = P.harmonic;
        printf("map x harmonic a0=%lf\n", H.a0);
        fprintf(fa, "%lf\n", H.a0);
        // The average has no sine part; the zero keeps b.dat level with a.dat, line for line.
        fprintf(fb, "%lf\n", 0.0);
        for (int j = 0; j < P.harmonic_count; j++) {
            printf("a[j]=%lf   b[j]=%lf \n", H.a[j], H.b[j]);
            fprintf(fa, "%lf\n", H.a[j]);
            fprintf(fb, "%lf\n", H.b[j]);
        }
        printf("map y harmonic c0=%lf\n", H.c0);
        fprintf(fc, "%lf\n", H.c0);
        fprintf(fd, "%lf\n", 0.0);
        for (int j = 0; j < P.harmonic_count; j++) {
            printf("c[j]=%lf   d[j]=%lf \n", H.c[j], H.d[j]);
            fprintf(fc, "%lf\n", H.c[j]);
            fprintf(fd, "%lf\n", H.d[j]);
        }
    }
}

// Sets up four equations for one harmonic. The unknowns are the scale times cos cos, cos sin, sin
// cos and sin sin of the rotation and the harmonic's phase angle.
void fill(double** M, double** vec, harm& C, harm& Mp, int h) {
    double a = C.a[h], b = C.b[h], c = C.c[h], d = C.d[h];
    M[0][0] = a; M[0][1] = b; M[0][2] = -c; M[0][3] = -d;
    M[1][0] = b; M[1][1] = -a; M[1][2] = -d; M[1][3] = c;
    M[2][0] = c; M[2][1] = d; M[2][2] = a; M[2][3] = b;
    M[3][0] = d; M[3][1] = -c; M[3][2] = b; M[3][3] = -a;
    vec[0][0] = Mp.a[h]; vec[1][0] = Mp.b[h]; vec[2][0] = Mp.c[h]; vec[3][0] = Mp.d[h];
}

void match_pass() {
    // Starts above any plausible error; the indices stay -1 if no pair falls below it.
    double minimum = 1e41;
    int bi = -1, bj = -1;
    for (int i = 0; i < cans.num_poly; i++)
        for (int j = 0; j < maps.num_poly; j++) {
            harm& C = cans.list[i].harmonic;
            harm& M = maps.list[j].harmonic;
            double deltax = C.a0 - M.a0, deltay = C.c0 - M.c0;
            printf("\n");
            printf("dx=%lf\n", deltax);
            printf("dx=%lf\n", deltay);
            printf("\n");
            fill(onemat, onevec, C, M, 0);
            inverse(4, onemat);
            matrix_mult(4, 4, 1, onemat, onevec, oneres);
            fill(twomat, twovec, C, M, 1);
            inverse(4, twomat);
            matrix_mult(4, 4, 1, twomat, twovec, twores);
            // By the angle sum formulas, c1 and s1 are the scale times the cosine and sine of
            // rotation + phase; c2 and s2 use rotation + 2 phase.
            double c1 = oneres[0][0] - oneres[3][0], s1 = oneres[1][0] + oneres[2][0];
            double c2 = twores[0][0] - twores[3][0], s2 = twores[1][0] + twores[2][0];
            sc0 = sqrt(c1 * c1 + s1 * s1);
            // If the two sums are 0.3 and 0.5, the rotation is 0.6 - 0.5 = 0.1 and the phase shift
            // 0.5 - 0.3 = 0.2.
            teta0 = 2 * atan(s1 / c1) - atan(s2 / c2);
            deltat0 = atan(s2 / c2) - atan(s1 / c1);
            teta0 = normalise_angle(teta0);
            deltat0 = normalise_angle(deltat0);
            printf("initial values scale = %lf theta=%lf phaseshift=%lf\n", sc0, teta0, deltat0);
            int cnt = cans.list[i].harmonic_count;
            bmatmap(bmaptrix, M.a, M.b, M.c, M.d, cnt);
            // The number of rounds is fixed, with no convergence test, so the trace has the same
            // length for each pair.
            for (int it = 0; it < 16; it++) {
                amatrix(trix, C.a, C.b, C.c, C.d, cnt);
                printf("b[0][0]=%lf b[1][0]=%lf\n", bmaptrix[0][0], bmaptrix[1][0]);
                printf("a[0][0]=%lf a[1][0]=%lf\n", trix[0][0], trix[1][0]);
                lsq(trix, bmaptrix, unknowns, cnt);
                // The solution replaces the parameters; it is not added to them. The next amatrix
                // call reads these globals.
                sc0 = unknowns[0][0];
                teta0 = unknowns[1][0];
                deltat0 = unknowns[2][0];
                teta0 = normalise_angle(teta0);
                deltat0 = normalise_angle(deltat0);
                printf("updated values scale = %lf theta=%lf phaseshift=%lf\n", sc0, teta0, deltat0);
            }
            bmatcan(bcantrix, C.a, C.b, C.c, C.d, cnt);
            teta0 = normalise_angle(teta0);
            deltat0 = normalise_angle(deltat0);
            printf("adjusted values scale = %lf theta=%lf phaseshift=%lf\n", sc0, teta0, deltat0);
            for (int r = 0; r < 4 * cnt; r++) diffb[r][0] = bmaptrix[r][0] - bcantrix[r][0];
            for (int r = 0; r < 4 * cnt; r++) diffb[r][0] = diffb[r][0] * diffb[r][0];
            // The four coefficient kinds are summed apart and joined in a fixed order, since one
            // running sum could round differently.
            double a1 = 0, b1 = 0, cc1 = 0, d1 = 0;
            for (int k = 0; k < cnt; k++) {
                a1 += diffb[4 * k][0];
                b1 += diffb[4 * k + 1][0];
                cc1 += diffb[4 * k + 2][0];
                d1 += diffb[4 * k + 3][0];
            }
            mse[i][j] = (((a1 + b1) + cc1) + d1) / 2.0;
            printf("mean squared error for cand obj%d and map obj%d is %lf\n", i, j, mse[i][j]);
            // The strict comparison keeps the earlier pair on a tie, and a NaN error is never
            // chosen.
            if (mse[i][j] < minimum) {
                minimum = mse[i][j];
                bi = i;
                bj = j;
            }
        }
    printf("min mean squared error is cand obj%d and map obj%d at %lf\n", bi, bj, minimum);
}

char line[1 << 20];

// Expects the outline count, then for each outline its point count and one point per line. Counts
// must fit MAXP and MAXPTS.
void load(plist& L, const char* name) {
    FILE* f = fopen(name, "r");
    if (!f) {
        printf("error opening map element file %s\n", name);
        exit(1);
    }
    fgets(line, sizeof line, f);
    L.num_poly = atoi(line);
    double x = 0, y = 0;
    for (int j = 0; j < L.num_poly; j++) {
        fgets(line, sizeof line, f);
        L.list[j].num_points = atoi(line);
        for (int i = 0; i < L.list[j].num_points; i++) {
            fgets(line, sizeof line, f);
            sscanf(line, " %lf %lf", &x, &y);
            L.list[j].points[i] = pt{x, y, 1.0, 0.0};
        }
    }
    fclose(f);
}

// Resampling maps first fixes the order in x.dat. harmonics needs the samples, and match_pass
// needs the coefficients.
void pass(bool listing) {
    resample(maps);
    resample(cans);
    harmonics(listing);
    match_pass();
}

}  // namespace

int main() {
    onemat = dmatrix(0, 4, 0, 4);
    twomat = dmatrix(0, 4, 0, 4);
    oneres = dmatrix(0, 4, 0, 1);
    twores = dmatrix(0, 4, 0, 1);
    onevec = dmatrix(0, 4, 0, 1);
    twovec = dmatrix(0, 4, 0, 1);
    // A fit uses 4 * 128 = 512 rows after resampling, well within this size.
    trix = dmatrix(0, 10000, 0, 3);
    unknowns = dmatrix(0, 4, 0, 1);
    bcantrix = dmatrix(0, 10000, 0, 3);
    bmaptrix = dmatrix(0, 10000, 0, 3);
    diffb = dmatrix(0, 10000, 0, 3);
    ata = dmatrix(0, 3, 0, 3);
    atrans = dmatrix(0, 3, 0, 10000);
    atobs = dmatrix(0, 3, 0, 1);
    atainverse = dmatrix(0, 3, 0, 3);
    mse = dmatrix(0, 40, 0, 40);
    fb = fopen("b.dat", "w");
    fa = fopen("a.dat", "w");
    fc = fopen("c.dat", "w");
    fd = fopen("d.dat", "w");
    fout = fopen("out.dat", "w");
    fout1 = fopen("out1.dat", "w");
    fx = fopen("x.dat", "w");
    fy = fopen("y.dat", "w");
    static char mapname[4096], canname[4096];
    printf("please enter the name of the mapfile\n");
    if (!fgets(mapname, sizeof mapname, stdin)) return 1;
    // Cuts the name at the first line ending, or leaves it whole if there is none.
    mapname[strcspn(mapname, "\r\n")] = 0;
    load(maps, mapname);
    printf("please enter the name of the canfile\n");
    if (!fgets(canname, sizeof canname, stdin)) return 1;
    canname[strcspn(canname, "\r\n")] = 0;
    load(cans, canname);
    pass(true);
    // resample overwrote the points in both lists, so the second pass reads the files again, with
    // the roles swapped.
    load(maps, canname);
    load(cans, mapname);
    pass(false);
    printf("end of program\n");
    return 0;
}
