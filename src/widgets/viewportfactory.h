#pragma once
#include <QImage>
#include <QOpenGLWidget>

class QWidget;

namespace viewport {

// True when an OpenGL context can be created on this display (checked once).
bool openGLAvailable();
// True when that OpenGL is drawn by the processor (a software renderer, as on machines without
// a graphics card; checked once).
bool softwareOpenGL();
// The canvas viewport: an OpenGLCanvas where an OpenGL context can be made, a plain raster
// widget otherwise. Writes a debug line saying which one it made.
QWidget *createViewport(QWidget *parent = nullptr);

} // namespace viewport

// The OpenGL canvas. Where OpenGL is drawn in software, the frames of what paints on the
// canvas are drawn by Qt's raster engine into an image, which is then laid on the canvas whole:
// the raster engine smooths edges itself, where OpenGL needs a framebuffer of several samples
// per pixel, which a software renderer fills and resolves at several times the cost of the frame
// drawn without (and makes anew for every canvas). Drawn by a graphics card, frames are painted
// by OpenGL itself, over several samples per pixel.
class OpenGLCanvas : public QOpenGLWidget
{
    Q_OBJECT
public:
    explicit OpenGLCanvas(QWidget *parent = nullptr);

    bool paintsThroughRaster() const { return m_throughRaster; }
    // While a frame is open, painters opened on the canvas paint into the frame's image; closing
    // it lays the image on the canvas. Only between the two of a paint event of the canvas.
    void openRasterFrame();
    void closeRasterFrame();

protected:
    QPaintDevice *redirected(QPoint *offset) const override;

private:
    bool m_throughRaster;
    bool m_frameOpen = false;
    QImage m_frame;
};
