/*
 * Drives import and export of SVG, DXF and pictures through the main menu of a real main window.
 * One window and its scene serve all the tests, and the scene is emptied before each of them, so
 * no test may count on what another left there. A test queues file names in a prompt recorder,
 * triggers a menu action and then looks at the scene, the undo stack or the written file. Imports
 * finish later than the trigger returns, so those tests wait for the undo step before they look at
 * the objects.
 */
#include "app/appfonts.h"
#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "controller/centralwindowcontroller.h"
#include "controller/importdispatch_svgimage.h"
#include "leftpanel/graphicstreewidget.h"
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

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The place is part of the path and the transform stays identity, so x is also the left edge in
// the scene while the groups around it aren't moved.
MV_DrawingItem *square(qreal x)
{
    QPainterPath path;
    path.addRect(x, 10, 10, 10);
    return new MV_DrawingItem(path, QStringLiteral("square"), QTransform());
}

// The rectangle, in file units, that the LINE entities of a DXF file span.
QRectF dxfLinesExtent(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    // The file is a run of line pairs, a group code and then its value. Text mode has already
    // turned CR LF into LF, so the value can be compared with LINE without trimming.
    const QStringList l = QString::fromUtf8(f.readAll()).split('\n');
    QList<double> xs, ys;
    bool inLine = false;
    // The step of two keeps codes and values apart, and the bound drops a last line that has no
    // partner.
    for (int i = 0; i + 1 < l.size(); i += 2) {
        const int code = l[i].trimmed().toInt();
        // Code 0 starts a new entity, so coordinates count from a LINE up to the next code 0. In
        // 0, LINE, 10, 5, 11, 15 the x values 5 and 15 are taken; the same codes in a CIRCLE are
        // passed over.
        if (code == 0)
            inLine = l[i + 1] == QLatin1String("LINE");
        else if (inLine && (code == 10 || code == 11))
            xs << l[i + 1].toDouble();
        else if (inLine && (code == 20 || code == 21))
            ys << l[i + 1].toDouble();
    }
    // Without any LINE the result is a null rectangle, of width and height 0, and the iterators
    // below are never read from an empty list.
    if (xs.isEmpty() || ys.isEmpty())
        return {};
    const auto [x0, x1] = std::minmax_element(xs.begin(), xs.end());
    const auto [y0, y1] = std::minmax_element(ys.begin(), ys.end());
    return QRectF(QPointF(*x0, *y0), QPointF(*x1, *y1));
}

} // namespace

// "Add SVG", "Add Images", "SaveAs SVG" and "SaveAs DXF" from the main menu of the whole application.
class TestSvgImageMenu : public QObject
{
    Q_OBJECT
    QTemporaryDir workDir;
    QString oldDir;
    std::unique_ptr<MainWindow> window;

    // Looked up at each call, so the tests follow the window's current scene and keep no pointer
    // to it.
    MV_QGraphicsScene *scene() const { return window->controller->centralWindowController->currentScene; }

    QList<MV_PlotObject *> topLevelObjects() const
    {
        QList<MV_PlotObject *> objects;
        for (QGraphicsItem *item : scene()->items(Qt::AscendingOrder)) {
            auto *object = dynamic_cast<MV_PlotObject *>(item);
            // Members of a group have a parent and are left out, so a group counts as one object.
            // Items that aren't plot objects drop out at the cast.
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
        // Relative paths used while the window lives resolve inside the temporary folder, so this
        // comes before the window is made.
        QDir::setCurrent(workDir.path());
        window.reset(new MainWindow());
        window->show();
        QVERIFY(scene());
    }
    void cleanupTestCase()
    {
        // The window goes first, while the temporary folder is still the current one.
        window.reset();
        QDir::setCurrent(oldDir);
        svgtest::quietDebugOutput(false);
    }
    void init()
    {
        // The commands go before the objects, so no undo step is left that refers to something
        // deleted below. The list is taken after that and holds just what is still in the scene.
        scene()->undoStack->clear();
        const QList<MV_PlotObject *> objects = topLevelObjects();
        // Deleting an item deletes its children too. That is why the list must hold top-level
        // objects only: a member listed as well would be deleted twice.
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
        // Closing writes out what is still buffered, so the import finds the whole file.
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
        // 100 viewBox units span 50 mm, so one unit is 0.5 mm. The line's x from 1 to 5 becomes 2
        // to 10 by its group's scale and 1 to 5 mm by the document's.
        const QRectF line = group->drawingChildren.at(2)->sceneBoundingRect();
        QVERIFY(qAbs(line.left() - 1) < 0.01 && qAbs(line.right() - 5) < 0.01);
        QVERIFY(rec.messages.isEmpty());
        QTRY_VERIFY(!window->controller->centralWindowController->svgImageImportDispatch->svgWaitBox);
        QDir().mkpath(vt::testOutputDir());
        window->grab().save(vt::testOutputDir() + QStringLiteral("/svg-import-menu.png"));

        // One undo takes the whole import away, group and members together.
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
        // Both files are one answer to one dialog, and they are to land as a single undo step.
        rec.fileAnswers << QStringList{a, b};
        window->mainMenu->addImageAction->trigger();
        // The pictures are read in the background.
        QTRY_COMPARE(scene()->undoStack->count(), 1);
        QCOMPARE(scene()->undoStack->undoText(), QStringLiteral("Add Multiple"));
        const QList<MV_PlotObject *> objects = topLevelObjects();
        QCOMPARE(objects.size(), 2);
        for (MV_PlotObject *o : objects) {
            auto *image = dynamic_cast<MV_ImageItem *>(o);
            QVERIFY(image);
            QVERIFY(image->isSelected());
            // The branch goes by name, so the order in which the two pictures land doesn't matter.
            if (image->name == QLatin1String("clear.png")) {
                const QRectF r = image->mapRectToScene(QRectF(QPointF(0, 0), image->sourceImage.size()));
                // 300 pixels come to 25.4 mm and 600 to 50.8 mm, the same scale on both axes.
                QVERIFY(qAbs(r.width() - 25.4) < 1e-9 && qAbs(r.height() - 50.8) < 1e-9);
                // Fully transparent pixels have to turn out white, not black.
                QCOMPARE(qGray(image->sourceImage.pixel(10, 10)), 255);
            } else {
                QCOMPARE(image->name, QStringLiteral("red.jpg"));
                const int grey = qGray(image->sourceImage.pixel(10, 10));
                // Pure red has a qGray of 255 * 11 / 32, about 87. The wide range leaves room for
                // JPEG loss and other grey weights, but still rules out black and white.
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

    // Export writes what a run would cut of the chosen objects: what is hidden inside a
    // group is left out, at any depth. Squares 10 mm wide stand at x = 10, 30 and 60.
    void exportLeavesOutWhatIsHiddenInAGroup_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("hidden");
        QTest::addColumn<double>("width"); // of what is written, in mm; 0: nothing
        for (const QString format : {"svg", "dxf"}) {
            // The width runs from the leftmost to the rightmost square still shown: 10 to 20 gives
            // 10, while the nested case keeps 10 to 20 and 30 to 40 and gives 30. The hidden
            // square always ends at 70, so writing it by mistake would change the width.
            QTest::addRow("%s, a member", qPrintable(format)) << format << "member" << 10.0;
            QTest::addRow("%s, a member of a group inside", qPrintable(format)) << format << "nested" << 30.0;
            QTest::addRow("%s, every member, beside a drawing", qPrintable(format)) << format << "every" << 10.0;
            QTest::addRow("%s, every member, alone", qPrintable(format)) << format << "alone" << 0.0;
        }
    }
    void exportLeavesOutWhatIsHiddenInAGroup()
    {
        QFETCH(QString, format);
        QFETCH(QString, hidden);
        QFETCH(double, width);
        MV_DrawingItem *shown = square(10);
        MV_DrawingItem *away = square(60);
        QList<MV_PlotObject *> chosen;
        if (hidden == "member") {
            chosen << new MV_GroupItem({shown, away}, "group", QTransform());
        } else if (hidden == "nested") {
            auto *inner = new MV_GroupItem({square(30), away}, "inner", QTransform());
            chosen << new MV_GroupItem({shown, inner}, "group", QTransform());
        } else {
            chosen << new MV_GroupItem({away}, "group", QTransform());
            if (hidden == "every")
                chosen << shown;
            else
                delete shown;
        }
        for (MV_PlotObject *object : qAsConst(chosen))
            scene()->addPlotObject(object);
        GraphicsTreeWidget *tree = scene()->layersTree;
        if (hidden == "nested") {
            // Its eye lies beyond the tree's right edge: hidden as the eye hides it.
            away->setVisible(false);
        } else {
            // Hidden with its eye in the layers tree.
            tree->expandItem(chosen.first()->treeItem);
            const QRect row = tree->visualItemRect(away->treeItem);
            const QPoint eye(row.left() + TreeItemDelegate::EyeX + 5, row.center().y());
            // A click outside the viewport would miss the eye, so a layout that has moved it fails
            // here with a clear cause.
            QVERIFY(tree->viewport()->rect().contains(eye));
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, eye);
            QVERIFY(!away->isVisible());
        }
        // The click in the tree may have changed the selection, so it is set afresh to exactly the
        // chosen objects. The hidden square is still a member of a selected group.
        scene()->clearSelectedItems();
        scene()->selectItems(chosen);
        QCOMPARE(scene()->selectionList.size(), chosen.size());

        const QString file = workDir.filePath("hidden." + format);
        // Rows of one format share a file name and a folder. A file left by an earlier row would
        // break the check that nothing was written.
        QFile::remove(file);
        PromptRecorder rec;
        rec.fileAnswers << QStringList{file};
        (format == "svg" ? window->mainMenu->saveAsSVGAction : window->mainMenu->saveAsDXFAction)->trigger();
        if (width == 0) {
            QVERIFY(rec.sawText("No objects were successfully exported."));
            QVERIFY(!QFile::exists(file));
            return;
        }
        QVERIFY(rec.sawText("Successfully exported objects to " + file + "."));
        if (format == "svg") {
            // 96 dots per inch, half the 1-unit pen on every side.
            const auto units = [](double mm) { return int(std::ceil((mm + 1) * 3.78)); };
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            // 10 mm gives 11 * 3.78 = 41.58, so 42, and 30 mm gives 31 * 3.78 = 117.18, so 118.
            // The nested case thus expects 0 0 118 42.
            const QByteArray viewBox = QStringLiteral("viewBox=\"0 0 %1 %2\"").arg(units(width)).arg(units(10)).toUtf8();
            const QByteArray text = f.readAll();
            QVERIFY2(text.contains(viewBox), text.left(300).constData());
        } else {
            const QRectF extent = dxfLinesExtent(file);
            // The DXF lines are measured as they are, with no margin for a pen, so width and
            // height are the plain sizes in mm.
            QVERIFY2(qAbs(extent.width() - width) < 1e-6 && qAbs(extent.height() - 10) < 1e-6,
                     qPrintable(QStringLiteral("%1 x %2").arg(extent.width()).arg(extent.height())));
        }
    }
};
VT_REGISTER_TEST(TestSvgImageMenu);
#include "tst_svgimagemenu.moc"
