// The rulers of the canvas in the shown window: whatever part of the canvas a panel's change
// has repainted, the rulers stay along the canvas's top and left edges. Read from the screen, as
// the user sees it, in both themes.
#include "../controller/tst_controllerfixture.h"
#include "machinepanel/graphics_pathplanningwidget.h"
#include "settings/settingsscrollarea.h"
#include "testregistry.h"
#include "widgets/mv_qtoolbutton.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/titlegroupbox.h"

#include <QApplication>
#include <QScreen>
#include <QTest>

namespace {

// The canvas as the screen shows it once its paints have settled (two looks 50 ms apart agree).
QImage canvasOnScreen(MainWindow *window, QWidget *canvas)
{
    const QRect area(canvas->mapTo(window, QPoint()), canvas->size());
    auto look = [&] {
        QApplication::processEvents();
        return window->screen()->grabWindow(window->winId()).toImage().copy(area).convertToFormat(QImage::Format_RGB32);
    };
    QImage last = look();
    for (int i = 0; i < 40; ++i) {
        QTest::qWait(50);
        const QImage now = look();
        if (now == last)
            break;
        last = now;
    }
    return last;
}

} // namespace

class TestRulersInWindow : public QObject
{
    Q_OBJECT
    std::unique_ptr<ControllerFixture> app;

    MV_QGraphicsView *view() const { return app->central()->currentView; }

    // What the screen shows of the canvas now is what a repaint of the whole window shows: a
    // part of the canvas repainted on its own laid no rulers of its own. The two pictures are
    // kept beside the test's output.
    void showsAsAWholeRepaint(const QString &step)
    {
        QWidget *canvas = view()->viewport();
        // No field's blinking cursor between the two pictures.
        view()->setFocus();
        const QImage shown = canvasOnScreen(app->window.get(), canvas);
        app->window->repaint();
        const QImage whole = canvasOnScreen(app->window.get(), canvas);
        const QDir out(vt::testOutputDir());
        shown.save(out.filePath(QStringLiteral("rulers-%1.png").arg(step)));
        whole.save(out.filePath(QStringLiteral("rulers-%1-whole.png").arg(step)));
        QCOMPARE(shown.size(), whole.size());
        QRect differing;
        for (int y = 0; y < shown.height(); ++y) {
            const auto *a = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
            const auto *b = reinterpret_cast<const QRgb *>(whole.constScanLine(y));
            for (int x = 0; x < shown.width(); ++x)
                if (a[x] != b[x])
                    differing |= QRect(x, y, 1, 1);
        }
        QVERIFY2(differing.isNull(),
                 qPrintable(QStringLiteral("%1: the canvas differs from a whole repaint in %2,%3 %4 x %5")
                                .arg(step)
                                .arg(differing.x())
                                .arg(differing.y())
                                .arg(differing.width())
                                .arg(differing.height())));
    }

private slots:
    void initTestCase()
    {
        app.reset(new ControllerFixture);
        app->window->resize(1600, 1000);
        app->window->show();
        QApplication::setActiveWindow(app->window.get());
        QVERIFY(QTest::qWaitForWindowExposed(app->window.get()));
    }
    void cleanupTestCase() { app.reset(); }

    void rulersStayAlongTheCanvasEdges_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("dark") << QStringLiteral("Black");
        QTest::newRow("light") << QStringLiteral("White");
    }
    void rulersStayAlongTheCanvasEdges()
    {
        QFETCH(QString, theme);
        app->window->controller->themeSelectionChanged(theme);
        MV_DrawingItem *rect = app->addRect(QRectF(40, 40, 120, 80));
        app->central()->currentScene->clearSelectedItems();
        app->central()->currentScene->selectItems({rect});
        CentralWindow *tabs = app->tabs();
        QTest::qWait(100);

        // The laser settings panel opened, then its engraving section expanded.
        MV_QToolButton *settings = tabs->settingsAndMachineWidget->settingsBtn;
        QTest::mouseClick(settings, Qt::LeftButton);
        QVERIFY(tabs->settingsAndMachineWidget->settingsScrollArea->isVisible());
        showsAsAWholeRepaint(theme + QStringLiteral("-settings"));
        PropertiesGroupBox *panel = tabs->settingsAndMachineWidget->settingsScrollArea->propertiesGroupBox;
        QTest::mouseClick(panel->infillTitleGroupBox->hideBtn, Qt::LeftButton);
        showsAsAWholeRepaint(theme + QStringLiteral("-section"));

        // A preview shown and closed.
        Graphics_PathPlanningWidget *planning = tabs->pathPlanningWidget;
        QTest::mouseClick(planning->prepareBtn, Qt::LeftButton);
        QVERIFY(QTest::qWaitForWindowExposed(planning->previewGroupBox));
        QTRY_VERIFY(!planning->previewGroupBox->previewView->previewPath.isEmpty());
        QTest::mouseClick(planning->previewGroupBox->closeBtn, Qt::LeftButton);
        QTRY_VERIFY(!planning->previewGroupBox->isVisible());
        QTest::mouseMove(planning->prepareBtn);
        showsAsAWholeRepaint(theme + QStringLiteral("-preview"));

        QTest::mouseClick(panel->infillTitleGroupBox->hideBtn, Qt::LeftButton);
        QTest::mouseClick(settings, Qt::LeftButton);
        app->central()->currentScene->clearSelectedItems();
        app->central()->currentScene->removePlotObjects({rect});
        delete rect;
    }
};

VT_REGISTER_TEST(TestRulersInWindow);
#include "tst_rulers_window.moc"
