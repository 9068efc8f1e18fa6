#pragma once
// Builders shared by the left panel tests: the drawing model's document fixture (a scene
// with its layers tree), pictures, and the X server's pointer.
#include "../model/modelfixture.h"
#include "leftpanel/graphicstreewidget.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "xpointer.h"

#include <QImage>

namespace lefttest {

using modeltest::Document;
using modeltest::quietDebugOutput;
using modeltest::rectItem;

// A black picture of w x h pixels: its thumbnails are black rectangles.
inline MV_ImageItem *blackImage(int w, int h, const QString &name = QStringLiteral("Photo"))
{
    QImage picture(w, h, QImage::Format_Grayscale8);
    picture.fill(0);
    return new MV_ImageItem(picture, name, QTransform());
}

using ::XPointer;

} // namespace lefttest
