#pragma once
// The canvas's parts of a document scene: the selection box and the drawing tools.

class MV_QGraphicsScene;

// Gives a new document scene its selection box (hidden) and its sketcher. The document's
// builder calls it right after creating the scene.
void attachEditingParts(MV_QGraphicsScene *scene);
