#include "job/polygonordering.h"

#include "geometry/pathflattening.h"
#include "job/nearestpointindex.h"

#include <QDebug>
#include <QElapsedTimer>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

namespace {

constexpr double SiblingSearchLimit = 100000.0;
// Below this many items a plain scan is quicker than building an index; both choose alike.
constexpr int PlainScanLimit = 24;

bool allUsable(const QList<QPolygonF> &polygons)
{
    for (const QPolygonF &p : polygons) {
        if (p.isEmpty())
            return false;
        for (const QPointF &pt : p) {
            if (!std::isfinite(pt.x()) || !std::isfinite(pt.y()))
                return false;
        }
    }
    return true;
}

// The polygons without their non-finite points, leaving out those that hold no point; the
// list itself (not a copy) when there is nothing to leave out.
QList<QPolygonF> usablePolygons(const QList<QPolygonF> &polygons)
{
    if (allUsable(polygons))
        return polygons;
    QList<QPolygonF> usable;
    usable.reserve(polygons.size());
    for (const QPolygonF &p : polygons) {
        QPolygonF clean = withoutNonFinitePoints(p);
        if (!clean.isEmpty())
            usable << clean;
    }
    return usable;
}

// Greedy walk over points from start: each step takes the remaining point nearest to the
// previous one (strictly below the limit, the earliest on equal distance), or the first
// remaining one when none lies below the limit. Returns the visiting order.
std::vector<int> greedyWalk(const QPointF &start, const std::vector<QPointF> &points, double limit)
{
    const int n = int(points.size());
    std::vector<int> order;
    order.reserve(size_t(n));
    std::vector<char> taken(size_t(n), 0);
    int firstRemaining = 0;
    QPointF from = start;

    auto take = [&](int k) {
        taken[size_t(k)] = 1;
        order.push_back(k);
        from = points[size_t(k)];
        while (firstRemaining < n && taken[size_t(firstRemaining)])
            ++firstRemaining;
    };

    if (n <= PlainScanLimit) {
        while (int(order.size()) < n) {
            double best = limit;
            int choice = -1;
            for (int k = 0; k < n; ++k) {
                if (taken[size_t(k)])
                    continue;
                const double d = pointDistance(from, points[size_t(k)]);
                if (d < best) {
                    best = d;
                    choice = k;
                }
            }
            take(choice >= 0 ? choice : firstRemaining);
        }
        return order;
    }

    std::vector<NearestPointIndex::Entry> entries;
    entries.reserve(size_t(n));
    for (int k = 0; k < n; ++k)
        entries.push_back({points[size_t(k)], k, 0});
    NearestPointIndex index(std::move(entries));
    while (int(order.size()) < n) {
        const int found = index.nearest(from, limit);
        const int k = found >= 0 ? index.entry(found).owner : firstRemaining;
        index.removeOwner(k);
        take(k);
    }
    return order;
}

// Bounding volume hierarchy over boxes, answering which boxes hold a point.
class BoxTree
{
public:
    struct Box
    {
        double minX, minY, maxX, maxY;
    };

    BoxTree(std::vector<Box> boxes, const std::vector<QPointF> &centres)
        : m_boxes(std::move(boxes))
    {
        m_items.resize(m_boxes.size());
        for (size_t i = 0; i < m_items.size(); ++i)
            m_items[i] = int(i);
        if (!m_items.empty())
            build(0, int(m_items.size()), centres);
    }

    template <typename Visit>
    void visitContaining(const QPointF &p, Visit visit) const
    {
        if (m_nodes.empty())
            return;
        std::vector<int> stack{0};
        while (!stack.empty()) {
            const Node &node = m_nodes[size_t(stack.back())];
            stack.pop_back();
            if (!holds(node.box, p))
                continue;
            if (node.left < 0) {
                for (int i = node.begin; i < node.end; ++i) {
                    const int item = m_items[size_t(i)];
                    if (holds(m_boxes[size_t(item)], p))
                        visit(item);
                }
            } else {
                stack.push_back(node.left);
                stack.push_back(node.right);
            }
        }
    }

private:
    struct Node
    {
        Box box;
        int begin, end, left, right;
    };

    static bool holds(const Box &b, const QPointF &p)
    {
        return p.x() >= b.minX && p.x() <= b.maxX && p.y() >= b.minY && p.y() <= b.maxY;
    }

    int build(int begin, int end, const std::vector<QPointF> &centres)
    {
        const int index = int(m_nodes.size());
        Box box = m_boxes[size_t(m_items[size_t(begin)])];
        double cMinX = DBL_MAX, cMaxX = -DBL_MAX, cMinY = DBL_MAX, cMaxY = -DBL_MAX;
        for (int i = begin; i < end; ++i) {
            const Box &b = m_boxes[size_t(m_items[size_t(i)])];
            box.minX = std::min(box.minX, b.minX);
            box.minY = std::min(box.minY, b.minY);
            box.maxX = std::max(box.maxX, b.maxX);
            box.maxY = std::max(box.maxY, b.maxY);
            const QPointF &c = centres[size_t(m_items[size_t(i)])];
            cMinX = std::min(cMinX, c.x());
            cMaxX = std::max(cMaxX, c.x());
            cMinY = std::min(cMinY, c.y());
            cMaxY = std::max(cMaxY, c.y());
        }
        m_nodes.push_back({box, begin, end, -1, -1});
        if (end - begin <= 4)
            return index;
        const bool alongX = (cMaxX - cMinX) >= (cMaxY - cMinY);
        const int mid = begin + (end - begin) / 2;
        std::nth_element(m_items.begin() + begin, m_items.begin() + mid, m_items.begin() + end,
                         [&](int a, int b) {
                             return alongX ? centres[size_t(a)].x() < centres[size_t(b)].x()
                                           : centres[size_t(a)].y() < centres[size_t(b)].y();
                         });
        const int left = build(begin, mid, centres);
        const int right = build(mid, end, centres);
        m_nodes[size_t(index)].left = left;
        m_nodes[size_t(index)].right = right;
        return index;
    }

    std::vector<Box> m_boxes;
    std::vector<int> m_items;
    std::vector<Node> m_nodes;
};

// The box outside which QPolygonF::containsPoint (odd-even) is false for certain.
// A point above or below every vertex crosses no edge. Left of every vertex, every edge
// crossing Qt computes lies right of the point (its rounding error stays far below the
// margin). Right of every vertex, every crossing counts, and over a closed ring they cancel
// - unless Qt skips an edge that is only nearly horizontal, or the closing edge because the
// ends are only nearly equal, or a slope overflows; such polygons are searched fully in x.
BoxTree::Box containmentBox(const QPolygonF &polygon)
{
    // The extremes of the vertices themselves: QRectF's right and bottom are sums that may
    // fall an ulp short of them.
    BoxTree::Box box{DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX};
    for (const QPointF &p : polygon) {
        box.minX = std::min(box.minX, p.x());
        box.minY = std::min(box.minY, p.y());
        box.maxX = std::max(box.maxX, p.x());
        box.maxY = std::max(box.maxY, p.y());
    }
    bool regular = true;
    for (int i = 0; i < polygon.size() && regular; ++i) {
        const QPointF &a = polygon.at(i);
        const QPointF &b = polygon.at(i + 1 < polygon.size() ? i + 1 : 0);
        if (a.y() == b.y())
            continue;
        if (qFuzzyCompare(a.y(), b.y()) || !std::isfinite((b.x() - a.x()) / (b.y() - a.y())))
            regular = false;
    }
    const QPointF &last = polygon.last();
    const QPointF &first = polygon.first();
    if (last == first && !(last.x() == first.x() && last.y() == first.y()))
        regular = false;
    const double margin =
        1e-9 * (std::max(std::abs(box.minX), std::abs(box.maxX)) + (box.maxX - box.minX));
    if (!regular || !std::isfinite(margin)) {
        box.minX = -std::numeric_limits<double>::infinity();
        box.maxX = std::numeric_limits<double>::infinity();
    } else {
        box.minX -= margin;
        box.maxX += margin;
    }
    return box;
}

// Index-based containment forest of non-empty polygons: the root level and the children of
// each polygon, each in insertion order.
struct Forest
{
    std::vector<int> roots;
    std::vector<std::vector<int>> children;
};

bool buildForest(const QList<QPolygonF> &polygons, int timeLimitMs, Forest &forest)
{
    QElapsedTimer timer;
    timer.start();
    const int n = polygons.size();

    // containers[i]: every other polygon whose odd-even fill holds the first point of i.
    std::vector<BoxTree::Box> boxes;
    std::vector<QPointF> centres;
    boxes.reserve(size_t(n));
    centres.reserve(size_t(n));
    for (const QPolygonF &p : polygons) {
        boxes.push_back(containmentBox(p));
        centres.push_back(p.boundingRect().center());
    }
    const BoxTree tree(std::move(boxes), centres);
    std::vector<std::vector<int>> containers(static_cast<size_t>(n));
    std::vector<std::vector<int>> contained(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const QPointF first = polygons.at(i).first();
        tree.visitContaining(first, [&](int j) {
            if (j != i && polygons.at(j).containsPoint(first, Qt::OddEvenFill)) {
                containers[size_t(i)].push_back(j);
                contained[size_t(j)].push_back(i);
            }
        });
    }

    std::vector<int> openContainers(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        openContainers[size_t(i)] = int(containers[size_t(i)].size());

    forest.roots.clear();
    forest.children.assign(size_t(n), {});
    std::vector<int> parent(size_t(n), -1);
    std::vector<int> position(size_t(n), -1);

    // A polygon goes below the first node of each level, in insertion order, that holds its
    // first point: among its containers (all in the forest by now) the one at the lowest
    // position under the current node.
    auto insert = [&](int i) {
        std::unordered_map<int, int> firstUnder;
        for (int c : containers[size_t(i)]) {
            auto it = firstUnder.find(parent[size_t(c)]);
            if (it == firstUnder.end())
                firstUnder.emplace(parent[size_t(c)], c);
            else if (position[size_t(c)] < position[size_t(it->second)])
                it->second = c;
        }
        int level = -1;
        for (auto it = firstUnder.find(level); it != firstUnder.end(); it = firstUnder.find(level))
            level = it->second;
        std::vector<int> &siblings = level < 0 ? forest.roots : forest.children[size_t(level)];
        parent[size_t(i)] = level;
        position[size_t(i)] = int(siblings.size());
        siblings.push_back(i);
    };

    // Passes over the remaining polygons in list order: a polygon that no remaining polygon
    // contains leaves the list at once, so later ones in the same pass see it gone.
    std::vector<int> remaining(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        remaining[size_t(i)] = i;
    while (!remaining.empty()) {
        if (timer.elapsed() > timeLimitMs) {
            qDebug() << "Timeout reached. Exiting loop.";
            return false;
        }
        std::vector<int> kept;
        for (int i : remaining) {
            if (openContainers[size_t(i)] > 0) {
                kept.push_back(i);
                continue;
            }
            insert(i);
            for (int k : contained[size_t(i)])
                --openContainers[size_t(k)];
        }
        if (kept.size() == remaining.size()) {
            qDebug() << "buildContainmentTree:: contours contain each other, nesting stopped at"
                     << kept.size() << "polygons";
            return false;
        }
        remaining.swap(kept);
    }
    return true;
}

std::vector<int> siblingOrder(const QPointF &start, const std::vector<int> &nodes,
                              const QList<QPolygonF> &polygons)
{
    std::vector<QPointF> firsts;
    firsts.reserve(nodes.size());
    for (int v : nodes)
        firsts.push_back(polygons.at(v).first());
    std::vector<int> order = greedyWalk(start, firsts, SiblingSearchLimit);
    for (int &k : order)
        k = nodes[size_t(k)];
    return order;
}

QPointF firstPointOf(const QPolygonF &polygon)
{
    return polygon.isEmpty() ? QPointF() : polygon.first();
}

// Visits every item of the ordered top level after the items nested in it, level by level
// in the order orderedChildren gives, without recursion.
template <typename Level, typename OrderedChildren, typename Visit>
void visitInnerFirst(Level top, OrderedChildren orderedChildren, Visit visit)
{
    struct Frame
    {
        Level order;
        int next;
    };
    std::vector<Frame> stack;
    stack.push_back({std::move(top), 0});
    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (frame.next >= int(frame.order.size())) {
            stack.pop_back();
            if (!stack.empty()) {
                Frame &up = stack.back();
                visit(up.order.at(up.next));
                ++up.next;
            }
            continue;
        }
        Level children = orderedChildren(frame.order.at(frame.next));
        if (children.empty()) {
            visit(frame.order.at(frame.next));
            ++frame.next;
        } else {
            stack.push_back({std::move(children), 0});
        }
    }
}

} // namespace

QList<QPolygonF> orderPolygonsByDistance(QList<QPolygonF> polygons)
{
    // The list is reordered in place: a list the caller no longer holds is not copied.
    polygons = usablePolygons(polygons);
    const int n = polygons.size();
    if (n < 2)
        return polygons;

    std::vector<NearestPointIndex::Entry> entries;
    entries.reserve(size_t(2 * (n - 1)));
    for (int k = 1; k < n; ++k) {
        entries.push_back({polygons.at(k).first(), k, 0});
        entries.push_back({polygons.at(k).last(), k, 1});
    }
    NearestPointIndex index(std::move(entries));
    std::vector<int> order{0};
    std::vector<char> reverse{0};
    order.reserve(size_t(n));
    reverse.reserve(size_t(n));
    std::vector<char> taken(static_cast<size_t>(n), 0);
    taken[0] = 1;
    int firstRemaining = 1;
    QPointF end = polygons.at(0).last();
    for (int step = 1; step < n; ++step) {
        const int found = index.nearest(end, DBL_MAX);
        int k = firstRemaining;
        bool reversed = false;
        if (found >= 0) {
            k = index.entry(found).owner;
            reversed = index.entry(found).slot == 1;
        }
        index.removeOwner(k);
        taken[size_t(k)] = 1;
        while (firstRemaining < n && taken[size_t(firstRemaining)])
            ++firstRemaining;
        order.push_back(k);
        reverse.push_back(reversed ? 1 : 0);
        end = reversed ? polygons.at(k).first() : polygons.at(k).last();
    }

    // Moves each chosen polygon to its place by swapping list entries.
    std::vector<int> item(static_cast<size_t>(n)); // original polygon at each position
    std::vector<int> where(static_cast<size_t>(n)); // position of each original polygon
    for (int i = 0; i < n; ++i)
        item[size_t(i)] = where[size_t(i)] = i;
    for (int i = 0; i < n; ++i) {
        const int k = order[size_t(i)];
        const int p = where[size_t(k)];
        if (p != i) {
            polygons.swapItemsAt(i, p);
            const int displaced = item[size_t(i)];
            item[size_t(p)] = displaced;
            where[size_t(displaced)] = p;
            item[size_t(i)] = k;
            where[size_t(k)] = i;
        }
        if (reverse[size_t(i)]) {
            QPolygonF &polygon = polygons[i];
            std::reverse(polygon.begin(), polygon.end());
        }
    }
    return polygons;
}

QList<QPolygonF> orderPolygonsByChain(const QList<QPolygonF> &input, int timeLimitMs)
{
    const QList<QPolygonF> polygons = usablePolygons(input);
    QList<QPolygonF> output;
    Forest forest;
    if (polygons.isEmpty() || !buildForest(polygons, timeLimitMs, forest))
        return output;

    output.reserve(polygons.size());
    visitInnerFirst(
        siblingOrder(QPointF(0.0, 0.0), forest.roots, polygons),
        [&](int v) { return siblingOrder(polygons.at(v).first(), forest.children[size_t(v)], polygons); },
        [&](int v) { output << polygons.at(v); });
    return output;
}

QList<ContainmentNode> buildContainmentTree(QList<QPolygonF> input, int timeLimitMs)
{
    const QList<QPolygonF> polygons = usablePolygons(input);
    input.clear();
    Forest forest;
    QList<ContainmentNode> roots;
    if (polygons.isEmpty() || !buildForest(polygons, timeLimitMs, forest))
        return roots;

    // Nodes are assembled children first, without recursion.
    std::vector<int> preorder;
    std::vector<int> stack(forest.roots.rbegin(), forest.roots.rend());
    while (!stack.empty()) {
        const int v = stack.back();
        stack.pop_back();
        preorder.push_back(v);
        const std::vector<int> &c = forest.children[size_t(v)];
        stack.insert(stack.end(), c.rbegin(), c.rend());
    }
    std::vector<ContainmentNode> nodes(size_t(polygons.size()));
    for (auto it = preorder.rbegin(); it != preorder.rend(); ++it) {
        ContainmentNode &node = nodes[size_t(*it)];
        node.polygon = polygons.at(*it);
        for (int c : forest.children[size_t(*it)])
            node.children << nodes[size_t(c)];
    }
    for (int r : forest.roots)
        roots << nodes[size_t(r)];
    return roots;
}

void insertIntoContainmentTree(const QPolygonF &polygon, QList<ContainmentNode> &level)
{
    QList<ContainmentNode> *current = &level;
    if (!polygon.isEmpty()) {
        const QPointF first = polygon.first();
        bool descended = true;
        while (descended) {
            descended = false;
            for (int k = 0; k < current->size(); ++k) {
                if (current->at(k).polygon.containsPoint(first, Qt::OddEvenFill)) {
                    current = &(*current)[k].children;
                    descended = true;
                    break;
                }
            }
        }
    }
    current->append(ContainmentNode{polygon, {}});
}

QList<ContainmentNode> orderSiblingsByFirstPoint(const QPointF &start, QList<ContainmentNode> nodes)
{
    std::vector<QPointF> firsts;
    firsts.reserve(size_t(nodes.size()));
    for (const ContainmentNode &node : nodes) {
        // A node without points is never near; it is taken when nothing else is in reach.
        firsts.push_back(node.polygon.isEmpty()
                             ? QPointF(std::numeric_limits<double>::infinity(), 0.0)
                             : node.polygon.first());
    }
    QList<ContainmentNode> ordered;
    ordered.reserve(nodes.size());
    for (int k : greedyWalk(start, firsts, SiblingSearchLimit))
        ordered << nodes.at(k);
    return ordered;
}

void flattenContainmentTree(const QPointF &start, const QList<ContainmentNode> &nodes,
                            QList<QPolygonF> &output)
{
    visitInnerFirst(
        orderSiblingsByFirstPoint(start, nodes),
        [](const ContainmentNode &node) {
            return node.children.isEmpty()
                       ? QList<ContainmentNode>()
                       : orderSiblingsByFirstPoint(firstPointOf(node.polygon), node.children);
        },
        [&](const ContainmentNode &node) { output << node.polygon; });
}
