#pragma once
// Geometry of the selection box gestures: move with the Shift axis lock, scale
// (uniform or free, about the opposite handle or the pivot), rotate and nudge.
// Pure functions over scene and box coordinates, free of items and widgets.
#include <QPointF>
#include <QTransform>
#include <Qt>
#include <optional>

namespace SelectionGesture {

// Scale mode shows square handles, rotate mode round ones.
enum TransformMode : int { ScaleMode = 0, RotateMode = 1 };

// Handle ids: the centre, then the corners and edge middles.
enum HandleId : int {
    CentreHandle = 0,
    BottomRightHandle = 1,
    BottomMiddleHandle = 2,
    BottomLeftHandle = 3,
    TopRightHandle = 4,
    TopLeftHandle = 5,
    TopMiddleHandle = 6,
    LeftMiddleHandle = 7,
    RightMiddleHandle = 8,
};

// Squared distance below which two points count as the same for scaling.
constexpr double kMinSquaredLength = 1e-8;

// The point of the line through a and b nearest to p; a when a and b (nearly) coincide.
// The fraction along a->b is written to t when given.
QPointF footOfPerpendicular(const QPointF &a, const QPointF &b, const QPointF &p, double *t = nullptr);

// Drag offset of a move: the pointer's displacement, or with Shift only its larger
// component (a tie moves vertically).
QPointF moveOffset(const QPointF &pressPos, const QPointF &currentPos, Qt::KeyboardModifiers modifiers);

// True when the origin of a handle drag is the centre pivot rather than the opposite point:
// rotate mode, with Alt swapping the two.
bool originIsPivot(int transformMode, Qt::KeyboardModifiers modifiers);

struct ScaleInput {
    QPointF originScene;  // O
    QPointF pressScene;   // B
    QPointF pointerScene; // P
    QPointF originLocal;  // o
    QPointF pressLocal;   // b
    QPointF pointerLocal; // p
    int handleId = TopLeftHandle;
    bool freeScale = false; // Shift held
};

// Scale factors of a handle drag (sx, sy); (1, 1) when the press lies on the origin.
QPointF computeScaleFactors(const ScaleInput &in);

// The start transform scaled by (sx, sy) about o in box coordinates, along the box's own axes.
// Empty when the start transform is not invertible, a factor is not finite or zero (a handle
// dragged onto the origin), or the result would not be invertible.
std::optional<QTransform> buildScaleTransform(const QTransform &start, const QPointF &originLocal, double sx,
                                              double sy);

// Angle in degrees that turns the line origin->press onto the line origin->pointer, with
// QTransform's rotation sense (y pointing down).
double rotationAngle(const QPointF &originScene, const QPointF &pressScene, const QPointF &pointerScene);

// The start transform followed by a rotation by angle about originScene in scene coordinates.
// Empty when the result would not be finite or invertible.
std::optional<QTransform> buildRotateTransform(const QTransform &start, const QPointF &originScene, double angle);

// Nudge distance in millimetres: 0.1 with Ctrl, else 0.01 with Alt, else 10 with Shift, else 1.
double nudgeStep(Qt::KeyboardModifiers modifiers);

// Offset of an arrow key press; empty for any other key.
std::optional<QPointF> nudgeOffset(int key, Qt::KeyboardModifiers modifiers);

// A transform that may be given to the box: finite and invertible.
bool isUsableTransform(const QTransform &t);

} // namespace SelectionGesture
