#pragma once
#include <QPainterPath>
#include <QTransform>

// Maps `path` by `transform` point for point, exactly as QTransform::map does, in the
// path's own memory when nothing else shares it: an import of millions of points then
// makes no mapped copy of each path only to free the one it read.
void mapPathInPlace(QPainterPath &path, const QTransform &transform);
