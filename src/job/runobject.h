#pragma once
// Plain value copies of what a run needs from one plot object. The GUI thread takes them when
// a run starts, the Performer thread works only on them, and the GUI thread stores the command
// lists back into the objects when the stream is ready.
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

// The engraving-fill part of an object's laser settings.
struct InfillSettings {
    double engravingSpeed = 500;
    double travelSpeed = 300;
    double maxLaserPower = 4;
    int frequency = 20000;
    int pulsePerPixel = 100;
    int dpi = 264;
    int endToEnd = 2;
    int drawPatternIndex = 2;
    double revOffset = 0.3;
    int bandSelection = 2;
};

// The outline-cutting part of an object's laser settings.
struct OutlineSettings {
    double cuttingSpeed = 30;
    double travelSpeed = 300;
    double maxLaserPower = 4;
    double minLaserPower = 4;
    int frequency = 20000;
    int noOfPass = 1;
    double zDistance = 0;
};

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
    InfillSettings infill;
    OutlineSettings outline;
    RunCommandLists lists;   // what the object held when the run started
};

// What the Performer made of one object: the lists it rebuilt (the others are left alone).
struct RunObjectResult {
    bool infillRebuilt = false;
    bool outlineRebuilt = false;
    RunCommandLists lists;
};

} // namespace job
