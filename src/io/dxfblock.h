#ifndef DXFBLOCK_H
#define DXFBLOCK_H

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <QVector>

#include <vector>

// The end points of one subpath of a block path, a piece that chaining may join to others.
struct DxfSegment {
    QPointF start;
    QPointF end;
};

// The chains a block's segments make, one after another in one array: chain i is
// refs[first[i]] up to refs[first[i + 1]], where r is segment r in its own direction
// and -(r + 1) segment r reversed.
struct DxfChains {
    std::vector<int> refs;
    std::vector<int> first{0};
    std::vector<char> closed;

    int count() const { return int(closed.size()); }
};

// A unit cell of the segment grid.
struct DxfCell {
    int x = 0;
    int y = 0;
    bool operator==(const DxfCell &other) const { return x == other.x && y == other.y; }
};
// Mixes both coordinates into every bit of the hash: Qt's hash of a 64-bit key that
// packs x and y folds whole rows of cells onto a few values.
uint qHash(const DxfCell &cell, uint seed = 0);

// Grid of unit cells: the segments with an end point in each cell, each cell's
// list in segment order. Built once; an open-addressing table over the cells
// holds the segment of a cell with one end, and points into one array of segment
// indices for the others.
class DxfSegmentGrid {
public:
    explicit DxfSegmentGrid(const std::vector<DxfSegment> &segments);

    // Calls visit(index) for every segment entered in the 3 x 3 cells around the
    // point's cell that come within `reach` of the point in x and y (a segment
    // with both ends there may come twice). With a reach below a cell's width,
    // an end point that close to the point is always among them.
    template <typename Visit>
    void neighbourSegments(const QPointF &point, double reach, Visit visit) const
    {
        const DxfCell c = cellOf(point);
        const DxfCell low = cellOf(point - QPointF(reach, reach));
        const DxfCell high = cellOf(point + QPointF(reach, reach));
        for (int i = -1; i <= 1; ++i) {
            if (c.x + i < low.x || c.x + i > high.x)
                continue;
            for (int j = -1; j <= 1; ++j) {
                if (c.y + j < low.y || c.y + j > high.y)
                    continue;
                const Slot *slot = find(DxfCell{c.x + i, c.y + j});
                if (!slot)
                    continue;
                if (slot->count == 1) {
                    visit(slot->first);
                    continue;
                }
                for (int k = slot->first; k < slot->first + slot->count; ++k)
                    visit(m_entries[size_t(k)]);
            }
        }
    }

    // Has the table entry of the point's cell fetched into the cache ahead of a look-up.
    void prefetch(const QPointF &point) const { __builtin_prefetch(&m_slots[slotIndex(cellOf(point))]); }

    static DxfCell cellOf(const QPointF &p);

private:
    struct Slot {
        DxfCell cell;
        int count = 0; // 0: empty slot
        // The segment itself when the cell holds one end, else where its list starts.
        int first = 0;
    };
    size_t slotIndex(const DxfCell &cell) const;
    const Slot *find(const DxfCell &cell) const;
    Slot &findOrAdd(const DxfCell &cell);

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    std::vector<int> m_entries;
};

// A BLOCK definition, or a run of model-space entities, with its geometry in
// drawing units and y pointing up.
struct DxfBlock {
    QString name;
    double basePointX = 0.0;
    double basePointY = 0.0;
    QList<QPainterPath> paths;
    bool isDefinition = false;
    bool hasMText = false;
    // Points of texts too large for any drawing, left out of a definition unmade: a
    // reference to it counts them, and is refused.
    qint64 pointsLeftOut = 0;

    // What the joining needs to know of a path: whether it is one whole subpath (a
    // segment as it stands), and its ends.
    struct PathShape {
        QPointF start;
        QPointF end;
        bool wholeSubpath = false;
    };
    static PathShape shapeOf(const QPainterPath &path);
    // The shape of each path, found while the paths were read and in the cache, when
    // every path came through appendPath (as many shapes as paths); refineBlock
    // looks at the paths themselves otherwise.
    QVector<PathShape> shapes;
    void appendPath(const QPainterPath &path);

    // Joins the open pieces of the block end to end into chains.
    void refineBlock();

    static QList<QPainterPath> splitSubpaths(const QPainterPath &path);
    // Chains every segment, each chain begun at the first segment not in a chain yet.
    static DxfChains buildChains(const std::vector<DxfSegment> &segments);
    // The paths of the chains, in order; the segments' paths are taken.
    static QList<QPainterPath> chainsToPaths(const DxfChains &chains, std::vector<QPainterPath> &segmentPaths);
    // Joins a segment path, traced forwards or backwards, to the end of a chain's
    // path; an empty target starts with it. A gap of more than the bridging
    // limits is bridged by a line, a smaller one closed by leaving out the piece's
    // first point. For segment paths (no point repeating the one before it) an
    // empty target becomes the same as the piece or its reversedSubpath.
    static void appendSegmentPath(QPainterPath &target, const QPainterPath &next, bool reversed = false);
    // The same subpath from its last point to its first.
    static QPainterPath reversedSubpath(const QPainterPath &path);
};

#endif // DXFBLOCK_H
