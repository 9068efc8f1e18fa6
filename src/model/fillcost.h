#pragma once
// What filling one path costs a canvas, estimated before it is filled.
//
// Filling a path is not linear in its size. The raster engine cuts its edges into a piece for
// each pixel they pass through and looks each piece up among the pieces of its row so far: a
// row of c pieces over W pixels costs about c * min(c, W). OpenGL has the path cut into
// triangles first, which grows with the times its edges cross one another. A closed path of
// thousands of edges crossing one another (hatching drawn as one path, a scribble, a bundle of
// thin triangles) takes seconds at each paint either way, where a larger path whose edges keep
// apart takes a few milliseconds.
//
// The estimate looks at bands of rows and of columns spread evenly over the path's bounds (in
// its own coordinates): how long its edges are across and along each band's rows (a curve
// counts as its control polygon), and how many times edges cross one another between the
// middles of neighbouring bands. Made once for a path; a cost for a given placing on a device
// is then a few dozen steps.
#include "model/grouppicture.h"

#include <QPainterPath>
#include <QRect>
#include <QRectF>
#include <QTransform>

#include <vector>

class FillCost
{
public:
    explicit FillCost(const QPainterPath &path);

    // Estimated microseconds that filling the path through `toDevice` onto a device of
    // `deviceRect` (device pixels) takes `engine`; the part of the path off the device costs
    // the raster engine nothing.
    double cost(grouppicture::Engine engine, const QTransform &toDevice, const QRect &deviceRect) const;
    // Estimated microseconds that stroking the path with a thin cosmetic pen (its outline)
    // takes through `toDevice` onto `deviceRect`.
    double outlineCost(const QTransform &toDevice, const QRect &deviceRect) const;
    // The most filling a path of `elements` elements within `bounds` can cost so (every edge
    // crossing every row, and every other edge): when that fits, the estimate itself is not
    // needed.
    static double most(grouppicture::Engine engine, int elements, const QRectF &bounds, const QTransform &toDevice,
                       const QRect &deviceRect);

    // Bands of rows (or columns) spread evenly over the path's bounds, and the length of its
    // edges in each: across the band's rows and along them (an edge's length is shared out
    // among the bands by the part of it in each).
    static constexpr int Samples = 64;
    struct Band {
        float across = 0;
        float along = 0;
    };
    const std::vector<Band> &rowBands() const { return m_rows; }
    const std::vector<Band> &columnBands() const { return m_columns; }
    // The estimated times edges cross one another (between the middles of neighbouring bands),
    // worked out when first asked for (OpenGL's cost).
    double edgeCrossings() const;

private:
    // The raster engine's work on the rows shown, in the pieces the header counts.
    double rasterWork(const QTransform &toDevice, const QRect &deviceRect) const;

    QPainterPath m_path;
    QRectF m_bounds;
    int m_elements = 0;
    std::vector<Band> m_rows;
    std::vector<Band> m_columns;
    mutable double m_edgeCrossings = -1;
    // The length of its edges.
    double m_length = 0;
};
