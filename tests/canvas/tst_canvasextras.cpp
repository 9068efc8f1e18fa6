/*
 * Exercises three canvas parts one at a time: a toolbar whose button shows and hides a group box,
 * a drawing handle that stores mouse presses, and a document view with a scene of its own. Each
 * test slot builds its own objects on the stack, so no state passes between slots and their order
 * doesn't matter.
 */
#include "canvas/documentview.h"
#include "canvas/graphics_selectionutilitieswidget.h"
#include "canvas/mv_drawinghandle.h"
#include "model/mv_qgraphicsscene.h"
#include "testregistry.h"
#include "widgets/mv_qlabel.h"
#include "widgets/mv_qpushbutton.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QTest>

class TestCanvasExtras : public QObject
{
    Q_OBJECT
private slots:
    void linearPatternBoxFollowsItsToggle()
    {
        Graphics_SelectionUtilitiesWidget w;
        w.show();
        (void)QTest::qWaitForWindowExposed(&w);
        QVERIFY(!w.linearPatternGroupBox->isVisible());
        // Has to be announced before the click: the test fails if this exact debug text doesn't
        // arrive, which also proves that the slot ran with true.
        QTest::ignoreMessage(QtDebugMsg, "Graphics_SelectionUtilitiesWidget::onLinearPatternToggled true");
        w.linearPatternBtn->click();
        QVERIFY(w.linearPatternGroupBox->isVisible());
        QMetaObject::invokeMethod(&w, "setVisibleAllButtons", Q_ARG(bool, false));
        QVERIFY(!w.linearPatternBtn->isVisible() && !w.distributeBtn->isVisible());
        QVERIFY(w.linearPatternGroupBox->isVisible());
        QTest::ignoreMessage(QtDebugMsg, "Graphics_SelectionUtilitiesWidget::onLinearPatternToggled false");
        // click() works on a hidden button as long as it is enabled, so the box can still be
        // closed here.
        w.linearPatternBtn->click();
        QVERIFY(!w.linearPatternGroupBox->isVisible());
    }

    void drawingHandleRecordsPresses()
    {
        QGraphicsScene scene;
        auto *handle = new MV_DrawingHandle(QPointF(5, 7), 3);
        scene.addItem(handle);
        QCOMPARE(handle->type(), 65602);
        QCOMPARE(handle->pos(), QPointF(5, 7));
        // The rectangle is centred on the handle's own origin: radius 3 runs from -3 to 3, hence a
        // side of 6, and the position (5, 7) plays no part.
        QCOMPARE(handle->boundingRect(), QRectF(-3, -3, 6, 6));
        QVERIFY(handle->flags() & QGraphicsItem::ItemIgnoresTransformations);
        QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
        press.setScenePos(QPointF(6, 8));
        press.setModifiers(Qt::ShiftModifier);
        // Hands the event directly to the handle without hit testing, so only the scene position
        // and modifiers set above are filled in.
        scene.sendEvent(handle, &press);
        QCOMPARE(handle->pressPos, QPointF(6, 8));
        QCOMPARE(handle->modifiers, Qt::KeyboardModifiers(Qt::ShiftModifier));
    }

    void documentViewHasItsOwnScene()
    {
        DocumentView view("plot");
        QVERIFY(view.documentScene);
        QCOMPARE(view.scene(), static_cast<QGraphicsScene *>(view.documentScene));
        QCOMPARE(view.documentScene->sceneRect(), QRectF(-2000, -2000, 4000, 4000));
        QCOMPARE(view.documentName, QString("Untitled Plot"));
        view.createWarningLabel();
        view.createEditFinishedButton();
        QCOMPARE(view.warningLabel->text(), QString("Warning:: Out of Range"));
        QCOMPARE(view.editFinishedBtn->objectName(), QString("graphics_EditFinishedBtn"));
        // The view is never shown, so isVisible() would be false in any case; isHidden() would
        // turn false if show() had been called on either widget.
        QVERIFY(view.warningLabel->isHidden() && view.editFinishedBtn->isHidden());
    }
};
VT_REGISTER_TEST(TestCanvasExtras);
#include "tst_canvasextras.moc"
