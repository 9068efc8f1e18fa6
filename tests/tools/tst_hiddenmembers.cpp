// The tools that make new objects from a group make them of what a run would cut of it: a
// member hidden with its eye in the layers tree is left out of the result, as a run leaves it out.
#include "app/maincentralwidget.h"
#include "leftpanel/graphicstreewidget.h"
#include "leftpanel/leftpanel.h"
#include "leftpanel/utilitiesheaderwidget.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_treeitem.h"
#include "promptrecorder.h"
#include "testregistry.h"
#include "tools/imagedithercontroller.h"
#include "tools/imagemenu.h"
#include "tools/imagetoolstopframe.h"
#include "tools/toolpanelcontrollers.h"
#include "tools/vectornestinggroupbox.h"
#include "tools/vectoroffsetgroupbox.h"
#include "tools/vectortoolstopframe.h"
#include "vectorwindowfixture.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qcheckbox.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/mv_qtoolbutton.h"

#include <QGraphicsPolygonItem>
#include <QLineEdit>
#include <QTest>
#include <QThreadPool>
#include <QUndoStack>

namespace {

QString describe(const QRectF &r)
{
    return QStringLiteral("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestHiddenMembers : public QObject, VectorWindowFixture
{
    Q_OBJECT

    LeftPanel *leftPanel() const { return window->centralWidget->leftPanel; }
    UtilitiesHeaderWidget *utilities() const { return leftPanel()->stackedWidget->utilitiesPage; }
    ImageDitherPanelController *dither() const
    {
        return window->controller->topPanelController->imageDitherPanelController;
    }
    ImageDitherGroupBox *ditherBox() const
    {
        return window->centralWidget->topPanel->stackedToolsWidget->imageToolsTopFrame->imageDitherGroupBox;
    }

    // The scene bounds of what a run would cut of the top-level plot objects added since
    // `before` (of those whose names start so, when a name is given).
    QRectF boundsOfNew(const QList<QGraphicsItem *> &before, const QString &named = QString()) const
    {
        QRectF bounds;
        for (QGraphicsItem *item : scene()->items()) {
            auto *object = qobject_cast<MV_PlotObject *>(item->toGraphicsObject());
            if (!object || object->parentItem() || before.contains(item))
                continue;
            if (!named.isEmpty() && !object->name.startsWith(named))
                continue;
            bounds |= object->mapRectToScene(object->visibleBoundingRect());
        }
        return bounds;
    }

    // The parts the nesting drew on its sheet.
    QRectF nestedParts() const
    {
        QRectF bounds;
        for (QGraphicsItem *item : scene()->items()) {
            if (item->type() == QGraphicsPolygonItem::Type
                && static_cast<QGraphicsPolygonItem *>(item)->brush().style() != Qt::NoBrush)
                bounds |= static_cast<QGraphicsPolygonItem *>(item)->polygon().boundingRect();
        }
        return bounds;
    }

    // The size, in millimetres, of the picture the dithering placed, and of its dark pixels.
    std::pair<QSizeF, QSizeF> ditheredSizes(const QList<QGraphicsItem *> &before) const
    {
        for (QGraphicsItem *item : scene()->items()) {
            if (item->type() != ItemType::Image || before.contains(item))
                continue;
            const QImage picture = static_cast<MV_ImageItem *>(item)->currentImage;
            QRect dark;
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (qGray(picture.pixel(x, y)) < 128)
                        dark |= QRect(x, y, 1, 1);
            const QTransform toScene = item->sceneTransform();
            return {toScene.mapRect(QRectF(picture.rect())).size(), toScene.mapRect(QRectF(dark)).size()};
        }
        return {};
    }

    void waitForBooleans()
    {
        QTRY_COMPARE_WITH_TIMEOUT(controller()->runningBooleans, 0, 60000);
        QCoreApplication::processEvents();
    }

    MV_DrawingItem *square(qreal x, qreal y, qreal side, const QString &name) const
    {
        QPainterPath path;
        path.addRect(x, y, side, side);
        return new MV_DrawingItem(path, name, QTransform());
    }

    // A black picture of `side` millimetres.
    MV_ImageItem *picture(qreal x, qreal y, int side, const QString &name) const
    {
        QImage black(side, side, QImage::Format_ARGB32);
        black.fill(Qt::black);
        return new MV_ImageItem(black, name, QTransform::fromTranslate(x, y));
    }

private slots:
    void initTestCase()
    {
        open();
        controller()->nestingSeed = 5;
    }
    void cleanupTestCase() { close(); }

    void init()
    {
        central()->addNewDocument(QString());
        leftPanel()->headerWidget->layersTabBtn->click();
    }

    void cleanup()
    {
        VectorMenu *vector = menu();
        for (QAction *action : {static_cast<QAction *>(vector->vectorOffsetAction),
                                static_cast<QAction *>(vector->vectorNestingAction)}) {
            if (action->isChecked())
                action->trigger();
        }
        if (ditherBox()->isVisible())
            ditherBox()->cancelBtn->click();
        utilities()->linearGroupBox->cancelBtn->click();
        utilities()->circularGroupBox->cancelBtn->click();
        leftPanel()->headerWidget->layersTabBtn->click();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }

    // A group of a 10 mm square at x = 10 and a 10 mm square (or picture) at x = 100, the second
    // hidden with its eye in the layers tree; the tool applied to the group, as a user applies
    // it. What the tool makes covers the shown square alone (or, where the tool places what it
    // makes, is as large), and is placed by the shown square alone.
    void toolsLeaveOutWhatIsHiddenInAGroup_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("inner"); // the shown square in a group of its own inside the group
        QTest::addColumn<bool>("hidesPicture"); // a picture hidden, not a square
        QTest::addColumn<QRectF>("expected"); // in the scene; at (0, 0): the size alone counts
        const QRectF shown(10, 10, 10, 10);
        // One copy, on a circle about (15, 35) through the shown square's centre, at 0 degrees.
        const QRectF circled(30, 30, 10, 10);
        QTest::newRow("unite") << "vectorUniteBtn" << false << false << shown;
        QTest::newRow("subtract, by a shape apart") << "vectorSubtractBtn" << false << false << shown;
        QTest::newRow("intersect, with a shape over both") << "vectorIntersectBtn" << false << false << shown;
        QTest::newRow("exclude") << "vectorExcludeBtn" << false << false << shown;
        QTest::newRow("boundary") << "vectorBoundaryBtn" << false << false << shown;
        QTest::newRow("simplify") << "vectorSimplifyBtn" << false << false << shown;
        // Round corners 1 mm out.
        QTest::newRow("offset preview") << "offset preview" << false << false << QRectF(9, 9, 12, 12);
        QTest::newRow("offset") << "offset" << false << false << QRectF(9, 9, 12, 12);
        QTest::newRow("nesting") << "nesting" << false << false << QRectF(0, 0, 10, 10);
        // Two columns, 15 mm apart.
        QTest::newRow("linear pattern") << "linear" << false << false << QRectF(10, 10, 35, 10);
        QTest::newRow("linear pattern, a picture hidden") << "linear" << false << true << QRectF(10, 10, 35, 10);
        QTest::newRow("circular pattern preview") << "circular preview" << false << false << circled;
        QTest::newRow("circular pattern preview, a picture hidden")
            << "circular preview" << false << true << circled;
        QTest::newRow("circular pattern") << "circular" << false << false << circled;
        QTest::newRow("circular pattern, a picture hidden") << "circular" << false << true << circled;
        // A group of drawings alone draws them itself, and the hidden one not; a group that
        // holds a group leaves each member to paint itself.
        QTest::newRow("dithering, a group holding a group") << "dither" << true << false << QRectF(0, 0, 10, 10);
        QTest::newRow("dithering, a picture hidden") << "dither" << false << true << QRectF(0, 0, 10, 10);
    }
    void toolsLeaveOutWhatIsHiddenInAGroup()
    {
        QFETCH(QString, tool);
        QFETCH(bool, inner);
        QFETCH(bool, hidesPicture);
        QFETCH(QRectF, expected);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        MV_PlotObject *hidden = hidesPicture ? static_cast<MV_PlotObject *>(picture(100, 10, 10, "hidden"))
                                             : square(100, 10, 10, "hidden");
        MV_PlotObject *shown = square(10, 10, 10, "shown");
        if (inner)
            shown = new MV_GroupItem({shown}, "inner", QTransform());
        auto *group = new MV_GroupItem({shown, hidden}, "G", QTransform());
        group->setPlotMode(PlotFill);
        scene()->addPlotObject(group);
        QList<MV_PlotObject *> chosen{group};
        if (tool == "vectorIntersectBtn") {
            QPainterPath over;
            over.addRect(0, 0, 130, 30);
            auto *cover = new MV_DrawingItem(over, "cover", QTransform());
            scene()->addPlotObject(cover);
            chosen << cover;
        } else if (tool == "vectorSubtractBtn") {
            // Subtract takes two objects: the group, selected last, cut by a shape away from it.
            QPainterPath apart;
            apart.addRect(200, 200, 10, 10);
            auto *cutter = new MV_DrawingItem(apart, "apart", QTransform());
            scene()->addPlotObject(cutter);
            chosen.prepend(cutter);
        }

        GraphicsTreeWidget *tree = scene()->layersTree;
        QVERIFY(tree->isVisible());
        tree->expandItem(group->treeItem);
        const QRect row = tree->visualItemRect(hidden->treeItem);
        const QPoint eye(row.left() + TreeItemDelegate::EyeX + 5, row.center().y());
        QVERIFY(tree->viewport()->rect().contains(eye));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, eye);
        QVERIFY(!hidden->isVisible());
        QVERIFY(group->isVisible());

        scene()->clearSelection();
        scene()->selectItems(chosen);
        QCOMPARE(scene()->selectionList.size(), chosen.size());
        // Clicked in this order: the last one is what Subtract cuts.
        scene()->selectionOrder.clear();
        for (MV_PlotObject *object : qAsConst(chosen))
            scene()->selectionOrder.append(object);
        const QList<QGraphicsItem *> before = scene()->items();
        QRectF made;
        PromptRecorder prompts;
        if (tool.startsWith("vector")) {
            auto *button = frame()->findChild<MV_QToolButton *>(tool);
            QVERIFY(button);
            QTRY_VERIFY(button->isVisible());
            const int steps = scene()->undoStack->count();
            QTest::mouseClick(button, Qt::LeftButton);
            waitForBooleans();
            QTRY_COMPARE(scene()->undoStack->count(), steps + 1);
            made = boundsOfNew(before);
        } else if (tool.startsWith("offset")) {
            QTest::mouseClick(frame()->vectorOffsetBtn, Qt::LeftButton);
            QVERIFY(frame()->vectorOffsetGroupBox->isVisible());
            QTRY_VERIFY(controller()->offsetPreviewItem);
            QThreadPool::globalInstance()->waitForDone();
            QTest::qWait(100);
            if (tool == "offset preview") {
                MV_DrawingItem *preview = controller()->offsetPreviewItem;
                QVERIFY(preview);
                made = preview->mapToScene(preview->path()).boundingRect();
            } else {
                QTest::mouseClick(frame()->vectorOffsetGroupBox->okBtn, Qt::LeftButton);
                // Worked out in a worker.
                QTRY_VERIFY_WITH_TIMEOUT(!controller()->offsetThread, 60000);
                QCoreApplication::processEvents();
                made = boundsOfNew(before, "G Offset");
            }
        } else if (tool == "nesting") {
            // Its tool button is hidden: the Vector menu's entry.
            menu()->vectorNestingAction->trigger();
            QVERIFY(prompts.sawText("This function is under development, and the results may not be accurate."));
            QTest::mouseClick(frame()->vectorNestingGroupBox->okBtn, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!nestedParts().isNull(), 60000);
            made = nestedParts();
        } else if (tool == "linear") {
            leftPanel()->headerWidget->utilitiesTabBtn->click();
            utilities()->linearPatternBtn->click();
            LinearGroupBox *box = utilities()->linearGroupBox;
            QVERIFY(box->isVisible());
            box->xColumnsTxt->setCurrentText("2");
            box->yRowsTxt->setCurrentText("1");
            box->xSpacingTxt->setCurrentText("15");
            QTest::mouseClick(box->okBtn, Qt::LeftButton);
            made = boundsOfNew(before, "LinearPattern_Item_");
        } else if (tool.startsWith("circular")) {
            leftPanel()->headerWidget->utilitiesTabBtn->click();
            utilities()->circularPatternBtn->click();
            CircularGroupBox *box = utilities()->circularGroupBox;
            QVERIFY(box->isVisible());
            box->rotateObject->setChecked(false);
            box->copiesTxt->setCurrentText("1");
            box->centerXEdit->setText("15");
            box->centerYEdit->setText("35");
            if (tool == "circular") {
                QTest::mouseClick(box->okBtn, Qt::LeftButton);
                made = boundsOfNew(before);
            }
            for (QGraphicsItem *item : scene()->items()) {
                auto *object = qobject_cast<MV_PlotObject *>(item->toGraphicsObject());
                if (object && object->name == "circularTest")
                    made = object->mapToScene(object->path()).boundingRect();
            }
        } else if (tool == "dither") {
            window->mainMenu->imageMenu->imageDitheringAction->trigger();
            QTRY_VERIFY(!dither()->isBusy());
            QVERIFY(ditherBox()->isVisible());
            // The size of what shows of the group.
            QCOMPARE(ditherBox()->widthLE->text(), QStringLiteral("10.00"));
            QCOMPARE(ditherBox()->heightLE->text(), QStringLiteral("10.00"));
            QTest::mouseClick(ditherBox()->okBtn, Qt::LeftButton);
            QTRY_VERIFY(!dither()->isBusy());
            const std::pair<QSizeF, QSizeF> sizes = ditheredSizes(before);
            // All of the picture is the shown square: nothing blank where the hidden one lies.
            made = QRectF(QPointF(), sizes.first);
            const QRectF dark(QPointF(), sizes.second);
            QVERIFY2(qAbs(dark.width() - made.width()) < 0.2 && qAbs(dark.height() - made.height()) < 0.2,
                     qPrintable(QStringLiteral("dark %1 of %2").arg(describe(dark), describe(made))));
        }

        // A picture is measured in whole pixels.
        const qreal e = tool == "dither" ? 0.2 : 1e-6;
        const bool sizeOnly = expected.topLeft().isNull();
        const bool same = (sizeOnly || (qAbs(made.x() - expected.x()) < e && qAbs(made.y() - expected.y()) < e))
                          && qAbs(made.width() - expected.width()) < e && qAbs(made.height() - expected.height()) < e;
        QVERIFY2(same, qPrintable(QStringLiteral("%1 made %2").arg(tool, describe(made))));
    }
};
VT_REGISTER_TEST(TestHiddenMembers);
#include "tst_hiddenmembers.moc"
