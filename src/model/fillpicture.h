#pragma once
// The fill of one path that a view cannot fill within a frame, shown from a picture.
//
// A drawing whose fill would hold the window longer than a frame (see FillCost) does not fill
// its path straight onto a view. A picture of the fill is made off the GUI thread for the view
// as it is (its scale and place on the device, a little larger than the view, so that a pan by
// whole pixels shows it at once), by Qt's raster engine in bands of rows side by side: the very
// pixels the raster canvas gives filling the path itself. Until it is ready the view shows the
// last picture of the path, moved and scaled to where the path now lies, or where there is none
// the path's outline in the fill's colour. A picture made for a colour shows another one (the drawing
// selected) recoloured. Work for a view as it no longer is, or for a path that changed or went,
// is dropped. Each view has its own picture; the pictures of all drawings together stay within
// a share of the memory budget, the least recently shown going first.
#include <QBrush>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QRect>
#include <QTransform>
#include <QVector>

#include <functional>
#include <memory>

class QThreadPool;
class QWidget;

namespace fillpicture {

// Time filling a path straight onto a view may take, in microseconds; a path whose fill would
// take longer is shown from a picture (tests lower it to have small paths shown so).
double budget();
void setBudget(double microseconds);
// The threads that fill the bands of the pictures.
QThreadPool *workers();
// Rows of a band: each is a task of its own, and the work for a view that changed stops at the
// next band (tests lower it).
int bandRows();
void setBandRows(int rows);
// What the pictures of all drawings may hold together, in bytes: a share of the memory budget
// (tests lower it).
qint64 memoryCap();
void setMemoryCap(qint64 bytes);
// What they hold now.
qint64 memoryHeld();

} // namespace fillpicture

class FillPicture : public QObject
{
public:
    FillPicture();
    ~FillPicture() override;

    // Shows the fill of `path` with `brush` on the view whose viewport is `widget` through
    // `painter`, from its picture (see above), and has the picture made when it is not there;
    // meanwhile the last picture, or else the outline when `outline` (an outline too long to
    // stroke within a frame is left out). `repaint` is called once a picture is ready. False
    // when no picture can stand in for the fill on such a paint (another device than the
    // view's, a brush a picture cannot take): the path is then to be filled straight.
    bool paint(QPainter *painter, QWidget *widget, const QPainterPath &path, const QBrush &brush, bool outline,
               const std::function<void()> &repaint);
    // The path changed: its pictures go, and work for the old one stops.
    void changed();
    // Whether the last paint laid a picture made for the view as it is.
    bool drewCurrentPicture() const { return m_drewCurrent; }
    // Whether a picture is being made.
    bool inFlight() const { return bool(m_job); }

private:
    struct Job;
    struct Picture {
        QImage image;
        // The path's coordinates to the device, and the part of the device the image covers.
        QTransform toDevice;
        QRect rect;
        QRgb color = 0;
        quint64 version = 0;
        quint64 shownAt = 0;
    };
    struct Slot {
        QPointer<QWidget> widget;
        Picture picture;
    };
    Slot &slotFor(QWidget *widget);
    // Has the picture of the part `wanted` of the device made, unless the one being made covers
    // the part `needed` that shows.
    void request(QWidget *widget, const QPainterPath &path, const QBrush &brush, const QTransform &toDevice,
                 const QRect &needed, const QRect &wanted, qreal ratio, QPainter::RenderHints hints,
                 const std::function<void()> &repaint);
    // Takes the picture being made if it is done; true when it was.
    bool takeIfDone();
    void dropJob();
    void forget(Picture &picture);

    QVector<Slot> m_slots;
    quint64 m_version = 1;
    std::shared_ptr<Job> m_job;
    bool m_drewCurrent = false;
    friend struct FillPictureMemory;
};
