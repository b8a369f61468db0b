// Minimum-cost one-to-one assignment over sparse shortlists by shortest
// augmenting paths (the Jonker-Volgenant / Hungarian family): candidates are
// placed one at a time, each by a Dijkstra search over reduced costs, so that
// the assignment of the candidates placed so far is always optimal.
#include "catalog/assignment.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <utility>

namespace fdmatch {
namespace {

// With an infinite price for leaving a candidate unmatched, a cost is the pair
// (candidates left unmatched, cost of the edges taken), compared in that
// order: any matching of more candidates beats any of fewer, and the edge
// costs decide among equals. Counts stay exact integers in doubles, and the
// edge costs are added exactly as in the finite case, so no penalty large
// enough to swamp their rounding is ever needed.
struct ranked_cost {
    double unmatched;
    double cost;
};

ranked_cost operator+(ranked_cost a, ranked_cost b) { return {a.unmatched + b.unmatched, a.cost + b.cost}; }
ranked_cost operator-(ranked_cost a, ranked_cost b) { return {a.unmatched - b.unmatched, a.cost - b.cost}; }
bool operator<(ranked_cost a, ranked_cost b) {
    return a.unmatched < b.unmatched || (a.unmatched == b.unmatched && a.cost < b.cost);
}

// Finite price: plain doubles, the unmatched price an ordinary cost.
struct priced_unmatched {
    using cost_type = double;
    double price;
    static double zero() { return 0.0; }
    static double unreached() { return std::numeric_limits<double>::infinity(); }
    static double edge(double cost) { return cost; }
    double unmatched() const { return price; }
};

struct counted_unmatched {
    using cost_type = ranked_cost;
    static ranked_cost zero() { return {0.0, 0.0}; }
    static ranked_cost unreached() {
        return {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    }
    static ranked_cost edge(double cost) { return {0.0, cost}; }
    static ranked_cost unmatched() { return {1.0, 0.0}; }
};

// The shortlists as rows: each candidate's edges, sorted by map index, at most
// one per map (the cheapest), only those worth taking.
struct shortlist_rows {
    std::vector<std::size_t> start;  // candidate i's edges are [start[i], start[i + 1])
    std::vector<std::size_t> map;
    std::vector<double> cost;
};

bool worth_taking(double cost, double unmatched_cost) {
    return std::isfinite(cost) && cost < unmatched_cost;
}

shortlist_rows build_rows(std::size_t candidate_count, std::size_t map_count,
                          const std::vector<assignment_edge>& edges, double unmatched_cost) {
    shortlist_rows rows;
    rows.start.assign(candidate_count + 1, 0);
    for (const assignment_edge& e : edges) {
        if (e.candidate >= candidate_count || e.map >= map_count)
            throw std::invalid_argument("assignment edge index out of range");
        if (worth_taking(e.cost, unmatched_cost)) ++rows.start[e.candidate + 1];
    }
    for (std::size_t i = 0; i < candidate_count; ++i) rows.start[i + 1] += rows.start[i];

    std::vector<std::pair<std::size_t, double>> entries(rows.start.back());
    std::vector<std::size_t> fill(rows.start.begin(), rows.start.end() - 1);
    for (const assignment_edge& e : edges)
        if (worth_taking(e.cost, unmatched_cost)) entries[fill[e.candidate]++] = {e.map, e.cost};

    // Sorting each row makes the answer independent of the edges' order, and
    // puts the cheaper of duplicate edges first so that it is the one kept.
    rows.map.reserve(entries.size());
    rows.cost.reserve(entries.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < candidate_count; ++i) {
        const auto first = entries.begin() + static_cast<std::ptrdiff_t>(rows.start[i]);
        const auto last = entries.begin() + static_cast<std::ptrdiff_t>(rows.start[i + 1]);
        std::sort(first, last);
        rows.start[i] = kept;
        for (auto it = first; it != last; ++it) {
            if (it != first && it->first == (it - 1)->first) continue;
            rows.map.push_back(it->first);
            rows.cost.push_back(it->second);
            ++kept;
        }
    }
    rows.start[candidate_count] = kept;
    return rows;
}

constexpr std::size_t UNASSIGNED = static_cast<std::size_t>(-1);

// Each candidate has a private "unmatched" column priced at the unmatched
// cost; only its own row reaches it. Column index map_count + i stands for
// candidate i's. Its dual stays zero: it is entered only as the end of a path
// and never left again, since no other row can reach it.
template <class Pricing>
class augmenting_solver {
    using cost_t = typename Pricing::cost_type;

public:
    augmenting_solver(const shortlist_rows& rows, std::size_t candidate_count, std::size_t map_count,
                      Pricing pricing)
        : rows_(rows), pricing_(pricing), map_count_(map_count),
          row_dual_(candidate_count, Pricing::zero()), column_dual_(map_count, Pricing::zero()),
          column_of_row_(candidate_count, UNASSIGNED), row_of_column_(map_count, UNASSIGNED),
          distance_(map_count, Pricing::unreached()), previous_row_(map_count, UNASSIGNED),
          settled_(map_count, 0) {}

    std::vector<std::size_t> solve() {
        for (std::size_t row = 0; row < column_of_row_.size(); ++row) place(row);
        std::vector<std::size_t> answer(column_of_row_.size(), NO_MATCH);
        for (std::size_t row = 0; row < column_of_row_.size(); ++row)
            if (column_of_row_[row] < map_count_) answer[row] = column_of_row_[row];
        return answer;
    }

private:
    struct queued {
        cost_t distance;
        bool free;           // ends a path: a free map column or a row's unmatched column
        std::uint64_t order; // the order of discovery
        std::size_t column;
    };
    // The heap's top is the element no other comes after.
    // Among equal distances a path's end comes first, which keeps paths short
    // and leaves earlier candidates where they are; then discovery order.
    struct later {
        bool operator()(const queued& a, const queued& b) const {
            if (b.distance < a.distance) return true;
            if (a.distance < b.distance) return false;
            if (a.free != b.free) return b.free;
            return a.order > b.order;
        }
    };

    bool is_unmatched_column(std::size_t column) const { return column >= map_count_; }

    void push(std::size_t column, cost_t distance, bool free) {
        queue_.push_back(queued{distance, free, next_order_++, column});
        std::push_heap(queue_.begin(), queue_.end(), later{});
    }

    // Relaxes the edges of `row`, reached at `reached`.
    void scan(std::size_t row, cost_t reached) {
        scanned_rows_.push_back(row);
        const cost_t dual = row_dual_[row];
        push(map_count_ + row, reached + pricing_.unmatched() - dual, true);
        for (std::size_t e = rows_.start[row]; e < rows_.start[row + 1]; ++e) {
            const std::size_t column = rows_.map[e];
            if (settled_[column]) continue;
            const cost_t d = reached + Pricing::edge(rows_.cost[e]) - dual - column_dual_[column];
            if (d < distance_[column]) {
                if (!(distance_[column] < Pricing::unreached())) touched_.push_back(column);
                distance_[column] = d;
                previous_row_[column] = row;
                push(column, d, row_of_column_[column] == UNASSIGNED);
            }
        }
    }

    void place(std::size_t start_row) {
        scan(start_row, Pricing::zero());
        std::size_t sink = UNASSIGNED;
        cost_t shortest = Pricing::zero();
        while (sink == UNASSIGNED) {
            // Every scanned row offers its unmatched column, so the queue
            // cannot run dry before a path's end is reached.
            std::pop_heap(queue_.begin(), queue_.end(), later{});
            const queued top = queue_.back();
            queue_.pop_back();
            if (is_unmatched_column(top.column)) {
                shortest = top.distance;
                sink = top.column;
                break;
            }
            if (settled_[top.column] || distance_[top.column] < top.distance) continue;
            settled_[top.column] = 1;
            settled_columns_.push_back(top.column);
            if (top.free) {
                shortest = top.distance;
                sink = top.column;
            } else {
                scan(row_of_column_[top.column], top.distance);
            }
        }

        // Keep every reduced cost non-negative and those of the assigned
        // edges zero, so the next search may again use Dijkstra.
        for (std::size_t row : scanned_rows_) {
            if (row == start_row)
                row_dual_[row] = row_dual_[row] + shortest;
            else
                row_dual_[row] = row_dual_[row] + (shortest - distance_[column_of_row_[row]]);
        }
        for (std::size_t column : settled_columns_)
            column_dual_[column] = column_dual_[column] - (shortest - distance_[column]);

        // Flip the path from the sink back to the new row.
        std::size_t column = sink;
        for (;;) {
            const std::size_t row = is_unmatched_column(column) ? column - map_count_ : previous_row_[column];
            const std::size_t given_up = column_of_row_[row];
            column_of_row_[row] = column;
            if (!is_unmatched_column(column)) row_of_column_[column] = row;
            if (row == start_row) break;
            column = given_up;
        }

        for (std::size_t c : touched_) {
            distance_[c] = Pricing::unreached();
            settled_[c] = 0;
        }
        touched_.clear();
        settled_columns_.clear();
        scanned_rows_.clear();
        queue_.clear();
    }

    const shortlist_rows& rows_;
    Pricing pricing_;
    std::size_t map_count_;
    std::vector<cost_t> row_dual_;
    std::vector<cost_t> column_dual_;
    std::vector<std::size_t> column_of_row_;
    std::vector<std::size_t> row_of_column_;

    // Search state, reset after each placement over the columns it touched
    // only, so a placement costs what its search explores, not the catalogue.
    std::vector<cost_t> distance_;
    std::vector<std::size_t> previous_row_;
    std::vector<unsigned char> settled_;
    std::vector<std::size_t> touched_;
    std::vector<std::size_t> settled_columns_;
    std::vector<std::size_t> scanned_rows_;
    std::vector<queued> queue_;  // a heap under `later`
    std::uint64_t next_order_ = 0;
};

// An entry's weight against its candidate's best is (best / score)^4. A
// lower power lets a candidate's poor runner-up count for too much against
// another's best; a much higher one makes every share 0 or 1, so that two
// candidates wanting one map outline would be told apart by their order.
double weight(double score, double best) {
    const double r = best / std::max(score, ASSIGNMENT_SCORE_FLOOR);
    const double r2 = r * r;
    return r2 * r2;
}

bool weighable(double score) { return std::isfinite(score); }

}  // namespace

std::vector<std::size_t> assign_shortlist_columns(std::size_t candidate_count, std::size_t map_count,
                                                  std::size_t entry_count, const std::size_t* candidates,
                                                  const std::size_t* maps, const double* scores,
                                                  double max_score) {
    if (std::isnan(max_score)) throw std::invalid_argument("assignment score limit is NaN");
    for (std::size_t k = 0; k < entry_count; ++k)
        if (candidates[k] >= candidate_count || maps[k] >= map_count)
            throw std::invalid_argument("assignment edge index out of range");

    // Each candidate's best score and total weight, its entries taken in
    // the order of k: the total is summed in its shortlist's order. Scoped
    // so that they are gone before the solver sets up.
    std::vector<assignment_edge> edges;
    {
        std::vector<double> best(candidate_count, std::numeric_limits<double>::infinity());
        for (std::size_t k = 0; k < entry_count; ++k)
            if (weighable(scores[k]))
                best[candidates[k]] = std::min(best[candidates[k]], std::max(scores[k], ASSIGNMENT_SCORE_FLOOR));
        std::vector<double> total(candidate_count, 0.0);
        for (std::size_t k = 0; k < entry_count; ++k)
            if (weighable(scores[k])) total[candidates[k]] += weight(scores[k], best[candidates[k]]);
        for (std::size_t k = 0; k < entry_count; ++k) {
            const std::size_t c = candidates[k];
            if (weighable(scores[k]) && scores[k] < max_score)
                edges.push_back({c, maps[k], -(weight(scores[k], best[c]) / total[c])});
        }
    }
    const std::vector<std::size_t> assigned =
        assign_one_to_one(candidate_count, map_count, edges, SHORTLIST_UNMATCHED_COST);

    std::vector<std::size_t> chosen(candidate_count, entry_count);
    for (std::size_t k = 0; k < entry_count; ++k) {
        const std::size_t c = candidates[k];
        if (chosen[c] == entry_count && maps[k] == assigned[c]) chosen[c] = k;
    }
    return chosen;
}

std::vector<std::size_t> assign_shortlists(const std::vector<shortlist>& lists, std::size_t map_count,
                                           double max_score) {
    std::vector<std::size_t> candidates;
    std::vector<std::size_t> maps;
    std::vector<double> scores;
    for (std::size_t c = 0; c < lists.size(); ++c)
        for (const shortlist_entry& e : lists[c]) {
            candidates.push_back(c);
            maps.push_back(e.map);
            scores.push_back(e.score);
        }
    const std::vector<std::size_t> at = assign_shortlist_columns(
        lists.size(), map_count, candidates.size(), candidates.data(), maps.data(), scores.data(), max_score);
    // A candidate's entries lie together from `first`: its chosen entry's
    // place in its own shortlist.
    std::vector<std::size_t> chosen(lists.size());
    std::size_t first = 0;
    for (std::size_t c = 0; c < lists.size(); ++c) {
        chosen[c] = at[c] == candidates.size() ? lists[c].size() : at[c] - first;
        first += lists[c].size();
    }
    return chosen;
}

std::vector<std::size_t> assign_one_to_one(std::size_t candidate_count, std::size_t map_count,
                                           const std::vector<assignment_edge>& edges,
                                           double unmatched_cost) {
    if (std::isnan(unmatched_cost)) throw std::invalid_argument("unmatched cost is NaN");
    const shortlist_rows rows = build_rows(candidate_count, map_count, edges, unmatched_cost);
    if (rows.map.empty()) return std::vector<std::size_t>(candidate_count, NO_MATCH);
    if (std::isinf(unmatched_cost) && unmatched_cost > 0) {
        augmenting_solver<counted_unmatched> solver(rows, candidate_count, map_count, counted_unmatched{});
        return solver.solve();
    }
    augmenting_solver<priced_unmatched> solver(rows, candidate_count, map_count,
                                               priced_unmatched{unmatched_cost});
    return solver.solve();
}

}  // namespace fdmatch
