#ifndef DXFBLOCK_H
#define DXFBLOCK_H

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <QVector>

#include <vector>

// One subpath of a block path, a piece that chaining may join to others.
struct DxfSegment {
    QPointF start;
    QPointF end;
    QPainterPath path;
    bool used = false;
    int sourceIndex = -1;
};

// A chain of segments: i is segment i in its own direction, -(i + 1) segment i reversed.
struct DxfChain {
    QList<int> segments;
    QPointF start;
    QPointF end;
    bool closed = false;

    void appendSegment(int index, const DxfSegment &segment, bool reversed);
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
// points into one array of segment indices.
class DxfSegmentGrid {
public:
    explicit DxfSegmentGrid(const QVector<DxfSegment> &segments);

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
                for (int k = slot->first; k < slot->first + slot->count; ++k)
                    visit(m_entries[size_t(k)]);
            }
        }
    }

    static DxfCell cellOf(const QPointF &p);

private:
    struct Slot {
        DxfCell cell;
        int first = -1; // -1: empty slot
        int count = 0;
    };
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

    // Joins the open pieces of the block end to end into chains.
    void refineBlock();

    static QList<QPainterPath> splitSubpaths(const QPainterPath &path);
    static QVector<DxfChain> buildChains(QVector<DxfSegment> &segments);
    static void growChain(DxfChain &chain, QVector<DxfSegment> &segments, const DxfSegmentGrid &grid, int startIndex,
                          double startValue, double matchLimit);
    static QList<QPainterPath> chainsToPaths(const QVector<DxfChain> &chains, QVector<DxfSegment> &segments);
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
