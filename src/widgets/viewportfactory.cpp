/*
 * Chooses between an OpenGL canvas and a plain widget from what one probe of the display finds.
 * The probe makes a throwaway context on an offscreen surface, reads the renderer's name and keeps
 * the answer, which both queries and createViewport share.
 */
#include "widgets/viewportfactory.h"

#include <QDebug>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QRegularExpression>
#include <QWidget>

namespace viewport {

namespace {

struct OpenGLInfo {
    bool available = false;
    bool software = false;
};

const OpenGLInfo &openGLInfo()
{
    // Run by the first call, its result kept until the program ends: a first call before the
    // application object exists fixes the answer at no OpenGL.
    static const OpenGLInfo info = [] {
        OpenGLInfo found;
        if (!QGuiApplication::instance())
            return found;
        QOpenGLContext context;
        if (!context.create())
            return found;
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        if (!surface.isValid() || !context.makeCurrent(&surface))
            return found;
        found.available = true;
        const auto renderer = reinterpret_cast<const char *>(context.functions()->glGetString(GL_RENDERER));
        // Mesa's software renderers, and the one of Windows without a driver.
        static const QRegularExpression software(QStringLiteral("llvmpipe|softpipe|swrast|software|swr"),
                                                 QRegularExpression::CaseInsensitiveOption);
        // A null name counts as hardware.
        found.software = renderer && QString::fromLatin1(renderer).contains(software);
        context.doneCurrent();
        return found;
    }();
    return info;
}

// Read anew at each createViewport, so a change affects canvases made later and leaves existing
// ones alone.
bool openGLCanvasInSoftware = false;

} // namespace

bool openGLAvailable()
{
    return openGLInfo().available;
}

bool softwareOpenGL()
{
    return openGLInfo().software;
}

QWidget *createViewport(QWidget *parent)
{
    if (openGLAvailable() && (!softwareOpenGL() || openGLCanvasInSoftware)) {
        qDebug() << "viewport::createViewport: OpenGL viewport";
        auto *canvas = new QOpenGLWidget(parent);
        QSurfaceFormat format;
        format.setDepthBufferSize(24);
        format.setStencilBufferSize(8);
        format.setVersion(3, 2);
        format.setProfile(QSurfaceFormat::CoreProfile);
        format.setRenderableType(QSurfaceFormat::OpenGL);
        format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
        format.setSamples(10);
        // Has to be set before the widget is first shown, because QOpenGLWidget makes its context
        // from it then.
        canvas->setFormat(format);
        return canvas;
    }
    qDebug() << "viewport::createViewport:"
             << (openGLAvailable() ? "OpenGL drawn in software, raster viewport" : "no OpenGL context, raster viewport");
    return new QWidget(parent);
}

void setOpenGLCanvasInSoftware(bool on)
{
    openGLCanvasInSoftware = on;
}

} // namespace viewport
