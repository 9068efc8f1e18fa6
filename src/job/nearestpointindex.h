#pragma once
// Nearest-point search over a fixed set of points from which points are removed, for the
// greedy orderings. The choice is exactly that of a plain scan in list order with a strict
// "distance below best" test: the smallest distance (as pointDistance computes it) below
// the limit, ties going to the smallest owner and then to the smaller slot.

#include <QPointF>

#include <vector>

class NearestPointIndex
{
public:
    struct Entry
    {
        QPointF point;
        int owner; // position of the item in the scanned list
        int slot;  // 0 for an item's first point, 1 for its last point
    };

    explicit NearestPointIndex(std::vector<Entry> entries);

    // Index into entries() of the chosen entry, or -1 when none lies below the limit.
    int nearest(const QPointF &from, double limit) const;
    // Removes every entry of the owner.
    void removeOwner(int owner);
    const Entry &entry(int index) const { return m_entries[size_t(index)]; }

private:
    struct Node
    {
        double minX, minY, maxX, maxY;
        int begin, end;     // range in m_entries
        int left, right;    // children, -1 for a leaf
        int parent;
        int alive;
    };

    int build(int begin, int end, int parent);

    std::vector<Entry> m_entries;     // permuted into tree order
    std::vector<Node> m_nodes;
    std::vector<int> m_leafOf;        // leaf node of each entry position
    std::vector<char> m_dead;
    std::vector<int> m_positionOf;    // by owner * 2 + slot, -1 when absent
    mutable std::vector<int> m_stack; // search stack, kept to avoid an allocation per search
};
