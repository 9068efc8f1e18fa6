/*
 * Answers nearest-point queries with a tree of bounding boxes whose points can be removed but not
 * added. The constructor reorders the entries while building the tree and then notes where each
 * owner's points ended up. removeOwner marks those positions dead and tightens the boxes above
 * them, which nearest uses to skip whole branches. Removal moves nothing, so an index returned by
 * nearest stays valid. Searches share one stack member, so two threads must not search the same
 * object at once.
 */
#include "job/nearestpointindex.h"

#include "geometry/pathflattening.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {
constexpr int LeafSize = 8;

// Never above the distance pointDistance gives for any point of the box: every step
// (difference, square, sum, root) is a correctly rounded, monotone operation.
double boxDistance(double minX, double minY, double maxX, double maxY, const QPointF &p)
{
    // Stays 0 on an axis where the point lies within the box. For a box from (0, 0) to (10, 10)
    // and the point (13, 14) the parts are 3 and 4, the distance 5.
    double dx = 0.0;
    double dy = 0.0;
    if (p.x() < minX)
        dx = minX - p.x();
    else if (p.x() > maxX)
        dx = p.x() - maxX;
    if (p.y() < minY)
        dy = minY - p.y();
    else if (p.y() > maxY)
        dy = p.y() - maxY;
    return std::sqrt(dx * dx + dy * dy);
}

// Distances are compared exactly, so only true ties fall through to owner and slot. This makes the
// choice independent of the order in which the tree is visited.
bool before(double d, int owner, int slot, double bestD, int bestOwner, int bestSlot)
{
    if (d != bestD)
        return d < bestD;
    return owner < bestOwner || (owner == bestOwner && slot < bestSlot);
}
} // namespace

// Owners must not be negative, since they index a table, and an owner may have one entry per slot:
// of two entries with the same pair, only the later position is remembered for removal. The table
// grows with the largest owner number, not with the number of entries.
NearestPointIndex::NearestPointIndex(std::vector<Entry> entries)
    : m_entries(std::move(entries))
    , m_leafOf(m_entries.size(), -1)
    , m_dead(m_entries.size(), 0)
{
    if (m_entries.empty())
        return;
    m_nodes.reserve(2 * m_entries.size() / LeafSize + 2);
    build(0, int(m_entries.size()), -1);
    int owners = 0;
    for (const Entry &e : m_entries)
        owners = std::max(owners, e.owner + 1);
    m_positionOf.assign(size_t(owners) * 2, -1);
    // Has to wait until build is done, because building moves the entries around.
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_positionOf[size_t(m_entries[i].owner) * 2 + (m_entries[i].slot ? 1 : 0)] = int(i);
}

// Needs a range that is not empty. Node 0 is the root, and a parent is stored before its children.
// Ranges above LeafSize are halved across the longer side of their box, so nine points split into
// four and five.
int NearestPointIndex::build(int begin, int end, int parent)
{
    const int index = int(m_nodes.size());
    m_nodes.push_back({0, 0, 0, 0, begin, end, -1, -1, parent, end - begin});
    double minX = m_entries[size_t(begin)].point.x(), maxX = minX;
    double minY = m_entries[size_t(begin)].point.y(), maxY = minY;
    for (int i = begin + 1; i < end; ++i) {
        const QPointF &p = m_entries[size_t(i)].point;
        minX = std::min(minX, p.x());
        maxX = std::max(maxX, p.x());
        minY = std::min(minY, p.y());
        maxY = std::max(maxY, p.y());
    }
    Node &node = m_nodes[size_t(index)];
    node.minX = minX;
    node.minY = minY;
    node.maxX = maxX;
    node.maxY = maxY;
    if (end - begin <= LeafSize) {
        for (int i = begin; i < end; ++i)
            m_leafOf[size_t(i)] = index;
        return index;
    }
    const bool alongX = (maxX - minX) >= (maxY - minY);
    const int mid = begin + (end - begin) / 2;
    // Only partitions around the middle; points with equal coordinates may land on both sides, so
    // sibling boxes can touch.
    std::nth_element(m_entries.begin() + begin, m_entries.begin() + mid, m_entries.begin() + end,
                     [alongX](const Entry &a, const Entry &b) {
                         return alongX ? a.point.x() < b.point.x() : a.point.y() < b.point.y();
                     });
    const int left = build(begin, mid, index);
    const int right = build(mid, end, index);
    // Looked up again instead of using node, since the recursion may have reallocated the vector:
    // 100 points reserve 27 nodes, but the tree takes 31.
    m_nodes[size_t(index)].left = left;
    m_nodes[size_t(index)].right = right;
    return index;
}

// Owners outside the table, absent slots and points already removed are passed over, so a repeated
// call changes nothing.
void NearestPointIndex::removeOwner(int owner)
{
    if (owner < 0 || size_t(owner) * 2 >= m_positionOf.size())
        return;
    for (int slot = 0; slot < 2; ++slot) {
        const int pos = m_positionOf[size_t(owner) * 2 + size_t(slot)];
        if (pos < 0 || m_dead[size_t(pos)])
            continue;
        m_dead[size_t(pos)] = 1;
        // Boxes shrink to the points still alive, which keeps the search bounds tight
        // once a region has been emptied.
        for (int n = m_leafOf[size_t(pos)]; n >= 0; n = m_nodes[size_t(n)].parent) {
            // The climb goes from the leaf to the root, so a child's box is already up to date
            // when its parent is rebuilt from it.
            Node &node = m_nodes[size_t(n)];
            --node.alive;
            // An emptied node keeps its old box; it is skipped by its alive count, both here and
            // in the search.
            if (node.alive == 0)
                continue;
            double minX = DBL_MAX, minY = DBL_MAX, maxX = -DBL_MAX, maxY = -DBL_MAX;
            auto grow = [&](double x0, double y0, double x1, double y1) {
                minX = std::min(minX, x0);
                minY = std::min(minY, y0);
                maxX = std::max(maxX, x1);
                maxY = std::max(maxY, y1);
            };
            if (node.left < 0) {
                for (int i = node.begin; i < node.end; ++i) {
                    if (!m_dead[size_t(i)]) {
                        const QPointF &p = m_entries[size_t(i)].point;
                        grow(p.x(), p.y(), p.x(), p.y());
                    }
                }
            } else {
                for (int child : {node.left, node.right}) {
                    const Node &c = m_nodes[size_t(child)];
                    if (c.alive > 0)
                        grow(c.minX, c.minY, c.maxX, c.maxY);
                }
            }
            node.minX = minX;
            node.minY = minY;
            node.maxX = maxX;
            node.maxY = maxY;
        }
    }
}

// Walks the tree depth first from the root. With a limit of 5 a point at exactly 5 is not chosen;
// of two points at distance 3 with owners 4 and 2, owner 2 wins whichever is met first.
int NearestPointIndex::nearest(const QPointF &from, double limit) const
{
    if (m_nodes.empty())
        return -1;
    int best = -1;
    double bestD = limit;
    int bestOwner = 0;
    int bestSlot = 0;
    std::vector<int> &stack = m_stack;
    stack.clear();
    stack.push_back(0);
    while (!stack.empty()) {
        const Node &node = m_nodes[size_t(stack.back())];
        stack.pop_back();
        if (node.alive == 0)
            continue;
        const double lower = boxDistance(node.minX, node.minY, node.maxX, node.maxY, from);
        // Without a choice yet only distances strictly below the limit count; with one,
        // an equal distance may still win on its owner.
        if (best < 0 ? !(lower < limit) : lower > bestD)
            continue;
        if (node.left < 0) {
            for (int i = node.begin; i < node.end; ++i) {
                if (m_dead[size_t(i)])
                    continue;
                const Entry &e = m_entries[size_t(i)];
                const double d = pointDistance(from, e.point);
                // The first hit has to beat the limit; from then on the full ordering decides,
                // including ties.
                if (best < 0 ? d < limit : before(d, e.owner, e.slot, bestD, bestOwner, bestSlot)) {
                    best = i;
                    bestD = d;
                    bestOwner = e.owner;
                    bestSlot = e.slot;
                }
            }
            continue;
        }
        const Node &l = m_nodes[size_t(node.left)];
        const Node &r = m_nodes[size_t(node.right)];
        const double dl = boxDistance(l.minX, l.minY, l.maxX, l.maxY, from);
        const double dr = boxDistance(r.minX, r.minY, r.maxX, r.maxY, from);
        // The nearer child is searched first.
        if (dl <= dr) {
            // The stack returns the last push first, so the nearer child goes on second. Finding a
            // close point early lets the other branch be skipped by its box.
            stack.push_back(node.right);
            stack.push_back(node.left);
        } else {
            stack.push_back(node.left);
            stack.push_back(node.right);
        }
    }
    return best;
}
