/*
 * Creates one selection box, with an empty polygon, and one sketcher for a scene, and lets the
 * scene fit or hide the box by emitting signals.
 */
#include "canvas/editingparts.h"

#include "canvas/mv_selectionbox.h"
#include "canvas/sketcher.h"
#include "model/mv_qgraphicsscene.h"

void attachEditingParts(MV_QGraphicsScene *scene)
{
    auto *box = new MV_SelectionBox(QPolygonF());
    scene->setSelectionFrame(box);
    QObject::connect(scene, &MV_QGraphicsScene::frameFitRequested, box, &MV_SelectionBox::fitToPolygon);
    QObject::connect(scene, &MV_QGraphicsScene::frameHideRequested, box, &MV_SelectionBox::hideBox);
    scene->setSketchTool(new Sketcher(scene));
}
