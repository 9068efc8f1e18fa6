// The utilities page as the user finds it: the Linear and Circular switch, the boxes' start
// values, what stays hidden, the tab switches that throw previews away, and its look.
#include "utilitiesfixture.h"

#include "machine/wifitransfer.h"
#include "machinepanel/videocapture.h"
#include "promptrecorder.h"
#include "testregistry.h"
#include "transferfolders.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTest>

namespace {

// The objects of the scene and the previews around them, 4 pixels to the millimetre.
QImage sceneShot(MV_QGraphicsScene *scene)
{
    QRectF area;
    for (QGraphicsItem *item : scene->items()) {
        if (qobject_cast<MV_PlotObject *>(item->toGraphicsObject()) && item->isVisible())
            area |= item->sceneBoundingRect();
    }
    area.adjust(-5, -5, 5, 5);
    QImage image((area.size() * 4).toSize(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene->render(&painter, QRectF(), area);
    return image;
}

// The window as the screen shows it, so that the canvas drawn by OpenGL is in the picture too.
bool saveWindowShot(QWidget *window, const QString &path)
{
    QApplication::processEvents();
    return window->screen()->grabWindow(0, window->x(), window->y(), window->width(), window->height()).save(path);
}

} // namespace

class TestUtilitiesPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<UtilitiesFixture> f;

private slots:
    void init() { f.reset(new UtilitiesFixture); }
    void cleanup()
    {
        f.reset();
        vt::restoreTransferFolders();
    }

    // The page's hidden Camera button opens the stream of the machine named in hostID.txt; its
    // Remove button starts no stitching without saved frames.
    void cameraButtonsReachTheCamera()
    {
        vt::useTransferFolders(f->dir());
        QFile host(wifi::hostIdFilePath());
        QVERIFY(host.open(QIODevice::WriteOnly));
        host.write("127.0.0.1");
        host.close();
        UtilitiesPanelController *utilities = f->controller();
        f->page()->cameraBtn->click();
        QVERIFY(utilities->videoCapture);
        QCOMPARE(utilities->videoCapture->streamReply->url(), QUrl("http://127.0.0.1:8080/stream.mjpg"));
        utilities->discardCameraWidget();
        f->page()->removeOverlayBtn->click();
        QVERIFY(utilities->findChildren<QProcess *>().isEmpty());
    }

    void pageLooksRightInBothThemes_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << "White";
        QTest::newRow("dark") << "Black";
    }
    void pageLooksRightInBothThemes()
    {
        QFETCH(QString, theme);
        PromptRecorder prompts;
        f->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(f->window.get()));
        f->window->controller->themeSelectionChanged(theme);
        MV_DrawingItem *a = f->addRect(QRectF(20, 20, 20, 10), "a");
        MV_DrawingItem *b = f->addRect(QRectF(45, 22, 8, 8), "b");
        f->select({a, b});
        f->central()->currentView->zoomToFit();
        f->leftPanel()->headerWidget->utilitiesTabBtn->click();
        f->linear()->xColumnsTxt->setCurrentText("3");
        QApplication::processEvents();
        const QDir out(vt::testOutputDir());
        QVERIFY(saveWindowShot(f->window.get(), out.filePath("utilities-linear-" + theme + ".png")));
        QVERIFY(sceneShot(f->scene()).save(out.filePath("utilities-linear-canvas-" + theme + ".png")));
        f->page()->circularPatternBtn->click();
        f->circular()->centerXEdit->setText("60");
        f->circular()->centerYEdit->setText("60");
        QApplication::processEvents();
        QVERIFY(saveWindowShot(f->window.get(), out.filePath("utilities-circular-" + theme + ".png")));
        QVERIFY(sceneShot(f->scene()).save(out.filePath("utilities-circular-canvas-" + theme + ".png")));
        f->overlay()->linearPatternBtn->click();
        QApplication::processEvents();
        QVERIFY(saveWindowShot(f->window.get(), out.filePath("utilities-overlay-" + theme + ".png")));
        f->overlay()->linearPatternBtn->click();

        QFile feed(QDir(f->dir()).filePath("updates.json"));
        QVERIFY(feed.open(QIODevice::WriteOnly));
        feed.write("{\"boards\": {\"v14\": {\"version\": \"1.0.3\"}}}");
        feed.close();
        CheckUpdateGB *update = f->page()->checkUpdateGB;
        update->show();
        update->checkVersionsBtn->click();
        QVERIFY(QTest::qWaitForWindowExposed(update));
        QVERIFY(update->grab().save(out.filePath("utilities-update-" + theme + ".png")));
        update->close();
        f->window->hide();
    }
};

VT_REGISTER_TEST(TestUtilitiesPage);
#include "tst_utilities_page.moc"
