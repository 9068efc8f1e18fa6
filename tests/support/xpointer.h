#pragma once
// The X server's own pointer, moved and pressed through the X test extension, so that a
// drag runs as it does for the user.
#include <QLibrary>
#include <QPoint>
#include <QTimer>

#include <functional>
#include <memory>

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
    // With the button pressed at `from`: moves the pointer down a pixel at a time until
    // `started` says the drag runs (in its own event loop), then on to `to` and lets go there,
    // from inside the drag. A step every 30 ms, on the timer returned, which stops after the last.
    std::unique_ptr<QTimer> dragOnTo(const QPoint &from, const QPoint &to, std::function<bool()> started)
    {
        auto steps = std::make_unique<QTimer>();
        QTimer *timer = steps.get();
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, from, to, started, step = 0, nudge = 12]() mutable {
            if (step == 0 && !started()) {
                moveTo(from + QPoint(0, nudge++));
                return;
            }
            switch (step++) {
            case 1:
                moveTo(to - QPoint(0, 30));
                break;
            case 2:
                moveTo(to);
                break;
            case 3:
                button(false);
                timer->stop();
                break;
            }
        });
        timer->start(30);
        return steps;
    }

private:
    QLibrary m_x11, m_xtst;
    void *m_display = nullptr;
    int (*m_flush)(void *) = nullptr;
    int (*m_close)(void *) = nullptr;
    int (*m_motion)(void *, int, int, int, unsigned long) = nullptr;
    int (*m_button)(void *, unsigned, int, unsigned long) = nullptr;
};
