#pragma once
// Wraps geometry from importers and design tools in plot objects, and clones plot
// objects. Nothing here adds to a scene or pushes an undo step: the returned objects
// have no parent item and belong to the caller.
#include "model/grouppicture.h"

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QVector>
#include <QString>
#include <QTransform>

#include <functional>

class QGraphicsItem;
class QThreadPool;
class MV_GroupItem;
class MV_PlotObject;

// One traced region of a bitmap: its closed outer contour and the contours inside it.
struct TracedShape
{
    QPainterPath outline;
    QList<QPainterPath> holes;
};

MV_GroupItem *createGroupFromPaths(QList<QPainterPath> paths, QString name, QTransform transform);
// What an importer hands over: the group createGroupFromPaths makes with the identity
// transform, then set to plot mode 2 (outline), whose drawings become its child items
// when it is brought into a document (see SceneImport).
MV_GroupItem *createImportedGroup(QList<QPainterPath> paths, QString name);
// A run of an imported group's drawings, made in a worker thread by makeImportedPiece
// and moved to the GUI thread by the caller; MV_GroupItem::adoptImportedPiece takes them.
struct ImportedPiece
{
    QList<MV_PlotObject *> drawings;
    // Their paths, in order, shared with them: the group's combined path is joined from these.
    QList<QPainterPath> paths;
    // The union of their rectangles in the group.
    QRectF bounds;
    // What drawing each of them costs, in order (see MV_GroupItem::drawingCosts).
    std::vector<grouppicture::DirectCostMap::Drawing> costs;
    // Whether they all show in one thin outline `pen`, each in its own coordinates (see
    // MV_GroupItem::shareOwnStroke).
    bool sharePen = false;
    QPen pen;
};
// The drawings createImportedGroup makes for `paths`, the first being the group's drawing
// number `first` of `count`, named after `prefix` (left unnamed while the count is not
// known, -1), set to be drawn by their group.
ImportedPiece makeImportedPiece(const QList<QPainterPath> &paths, const QString &prefix, int first, int count);
// The names of a group's drawings numbered from `first` to `last` - 1 of `count`.
QVector<QString> importedDrawingNames(const QString &prefix, int first, int last, int count);
// The group that Group adds: "Grouped Object", one drawing per path with the item transform of
// the same index, named "Grouped Path: Path i of N" (i from 1), the group and its drawings in
// plot mode `plotMode`.
MV_GroupItem *createGroupOfCopies(const QList<QPainterPath> &paths, const QList<QTransform> &transforms,
                                  int plotMode);
// With attachLater the drawings become the group's child items when a SceneImport brings it
// into a document (a result of many contours lands so). `stop`, asked every few hundred
// drawings while they are made, gives up: null, nothing made.
MV_GroupItem *createGroupFromPolygons(QList<QPolygonF> polygons, QString name, QTransform transform,
                                      bool attachLater = false, const std::function<bool()> &stop = {});
MV_GroupItem *createTracedItemsGroup(QList<TracedShape> shapes, QString base, QTransform transform);

// What a copy is made from: everything cloning reads of a plot object, taken in the
// GUI thread, so that copies can be built in another thread without touching the
// objects themselves.
struct CloneSource
{
    int type = 0;
    QString name;
    QTransform sceneTransform;
    int plotMode = 1;
    QPainterPath path;           // drawing
    int isHole = 0;              // drawing
    int shapeKind = 0;           // drawing
    QString html;                // text
    bool hasHtml = false;        // text
    QImage image;                // image: its current picture
    bool visible = true;         // a member hidden in its group stays hidden in the copy
    QList<CloneSource> children; // group: its plot-object children in order
};

CloneSource cloneSourceOf(MV_PlotObject *object);
// Sources of the plot objects among the items, in order; other items give none.
QList<CloneSource> cloneSourcesOf(const QList<QGraphicsItem *> &items);
// The copies clonePlotObjects gives for the items the sources were taken from.
QList<MV_PlotObject *> buildClones(const QList<CloneSource> &sources);
// How many objects the source makes, the members of groups counted.
int objectsIn(const CloneSource &source);
// buildClones for the GUI thread, outside it: many copies are made by a few workers side by
// side, each part moved to the GUI thread by the worker that made it. The copies come in the
// order of the sources.
QList<MV_PlotObject *> buildClonesForGuiThread(const QList<CloneSource> &sources);

QList<MV_PlotObject *> clonePlotObjects(QList<QGraphicsItem *> items);
MV_PlotObject *clonePlotObject(MV_PlotObject *item);
MV_GroupItem *cloneGroup(MV_GroupItem *group);

// The part of a name before its last colon, or the whole name without one.
QString factoryNamePrefix(const QString &name);
// 1 when the polygon runs counter-clockwise on screen (y down), on points scaled by
// 1000 and truncated toward zero; 0 otherwise and for fewer than three points.
int polygonIsHole(const QPolygonF &polygon);

// Point of a quadratic Bezier curve at parameter t.
QPointF quadraticBezierPoint(const QPointF &p0, const QPointF &p1, const QPointF &p2, qreal t);
// Polygons of a path list: a new polygon at each move-to, every curve sampled in 100 steps.
QList<QPolygonF> flattenPathsToPolygons(const QList<QPainterPath> &paths);

// The threads that make many objects side by side: the copies of a paste or an ungroup, the
// members of a large group read from a document.
QThreadPool *objectMakers();
// One thread that reads the files the user asks to bring into a document (the pictures of Add
// Images, the library items clicked), one after the other: they land in the order asked for.
QThreadPool *fileReader();

// Objects built outside the GUI thread: moves them, with all their child objects, to
// the GUI thread. Must be called in the thread the objects live in.
void moveToGuiThread(const QList<MV_PlotObject *> &objects);
// Makes, in the GUI thread, the pixmaps, text documents and thumbnails that objects built
// in another thread could not make there (or not for good: a text laid out in a thread
// keeps fonts that go when the thread ends).
void finishGuiWork(const QList<MV_PlotObject *> &objects);
