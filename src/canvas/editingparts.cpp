#include "canvas/editingparts.h"

#include "canvas/mv_selectionbox.h"
#include "canvas/sketcher.h"
#include "model/mv_qgraphicsscene.h"

void attachEditingParts(MV_QGraphicsScene *scene)
{
    scene->setSelectionFrame(new MV_SelectionBox(QPolygonF()));
    scene->setSketchTool(new Sketcher(scene));
}
