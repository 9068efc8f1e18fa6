#pragma once
// The corner searches of the overlapping transitions try pairs of speed factors, one for
// each of the two corners, and keep the pair whose slower corner runs fastest. Along each
// factor sequence the factors fall, and with them the corner speeds, so the pairs can be
// visited in the order of that choice: the fastest slower corner first, then (where the
// search prefers it) the faster other corner, then in the order of the full scan. The first
// pair that works is then the one the full scan would keep.

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <queue>
#include <utility>
#include <vector>

namespace pairSearch {

// The factors of a corner search: from max(bound, 1) down by step, ending at the bound or
// before a factor below 0.1 (a bound that is not a number counts as no bound).
class DescendingFactors
{
public:
    DescendingFactors(double bound, double step)
        : bound(std::isnan(bound) ? 0.0 : bound), step(step), a(std::max(this->bound, 1.0)), cap(int(1 / step) + 2)
    {
    }

    bool done() const { return ended; }
    double factor() const { return a; }

    void next()
    {
        // At most 1/step + 1 factors lie between 1 and 0.1; the cap only guards rounding.
        if (a == bound || ++count >= cap) {
            ended = true;
            return;
        }
        const double raw = a - step;
        if (raw < 0.1) {
            ended = true;
            return;
        }
        a = std::max(bound, raw);
    }

private:
    double bound;
    double step;
    double a;
    int cap;
    int count = 0;
    bool ended = false;
};

// Pair (row, column): the row's factor scales one corner, the column's the other.
struct Pair
{
    int row;
    int column;
    double slower;
    double faster;
};

// Orders the heap so that its top is the pair to visit next.
struct PairOrder
{
    bool tieOnFaster;
    bool operator()(const Pair &a, const Pair &b) const
    {
        if (a.slower != b.slower)
            return a.slower < b.slower;
        if (tieOnFaster && a.faster != b.faster)
            return a.faster < b.faster;
        if (a.row != b.row)
            return a.row > b.row;
        return a.column > b.column;
    }
};

// Visits the pairs in the order above until works(row, column) holds, and answers that pair.
// columnSpeed(row, column, &speed) gives the speed of a column's corner and answers false
// after the row's last column (the columns of a row are asked for in turn); rowSpeed(row) the
// speed of the row's corner. Each row's column speeds must not rise. Row speeds must be
// numbers; a column speed that is not one counts as the row's speed, as std::min and
// std::max take it.
// Pairs for which hopeless(row, column) holds are passed over as pairs that do not work. A
// pair is asked whether it is hopeless only when its turn comes, so the pairs the search
// never reaches cost nothing: a row's next pair comes after the one before it in the order,
// and is tried at once when it also comes before every other row's, else it waits in the
// heap for its turn. Where the row speeds do not rise from row to row (as when the rows scale
// one corner by falling factors), a row's pairs are not even asked for before the row's
// speed reaches the pair in turn: none of them can come before it.
template <class RowSpeed, class ColumnSpeed, class Works, class Hopeless>
std::optional<std::pair<int, int>> firstWorkingPair(int rows, bool tieOnFaster, RowSpeed rowSpeed,
                                                    ColumnSpeed columnSpeed, Works works, Hopeless hopeless)
{
    const PairOrder order{tieOnFaster};
    auto pairAt = [&](int row, int column) -> std::optional<Pair> {
        double speed = 0;
        if (!columnSpeed(row, column, &speed))
            return std::nullopt;
        const double rs = rowSpeed(row);
        return Pair{row, column, std::min(rs, speed), std::max(rs, speed)};
    };
    bool falling = true;
    for (int i = 1; i < rows && falling; ++i)
        falling = rowSpeed(i) <= rowSpeed(i - 1);
    std::vector<Pair> storage;
    storage.reserve(size_t(std::max(rows, 0)));
    std::priority_queue<Pair, std::vector<Pair>, PairOrder> heads(order, std::move(storage));
    // The rows from `next` on have no pair in the heap yet; where the row speeds fall, none of
    // their pairs comes before a pair whose slower speed is above nextSpeed, the speed of row
    // `next`.
    int next = 0;
    double nextSpeed = rows > 0 ? rowSpeed(0) : -std::numeric_limits<double>::infinity();
    auto admitNext = [&] {
        if (const std::optional<Pair> p = pairAt(next, 0))
            heads.push(*p);
        ++next;
        nextSpeed = next < rows ? rowSpeed(next) : -std::numeric_limits<double>::infinity();
    };
    if (!falling) {
        while (next < rows)
            admitNext();
    }
    for (;;) {
        // The heap's top is the pair in turn once no row left out could come before it.
        while (next < rows && (heads.empty() || nextSpeed >= heads.top().slower))
            admitNext();
        if (heads.empty())
            return std::nullopt;
        std::optional<Pair> p = heads.top();
        heads.pop();
        while (p) {
            if (!hopeless(p->row, p->column) && works(p->row, p->column))
                return std::make_pair(p->row, p->column);
            p = pairAt(p->row, p->column + 1);
            if (!p)
                break;
            // Every row whose pairs could come before it.
            while (next < rows && nextSpeed >= p->slower)
                admitNext();
            if (!heads.empty() && order(*p, heads.top())) {
                heads.push(*p);
                break;
            }
        }
    }
}

} // namespace pairSearch
