// A filled path of crossing edges in the shown window, on the default canvas: set to Fill with
// the vector tools' button, the canvas shows the path's outline at once, and once the fill's
// picture is ready the very pixels a straight fill of the path gives. The screens before and
// after are kept beside the test's output.
#include "../controller/tst_controllerfixture.h"
#include "crossingbundle.h"
#include "testregistry.h"

#include "model/fillpicture.h"
#include "model/grouppicture.h"
#include "model/itemfactory.h"
#include "model/mv_groupitem.h"
#include "tools/vectortoolstopframe.h"

#include <QDir>
#include <QRadioButton>
#include <QSemaphore>
#include <QTest>
#include <QThreadPool>


namespace {

// How many pixels of two pictures of the canvas differ by more than blending noise (a picture laid
// over the canvas rounds once more than the fill drawn straight).
int differing(const QImage &first, const QImage &second)
{
    const QImage a = first.convertToFormat(QImage::Format_RGB32), b = second.convertToFormat(QImage::Format_RGB32);
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            count += qAbs(qRed(p) - qRed(q)) > 2 || qAbs(qGreen(p) - qGreen(q)) > 2 || qAbs(qBlue(p) - qBlue(q)) > 2;
        }
    }
    return count;
}

} // namespace

class TestFillInWindow : public QObject
{
    Q_OBJECT
    std::unique_ptr<ControllerFixture> app;

private slots:
    void init()
    {
        app.reset(new ControllerFixture);
        app->window->resize(1200, 800);
        app->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->window.get()));
    }
    void cleanup()
    {
        QVERIFY(QTest::qWaitFor([] { return grouppicture::rendersInFlight() == 0; }, 20000));
        app.reset();
    }

    void aFilledBundleShowsItsOutlineThenItsFill()
    {
        // 80 thin triangles whose long edges cross one another all along. Filling them straight
        // takes a few milliseconds: the canvas is to take
        // any fill for one it cannot fill within a frame.
        const double budget = fillpicture::budget();
        fillpicture::setBudget(0);
        const auto restore = qScopeGuard([budget] { fillpicture::setBudget(budget); });
        MV_QGraphicsView *view = app->central()->currentView;
        MV_QGraphicsScene *scene = app->central()->currentScene;
        MV_GroupItem *bundle = createGroupFromPaths({vt::crossingTriangles(80, 1.5, 0.3, 2, QPointF(40, 40))},
                                                     QStringLiteral("bundle.svg"), QTransform());
        bundle->setPlotMode(PlotOutline);
        scene->addItems({bundle}, true);
        QTRY_COMPARE(scene->selectionList.size(), 1);
        QTest::qWait(100);
        auto *drawing = static_cast<MV_DrawingItem *>(bundle->allChildren.first());
        QWidget *canvas = view->viewport();
        const QDir out(vt::testOutputDir());

        // The fill's bands wait while the canvas shows what comes first.
        QThreadPool *workers = fillpicture::workers();
        QSemaphore go;
        for (int i = 0; i < workers->maxThreadCount(); ++i)
            workers->start([&go] { go.acquire(); });
        auto *fillButton = app->window->findChild<VectorToolsTopFrame *>()->fillRadioBtn;
        fillButton->click();
        QCOMPARE(drawing->plotMode, int(PlotFill));
        const QImage meanwhile = canvas->grab().toImage();
        meanwhile.save(out.filePath(QStringLiteral("fill-window-outline.png")));
        QVERIFY(!drawing->drewFillPicture());
        drawing->setVisible(false);
        const QImage without = canvas->grab().toImage();
        drawing->setVisible(true);
        go.release(workers->maxThreadCount());

        QTRY_VERIFY_WITH_TIMEOUT((canvas->grab(), drawing->drewFillPicture()), 20000);
        const QImage filled = canvas->grab().toImage();
        filled.save(out.filePath(QStringLiteral("fill-window-filled.png")));
        fillpicture::setBudget(1e300);
        const QImage straight = canvas->grab().toImage();
        QVERIFY(!drawing->drewFillPicture());
        straight.save(out.filePath(QStringLiteral("fill-window-straight.png")));

        // The outline at once: lines in the fill's colour along the edges, where the fill covers
        // whole pixels of its colour; then the fill itself.
        const QColor fill = drawing->normalBrush.color();
        int solid = 0, solidMeanwhile = 0, drawn = 0, drawnInTheFillsColour = 0;
        for (int y = 0; y < straight.height(); ++y) {
            for (int x = 0; x < straight.width(); ++x) {
                if (straight.pixelColor(x, y) == fill) {
                    ++solid;
                    solidMeanwhile += meanwhile.pixelColor(x, y) == fill;
                }
                if (meanwhile.pixel(x, y) != without.pixel(x, y)) {
                    ++drawn;
                    drawnInTheFillsColour += qAbs(meanwhile.pixelColor(x, y).hue() - fill.hue()) <= 12;
                }
            }
        }
        QVERIFY2(solid > 1000 && solidMeanwhile * 4 < solid,
                 qPrintable(QStringLiteral("%1 of the %2 pixels the fill covers whole").arg(solidMeanwhile).arg(solid)));
        QVERIFY2(drawn > 1000 && drawnInTheFillsColour * 10 >= drawn * 9,
                 qPrintable(QStringLiteral("%1 of %2 pixels drawn in the fill's colour").arg(drawnInTheFillsColour).arg(drawn)));
        QCOMPARE(differing(filled, straight), 0);
    }
};

VT_REGISTER_TEST(TestFillInWindow);
#include "tst_fill_window.moc"
