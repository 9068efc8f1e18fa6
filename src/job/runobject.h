#pragma once
// Plain value copies of what a run needs from one plot object. The GUI thread takes them when
// a run starts, the Performer thread works only on them, and the GUI thread stores the command
// lists back into the objects when the stream is ready.
#include "model/plotproperties.h"

#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QTransform>

namespace job {

// Item type ids of the plot objects (QGraphicsItem::type()).
enum ObjectType { ImageType = 65541, DrawingType = 65542, TextType = 65543, GroupType = 65544 };

// Plot mode bits: 1 fill, 2 outline, 3 both.
enum PlotModeBit { FillBit = 1, OutlineBit = 2 };

// The machine command lists kept by every plot object (and saved with the document).
struct RunCommandLists {
    QStringList infillCommands;
    QList<double> infillProgressMarks;
    QStringList outlineCommands;
    QList<QPointF> outlinePoints;
};

struct RunObjectSnapshot {
    int type = DrawingType;
    int plotMode = FillBit;
    QRectF sceneRect;        // bounding rectangle mapped into the scene
    QPainterPath scenePath;  // drawings and groups: their path mapped into the scene
    QImage displayedImage;   // images: the greyscale image shown on the canvas
    QTransform sceneTransform;
    InfillProperties infill;
    OutlineProperties outline;
};

// What the Performer made of one object: the lists it rebuilt, the others empty (the object's
// own lists of an unset bit are left alone).
struct RunObjectResult {
    bool infillRebuilt = false;
    bool outlineRebuilt = false;
    RunCommandLists lists;
};

} // namespace job
