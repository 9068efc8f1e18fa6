#pragma once
class QWidget;

namespace viewport {

// True when an OpenGL context can be created on this display (checked once).
bool openGLAvailable();
// True when that OpenGL is drawn by the processor (a software renderer, as on machines without
// a graphics card; checked once).
bool softwareOpenGL();
// The canvas viewport: an OpenGL widget drawing over several samples per pixel where a graphics
// card draws OpenGL, a plain raster widget otherwise. Where OpenGL is drawn in software, a
// window holding an OpenGL widget is composed by that renderer as a whole at every repaint of
// any of its widgets, which costs tens of milliseconds of a processor for each; the raster
// engine smooths edges itself, so the canvas looks the same. Writes a debug line saying which
// one it made.
QWidget *createViewport(QWidget *parent = nullptr);
// For tests of the OpenGL canvas on machines without a graphics card: while on, createViewport
// makes OpenGL canvases where OpenGL is drawn in software too.
void setOpenGLCanvasInSoftware(bool on);

} // namespace viewport
