#pragma once
// Small workers of the document scene. HidePlotObjectsWorker and UnGroupThread are
// used by the group and ungroup tools; the other three are defined for connection by
// name and are not created anywhere.
#include "model/itemfactory.h"
#include "model/metatypes.h"

#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QPolygonF>
#include <QThread>
#include <QTransform>

#include <memory>

class MV_GroupItem;
class MV_PlotObject;
class MV_QGraphicsScene;
class QGraphicsItem;
class QTreeWidget;

class HidePlotObjectsWorker : public QObject
{
    Q_OBJECT
public:
    explicit HidePlotObjectsWorker(QList<MV_PlotObject *> objects);

    QList<MV_PlotObject *> objects;
    // What the group of copies is made of, read from the objects in the GUI thread: process()
    // makes it from them (createGroupOfCopies), none for no paths, and moves it to the GUI
    // thread, where it waits in `group` for whoever hears processingComplete() (who takes it).
    QList<QPainterPath> paths;
    QList<QTransform> transforms;
    int plotMode = 1;
    std::shared_ptr<MV_GroupItem *> group = std::make_shared<MV_GroupItem *>(nullptr);

signals:
    void finished();
    void processingComplete();

public slots:
    void process();
};

class UnGroupThread : public QThread
{
    Q_OBJECT
public:
    // Made in the GUI thread: what the copies need is read from the items here, so the
    // thread never touches the items themselves.
    explicit UnGroupThread(QList<QGraphicsItem *> items);

    QList<QGraphicsItem *> items;
    QList<CloneSource> sources;

signals:
    // The clones live in the GUI thread when this arrives; their pixmaps and
    // thumbnails are still to be made there (finishGuiWork).
    void resultReady(QList<MV_PlotObject *> unGroupedItems);

protected:
    void run() override;
};

class DeleteWorker : public QObject
{
    Q_OBJECT
public:
    DeleteWorker(MV_QGraphicsScene *scene, QList<MV_PlotObject *> objects);

    MV_QGraphicsScene *scene = nullptr;
    QList<MV_PlotObject *> objects;

signals:
    void finished();

public slots:
    void process();
};

class PolygonWorker : public QObject
{
    Q_OBJECT
public:
    PolygonWorker(QPolygonF polygon, Qt::KeyboardModifiers modifiers);

    QPolygonF polygon;
    Qt::KeyboardModifiers modifiers;

signals:
    void polygonCreated(QPainterPath path, Qt::KeyboardModifiers modifiers);

public slots:
    void processPolygon();
};

class SelectionUpdateWorker : public QThread
{
    Q_OBJECT
public:
    SelectionUpdateWorker(QTreeWidget *tree, QList<QGraphicsItem *> items);

    QTreeWidget *tree = nullptr;
    QList<QGraphicsItem *> items;

signals:
    void selectionUpdateCompleted();

protected:
    void run() override;
};
