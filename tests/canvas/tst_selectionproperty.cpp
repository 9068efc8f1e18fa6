// The selection property panel: fields filled from the selection box, moves, sizes, typed
// rotations, the transform buttons and the alignments, each through the undo stack where the
// edit goes through the box.
#include "canvas/editingparts.h"
#include "canvas/mv_qgraphicsview.h"
#include "canvas/mv_selectionbox.h"
#include "canvas/mv_selectionpropertywidget.h"
#include "canvasevents.h"
#include "model/itemfactory.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_qgraphicsscene.h"
#include "testregistry.h"
#include "widgets/mv_qpushbutton.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include <QUndoStack>
#include <QValidator>
#include <memory>

namespace {

using canvastest::near;

// The path carries the position in scene coordinates and the transform is the identity, so an
// object starts with local and scene coordinates equal; tests rely on that when they map the
// original rectangle. The result is a bare new object that the caller has to hand on.
MV_DrawingItem *rectObject(const QRectF &rect, const QString &name)
{
    QPainterPath path;
    path.addRect(rect);
    return new MV_DrawingItem(path, name, QTransform());
}

bool nearRect(const QRectF &a, const QRectF &b, double eps = 1e-6)
{
    return near(a.topLeft(), b.topLeft(), eps) && near(a.bottomRight(), b.bottomRight(), eps);
}

// A document with three rectangles and the panel attached to its selection box the way the
// central controller attaches it: A (10,10)-(110,60), B (150,20)-(170,60), C (200,30)-(230,40).
struct PanelFixture {
    // Members are destroyed in reverse order: the window goes first and takes the panel, its
    // child, with it, then the view, and the scene last. The plain pointers own nothing, and panel
    // must not be used once window is reset.
    std::unique_ptr<MV_QGraphicsScene> scene;
    std::unique_ptr<MV_QGraphicsView> view;
    std::unique_ptr<QWidget> window;
    MV_SelectionPropertyWidget *panel = nullptr;
    MV_DrawingItem *a = nullptr;
    MV_DrawingItem *b = nullptr;
    MV_DrawingItem *c = nullptr;

    PanelFixture()
    {
        scene = std::make_unique<MV_QGraphicsScene>(QRectF(-10000, -10000, 20000, 20000));
        attachEditingParts(scene.get());
        a = rectObject(QRectF(10, 10, 100, 50), "A");
        b = rectObject(QRectF(150, 20, 20, 40), "B");
        c = rectObject(QRectF(200, 30, 30, 10), "C");
        for (MV_DrawingItem *item : {a, b, c})
            scene->addPlotObject(item);
        // Drops whatever adding the objects recorded, so a test counts its own steps from 0.
        scene->undoStack->clear();
        view = std::make_unique<MV_QGraphicsView>();
        view->setScene(scene.get());
        view->resize(600, 400);
        view->show();
        window = std::make_unique<QWidget>();
        window->resize(300, 200);
        panel = new MV_SelectionPropertyWidget(window.get());
        window->show();
        (void)QTest::qWaitForWindowExposed(window.get());

        MV_SelectionBox *box = scene->selectionBox;
        // Box and panel each refer to the other, and both directions are set before the panel is
        // connected to the scene. The signal passes the box's visibility on to the panel; the last
        // call brings the panel in line with the still empty selection.
        box->propertyWidget = panel;
        panel->setSelectionBox(box);
        QObject::connect(box, &MV_SelectionBox::visibilityChangedSignal, panel,
                         &MV_SelectionPropertyWidget::setVisible);
        panel->connectToScene(scene.get());
        box->showPropertyWidget();
    }
    TransformToolsGroupBox *tools() const { return panel->transformTools; }
    MV_SelectionBox *box() const { return scene->selectionBox; }
    QUndoStack *undo() const { return scene->undoStack; }
    // The active handle is the point that the X and Y fields place and that stays put when a size
    // is typed; on a fresh box it is the top-left corner.
    QPointF reference() const { return box()->activeHandle->scenePos(); }
    // Types into a field as a user would and confirms with Return.
    static void type(QLineEdit *edit, const QString &text)
    {
        // The keys are sent to the field itself, so it needs no focus. Where the field has a
        // validator each key passes it, and a refused character is missing when Return arrives.
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
};

} // namespace

// Each test builds its own PanelFixture, so none depends on the order of the slots or on steps
// another left on the stack.
class TestSelectionProperty : public QObject
{
    Q_OBJECT

private slots:
    void panelFollowsSelection();
    void fieldsShowTwoDecimals();
    void moveToOriginAndTypedPosition();
    void typedWidthWithAndWithoutLock();
    void typedHeightWithLock();
    void lockToggleAppliesWidth();
    void confirmedFieldsApplyOnce();
    void validatorsRefuseBadText_data();
    void validatorsRefuseBadText();
    void flatSelectionKeepsItsSize();
    void typedRotationSingleObject();
    void typedRotationAtQuarterTurns_data();
    void typedRotationAtQuarterTurns();
    void typedRotationSeveralObjects();
    void rotationFieldRewrittenForText();
    void shearedObjectDisablesRotation();
    void rotateAndFlipButtons();
    void resetTransform();
    void alignButtons();
    void withoutBoxNothingHappens();
    void boxOutlivesThePanel();
    void typedEditsTakeAGroupsDrawingsAlong_data();
    void typedEditsTakeAGroupsDrawingsAlong();
};

void TestSelectionProperty::panelFollowsSelection()
{
    PanelFixture f;

    QVERIFY(f.panel->isHidden());
    f.scene->selectItems({f.a});
    QVERIFY(f.panel->isVisible());
    QVERIFY(f.panel->alignTools->isHidden());
    // selectItems adds to the selection: A is still in it, and with two objects the alignment
    // tools appear. isHidden looks at the widget's own flag, whatever its parents show.
    f.scene->selectItems({f.b});
    QVERIFY(!f.panel->alignTools->isHidden());
    f.scene->clearSelectedItems();
    QVERIFY(f.panel->isHidden());
}

void TestSelectionProperty::boxOutlivesThePanel()
{
    // The window that holds the panel may close before the documents' scenes.
    PanelFixture f;
    f.scene->selectItems({f.a});
    // Deletes the panel while the box still refers to it. The calls below change selection, panel
    // visibility and transform without a panel, so the box's reference must have turned null by
    // itself.
    f.window.reset();
    f.scene->selectItems({f.b});
    f.box()->setPropertyWidgetVisible(true);
    f.box()->setBoxTransform(QTransform::fromTranslate(5, 0), false);
    QVERIFY(f.box()->propertyWidget.isNull());
    QVERIFY(f.a->isSelected() && f.b->isSelected());
}

void TestSelectionProperty::fieldsShowTwoDecimals()
{
    PanelFixture f;
    f.scene->selectItems({f.a});
    // The expected texts come from the box's own rectangle, not from A's 100 by 50, so the test
    // does not assume how closely the box fits the object.
    const QRectF r = f.box()->sceneBoundingRect();
    QCOMPARE(f.tools()->xEdit->text(), QString::number(r.left(), 'f', 2));
    QCOMPARE(f.tools()->yEdit->text(), QString::number(r.top(), 'f', 2));
    QCOMPARE(f.tools()->widthEdit->text(), QString::number(r.width(), 'f', 2));
    QCOMPARE(f.tools()->heightEdit->text(), QString::number(r.height(), 'f', 2));
    QCOMPARE(f.tools()->rotationEdit->text(), QString("0.00"));
    QVERIFY(f.tools()->rotationEdit->isEnabled());
    QVERIFY(f.tools()->xEdit->text().contains('.'));
}

void TestSelectionProperty::moveToOriginAndTypedPosition()
{
    PanelFixture f;
    f.scene->selectItems({f.a, f.b});
    const QSizeF size = f.box()->sceneBoundingRect().size();
    f.tools()->zeroPosBtn->click();
    QVERIFY(near(f.reference(), QPointF(0, 0), 1e-9));
    QVERIFY(nearRect(f.box()->sceneBoundingRect(), QRectF(QPointF(0, 0), size)));
    QCOMPARE(f.undo()->count(), 1);
    QCOMPARE(f.undo()->text(0), QString("Transform Move"));
    QCOMPARE(f.tools()->xEdit->text(), QString("0.00"));

    PanelFixture::type(f.tools()->xEdit, "10");
    PanelFixture::type(f.tools()->yEdit, "20");
    QVERIFY(near(f.reference(), QPointF(10, 20), 1e-9));
    QCOMPARE(f.undo()->count(), 3);
    // The objects moved with the box, and undo puts them back.
    QVERIFY(near(f.a->sceneBoundingRect().topLeft(), f.box()->sceneBoundingRect().topLeft(), 1e-9));
    while (f.undo()->canUndo())
        f.undo()->undo();
    // Maps A's original rectangle with its final transform; as A began at the identity, getting
    // the same rectangle back shows that undo restored it.
    QVERIFY(nearRect(f.a->sceneTransform().mapRect(QRectF(10, 10, 100, 50)), QRectF(10, 10, 100, 50)));
}

void TestSelectionProperty::typedWidthWithAndWithoutLock()
{
    PanelFixture f;
    f.scene->selectItems({f.a});
    const QRectF before = f.box()->sceneBoundingRect();
    const double ratio = before.width() / before.height();
    QVERIFY(f.tools()->aspectRatioCheckBox->isChecked());
    PanelFixture::type(f.tools()->widthEdit, QString::number(before.width() * 0.6, 'f', 2));
    const QRectF locked = f.box()->sceneBoundingRect();
    // With the lock on, H follows W: for a box of 100 by 50 the typed 60.00 gives 60 / 2 = 30.00.
    // The text has two decimals, so the width may be off by up to 0.005, which the limit of 0.006
    // allows.
    QCOMPARE(f.tools()->heightEdit->text(), QString::number(before.width() * 0.6 / ratio, 'f', 2));
    QVERIFY(qAbs(locked.width() - before.width() * 0.6) < 0.006);
    QVERIFY(qAbs(locked.height() - before.height() * 0.6) < 0.006);
    // The reference handle, the top-left corner, stays where it was.
    QVERIFY(near(locked.topLeft(), before.topLeft(), 1e-9));
    QCOMPARE(f.undo()->count(), 1);
    QCOMPARE(f.undo()->text(0), QString("Transform Scale"));

    // Toggling the lock can itself apply the width, so its signal is blocked and the typed value
    // stays the only source of the second step. The panel therefore has to read the check box when
    // W is confirmed.
    f.tools()->aspectRatioCheckBox->blockSignals(true);
    f.tools()->aspectRatioCheckBox->setChecked(false);
    f.tools()->aspectRatioCheckBox->blockSignals(false);
    PanelFixture::type(f.tools()->widthEdit, "200");
    const QRectF free = f.box()->sceneBoundingRect();
    QVERIFY(qAbs(free.width() - 200) < 1e-6);
    QVERIFY(qAbs(free.height() - locked.height()) < 0.006);
    QCOMPARE(f.undo()->count(), 2);
}

void TestSelectionProperty::typedHeightWithLock()
{
    PanelFixture f;
    f.scene->selectItems({f.b});
    PanelFixture::type(f.tools()->heightEdit, "80");
    const QRectF r = f.box()->sceneBoundingRect();
    QVERIFY(qAbs(r.height() - 80) < 1e-6);
    QVERIFY(qAbs(r.width() - 80 * f.box()->aspectRatio) < 1e-6);
    QCOMPARE(f.tools()->widthEdit->text(), QString::number(r.width(), 'f', 2));
}

void TestSelectionProperty::lockToggleAppliesWidth()
{
    PanelFixture f;
    f.scene->selectItems({f.a});
    QCheckBox *lock = f.tools()->aspectRatioCheckBox;
    // The fields as they stand already match the selection: nothing to apply.
    lock->setChecked(false);
    QCOMPARE(f.undo()->count(), 0);
    PanelFixture::type(f.tools()->heightEdit, "10");
    const QRectF squashed = f.box()->sceneBoundingRect();
    QVERIFY(qAbs(squashed.height() - 10) < 1e-6);
    // Switching the lock on makes H follow W at once.
    lock->setChecked(true);
    // H is worked out from the ratio held before the squash: about 100 / 2 = 50, not the current
    // 10. Had the ratio followed the squashed shape, 100 / 10 would give 10 again and the second
    // step counted below would be missing.
    const QRectF r = f.box()->sceneBoundingRect();
    QVERIFY(qAbs(r.height() - r.width() / f.box()->aspectRatio) < 1e-6);
    QCOMPARE(f.undo()->count(), 2);
}

void TestSelectionProperty::confirmedFieldsApplyOnce()
{
    PanelFixture f;
    // Only a widget in the active window can have the focus, and the hasFocus checks below depend
    // on it.
    QApplication::setActiveWindow(f.window.get());
    f.scene->selectItems({f.a});
    // A third of a millimetre more than two decimals show.
    QTransform odd;
    odd.translate(1.0 / 3, 0);
    f.a->setTransform(odd);
    // The transform was set on A directly, so the box and the fields are brought up to date first.
    // X then shows two decimals of a value with a third in it, and applying that text would shift
    // A by about 0.0033.
    f.scene->refreshSelection();
    const QTransform before = f.a->sceneTransform();
    for (QLineEdit *edit : {f.tools()->xEdit, f.tools()->widthEdit, f.tools()->rotationEdit}) {
        edit->setFocus();
        QVERIFY(edit->hasFocus());
        // Losing the focus makes QLineEdit emit editingFinished although no key was typed; an
        // unedited field must neither move A nor push a step.
        edit->clearFocus();
    }
    QCOMPARE(f.a->sceneTransform(), before);
    QCOMPARE(f.undo()->count(), 0);

    // Return in a focused field, then the focus taken away: one move.
    QLineEdit *x = f.tools()->xEdit;
    x->setFocus();
    x->selectAll();
    QTest::keyClicks(x, "30");
    QTest::keyClick(x, Qt::Key_Return);
    // Return confirms and the field gives up the focus, which finishes the editing again; the
    // count of 1 shows that the second signal is not applied.
    QVERIFY(!x->hasFocus());
    QCOMPARE(f.undo()->count(), 1);
    QVERIFY(qAbs(f.reference().x() - 30) < 1e-9);
}

// The rows state what the fields accept: a point as the decimal separator, at most two decimals,
// an upper limit for X and Y, and sizes above 0, with 0.1 and 100000 both allowed.
void TestSelectionProperty::validatorsRefuseBadText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("acceptable");
    QTest::newRow("x plain") << "x" << "12.5" << true;
    QTest::newRow("x three decimals") << "x" << "12.345" << false;
    QTest::newRow("x group separator") << "x" << "1,000" << false;
    QTest::newRow("x decimal comma") << "x" << "12,5" << false;
    QTest::newRow("x above range") << "x" << "1600" << false;
    QTest::newRow("y above range") << "y" << "1200" << false;
    QTest::newRow("w zero") << "w" << "0" << false;
    QTest::newRow("w smallest") << "w" << "0.1" << true;
    QTest::newRow("h negative") << "h" << "-5" << false;
    QTest::newRow("h large") << "h" << "100000" << true;
}

void TestSelectionProperty::validatorsRefuseBadText()
{
    QFETCH(QString, field);
    QFETCH(QString, text);
    QFETCH(bool, acceptable);
    PanelFixture f;
    QLineEdit *edit = field == "x"   ? f.tools()->xEdit
                      : field == "y" ? f.tools()->yEdit
                      : field == "w" ? f.tools()->widthEdit
                                     : f.tools()->heightEdit;
    QString copy = text;
    int pos = 0;
    const bool ok = edit->validator()->validate(copy, pos) == QValidator::Acceptable;
    QCOMPARE(ok, acceptable);
    if (ok) {
        bool parsed = false;
        text.toDouble(&parsed);
        QVERIFY(parsed);
    }
    // Typing cannot produce a third decimal.
    edit->clear();
    QTest::keyClicks(edit, "1.234");
    QCOMPARE(edit->text(), QString("1.23"));
}

void TestSelectionProperty::flatSelectionKeepsItsSize()
{
    PanelFixture f;
    QPainterPath flat;
    flat.moveTo(0, 100);
    flat.lineTo(50, 100);
    auto *line = new MV_DrawingItem(flat, "flat", QTransform());
    f.scene->addPlotObject(line);
    f.undo()->clear();
    f.scene->selectItems({line});
    const QTransform before = line->sceneTransform();
    // The case needs a box of height 0, where width over height has no value. If the line gives
    // its box some height, the test has no subject and is skipped.
    if (f.box()->sceneBoundingRect().height() > 0)
        QSKIP("the box of a horizontal line has a height here");
    PanelFixture::type(f.tools()->widthEdit, "20");
    QCOMPARE(line->sceneTransform(), before);
    QCOMPARE(f.undo()->count(), 0);
    f.tools()->aspectRatioCheckBox->setChecked(false);
    // A height of 0 cannot be scaled to 5, as the factor would be 5 / 0; the line has to stay
    // unchanged with the lock off as well.
    PanelFixture::type(f.tools()->heightEdit, "5");
    QCOMPARE(line->sceneTransform(), before);
}

void TestSelectionProperty::typedRotationSingleObject()
{
    PanelFixture f;
    f.scene->selectItems({f.a});
    const QPointF centre = f.a->sceneBoundingRect().center();
    PanelFixture::type(f.tools()->rotationEdit, "45");
    QVERIFY(qAbs(MV_SelectionPropertyWidget::rotationAngle(f.a->sceneTransform()) - 45) < 1e-9);
    QVERIFY(near(f.a->sceneBoundingRect().center(), centre, 1e-9));
    // A rotation typed for one object goes to the object itself and leaves the stack empty, unlike
    // the one for several objects, which turns the box and records a step.
    QCOMPARE(f.undo()->count(), 0);
    // The box was fitted again around the rotated object.
    QVERIFY(nearRect(f.box()->sceneBoundingRect(), f.a->sceneBoundingRect(), 1e-6));
    QCOMPARE(f.tools()->rotationEdit->text(), QString("45.00"));
}

void TestSelectionProperty::typedRotationAtQuarterTurns_data()
{
    QTest::addColumn<double>("standing");
    QTest::addColumn<double>("target");
    QTest::newRow("90 to 0") << 90.0 << 0.0;
    QTest::newRow("270 to 30") << 270.0 << 30.0;
    QTest::newRow("90 to 180") << 90.0 << 180.0;
}

void TestSelectionProperty::typedRotationAtQuarterTurns()
{
    QFETCH(double, standing);
    QFETCH(double, target);
    PanelFixture f;
    const QPointF centre = f.a->sceneBoundingRect().center();
    QTransform turned;
    turned.translate(centre.x(), centre.y()).rotate(standing).translate(-centre.x(), -centre.y());
    f.a->setTransform(turned);
    // With m11 at 0, a panel that divided by it or took it for the scale would fail or flatten the
    // object; the determinant of 1 at the end catches that.
    QCOMPARE(f.a->sceneTransform().m11(), 0.0);
    f.scene->selectItems({f.a});
    PanelFixture::type(f.tools()->rotationEdit, QString::number(target));
    double angle = MV_SelectionPropertyWidget::rotationAngle(f.a->sceneTransform());
    // A target of 0 may come back as an angle just under 360, which is the same turn.
    if (qAbs(angle - 360) < 1e-6)
        angle = 0;
    QVERIFY2(qAbs(angle - target) < 1e-6, qPrintable(QString::number(angle)));
    QVERIFY(near(f.a->sceneBoundingRect().center(), centre, 1e-6));
    // Neither squashed nor stretched.
    QVERIFY(qAbs(f.a->sceneTransform().determinant() - 1) < 1e-9);
}

void TestSelectionProperty::typedRotationSeveralObjects()
{
    PanelFixture f;
    f.scene->selectItems({f.a, f.b});
    const QPointF centre = f.box()->sceneBoundingRect().center();
    PanelFixture::type(f.tools()->rotationEdit, "30");
    QVERIFY(qAbs(MV_SelectionPropertyWidget::rotationAngle(f.box()->sceneTransform()) - 30) < 1e-9);
    QVERIFY(qAbs(MV_SelectionPropertyWidget::rotationAngle(f.b->sceneTransform()) - 30) < 1e-9);
    QVERIFY(near(f.box()->sceneTransform().map(centre), centre, 1e-9));
    QCOMPARE(f.undo()->count(), 1);
    QCOMPARE(f.undo()->text(0), QString("Transform Rotate"));
}

void TestSelectionProperty::rotationFieldRewrittenForText()
{
    PanelFixture f;
    f.scene->selectItems({f.a});
    const QTransform before = f.a->sceneTransform();
    PanelFixture::type(f.tools()->rotationEdit, "abc");
    QCOMPARE(f.a->sceneTransform(), before);
    QCOMPARE(f.tools()->rotationEdit->text(), QString("0.00"));
}

void TestSelectionProperty::shearedObjectDisablesRotation()
{
    PanelFixture f;
    QTransform sheared;
    // Turned by 30 degrees, then stretched along the scene's x axis.
    sheared.scale(2, 1).rotate(30);
    f.a->setTransform(sheared);
    QCOMPARE(f.a->sceneTransform().type(), QTransform::TxShear);
    f.scene->selectItems({f.a});
    QCOMPARE(f.tools()->rotationEdit->text(), QString("0.00"));
    QVERIFY(!f.tools()->rotationEdit->isEnabled());
}

void TestSelectionProperty::rotateAndFlipButtons()
{
    PanelFixture f;
    f.scene->selectItems({f.a});
    const QRectF start = f.a->sceneBoundingRect();
    f.tools()->rotateCWBtn->click();
    QCOMPARE(f.undo()->count(), 1);
    QVERIFY(qAbs(MV_SelectionPropertyWidget::rotationAngle(f.a->sceneTransform()) - 90) < 1e-9);
    QVERIFY(qAbs(f.a->sceneBoundingRect().width() - start.height()) < 1e-6);
    QVERIFY(nearRect(f.box()->sceneBoundingRect(), f.a->sceneBoundingRect()));
    f.tools()->rotateCWBtn->click();
    QVERIFY(qAbs(MV_SelectionPropertyWidget::rotationAngle(f.a->sceneTransform()) - 180) < 1e-9);
    QVERIFY(nearRect(f.a->sceneBoundingRect(), start));
    f.tools()->rotateCCWBtn->click();
    f.tools()->rotateCCWBtn->click();
    QVERIFY(qAbs(f.a->sceneTransform().m11() - 1) < 1e-9);

    // A stays selected, so the flips act on A and B together. A second flip of the same kind
    // cancels the first, which the later check on B's centre (160,40) confirms.
    f.scene->selectItems({f.b});
    const QTransform b0 = f.b->sceneTransform();
    f.tools()->flipHorizontalBtn->click();
    QVERIFY(f.b->sceneTransform().m11() < 0);
    f.tools()->flipHorizontalBtn->click();
    f.tools()->flipVerticalBtn->click();
    QVERIFY(f.b->sceneTransform().m22() < 0);
    f.tools()->flipVerticalBtn->click();
    QVERIFY(qFuzzyCompare(f.b->sceneTransform().m11(), b0.m11()));
    QVERIFY(near(f.b->sceneTransform().map(QPointF(160, 40)), b0.map(QPointF(160, 40)), 1e-9));
    QCOMPARE(f.undo()->count(), 8);
}

void TestSelectionProperty::resetTransform()
{
    PanelFixture f;
    f.scene->selectItems({f.a});
    f.tools()->rotateCWBtn->click();
    const int steps = f.undo()->count();
    f.tools()->resetTransformBtn->click();
    QCOMPARE(f.a->transform(), f.a->initialTransform());
    // Resetting one object returns it to its initial transform without adding a step.
    QCOMPARE(f.undo()->count(), steps);
    QVERIFY(nearRect(f.box()->sceneBoundingRect(), f.a->sceneBoundingRect()));

    f.scene->selectItems({f.b, f.c});
    f.tools()->flipVerticalBtn->click();
    // Clearing drops A and makes the box fit the flipped B and C anew. That fit is what the reset
    // returns to: the flip survives, and the typed width is taken back. Flip, width and reset make
    // the 3 steps.
    f.scene->clearSelectedItems();
    f.scene->selectItems({f.b, f.c});
    const QRectF fitted = f.b->sceneBoundingRect();
    PanelFixture::type(f.tools()->widthEdit, "300");
    f.tools()->resetTransformBtn->click();
    // Back to where they stood when the box was last fitted, as one step.
    QVERIFY(nearRect(f.b->sceneBoundingRect(), fitted));
    QCOMPARE(f.undo()->count(), steps + 3);
}

void TestSelectionProperty::alignButtons()
{
    PanelFixture f;
    f.scene->selectItems({f.a});
    f.panel->alignTools->alignLeftBtn->click();
    QCOMPARE(f.undo()->count(), 0);

    f.scene->selectItems({f.a, f.b, f.c});
    f.panel->alignTools->alignLeftBtn->click();
    QCOMPARE(f.undo()->count(), 1);
    QCOMPARE(f.undo()->text(0), QString("Align Items"));
    const qreal left = f.a->sceneBoundingRect().left();
    QVERIFY(qAbs(f.b->sceneBoundingRect().left() - left) < 1e-6);
    QVERIFY(qAbs(f.c->sceneBoundingRect().left() - left) < 1e-6);
}

void TestSelectionProperty::withoutBoxNothingHappens()
{
    PanelFixture f;
    f.scene->selectItems({f.a});
    f.panel->setSelectionBox(nullptr);
    QVERIFY(f.panel->isHidden());
    const QTransform before = f.a->sceneTransform();
    // click() works on a hidden button as long as it is enabled, so the handlers run and each has
    // to cope with a missing box.
    f.tools()->zeroPosBtn->click();
    f.tools()->rotateCWBtn->click();
    f.tools()->resetTransformBtn->click();
    f.panel->updateSelectionPropertyWidgets();
    QVERIFY(f.panel->isHidden());
    QCOMPARE(f.a->sceneTransform(), before);
    QCOMPARE(f.undo()->count(), 0);
    // Something that is not a selection box is not kept.
    QGraphicsObject *other = f.a;
    // setSelectionBox accepts a general QGraphicsObject, so it must check the type itself; A can
    // be passed, but the reference has to stay null.
    f.panel->setSelectionBox(other);
    QVERIFY(!f.panel->selectionBox);
}

void TestSelectionProperty::typedEditsTakeAGroupsDrawingsAlong_data()
{
    QTest::addColumn<char>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withA");
    QTest::newRow("X, the group alone") << 'X' << "60" << false;
    QTest::newRow("W, the group and A") << 'W' << "300" << true;
    QTest::newRow("rotation, the group alone") << 'R' << "30" << false;
    QTest::newRow("rotation, the group and A") << 'R' << "30" << true;
}

// A group that draws its drawings itself, moved, sized or turned through the panel in a shown
// view: each drawing lies where the group took it and is found there, after the canvas has
// painted the change, and again after undo and redo.
void TestSelectionProperty::typedEditsTakeAGroupsDrawingsAlong()
{
    QFETCH(char, field);
    QFETCH(QString, text);
    QFETCH(bool, withA);
    PanelFixture f;
    QPainterPath first, second;
    first.addRect(20, 80, 30, 20);
    second.addRect(60, 90, 30, 30);
    MV_GroupItem *group = createGroupFromPaths({first, second}, "G", QTransform());
    group->setPlotMode(2);
    f.scene->addPlotObject(group);
    f.undo()->clear();
    // The cases hold only for a group that paints its drawings itself, so this is checked after
    // setPlotMode.
    QVERIFY(group->drawsChildren());
    const QList<QGraphicsItem *> drawings = group->childItems();
    auto sceneRects = [&] {
        QList<QRectF> rects;
        for (QGraphicsItem *drawing : drawings) {
            // The place is worked out from drawing to group to scene and compared with what Qt
            // reports for the drawing. Asking the scene for items there also tests its index,
            // which could still hold the old place. An empty list marks a failure and shows up as
            // a wrong size.
            const QRectF placed = group->mapRectToScene(drawing->mapRectToParent(drawing->boundingRect()));
            if (drawing->sceneBoundingRect() != placed || !f.scene->items(placed).contains(drawing))
                return QList<QRectF>();
            rects << placed;
        }
        return rects;
    };
    auto painted = [&] {
        // Grabbing the viewport paints at once, without waiting for the event loop, so the change
        // is drawn before the places are read.
        f.view->viewport()->grab();
        return sceneRects();
    };
    const QList<QRectF> before = painted();
    QCOMPARE(before.size(), drawings.size());
    if (withA)
        f.scene->selectItems({group, f.a});
    else
        f.scene->selectItems({group});
    QLineEdit *edit = field == 'X' ? f.tools()->xEdit : field == 'W' ? f.tools()->widthEdit : f.tools()->rotationEdit;
    PanelFixture::type(edit, text);
    const QList<QRectF> after = painted();
    QCOMPARE(after.size(), drawings.size());
    QVERIFY(after != before);
    // A rotation typed for one object, here the group, records no step, so there is nothing to
    // undo.
    if (f.undo()->count() == 0)
        return;
    // Undo and redo start from a painted state and are painted again, so a place remembered from
    // the earlier painting would show up here.
    f.undo()->undo();
    QCOMPARE(painted(), before);
    f.undo()->redo();
    QCOMPARE(painted(), after);
}

VT_REGISTER_TEST(TestSelectionProperty);
#include "tst_selectionproperty.moc"
