#include "widgets/viewportfactory.h"

#include <QDebug>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QWidget>

namespace viewport {

bool openGLAvailable()
{
    static const bool available = [] {
        if (!QGuiApplication::instance())
            return false;
        QOpenGLContext context;
        if (!context.create())
            return false;
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        if (!surface.isValid())
            return false;
        const bool current = context.makeCurrent(&surface);
        if (current)
            context.doneCurrent();
        return current;
    }();
    return available;
}

QWidget *createViewport(QWidget *parent)
{
    if (openGLAvailable()) {
        qDebug() << "viewport::createViewport: OpenGL viewport";
        return new QOpenGLWidget(parent);
    }
    qDebug() << "viewport::createViewport: no OpenGL context, raster viewport";
    return new QWidget(parent);
}

} // namespace viewport
