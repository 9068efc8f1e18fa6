#pragma once
class QWidget;

namespace viewport {

// True when an OpenGL context can be created on this display (checked once).
bool openGLAvailable();
// The canvas viewport: a QOpenGLWidget where an OpenGL context can be made, a plain raster
// widget otherwise. Writes a debug line saying which one it made.
QWidget *createViewport(QWidget *parent = nullptr);

} // namespace viewport
