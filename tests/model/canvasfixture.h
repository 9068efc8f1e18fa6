#pragma once
// A document's canvas as the model tests show it, and how two pictures of it differ.
#include "modelfixture.h"

#include "canvas/mv_qgraphicsview.h"
#include "model/fillpicture.h"
#include "model/grouppicture.h"

#include <QImage>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>
#include <QWidget>

namespace modeltest {

// Counts the paints of the widgets it watches.
struct PaintCount : QObject {
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

// A shown canvas of the document's own kind, on a raster viewport (or the view's own, an
// OpenGL one where there is OpenGL).
struct Canvas
{
    modeltest::Document doc;
    MV_QGraphicsView view;

    explicit Canvas(bool raster = true)
    {
        if (raster)
            view.setViewport(new QWidget);
        view.setScene(doc.scene.get());
        view.resize(320, 320);
        view.show();
        view.fitInView(QRectF(-5, -5, 110, 110), Qt::KeepAspectRatio);
    }
    QImage picture() { return view.viewport()->grab().toImage(); }
    // The view once the pictures of large groups are drawn for it as it is.
    QImage settledPicture()
    {
        picture();
        for (int i = 0; i < 10 && grouppicture::rendersInFlight() > 0; ++i) {
            if (!QTest::qWaitFor([] { return grouppicture::rendersInFlight() == 0; }, 10000))
                return QImage();
            picture();
        }
        return pictureInATurnOfItsOwn();
    }
    // What a turn may draw straight is shared by every paint in it, and the turn ends with the
    // events posted while it lasts: the shown view may just have painted itself, at the end of a
    // wait or as the window system asked, and a wait of any length may end before its turn does
    // (a slow paint on a busy machine). The picture is taken by an event posted after those, and
    // taken again where the view paints itself before that event comes.
    QImage pictureInATurnOfItsOwn()
    {
        PaintCount paints;
        view.viewport()->installEventFilter(&paints);
        QImage taken;
        for (int tries = 0; tries < 10 && taken.isNull(); ++tries) {
            paints.count = 0;
            bool ran = false;
            QMetaObject::invokeMethod(
                &view,
                [&] {
                    if (paints.count == 0)
                        taken = picture();
                    ran = true;
                },
                Qt::QueuedConnection);
            if (!QTest::qWaitFor([&ran] { return ran; }, 10000))
                break;
        }
        view.viewport()->removeEventFilter(&paints);
        return taken;
    }
    // The view with every group and every fill drawn straight onto it.
    QImage pictureDrawnStraight();
};

// The time a frame may spend drawing a group, for one test.
struct PictureBudget
{
    explicit PictureBudget(double microseconds) : previous(grouppicture::budget())
    {
        grouppicture::setBudget(microseconds);
    }
    ~PictureBudget() { grouppicture::setBudget(previous); }
    double previous;
};

// The time filling a path straight onto a view may take, for one test.
struct FillBudget
{
    explicit FillBudget(double microseconds) : previous(fillpicture::budget())
    {
        fillpicture::setBudget(microseconds);
    }
    ~FillBudget() { fillpicture::setBudget(previous); }
    double previous;
};

// The picture workers (of a group's pictures, or others) kept busy from now until let go (at
// the latest when this goes, which waits for them): work given to them meanwhile waits.
struct HeldWorkers
{
    explicit HeldWorkers(QThreadPool *pool = grouppicture::workers()) : workers(pool)
    {
        for (int i = 0; i < count; ++i)
            workers->start([this] { go.acquire(); });
    }
    ~HeldWorkers()
    {
        letGo();
        workers->waitForDone();
    }
    void letGo()
    {
        go.release(held);
        held = 0;
    }
    QThreadPool *const workers;
    const int count = workers->maxThreadCount();
    int held = count;
    QSemaphore go;
};

inline QImage Canvas::pictureDrawnStraight()
{
    const PictureBudget unlimited(1e300);
    const FillBudget filledStraight(1e300);
    return picture();
}

// A picture laid on the view stands for drawing the drawings there: the same pixels but
// for the rounding of blending their edges in two steps.
constexpr int BlendingNoise = 2;

// How far two pictures of one size differ: the largest difference of a colour channel,
// and how many pixels differ by more than blending noise.
struct Difference
{
    int largest = 0;
    int pixels = 0;
};

inline Difference differenceOf(const QImage &first, const QImage &second)
{
    const QImage a = first.convertToFormat(QImage::Format_ARGB32);
    const QImage b = second.convertToFormat(QImage::Format_ARGB32);
    Difference d;
    if (a.size() != b.size()) {
        d.largest = 255;
        d.pixels = qMax(a.width() * a.height(), b.width() * b.height());
        return d;
    }
    for (int y = 0; y < a.height(); ++y) {
        const QRgb *p = reinterpret_cast<const QRgb *>(a.constScanLine(y));
        const QRgb *q = reinterpret_cast<const QRgb *>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int most = qMax(qMax(qAbs(qRed(p[x]) - qRed(q[x])), qAbs(qGreen(p[x]) - qGreen(q[x]))),
                                  qMax(qAbs(qBlue(p[x]) - qBlue(q[x])), qAbs(qAlpha(p[x]) - qAlpha(q[x]))));
            d.largest = qMax(d.largest, most);
            d.pixels += most > BlendingNoise;
        }
    }
    return d;
}

// Empty when the view shows a picture as the drawings drawn straight onto it look, else
// how they differ. Where the view's edge cuts a long line, Qt clips it there, and the
// picture, which reaches past the view, clips it at its own edge: a few of its pixels
// may then lie a pixel apart, as they do when the view is panned; they stay under one
// in a hundred. Pictures drawn in `layers` laid over each other round where drawings of
// two layers overlap, once more for each layer above the first.
inline QString unlike(const QImage &shown, const QImage &straight, bool cutByTheView, int layers = 1)
{
    const Difference d = differenceOf(shown, straight);
    const bool alike = cutByTheView ? d.pixels * 100 <= shown.width() * shown.height()
                                    : d.largest <= BlendingNoise + (layers - 1);
    return alike ? QString()
                 : QStringLiteral("%1 pixels differ beyond blending noise, by up to %2").arg(d.pixels).arg(d.largest);
}

} // namespace modeltest
