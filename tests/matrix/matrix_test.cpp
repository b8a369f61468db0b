// Row-table matrices: storage, product, transpose, difference, inversion.
#include "matrix/matrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/fdmatch_error.h"
#include "common/console_capture.h"
#include "common/double_bits.h"

using namespace fdmatch;

namespace {

using rows = std::vector<std::vector<double>>;

// Copies the listed rows into a new matrix, counting from 0. The upper bounds passed to dmatrix
// are the sizes, not the last indexes, which leaves a spare column at index `columns`. A row may
// be shorter than that, and its remaining entries are not set here; a longer row would run past
// its storage.
row_matrix make(const rows& values, int columns) {
    row_matrix m = dmatrix(0, static_cast<int>(values.size()), 0, columns);
    for (std::size_t i = 0; i < values.size(); ++i)
        for (std::size_t j = 0; j < values[i].size(); ++j) m[static_cast<int>(i)][j] = values[i][j];
    return m;
}

TEST(dmatrix, rows_and_columns_of_the_request_hold_their_values) {
    // The upper bounds act as counts: rows 0 to 3 and column 0 are the matrix proper, and column 1
    // is the spare.
    row_matrix m = dmatrix(0, 4, 0, 1);
    for (int i = 0; i < 4; ++i) m[i][0] = 10.0 + i;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m[i][0], 10.0 + i);
    // The last column of each row block is spare, and usable.
    m[3][1] = -1.0;
    EXPECT_EQ(m[3][1], -1.0);
}

TEST(dmatrix, a_moved_matrix_keeps_its_rows_and_leaves_the_source_empty) {
    row_matrix m = dmatrix(0, 3, 0, 3);
    m[2][2] = 5.0;
    // Keeping the row table's address shows that the move hands over the same storage instead of
    // copying it.
    double** before = m.rows();
    row_matrix n = std::move(m);
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(n.rows(), before);
    EXPECT_EQ(n[2][2], 5.0);
    // Here the target already owns a smaller matrix. Index [2][2] lies outside that one, so
    // reading 5.0 shows that the assignment took over the source's rows.
    row_matrix o = dmatrix(0, 1, 0, 1);
    o = std::move(n);
    EXPECT_EQ(o[2][2], 5.0);
}

TEST(dmatrix, refuses_a_row_range_that_runs_backwards) {
    try {
        row_matrix m = dmatrix(0, -2, 0, 3);
        // Reached only if dmatrix returns; an exception of another type also fails the test,
        // because the handler does not match it.
        FAIL() << "no error";
    } catch (const fdmatch_error& e) {
        EXPECT_STREQ(e.what(), "error allocating in dmatrix\n");
    }
}

// a is m by n, b is n by p and expected is m by p.
struct product_case {
    const char* name;
    int m, n, p;
    rows a, b, expected;
};

TEST(matrix_mult, products_of_the_table) {
    // In the first case 1*5 + 2*6 = 17 and 3*5 + 4*6 = 39. With n = 0 there is nothing to sum, so
    // each entry is the sum's starting value, zero.
    const product_case cases[] = {
        {"column", 2, 2, 1, {{1, 2}, {3, 4}}, {{5}, {6}}, {{17}, {39}}},
        {"square", 2, 2, 2, {{1, 2}, {3, 4}}, {{0, 1}, {1, 0}}, {{2, 1}, {4, 3}}},
        {"row_by_column", 1, 3, 1, {{1, 2, 3}}, {{4}, {5}, {6}}, {{32}}},
        {"empty_inner_extent_gives_zeros", 2, 0, 3, {{}, {}}, {}, {{0, 0, 0}, {0, 0, 0}}},
        // The sum starts at +0, so a lone -0 product comes out as +0.
        {"negative_zero_product_gives_positive_zero", 1, 1, 1, {{-0.0}}, {{1}}, {{0.0}}},
    };
    for (const product_case& c : cases) {
        SCOPED_TRACE(c.name);
        row_matrix a = make(c.a, 4);
        // Sized 4 by 4 whatever the case lists: the empty inner extent gives b no rows, and make
        // would size the table from that count.
        row_matrix b = dmatrix(0, 4, 0, 4);
        for (std::size_t i = 0; i < c.b.size(); ++i)
            for (std::size_t j = 0; j < c.b[i].size(); ++j) b[static_cast<int>(i)][j] = c.b[i][j];
        row_matrix out = dmatrix(0, 4, 0, 4);
        // The storage is larger than any product in the table, and the 99s mark entries that
        // matrix_mult must leave alone.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) out[i][j] = 99.0;
        matrix_mult(c.m, c.n, c.p, a, b, out);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j) {
                // Only the first m rows and p columns belong to the product. For the column case
                // these are out[0][0] and out[1][0]; the other fourteen entries must still be 99.
                const bool inside = i < c.m && j < c.p;
                const double want = inside ? c.expected[i][j] : 99.0;
                EXPECT_TRUE(same_bits(out[i][j], want)) << "at " << i << "," << j;
            }
    }
}

// NaN told apart by their payloads: which operand's NaN an entry carries is
// chosen in the code, not left to the compiler's registers.
double tagged_nan(int tag, bool negative) {
    // The tag goes into the low bits of a quiet NaN, so it must not be negative, or it would
    // borrow from the bits that make the value a NaN. tagged_nan(2, true) has the bits
    // 0xfff8000000000002.
    return from_bits((negative ? 0xfff8000000000000ull : 0x7ff8000000000000ull) + tag);
}

TEST(matrix_mult, a_nan_entry_carries_the_nan_of_its_first_nan_product) {
    // The four differ in payload and not all have the same sign, so same_bits can tell exactly
    // which operand came through.
    const double n1 = tagged_nan(1, false), n2 = tagged_nan(2, true), n3 = tagged_nan(3, true);
    const double n4 = tagged_nan(4, false);
    // At run time: a compiler may fold inf - inf into a NaN of its own sign.
    const volatile double infinity = INFINITY;
    const double inf = infinity;
    const double processor_nan = infinity - infinity;
    struct nan_case {
        const char* name;
        rows a, b;
        double expected;
    } cases[] = {
        // Both factors NaN: the right one's.
        {"right_factor_of_two_nan", {{n1, 1}}, {{n2}, {1}}, n2},
        {"left_factor_when_alone", {{n1, 1}}, {{2}, {1}}, n1},
        {"right_factor_when_alone", {{3, 1}}, {{n2}, {1}}, n2},
        // The first NaN product is kept whatever follows.
        {"first_nan_product_kept", {{1, n3, n1}}, {{2}, {n4}, {n2}}, n4},
        {"later_products_do_not_replace_it", {{n1, n3}}, {{1}, {n2}}, n1},
        // Infinities of opposite sign meet in the sum: the processor's NaN.
        {"opposite_infinities", {{inf, inf, n1}}, {{1}, {-1}, {1}}, processor_nan},
    };
    // Each case multiplies one row by one column, so out[0][0] is a single sum. In
    // first_nan_product_kept the products are 1*2 = 2, then n3*n4, which gives its right factor
    // n4, then n1*n2, which gives n2; the sum stays at n4. In opposite_infinities the sum is
    // already NaN when the n1 product arrives.
    for (const nan_case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.a[0].size());
        row_matrix a = make(c.a, n);
        row_matrix b = make(c.b, 1);
        row_matrix out = dmatrix(0, 1, 0, 1);
        matrix_mult(1, n, 1, a, b, out);
        EXPECT_TRUE(same_bits(out[0][0], c.expected));
    }
}

TEST(matrix_mult, writes_nothing_when_the_result_has_no_rows_or_columns) {
    row_matrix a = make({{1, 2}, {3, 4}}, 2);
    // The 7s would show any write. The first call asks for no rows (m = 0), the second for no
    // columns (p = 0), while the other extents stay at 2.
    row_matrix out = make({{7, 7}, {7, 7}}, 2);
    matrix_mult(0, 2, 2, a, a, out);
    matrix_mult(2, 2, 0, a, a, out);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) EXPECT_EQ(out[i][j], 7.0);
}

TEST(transpose, a_row_becomes_a_column) {
    row_matrix a = make({{1, 2, 3}}, 3);
    row_matrix at = dmatrix(0, 3, 0, 1);
    // The extents are those of the source, 1 by 3, so the target needs three rows and one column.
    transpose(1, 3, a, at);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(at[i][0], i + 1.0);
}

struct inverse_case {
    const char* name;
    rows matrix;
    rows expected;  // empty: checked by M * M^-1 = I alone
    double tolerance;
};

TEST(inverse, inverts_in_place_without_pivoting) {
    // For two_by_two the determinant is 4*6 - 7*2 = 10, which gives 6/10 = 0.6 and -7/10 = -0.7 in
    // the first row. Where the expected table is empty, only the product check below applies.
    const inverse_case cases[] = {
        {"two_by_two", {{4, 7}, {2, 6}}, {{0.6, -0.7}, {-0.2, 0.4}}, 1e-15},
        {"diagonal", {{2, 0}, {0, 4}}, {{0.5, 0}, {0, 0.25}}, 0},
        {"tridiagonal",
         {{2, -1, 0}, {-1, 2, -1}, {0, -1, 2}},
         {{0.75, 0.5, 0.25}, {0.5, 1, 0.5}, {0.25, 0.5, 0.75}},
         1e-15},
        // The shape of a harmonic's closed-form system: a scaled rotation.
        {"harmonic_system",
         {{0.8, 0.3, -0.5, -0.2}, {0.3, -0.8, -0.2, 0.5}, {0.5, 0.2, 0.8, 0.3}, {0.2, -0.5, 0.3, -0.8}},
         {},
         1e-14},
        {"general", {{3, 1, 2}, {1, 4, 1}, {2, 1, 5}}, {}, 1e-14},
    };
    for (const inverse_case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.matrix.size());
        // inverse overwrites its argument, so the input is kept in a second matrix for the product
        // check.
        row_matrix original = make(c.matrix, n);
        row_matrix inv = make(c.matrix, n);
        inverse(n, inv);
        if (!c.expected.empty()) {
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j)
                    EXPECT_TRUE(near_relative(inv[i][j], c.expected[i][j], c.tolerance))
                        << "at " << i << "," << j;
        }
        row_matrix product = dmatrix(0, n, 0, n);
        matrix_mult(n, n, n, original, inv, product);
        // The added 1e-15 leaves room for rounding in the multiplication even where the case's own
        // tolerance is 0. Off the diagonal the expected value is 0, so near_relative compares the
        // absolute error there.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j)
                EXPECT_TRUE(near_relative(product[i][j], i == j ? 1.0 : 0.0, c.tolerance + 1e-15))
                    << "A * A^-1 at " << i << "," << j;
    }
}

TEST(inverse, leaves_rows_clear_in_the_pivot_column_untouched) {
    // Each row already holds a zero in the other row's pivot column. The checks compare bits
    // because -0.0 == 0.0 is true and EXPECT_EQ would miss a changed sign.
    row_matrix m = make({{2, 0}, {0, 4}}, 2);
    inverse(2, m);
    // Eliminating with a zero multiplier would have written -0 here.
    EXPECT_TRUE(same_bits(m[0][1], 0.0));
    EXPECT_TRUE(same_bits(m[1][0], 0.0));
}

TEST(inverse, a_zero_first_pivot_spreads_nan_silently) {
    console_capture out;
    row_matrix m = make({{0, 1}, {1, 0}}, 2);
    inverse(2, m);
    int nans = 0;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) nans += std::isnan(m[i][j]) ? 1 : 0;
    // Together with the check of m[1][1] below, which finds a number, this count fixes the place
    // of the NaNs: the other three entries.
    EXPECT_EQ(nans, 3);
    // The second pivot is -inf, whose reciprocal is -0.
    EXPECT_TRUE(same_bits(m[1][1], -0.0));
    EXPECT_EQ(out.text(), "");
}

}  // namespace
