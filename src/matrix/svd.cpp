// Golub-Reinsch singular value decomposition of a small matrix, and the
// pseudo-inverse V W+ U^T built from it.
//
// The decomposition numbers rows and columns from 1, as the algorithm is
// usually stated; position p lives at index p - 1. Sums start at 0.0 and run
// upward, and every product keeps the operand order of the algorithm, since
// both printed matrices must come out the same to the last digit.
#include "matrix/svd.h"

#include <cmath>

namespace fdmatch {


namespace {

constexpr double TINY = 1e-6;       // entries and singular values below count as 0
constexpr int MAX_ITERATIONS = 30;  // QR steps per singular value
constexpr int WORK_SIZE = 3;

double dmax(double x, double y) { return x > y ? x : y; }

// sqrt(p^2 + q^2) without overflow; ties take the second branch.
double pythag(double p, double q) {
    const double at = std::fabs(p);
    const double bt = std::fabs(q);
    if (at > bt) {
        const double ct = bt / at;
        return at * std::sqrt(1.0 + ct * ct);
    }
    if (at == 0.0 && bt == 0.0) return 0.0;
    const double ct = at / bt;
    return bt * std::sqrt(1.0 + ct * ct);
}

// first := c first + s second, second := c second - s first. The products
// are written value first: with NaN in both factors the operand order decides
// the sign of the NaN that reaches the printed matrices.
void rotate(double& first, double& second, double c, double s) {
    const double p = first;
    const double q = second;
    first = p * c + q * s;
    second = q * c - p * s;
}

// A negligible value leaves the norm of the bidiagonal form unchanged when
// added to it.
bool negligible(double x, double anorm) { return std::fabs(x) + anorm == anorm; }

bool every_entry_nan(double* const* a, int m, int n) {
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
            if (!std::isnan(a[i][j])) return false;
    return true;
}

// The decomposition of a square matrix of NaN alone. Nothing is negligible,
// so every singular value but the first takes all its QR steps, and every
// value made is NaN. Which of two NaN operands an operation passes on is the
// machine code's choice, one compiler's and not another's, so the NaN are
// placed here as the listings have always shown them: U W V^T carries the
// first entry's NaN throughout, and column j of the pseudo-inverse the NaN
// of row j's first entry.
void nan_decomposition(double* const* a, int n, svd_workspace& ws, svd_trace* trace) {
    double* const* atai = ws.atai;
    if (trace != nullptr) {
        for (int k = n; k > 1; --k) trace->svd_no_convergence();
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) ws.uwvt[i][j] = a[0][0];
        trace->svd_reconstruction(ws.uwvt, n);
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) atai[i][j] = a[j][0];
    if (trace != nullptr) trace->svd_pseudo_inverse(atai, n);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a[i][j] = atai[i][j];
}

}  // namespace

svd_workspace::svd_workspace()
    : w(dmatrix(0, WORK_SIZE, 0, WORK_SIZE)),
      v(dmatrix(0, WORK_SIZE, 0, WORK_SIZE)),
      rv1(dmatrix(0, WORK_SIZE, 0, 1)),
      ut(dmatrix(0, WORK_SIZE, 0, WORK_SIZE)),
      vt(dmatrix(0, WORK_SIZE, 0, WORK_SIZE)),
      winv(dmatrix(0, WORK_SIZE, 0, WORK_SIZE)),
      wvt(dmatrix(0, WORK_SIZE, 0, WORK_SIZE)),
      uwvt(dmatrix(0, WORK_SIZE, 0, WORK_SIZE)),
      atai(dmatrix(0, WORK_SIZE, 0, WORK_SIZE)) {}

namespace {

// The decomposition of an m x n matrix; FIXED, when not 0, is both m and n
// known when compiled, so that the loops over rows and columns unroll. The
// operations and their order are the same either way.
template <int FIXED>
void decompose(double* const* a, int given_m, int given_n, svd_workspace& ws, svd_trace* trace) {
    const int m = FIXED != 0 ? FIXED : given_m;
    const int n = FIXED != 0 ? FIXED : given_n;
    double* const* w = ws.w;
    double* const* v = ws.v;
    double* const* rv1 = ws.rv1;

    auto A = [a](int i, int j) -> double& { return a[i - 1][j - 1]; };
    auto V = [v](int i, int j) -> double& { return v[i - 1][j - 1]; };
    auto W = [w](int i) -> double& { return w[i - 1][i - 1]; };
    auto RV1 = [rv1](int i) -> double& { return rv1[i - 1][0]; };

    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) w[i][j] = 0.0;

    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
            if (std::fabs(a[i][j]) < TINY) a[i][j] = 0.0;

    // Householder reduction to upper bidiagonal form: w holds the diagonal,
    // rv1 the superdiagonal (rv1 of position 1 is 0).
    double anorm = 0.0;
    RV1(1) = 0.0;
    for (int i = 1; i <= n; ++i) {
        const int l = i + 1;

        double col_scale = 0.0;
        double col_g = 0.0;
        if (i <= m) {
            for (int k = i; k <= m; ++k) col_scale += std::fabs(A(k, i));
            if (col_scale != 0.0) {
                for (int k = i; k <= m; ++k) A(k, i) = A(k, i) / col_scale;
                double s = 0.0;
                for (int k = i; k <= m; ++k) s += A(k, i) * A(k, i);
                const double f = A(i, i);
                col_g = f > 0 ? -std::sqrt(s) : std::sqrt(s);
                const double h = f * col_g - s;
                A(i, i) = f - col_g;
                for (int j = l; j <= n; ++j) {
                    double dot = 0.0;
                    for (int k = i; k <= m; ++k) dot += A(k, i) * A(k, j);
                    const double factor = dot / h;
                    for (int k = i; k <= m; ++k) A(k, j) += factor * A(k, i);
                }
                for (int k = i; k <= m; ++k) A(k, i) = A(k, i) * col_scale;
            }
        }
        W(i) = col_scale * col_g;

        double row_scale = 0.0;
        double row_g = 0.0;
        if (i <= m && i < n) {
            for (int k = l; k <= n; ++k) row_scale += std::fabs(A(i, k));
            if (row_scale != 0.0) {
                for (int k = l; k <= n; ++k) A(i, k) = A(i, k) / row_scale;
                double s = 0.0;
                for (int k = l; k <= n; ++k) s += A(i, k) * A(i, k);
                const double f = A(i, l);
                row_g = f > 0 ? -std::sqrt(s) : std::sqrt(s);
                const double h = f * row_g - s;
                A(i, l) = f - row_g;
                // rv1 of positions l .. n is free until the next reduction
                // step, so the scaled reflector is parked there.
                for (int k = l; k <= n; ++k) RV1(k) = A(i, k) / h;
                if (i < m) {
                    for (int j = l; j <= m; ++j) {
                        double dot = 0.0;
                        for (int k = l; k <= n; ++k) dot += A(j, k) * A(i, k);
                        for (int k = l; k <= n; ++k) A(j, k) += dot * RV1(k);
                    }
                }
                for (int k = l; k <= n; ++k) A(i, k) = A(i, k) * row_scale;
            }
        }
        anorm = dmax(anorm, std::fabs(W(i)) + std::fabs(RV1(i)));
        if (i < n) RV1(l) = row_scale * row_g;
    }

    // Right-hand transformations, accumulated into V.
    for (int i = n; i >= 1; --i) {
        if (i < n) {
            const int l = i + 1;
            const double g = RV1(l);
            if (g != 0.0) {
                // Two divisions rather than one product keep a tiny a(i, l)
                // from underflowing.
                for (int j = l; j <= n; ++j) V(j, i) = (A(i, j) / A(i, l)) / g;
                for (int j = l; j <= n; ++j) {
                    double s = 0.0;
                    for (int k = l; k <= n; ++k) s += A(i, k) * V(k, j);
                    for (int k = l; k <= n; ++k) V(k, j) += s * V(k, i);
                }
            }
            for (int j = l; j <= n; ++j) {
                V(i, j) = 0.0;
                V(j, i) = 0.0;
            }
        }
        V(i, i) = 1.0;
    }

    // Left-hand transformations, accumulated into a, which becomes U.
    for (int i = n; i >= 1; --i) {
        const int l = i + 1;
        double g = W(i);
        for (int j = l; j <= n; ++j) A(i, j) = 0.0;
        if (g != 0.0) {
            g = 1.0 / g;
            for (int j = l; j <= n; ++j) {
                double s = 0.0;
                for (int k = l; k <= m; ++k) s += A(k, i) * A(k, j);
                const double f = (s / A(i, i)) * g;
                for (int k = i; k <= m; ++k) A(k, j) += f * A(k, i);
            }
            for (int j = i; j <= m; ++j) A(j, i) = A(j, i) * g;
        } else {
            for (int j = i; j <= m; ++j) A(j, i) = 0.0;
        }
        A(i, i) = A(i, i) + 1.0;
    }

    // Diagonalisation of the bidiagonal form by implicitly shifted QR.
    for (int k = n; k >= 1; --k) {
        for (int its = 1; its <= MAX_ITERATIONS; ++its) {
            // Split test. rv1 of position 1 is 0, but with NaN or infinite
            // entries nothing is negligible; the test then stops at position 1
            // without cancellation rather than look at a position 0.
            bool cancel = false;
            int l = k;
            for (; l >= 1; --l) {
                if (negligible(RV1(l), anorm)) break;
                if (l == 1) break;
                if (negligible(W(l - 1), anorm)) {
                    cancel = true;
                    break;
                }
            }

            if (cancel) {
                const int nm = l - 1;
                double c = 0.0;
                double s = 1.0;
                for (int i = l; i <= k; ++i) {
                    const double f = s * RV1(i);
                    RV1(i) = c * RV1(i);
                    if (negligible(f, anorm)) break;
                    const double g = W(i);
                    double h = pythag(f, g);
                    W(i) = h;
                    h = 1.0 / h;
                    c = g * h;
                    s = -f * h;
                    for (int j = 1; j <= m; ++j) rotate(A(j, nm), A(j, i), c, s);
                }
            }

            double z = W(k);
            if (l == k) {
                if (z < 0.0) {
                    W(k) = -z;
                    for (int j = 1; j <= n; ++j) V(j, k) = -V(j, k);
                }
                break;
            }
            if (its == MAX_ITERATIONS && trace != nullptr) trace->svd_no_convergence();

            // Shift from the trailing 2 x 2 block.
            double x = W(l);
            const int nm = k - 1;
            double y = W(nm);
            double g = RV1(nm);
            double h = RV1(k);
            double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = pythag(f, 1.0);
            f = ((x - z) * (x + z) + h * ((y / (f > 0.0 ? f + std::fabs(g) : f - std::fabs(g))) - h)) /
                x;

            // QR step: chase the bulge down the bidiagonal.
            double c = 1.0;
            double s = 1.0;
            for (int j = l; j <= nm; ++j) {
                const int i = j + 1;
                g = RV1(i);
                y = W(i);
                h = s * g;
                g = c * g;
                z = pythag(f, h);
                RV1(j) = z;
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y = y * c;
                for (int jj = 1; jj <= n; ++jj) rotate(V(jj, j), V(jj, i), c, s);
                z = pythag(f, h);
                W(j) = z;
                if (z != 0.0) {
                    z = 1.0 / z;
                    c = f * z;
                    s = h * z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                for (int jj = 1; jj <= m; ++jj) rotate(A(jj, j), A(jj, i), c, s);
            }
            RV1(l) = 0.0;
            RV1(k) = f;
            W(k) = x;
        }
    }

    // Pseudo-inverse V W+ U^T, with the reconstruction U W V^T shown first.
    double* const* winv = ws.winv;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) winv[i][j] = 0.0;
    for (int d = 0; d < WORK_SIZE; ++d) {
        winv[d][d] = std::fabs(w[d][d]) < TINY ? 0.0 : 1.0 / w[d][d];
    }

    transpose(m, n, a, ws.ut);
    // The reconstruction is only ever shown, so it is made only to be shown.
    if (trace != nullptr) {
        transpose(n, n, v, ws.vt);
        matrix_mult(n, n, n, w, ws.vt, ws.wvt);
        matrix_mult(n, n, n, a, ws.wvt, ws.uwvt);
        trace->svd_reconstruction(ws.uwvt, n);
    }

    matrix_mult(n, n, n, winv, ws.ut, ws.wvt);
    matrix_mult(n, n, n, v, ws.wvt, ws.atai);
    if (trace != nullptr) trace->svd_pseudo_inverse(ws.atai, n);

    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) a[i][j] = ws.atai[i][j];
}

}  // namespace

void svdcmp(double* const* a, int m, int n, svd_workspace& ws, svd_trace* trace) {
    if (m == WORK_SIZE && n == WORK_SIZE) {
        if (every_entry_nan(a, m, n))
            nan_decomposition(a, n, ws, trace);
        else
            decompose<WORK_SIZE>(a, m, n, ws, trace);
        return;
    }
    decompose<0>(a, m, n, ws, trace);
}

}  // namespace fdmatch
