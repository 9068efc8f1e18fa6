#pragma once
// Geometry types that travel between threads in queued signals.
#include <QList>
#include <QMetaType>
#include <QPainterPath>
#include <QPolygonF>

Q_DECLARE_METATYPE(QPainterPath)
