#include "app/appfonts.h"
#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "controller/centralwindowcontroller.h"
#include "controller/importdispatch_svgimage.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_qgraphicsscene.h"
#include "promptrecorder.h"
#include "testregistry.h"
#include "tst_svgsupport.h"
#include "widgets/mv_qaction.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <memory>

// "Add SVG", "Add Images" and "SaveAs SVG" from the main menu of the whole application.
class TestSvgImageMenu : public QObject
{
    Q_OBJECT
    QTemporaryDir workDir;
    QString oldDir;
    std::unique_ptr<MainWindow> window;

    MV_QGraphicsScene *scene() const { return window->controller->centralWindowController->currentScene; }

    QList<MV_PlotObject *> topLevelObjects() const
    {
        QList<MV_PlotObject *> objects;
        for (QGraphicsItem *item : scene()->items(Qt::AscendingOrder)) {
            auto *object = dynamic_cast<MV_PlotObject *>(item);
            if (object && !object->parentItem())
                objects << object;
        }
        return objects;
    }

private slots:
    void initTestCase()
    {
        svgtest::quietDebugOutput(true);
        initApplicationResources();
        oldDir = QDir::currentPath();
        QDir::setCurrent(workDir.path());
        window.reset(new MainWindow());
        window->show();
        QVERIFY(scene());
    }
    void cleanupTestCase()
    {
        window.reset();
        QDir::setCurrent(oldDir);
        svgtest::quietDebugOutput(false);
    }
    void init()
    {
        scene()->undoStack->clear();
        const QList<MV_PlotObject *> objects = topLevelObjects();
        for (MV_PlotObject *o : objects)
            delete o;
    }

    void addSvgFromMenu()
    {
        const QString file = workDir.filePath("drawing.svg");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("<svg width='50mm' height='50mm' viewBox='0 0 100 100'><path d='M0 0 L10 0 L10 10 Z'/>"
                "<circle cx='50' cy='50' r='10'/><g transform='scale(2)'><line x1='1' y1='1' x2='5' y2='1'/></g></svg>");
        f.close();

        PromptRecorder rec;
        rec.fileAnswers << QStringList{file};
        window->mainMenu->addSVGAction->trigger();
        QCOMPARE(rec.fileRequests.size(), 1);
        // The group shows while it lands; it has landed with its undo step.
        QTRY_COMPARE_WITH_TIMEOUT(scene()->undoStack->count(), 1, 10000);
        QCOMPARE(topLevelObjects().size(), 1);
        auto *group = dynamic_cast<MV_GroupItem *>(topLevelObjects().first());
        QVERIFY(group);
        QCOMPARE(group->name, QStringLiteral("SVG Item: 3 Paths"));
        QCOMPARE(group->drawingChildren.size(), 3);
        QCOMPARE(group->plotMode, 2);
        QVERIFY(group->isSelected());
        QCOMPARE(scene()->undoStack->count(), 1);
        const QRectF line = group->drawingChildren.at(2)->sceneBoundingRect();
        QVERIFY(qAbs(line.left() - 1) < 0.01 && qAbs(line.right() - 5) < 0.01);
        QVERIFY(rec.messages.isEmpty());
        QTRY_VERIFY(!window->controller->centralWindowController->svgImageImportDispatch->svgWaitBox);
        QDir().mkpath(vt::testOutputDir());
        window->grab().save(vt::testOutputDir() + QStringLiteral("/svg-import-menu.png"));

        scene()->undoStack->undo();
        QVERIFY(topLevelObjects().isEmpty());
    }

    void addImagesFromMenu()
    {
        QImage transparent(300, 600, QImage::Format_ARGB32);
        transparent.fill(Qt::transparent);
        const QString a = workDir.filePath("clear.png");
        QVERIFY(transparent.save(a));
        QImage colour(30, 30, QImage::Format_RGB32);
        colour.fill(Qt::red);
        const QString b = workDir.filePath("red.jpg");
        QVERIFY(colour.save(b));

        PromptRecorder rec;
        rec.fileAnswers << QStringList{a, b};
        window->mainMenu->addImageAction->trigger();
        QCOMPARE(scene()->undoStack->count(), 1);
        QCOMPARE(scene()->undoStack->undoText(), QStringLiteral("Add Multiple"));
        const QList<MV_PlotObject *> objects = topLevelObjects();
        QCOMPARE(objects.size(), 2);
        for (MV_PlotObject *o : objects) {
            auto *image = dynamic_cast<MV_ImageItem *>(o);
            QVERIFY(image);
            QVERIFY(image->isSelected());
            if (image->name == QLatin1String("clear.png")) {
                const QRectF r = image->mapRectToScene(QRectF(QPointF(0, 0), image->sourceImage.size()));
                QVERIFY(qAbs(r.width() - 25.4) < 1e-9 && qAbs(r.height() - 50.8) < 1e-9);
                QCOMPARE(qGray(image->sourceImage.pixel(10, 10)), 255);
            } else {
                QCOMPARE(image->name, QStringLiteral("red.jpg"));
                const int grey = qGray(image->sourceImage.pixel(10, 10));
                QVERIFY(grey > 40 && grey < 110);
            }
        }
    }

    void saveSelectionAsSvgFromMenu()
    {
        QPainterPath rect;
        rect.addRect(0, 0, 10, 20);
        MV_PlotObject *item = scene()->addDrawingItem(rect, "Rect");
        scene()->selectItems({item});
        PromptRecorder rec;
        rec.fileAnswers << QStringList{workDir.filePath("sel.svg")};
        window->mainMenu->saveAsSVGAction->trigger();
        QVERIFY(rec.sawText("Successfully exported objects to " + workDir.filePath("sel.svg") + "."));
        QFile f(workDir.filePath("sel.svg"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("viewBox=\"0 0 42 80\""));
    }
};
VT_REGISTER_TEST(TestSvgImageMenu);
#include "tst_svgimagemenu.moc"
