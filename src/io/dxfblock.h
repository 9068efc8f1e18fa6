#ifndef DXFBLOCK_H
#define DXFBLOCK_H

#include <QHash>
#include <QList>
#include <QPainterPath>
#include <QPoint>
#include <QPointF>
#include <QSet>
#include <QString>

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

// Grid of unit cells: the segments with an end point in each cell.
using DxfSegmentGrid = QHash<DxfCell, QList<int>>;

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
    static QList<DxfChain> buildChains(QList<DxfSegment> &segments);
    static void growChain(DxfChain &chain, QList<DxfSegment> &segments, const DxfSegmentGrid &grid, int startIndex,
                          double startValue, double matchLimit);
    static QSet<int> neighbourSegments(const DxfSegmentGrid &grid, const QPointF &point, int leaveOut);
    static QList<QPainterPath> chainsToPaths(const QList<DxfChain> &chains, const QList<DxfSegment> &segments);
    static void appendSegmentPath(QPainterPath &target, const QPainterPath &next);
    static QPainterPath reversedSubpath(const QPainterPath &path);
};

#endif // DXFBLOCK_H
