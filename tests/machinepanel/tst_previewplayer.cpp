// The Preview window as a user drives it (Preview button, Play, Stop, Close, the slider) and the
// fly-cut lines revealed on the canvas.
#include "canvas/mv_qgraphicsview.h"
#include "machinepanelfixture.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_textitem.h"
#include "model/plotproperties.h"
#include "widgets/mv_qlabel.h"
#include "widgets/mv_qslider.h"

#include <QGraphicsPathItem>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>

namespace {

// An outline-only rectangle with its own laser settings.
MV_DrawingItem *outlineRect(PanelApp &app, const QRectF &rect, double cuttingSpeed = 30)
{
    QPainterPath path;
    path.addRect(rect);
    MV_DrawingItem *item = app.central()->currentScene->addDrawingItem(path, QStringLiteral("rect"));
    item->setPlotMode(PlotOutline);
    item->plotProperties = PlotPropertiesPtr::create(*item->plotProperties);
    item->plotProperties->outline.CuttingSpeed = cuttingSpeed;
    return item;
}

void select(PanelApp &app, const QList<MV_PlotObject *> &objects)
{
    app.central()->currentScene->clearSelectedItems();
    app.central()->currentScene->selectItems(objects);
}

QList<QGraphicsPathItem *> flyCutLines(QGraphicsScene *scene)
{
    QList<QGraphicsPathItem *> lines;
    for (QGraphicsItem *item : scene->items(Qt::AscendingOrder))
        if (item->type() == QGraphicsPathItem::Type)
            lines << static_cast<QGraphicsPathItem *>(item);
    return lines;
}

QLineF lineOf(const QGraphicsPathItem *item)
{
    const QPainterPath path = item->path();
    return QLineF(path.elementAt(0).x, path.elementAt(0).y, path.elementAt(1).x, path.elementAt(1).y);
}

} // namespace

class TestPreviewPlayer : public QObject
{
    Q_OBJECT
    // One window; each test works in a new document with the preview closed.
    std::unique_ptr<PanelApp> shared;

private slots:
    void initTestCase() { shared.reset(new PanelApp(false)); }
    void cleanupTestCase() { shared.reset(); }
    void init()
    {
        shared->central()->hideCurrentPreview();
        shared->central()->addNewDocument();
    }

    // Two outlines: 60 mm and 90 mm at 30 mm/s are 2 s and 3 s, times 1.2: 0.04 and 0.06 min.
    void previewShowsBothObjectsAndTheSummedEstimate()
    {
        PanelApp &app = *shared;
        PromptRecorder prompts;
        MV_DrawingItem *a = outlineRect(app, QRectF(10, 10, 20, 10));
        MV_DrawingItem *b = outlineRect(app, QRectF(40, 10, 30, 15));
        select(app, {a, b});
        PreviewGroupBox *box = app.previewBox();
        QTest::mouseClick(app.tabs()->pathPlanningWidget->prepareBtn, Qt::LeftButton);
        QVERIFY(box->isVisible());
        QTRY_COMPARE(box->previewView->previewPath.elementCount(), 10);
        QCOMPARE(box->estimatedTimeLabel->text(), QStringLiteral("0.10"));
        QCOMPARE(box->previewView->previewPath.boundingRect(), QRectF(10, 10, 60, 15));
        QCOMPARE(app.central()->previewScene->sceneRect(), QRectF(10, 10, 60, 15));
        QTRY_VERIFY(!app.central()->previewWaitBox);
        QVERIFY(prompts.messages.isEmpty());

        // A filled and outlined ellipse beside them, for the pictures.
        QPainterPath ellipse;
        ellipse.addEllipse(QPointF(40, 45), 25, 12);
        MV_DrawingItem *c = app.central()->currentScene->addDrawingItem(ellipse, QStringLiteral("ellipse"));
        c->setPlotMode(PlotFillAndOutline);
        c->plotProperties = PlotPropertiesPtr::create(*c->plotProperties);
        c->plotProperties->infill.DPI = 25;
        select(app, {a, b, c});
        QTest::mouseClick(app.tabs()->pathPlanningWidget->prepareBtn, Qt::LeftButton);
        QTRY_VERIFY(box->previewView->previewPath.elementCount() > 100);
        QVERIFY(prompts.messages.isEmpty());
        QVERIFY(QTest::qWaitForWindowExposed(box));
        for (const char *theme : {"Black", "White"}) {
            app.window->controller->themeSelectionChanged(QLatin1String(theme));
            QTest::qWait(50);
            // From the screen: the view draws with OpenGL.
            const QPixmap shot = box->screen()->grabWindow(box->winId());
            QVERIFY(shot.save(
                QDir(vt::testOutputDir()).filePath(QStringLiteral("preview-%1.png").arg(QLatin1String(theme)))));
        }
    }

    // Each request replaces the last: results still on their way from an earlier one are dropped.
    void newRequestDropsTheEarlierOne()
    {
        PanelApp &app = *shared;
        MV_DrawingItem *a = outlineRect(app, QRectF(10, 10, 20, 10));
        MV_DrawingItem *b = outlineRect(app, QRectF(40, 10, 30, 15));
        select(app, {a});
        app.central()->getPolyList();
        select(app, {b});
        app.central()->getPolyList();
        QTRY_COMPARE(app.previewBox()->previewView->previewPath.elementCount(), 5);
        QTest::qWait(200);
        QCOMPARE(app.previewBox()->previewView->previewPath.elementCount(), 5);
        QCOMPARE(app.previewBox()->estimatedTimeLabel->text(), QStringLiteral("0.06"));
    }

    // The estimate counts the outline as often as the job sends it: 60 mm at 30 mm/s is 0.04 min
    // a pass. A count the job would refuse (given behind the fields' back) gives no estimate but
    // the job's refusal, naming the setting.
    void estimateCountsEveryPass_data()
    {
        QTest::addColumn<int>("passes");
        QTest::addColumn<QString>("estimate");
        QTest::newRow("1 pass") << 1 << QStringLiteral("0.04");
        QTest::newRow("3 passes") << 3 << QStringLiteral("0.12");
        QTest::newRow("100 passes") << 100 << QStringLiteral("4.00");
        QTest::newRow("0 passes refused") << 0 << QString();
        QTest::newRow("150 passes refused") << 150 << QString();
    }
    void estimateCountsEveryPass()
    {
        QFETCH(int, passes);
        QFETCH(QString, estimate);
        PanelApp &app = *shared;
        PromptRecorder prompts;
        MV_DrawingItem *rect = outlineRect(app, QRectF(10, 10, 20, 10));
        rect->name = QStringLiteral("passes");
        rect->plotProperties->outline.NoOfPass = passes;
        select(app, {rect});
        QTest::mouseClick(app.tabs()->pathPlanningWidget->prepareBtn, Qt::LeftButton);
        if (estimate.isEmpty()) {
            QCOMPARE(prompts.messages.size(), 1);
            QCOMPARE(prompts.messages.first().title, QStringLiteral("Settings out of range"));
            QVERIFY2(prompts.messages.first().text.contains(
                         QStringLiteral("\"passes\": No. of Passes %1, where the machine takes 1 to 100").arg(passes)),
                     qPrintable(prompts.messages.first().text));
            return;
        }
        QTRY_COMPARE(app.previewBox()->previewView->previewPath.elementCount(), 5);
        QTRY_COMPARE(app.previewBox()->estimatedTimeLabel->text(), estimate);
        QVERIFY(prompts.messages.isEmpty());
    }

    // Polygons handed in directly count for an object of the request only.
    void handedPolygonsJoinTheRequest()
    {
        PanelApp &app = *shared;
        MV_DrawingItem *a = outlineRect(app, QRectF(10, 10, 20, 10));
        MV_DrawingItem *other = outlineRect(app, QRectF(40, 10, 30, 15));
        select(app, {a});
        app.central()->getPolyList();
        QTRY_COMPARE(app.previewBox()->estimatedTimeLabel->text(), QStringLiteral("0.04"));
        const QPolygonF square({QPointF(0, 0), QPointF(15, 0), QPointF(15, 15), QPointF(0, 15), QPointF(0, 0)});
        app.central()->handlePolygonsReady({square}, {square}, other, QPainterPath());
        app.central()->handlePolygonsReady({square}, {square}, a, QPainterPath());
        QCOMPARE(app.previewBox()->estimatedTimeLabel->text(), QStringLiteral("0.08"));
        QTRY_COMPARE(app.previewBox()->previewView->previewPath.elementCount(), 10);
    }

    // Play shows 0 to 100 and stops; Stop keeps the position for the next Play; Close ends it
    // all and the next Play starts from 0.
    void playStopResumeAndClose()
    {
        PanelApp &app = *shared;
        select(app, {outlineRect(app, QRectF(10, 10, 20, 10))});
        PreviewGroupBox *box = app.previewBox();
        MV_QToolButton *play = box->playStopBtn;
        QTest::mouseClick(app.tabs()->pathPlanningWidget->prepareBtn, Qt::LeftButton);
        QTRY_COMPARE(box->previewView->previewPath.elementCount(), 5);

        box->playProgressSlider->setValue(100);
        QSignalSpy shownSpy(box->playProgressSlider, &QSlider::valueChanged);
        QTest::mouseClick(play, Qt::LeftButton);
        QCOMPARE(play->text(), QStringLiteral("Stop"));
        QVERIFY(box->previewView->previewPath.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(play->text(), QStringLiteral("Play"), 10000);
        QList<int> shown;
        for (const QList<QVariant> &args : qAsConst(shownSpy))
            shown << args.first().toInt();
        QList<int> zeroToHundred;
        for (int v = 0; v <= 100; ++v)
            zeroToHundred << v;
        QCOMPARE(shown, zeroToHundred);
        QVERIFY(!box->playTimer.isActive());
        QCOMPARE(box->playCounter, 0);
        QCOMPARE(box->previewView->previewPath.elementCount(), 5);

        // Play, and Stop after the step that showed 40. Clicks without event processing between
        // them: no timer step comes in between.
        auto step = [box] { QVERIFY(QMetaObject::invokeMethod(box, "updatePlayProgressSlider")); };
        play->click();
        play->click();
        for (int i = 0; i <= 40; ++i)
            step();
        QCOMPARE(box->playProgressSlider->value(), 40);
        QCOMPARE(box->previewView->previewPath.elementCount(), 2);
        play->click();
        QVERIFY(box->previewView->previewPath.isEmpty());
        play->click();
        step();
        QCOMPARE(box->playProgressSlider->value(), 41);

        // Close during playback.
        play->click();
        QVERIFY(box->playTimer.isActive());
        box->closeBtn->click();
        QVERIFY(!box->playTimer.isActive());
        QVERIFY(!box->isVisible());
        QCOMPARE(box->playProgressSlider->value(), 0);
        QCOMPARE(play->text(), QStringLiteral("Play"));
        QVERIFY(app.central()->previewPath.isEmpty());
        // The next playback starts from 0, wherever the slider stands.
        play->click();
        play->click();
        box->playProgressSlider->setValue(30);
        step();
        QCOMPARE(box->playProgressSlider->value(), 0);
    }

    // Nothing selected in a document with content, the window closed or showing an earlier
    // preview: the user is told, as the exports tell, and no empty preview shows.
    void previewWithoutSelectionSaysSo_data()
    {
        QTest::addColumn<bool>("earlierPreview");
        QTest::newRow("window closed") << false;
        QTest::newRow("an earlier preview shown") << true;
    }
    void previewWithoutSelectionSaysSo()
    {
        QFETCH(bool, earlierPreview);
        PanelApp &app = *shared;
        PromptRecorder prompts;
        MV_DrawingItem *rect = outlineRect(app, QRectF(10, 10, 20, 10));
        PreviewGroupBox *box = app.previewBox();
        if (earlierPreview) {
            select(app, {rect});
            QTest::mouseClick(app.tabs()->pathPlanningWidget->prepareBtn, Qt::LeftButton);
            QTRY_COMPARE(box->previewView->previewPath.elementCount(), 5);
            QTRY_VERIFY(!app.central()->previewWaitBox);
        }
        select(app, {});
        const QString estimate = box->estimatedTimeLabel->text();
        const QPainterPath shown = box->previewView->previewPath;

        QTest::mouseClick(app.tabs()->pathPlanningWidget->prepareBtn, Qt::LeftButton);

        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().title, QStringLiteral("No Selection"));
        QCOMPARE(prompts.messages.first().text, QStringLiteral("Please select one or more objects to preview."));
        QCOMPARE(box->isVisible(), earlierPreview);
        QVERIFY(!app.central()->previewWaitBox);
        QTest::qWait(100);
        QCOMPARE(box->estimatedTimeLabel->text(), estimate);
        QCOMPARE(box->previewView->previewPath, shown);
        QCOMPARE(prompts.messages.size(), 1);
    }

    // A selection with no path to draw says why, and the window stays closed: text is not
    // engraved as text, and an image is engraved from its pixels.
    void previewWithNothingToShowSaysWhy_data()
    {
        QTest::addColumn<bool>("text");
        QTest::addColumn<bool>("image");
        QTest::newRow("text alone") << true << false;
        QTest::newRow("image alone") << false << true;
        QTest::newRow("text and image") << true << true;
    }
    void previewWithNothingToShowSaysWhy()
    {
        QFETCH(bool, text);
        QFETCH(bool, image);
        PanelApp &app = *shared;
        PromptRecorder prompts;
        MV_QGraphicsScene *scene = app.central()->currentScene;
        QList<MV_PlotObject *> selected;
        if (text)
            selected << scene->addTextItem(QStringLiteral("Hello"), QStringLiteral("Text"), QTransform());
        if (image) {
            QImage picture(20, 20, QImage::Format_Grayscale8);
            picture.fill(0);
            selected << scene->addImageItem(picture, QStringLiteral("image"), QTransform::fromTranslate(50, 0));
        }
        select(app, selected);
        const QString estimate = app.previewBox()->estimatedTimeLabel->text();
        QTest::mouseClick(app.tabs()->pathPlanningWidget->prepareBtn, Qt::LeftButton);
        QCOMPARE(prompts.messages.size(), 1);
        const Prompt::Message &told = prompts.messages.first();
        QCOMPARE(told.title, QStringLiteral("Nothing to preview"));
        QCOMPARE(told.text.contains(QStringLiteral("Text \u201cHello\u201d")), text);
        QCOMPARE(told.text.contains(QStringLiteral("Text to Outline or Text to Image")), text);
        QCOMPARE(told.text.contains(QStringLiteral("an image is engraved row by row")), image);
        QVERIFY(!told.text.contains(QStringLiteral("run mode")));
        QVERIFY(!app.previewBox()->isVisible());
        QVERIFY(!app.central()->previewWaitBox);
        QTest::qWait(100);
        QCOMPARE(app.previewBox()->estimatedTimeLabel->text(), estimate);
        QCOMPARE(prompts.messages.size(), 1);
    }

    // A text among shapes is named; the user cancels (no window) or goes on (the shapes alone).
    void previewNamesTheTextItLeavesOut_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("go on") << true;
        QTest::newRow("cancel") << false;
    }
    void previewNamesTheTextItLeavesOut()
    {
        QFETCH(bool, goOn);
        PanelApp &app = *shared;
        PromptRecorder prompts;
        prompts.answers << (goOn ? QMessageBox::Ok : QMessageBox::Cancel);
        MV_DrawingItem *rect = outlineRect(app, QRectF(10, 10, 20, 10));
        QImage picture(20, 20, QImage::Format_Grayscale8);
        picture.fill(0);
        MV_QGraphicsScene *scene = app.central()->currentScene;
        select(app, {rect, scene->addTextItem(QStringLiteral("Hello"), QStringLiteral("Text"), QTransform()),
                     scene->addImageItem(picture, QStringLiteral("image"), QTransform::fromTranslate(50, 0))});
        QTest::mouseClick(app.tabs()->pathPlanningWidget->prepareBtn, Qt::LeftButton);
        QCOMPARE(prompts.messages.size(), 1);
        QCOMPARE(prompts.messages.first().title, QStringLiteral("Text left out"));
        QVERIFY(prompts.messages.first().text.startsWith(QStringLiteral("The preview leaves out 1 text object")));
        QCOMPARE(app.previewBox()->isVisible(), goOn);
        if (goOn) {
            QTRY_COMPARE(app.previewBox()->previewView->previewPath.elementCount(), 5);
            QCOMPARE(app.previewBox()->previewView->previewPath.boundingRect(), QRectF(10, 10, 20, 10));
        }
        QTRY_VERIFY(!app.central()->previewWaitBox);
        QTest::qWait(100);
        // The image beside the shapes is passed over without a word.
        QCOMPARE(prompts.messages.size(), 1);
    }

    // The preview draws what a run cuts: a member hidden inside a group, at any depth, is left out.
    void previewLeavesOutWhatIsHiddenInAGroup()
    {
        PanelApp &app = *shared;
        PromptRecorder prompts;
        auto rect = [](qreal x) {
            QPainterPath path;
            path.addRect(x, 10, 20, 10);
            return new MV_DrawingItem(path, QStringLiteral("rect"), QTransform());
        };
        MV_DrawingItem *hidden = rect(100), *hiddenDeeper = rect(130);
        auto *inner = new MV_GroupItem({rect(40), hiddenDeeper}, QStringLiteral("inner"), QTransform());
        auto *group = new MV_GroupItem({rect(10), hidden, inner}, QStringLiteral("group"), QTransform());
        group->setPlotMode(PlotOutline);
        app.central()->currentScene->addPlotObject(group);
        hidden->setVisible(false);
        hiddenDeeper->setVisible(false);
        select(app, {group});
        QTest::mouseClick(app.tabs()->pathPlanningWidget->prepareBtn, Qt::LeftButton);
        QTRY_COMPARE(app.previewBox()->previewView->previewPath.elementCount(), 10);
        QCOMPARE(app.previewBox()->previewView->previewPath.boundingRect(), QRectF(10, 10, 50, 10));
        QTRY_VERIFY(!app.central()->previewWaitBox);
        QVERIFY(prompts.messages.isEmpty());
    }

    // The Parts' example: the four edges of one rectangle, one every half second, in order.
    void flyCutRevealsTheEdgesInOrder()
    {
        PanelApp &app = *shared;
        MV_QGraphicsScene *scene = app.central()->currentScene;
        MV_DrawingItem *rect = outlineRect(app, QRectF(10, 20, 30, 40));
        rect->shapeKind = MV_DrawingItem::RectangleShape;
        select(app, {rect});
        app.central()->performFlyCut();
        QCOMPARE(app.central()->flyCutTimer->interval(), 500);
        QTRY_COMPARE_WITH_TIMEOUT(flyCutLines(scene).size(), 1, 1500);
        // The rest step by step, without waiting.
        app.central()->flyCutTimer->stop();
        for (int i = 0; i < 4; ++i)
            app.central()->addRectNextPath();
        const QList<QGraphicsPathItem *> lines = flyCutLines(scene);
        QCOMPARE(lines.size(), 4);
        const QList<QLineF> expected{QLineF(10, 20, 10, 60), QLineF(40, 20, 40, 60), QLineF(10, 20, 40, 20),
                                     QLineF(10, 60, 40, 60)};
        for (int i = 0; i < 4; ++i)
            QCOMPARE(lineOf(lines.at(i)), expected.at(i));
        QVERIFY(!app.central()->flyCutTimer);

        // A second request clears the first one's lines and shows its own from the start.
        app.central()->performFlyCut();
        QVERIFY(flyCutLines(scene).isEmpty());
        app.central()->flyCutTimer->stop();
        app.central()->addRectNextPath();
        QCOMPARE(flyCutLines(scene).size(), 1);
        QCOMPARE(lineOf(flyCutLines(scene).first()), expected.first());
    }

    // The lines of a request go to the document it was made in, also after a tab switch.
    void flyCutStaysInItsDocument()
    {
        PanelApp &app = *shared;
        MV_QGraphicsScene *first = app.central()->currentScene;
        QPainterPath path;
        path.addRect(0, 0, 10, 10);
        MV_DrawingItem *hexagon = first->addDrawingItem(path, QStringLiteral("polygon"));
        hexagon->shapeKind = MV_DrawingItem::PolygonShape;
        select(app, {hexagon});
        app.central()->performFlyCut();
        app.central()->flyCutTimer->stop();
        app.central()->addNewDocument();
        QVERIFY(app.central()->currentScene != first);
        for (int i = 0; i < 7; ++i)
            app.central()->addRectNextPath();
        QCOMPARE(flyCutLines(first).size(), 6);
        QVERIFY(flyCutLines(app.central()->currentScene).isEmpty());
    }
};

VT_REGISTER_TEST(TestPreviewPlayer);
#include "tst_previewplayer.moc"
