#pragma once
// Item type ids (QGraphicsItem::type()) of the program's own graphics items.
// The record streams, cloning and every tool dispatch on these numbers.
#include <QGraphicsItem>

namespace ItemType {
enum : int {
    SelectionBox = QGraphicsItem::UserType + 1,     // 65537
    SelectionHandle = QGraphicsItem::UserType + 2,  // 65538
    Image = QGraphicsItem::UserType + 5,            // 65541
    Drawing = QGraphicsItem::UserType + 6,          // 65542
    Text = QGraphicsItem::UserType + 7,             // 65543
    Group = QGraphicsItem::UserType + 8,            // 65544
    CropBox = QGraphicsItem::UserType + 11,         // 65547
    DrawingHandle = QGraphicsItem::UserType + 66,   // 65602
    RichTextChild = QGraphicsItem::UserType + 77,   // 65613
    PreviewPolygon = QGraphicsItem::UserType + 100, // 65636
    DrawingsPicture = QGraphicsItem::UserType + 101, // 65637, never recorded
};
}

// Plot mode of an object: bit 0 engraves the area, bit 1 cuts along the path.
enum PlotMode : int { PlotFill = 1, PlotOutline = 2, PlotFillAndOutline = 3 };
