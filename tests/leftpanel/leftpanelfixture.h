#pragma once
// Builders shared by the left panel tests: the drawing model's document fixture (a scene
// with its layers tree), pictures, and the X server's pointer.
#include "../model/modelfixture.h"
#include "leftpanel/graphicstreewidget.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"

#include <QImage>
#include <QLibrary>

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

// The X server's own pointer, moved and pressed through the X test extension, so that a
// drag runs as it does for the user.
class XPointer
{
public:
    XPointer()
    {
        m_x11.setFileNameAndVersion(QStringLiteral("X11"), 6);
        m_xtst.setFileNameAndVersion(QStringLiteral("Xtst"), 6);
        if (!m_x11.load() || !m_xtst.load())
            return;
        auto open = reinterpret_cast<void *(*)(const char *)>(m_x11.resolve("XOpenDisplay"));
        m_flush = reinterpret_cast<int (*)(void *)>(m_x11.resolve("XFlush"));
        m_close = reinterpret_cast<int (*)(void *)>(m_x11.resolve("XCloseDisplay"));
        m_motion = reinterpret_cast<int (*)(void *, int, int, int, unsigned long)>(
            m_xtst.resolve("XTestFakeMotionEvent"));
        m_button = reinterpret_cast<int (*)(void *, unsigned, int, unsigned long)>(
            m_xtst.resolve("XTestFakeButtonEvent"));
        if (open && m_flush && m_close && m_motion && m_button)
            m_display = open(nullptr);
    }
    ~XPointer()
    {
        if (m_display)
            m_close(m_display);
    }
    bool ready() const { return m_display; }
    void moveTo(const QPoint &global)
    {
        m_motion(m_display, -1, global.x(), global.y(), 0);
        m_flush(m_display);
    }
    void button(bool down)
    {
        m_button(m_display, 1, down, 0);
        m_flush(m_display);
    }

private:
    QLibrary m_x11, m_xtst;
    void *m_display = nullptr;
    int (*m_flush)(void *) = nullptr;
    int (*m_close)(void *) = nullptr;
    int (*m_motion)(void *, int, int, int, unsigned long) = nullptr;
    int (*m_button)(void *, unsigned, int, unsigned long) = nullptr;
};

} // namespace lefttest
