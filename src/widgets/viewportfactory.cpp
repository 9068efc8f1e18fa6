#include "widgets/viewportfactory.h"

#include <QDebug>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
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
        found.software = renderer && QString::fromLatin1(renderer).contains(software);
        context.doneCurrent();
        return found;
    }();
    return info;
}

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
    if (openGLAvailable()) {
        qDebug() << "viewport::createViewport: OpenGL viewport" << (softwareOpenGL() ? "(software)" : "");
        return new OpenGLCanvas(parent);
    }
    qDebug() << "viewport::createViewport: no OpenGL context, raster viewport";
    return new QWidget(parent);
}

} // namespace viewport

OpenGLCanvas::OpenGLCanvas(QWidget *parent) : QOpenGLWidget(parent), m_throughRaster(viewport::softwareOpenGL())
{
    QSurfaceFormat format;
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setVersion(3, 2);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    // The raster engine smooths what it draws: one sample per pixel is all its frames need.
    format.setSamples(m_throughRaster ? 0 : 10);
    setFormat(format);
}

void OpenGLCanvas::openRasterFrame()
{
    const qreal ratio = devicePixelRatioF();
    const QSize size = this->size() * ratio;
    if (m_frame.size() != size)
        m_frame = QImage(size, QImage::Format_RGB32);
    m_frame.setDevicePixelRatio(ratio);
    m_frameOpen = true;
}

void OpenGLCanvas::closeRasterFrame()
{
    m_frameOpen = false;
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QPointF(0, 0), m_frame);
}

QPaintDevice *OpenGLCanvas::redirected(QPoint *offset) const
{
    if (m_frameOpen) {
        if (offset)
            *offset = QPoint();
        return const_cast<QImage *>(&m_frame);
    }
    return QOpenGLWidget::redirected(offset);
}
