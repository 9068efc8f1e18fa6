/*
 * Checks the custom Qt widgets one behaviour at a time: drop shadows, actions, buttons, combo box,
 * slider, painted switch, viewport and tab bar. initTestCase writes four one-colour pictures that
 * the button tests load by path, so a test can tell which icon is showing by its cache key or by
 * one pixel. Hover is imitated by events sent straight to the widget, and painting is judged from
 * off-screen images, so no test shows a window. Apart from the picture paths the tests share no
 * state: each builds its own widgets on the stack.
 */
#include "testregistry.h"
#include "widgets/dropshadow.h"
#include "widgets/mv_horizontal_qtabbar.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qcheckbox.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/mv_qslider.h"
#include "widgets/mv_qtoolbutton.h"
#include "widgets/viewportfactory.h"

#include <QAbstractItemModel>
#include <QCompleter>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QOpenGLWidget>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// Distinct one-colour pictures, so that the icon a button shows can be told apart.
QString pictureFile(const QString &name, const QColor &color)
{
    // The widgets take icon paths and not images, so each picture has to exist on disk. The name
    // becomes the file name, so two calls with one name would overwrite each other.
    const QString path = vt::testOutputDir() + "/" + name + ".png";
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(color);
    image.save(path);
    return path;
}

// Gives null both when the widget has no effect and when its effect is of another kind. The widget
// owns the effect, so the pointer dies as soon as the effect is replaced.
QGraphicsDropShadowEffect *shadowOf(QWidget *w)
{
    return qobject_cast<QGraphicsDropShadowEffect *>(w->graphicsEffect());
}

// Sent synchronously, so the widget has handled the event when this returns and the caller can
// check the result on the next line. Neither a real pointer nor a visible widget is needed.
void sendEnter(QWidget *w)
{
    QEvent e(QEvent::Enter);
    QCoreApplication::sendEvent(w, &e);
}

void sendLeave(QWidget *w)
{
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}

// Copies of a QIcon share one cache key until one of them is changed, so this holds when the
// button was given this very icon. Two icons loaded separately from the same file would not match.
// A null icon counts as not shown.
bool shows(QAbstractButton *button, const QIcon *icon)
{
    return icon && button->icon().cacheKey() == icon->cacheKey();
}

// The shadow colour a button is expected to have when setShadowColors was not called, both at rest
// and under the pointer.
const QColor restingGrey(63, 63, 63, 180);

} // namespace

// The pixel checks rely on these colours: normal is red, hover green, checked blue and checked
// hover yellow.
class TestMVWidgets : public QObject
{
    Q_OBJECT
    QString normalPath, hoverPath, checkedPath, checkedHoverPath;

private slots:
    // Qt Test runs this once before the other slots, so every button test finds the pictures in
    // place.
    void initTestCase()
    {
        normalPath = pictureFile("normal", Qt::red);
        hoverPath = pictureFile("hover", Qt::green);
        checkedPath = pictureFile("checked", Qt::blue);
        checkedHoverPath = pictureFile("checkedHover", Qt::yellow);
    }

    // One form takes the offset as a QPoint, the other as two numbers. Both are used on the same
    // widget so that the second call has an effect to replace.
    void applyDropShadowBothForms()
    {
        QWidget w;
        applyDropShadow(&w, 30, QColor(0, 24, 250), QPoint(2, 3));
        // The QPointer turns null when the effect is deleted, which a raw pointer could not show.
        QPointer<QGraphicsDropShadowEffect> first = shadowOf(&w);
        QVERIFY(first);
        QCOMPARE(first->blurRadius(), 30.0);
        QCOMPARE(first->color(), QColor(0, 24, 250));
        QCOMPARE(first->offset(), QPointF(2, 3));
        applyDropShadow(&w, 7, Qt::red, 0, 0);
        QVERIFY(!first); // the previous effect is replaced and deleted
        QCOMPARE(shadowOf(&w)->blurRadius(), 7.0);
        QCOMPARE(shadowOf(&w)->offset(), QPointF(0, 0));
    }

    // The shadow is made once for each look of its widget, and looks exactly as Qt's own
    // drop shadow: on the first paint, painted again unchanged, moved, after the widget
    // changed, and with other settings.
    void dropShadowLooksAsQtsOwnAndFollowsTheWidget()
    {
        // Two equal scenes are built, one with the shadow under test and one with Qt's, so any
        // difference between the pictures comes from the effect. The parent is declared before the
        // label because the label's initialiser already takes its address; the parent also deletes
        // the label.
        struct Scene {
            QWidget parent;
            QLabel *label = new QLabel(QStringLiteral("Shadow"), &parent);
            Scene()
            {
                parent.resize(120, 70);
                parent.setAutoFillBackground(true);
                QPalette back = parent.palette();
                back.setColor(QPalette::Window, QColor(230, 240, 200));
                parent.setPalette(back);
                label->setGeometry(30, 20, 60, 24);
                label->setAutoFillBackground(true);
            }
            // Has to be called with the same values on both scenes, or they stop being comparable.
            void setLook(const QColor &color, const QString &text)
            {
                QPalette look = label->palette();
                look.setColor(QPalette::Window, color);
                label->setPalette(look);
                label->setText(text);
            }
        };
        Scene ours, qts;
        applyDropShadow(ours.label, 8, QColor(63, 63, 63, 180), QPoint(2, 3));
        // The reference effect, with the same radius, colour and offset as the call above. The
        // label takes it over in setGraphicsEffect, so it is not deleted here.
        auto *plain = new QGraphicsDropShadowEffect(qts.label);
        plain->setBlurRadius(8);
        plain->setColor(QColor(63, 63, 63, 180));
        plain->setOffset(2, 3);
        qts.label->setGraphicsEffect(plain);

        // Grabbing the parent and not the label brings in the shadow, which falls outside the
        // label's own rectangle.
        const QImage first = ours.parent.grab().toImage();
        QCOMPARE(first, qts.parent.grab().toImage());
        // Painted again unchanged, as under a repaint of what lies below it.
        QCOMPARE(ours.parent.grab().toImage(), first);

        ours.label->move(12, 30);
        qts.label->move(12, 30);
        const QImage moved = ours.parent.grab().toImage();
        // Without this check the comparison with Qt's shadow could pass even if the move had
        // changed nothing in either picture. The later steps are guarded in the same way.
        QVERIFY(moved != first);
        QCOMPARE(moved, qts.parent.grab().toImage());

        ours.setLook(QColor(200, 40, 40), QStringLiteral("Changed"));
        qts.setLook(QColor(200, 40, 40), QStringLiteral("Changed"));
        const QImage changed = ours.parent.grab().toImage();
        QVERIFY(changed != moved);
        QCOMPARE(changed, qts.parent.grab().toImage());

        // The setting is changed on the effect itself, not by a new applyDropShadow call, so a
        // shadow kept from radius 8 must be made again. With the label now at x = 12, the shadow's
        // bounds start at 12 + 2 - 20 = -6, so this step also compares a shadow cut off by the
        // parent's edge.
        shadowOf(ours.label)->setBlurRadius(20);
        plain->setBlurRadius(20);
        const QImage wider = ours.parent.grab().toImage();
        QVERIFY(wider != changed);
        QCOMPARE(wider, qts.parent.grab().toImage());
    }

    // The second text serves as both tool tip and status tip. For the bare action only the status
    // tip is compared, because QAction answers with its own text when no tool tip is set.
    void actionAppliesOnlyGivenSettings()
    {
        QObject owner;
        MV_QAction full("&Open", "Open a document", "openAction", "CTRL+O", &owner,
                        QIcon(normalPath), true);
        QCOMPARE(full.toolTip(), QString("Open a document"));
        QCOMPARE(full.statusTip(), QString("Open a document"));
        QCOMPARE(full.objectName(), QString("openAction"));
        QCOMPARE(full.shortcut(), QKeySequence(Qt::CTRL + Qt::Key_O));
        QVERIFY(!full.icon().isNull());
        QVERIFY(full.isIconVisibleInMenu());
        QVERIFY(full.isCheckable());

        MV_QAction bare("&Exit..", QString(), QString(), QString(), &owner, QIcon(), false);
        QCOMPARE(bare.statusTip(), QString());
        QVERIFY(bare.objectName().isEmpty());
        QVERIFY(bare.shortcut().isEmpty());
        QVERIFY(bare.icon().isNull());
        QVERIFY(!bare.isCheckable());
    }

    // A size counts as given only when both sides are above zero. The rows spoil one side at a
    // time, with a zero or a negative number, and the last row uses QSize(), which is -1 by -1.
    void pushButtonSizes_data()
    {
        QTest::addColumn<QSize>("fixedSize");
        QTest::addColumn<QSize>("iconSize");
        QTest::addColumn<bool>("fixedApplied");
        QTest::addColumn<bool>("iconApplied");
        QTest::newRow("both given") << QSize(30, 20) << QSize(12, 10) << true << true;
        QTest::newRow("zero width") << QSize(0, 20) << QSize(12, 0) << false << false;
        QTest::newRow("negative height") << QSize(30, -1) << QSize(-5, 10) << false << false;
        QTest::newRow("only icon") << QSize() << QSize(12, 10) << false << true;
    }

    void pushButtonSizes()
    {
        QFETCH(QSize, fixedSize);
        QFETCH(QSize, iconSize);
        QFETCH(bool, fixedApplied);
        QFETCH(bool, iconApplied);
        QWidget parent;
        // The default icon size depends on the style, so it is read from a plain button and not
        // written as a number.
        const QSize defaultIcon = QPushButton().iconSize();
        MV_QPushButton b("", "", "", fixedSize, iconSize, &parent, false, true, "");
        // A fixed size shows as equal minimum and maximum sizes. For a rejected size the two
        // cannot both match it, so the left side is false, as the row expects.
        QCOMPARE(b.minimumSize() == fixedSize && b.maximumSize() == fixedSize, fixedApplied);
        QCOMPARE(b.iconSize(), iconApplied ? iconSize : defaultIcon);
    }

    void buttonsApplyOnlyGivenTexts()
    {
        QWidget parent;
        // Of the two flags after the parent, the first asks for the shadow and the second enables
        // the button.
        MV_QPushButton named("Tip", "nameBtn", normalPath, QSize(), QSize(), &parent, false, false, "");
        QCOMPARE(named.toolTip(), QString("Tip"));
        QCOMPARE(named.statusTip(), QString("Tip"));
        QCOMPARE(named.objectName(), QString("nameBtn"));
        QVERIFY(!named.isEnabled());
        QVERIFY(named.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(shows(&named, named.normalIcon));
        QVERIFY(!named.hoverIcon);

        MV_QToolButton bare("", "", "", QSize(), QSize(), &parent, false, true);
        QVERIFY(bare.toolTip().isEmpty());
        QVERIFY(bare.objectName().isEmpty());
        // An empty path leaves the icon pointer null and does not create an empty icon, so code
        // that uses these members has to check them first.
        QVERIFY(!bare.normalIcon && !bare.hoverIcon && !bare.checkedIcon && !bare.checkedHoverIcon);
        QVERIFY(bare.icon().isNull());
        QVERIFY(!bare.graphicsEffect());
    }

    // Both button classes must behave alike on hover, so one test body runs for each.
    void shadowOnHover_data()
    {
        QTest::addColumn<bool>("toolButton");
        QTest::newRow("push button") << false;
        QTest::newRow("tool button") << true;
    }

    void shadowOnHover()
    {
        QFETCH(bool, toolButton);
        QWidget parent;
        // Declared after the parent, so the button is destroyed first and takes itself off the
        // parent's child list; otherwise it would be deleted twice. The icon pointers are read in
        // the branches because QAbstractButton does not have those members.
        std::unique_ptr<QAbstractButton> holder;
        QIcon *normal = nullptr, *hover = nullptr;
        if (toolButton) {
            auto *b = new MV_QToolButton("t", "b", normalPath, QSize(), QSize(), &parent, true, true,
                                         hoverPath);
            normal = b->normalIcon;
            hover = b->hoverIcon;
            holder.reset(b);
        } else {
            auto *b = new MV_QPushButton("t", "b", normalPath, QSize(), QSize(), &parent, true, true,
                                         hoverPath);
            normal = b->normalIcon;
            hover = b->hoverIcon;
            holder.reset(b);
        }
        QAbstractButton *b = holder.get();
        QCOMPARE(shadowOf(b)->blurRadius(), 1.0);
        QCOMPARE(shadowOf(b)->color(), restingGrey);
        QCOMPARE(shadowOf(b)->offset(), QPointF(0, 0));
        // Hover raises the blur radius from 1 to 4 and swaps the icon, but leaves the colour
        // alone.
        sendEnter(b);
        QCOMPARE(shadowOf(b)->blurRadius(), 4.0);
        QCOMPARE(shadowOf(b)->color(), restingGrey);
        QVERIFY(shows(b, hover));
        sendLeave(b);
        QCOMPARE(shadowOf(b)->blurRadius(), 1.0);
        QVERIFY(shows(b, normal));
    }

    // With no effect on the button, the enter and leave handling must still swap the icons and
    // must not create a shadow.
    void noShadowFlagChangesOnlyIcons()
    {
        QWidget parent;
        MV_QPushButton b("", "", normalPath, QSize(), QSize(), &parent, false, true, hoverPath);
        QVERIFY(!b.graphicsEffect());
        sendEnter(&b);
        QVERIFY(shows(&b, b.hoverIcon));
        QVERIFY(!b.graphicsEffect());
        sendLeave(&b);
        QVERIFY(shows(&b, b.normalIcon));
        QVERIFY(!b.graphicsEffect());
    }

    // Follows one button through hover, check, leave and uncheck. A checked button keeps its hover
    // shadow after the pointer has left, while an unchecked one goes back to rest.
    void checkedToolButtonKeepsGlow()
    {
        QWidget parent;
        MV_QToolButton b("", "", normalPath, QSize(), QSize(), &parent, true, true, hoverPath,
                         checkedPath, checkedHoverPath);
        b.normalBlurRadius = 5;
        b.hoverBlurRadius = 20;
        // The radii are set first, since the resting look is expected to be in force right after
        // this call: the radius reads 5 with no event sent.
        b.setShadowColors(QColor(63, 63, 63, 80), QColor(250, 190, 100, 240));
        QCOMPARE(shadowOf(&b)->blurRadius(), 5.0);
        b.setCheckable(true);
        // Saved before the toggle, because checking exchanges the member pointers and afterwards
        // the members alone could not tell which icon was which.
        QIcon *const normal = b.normalIcon;
        QIcon *const checked = b.checkedIcon;

        sendEnter(&b);
        // Checked while the pointer is still inside, so the hover icon shows, not the normal one.
        b.setChecked(true);
        QCOMPARE(b.normalIcon, checked); // the icons of the checked state moved into the normal slots
        QCOMPARE(b.checkedIcon, normal);
        QVERIFY(shows(&b, b.hoverIcon));
        sendLeave(&b);
        // An unchecked button would drop to radius 5 here; the checked one stays at 20 with the
        // hover colour.
        QCOMPARE(shadowOf(&b)->blurRadius(), 20.0);
        QCOMPARE(shadowOf(&b)->color(), QColor(250, 190, 100, 240));
        QVERIFY(shows(&b, checked));

        b.setChecked(false);
        QCOMPARE(shadowOf(&b)->blurRadius(), 5.0);
        QCOMPARE(shadowOf(&b)->color(), QColor(63, 63, 63, 80));
        QCOMPARE(b.normalIcon, normal);

        b.setCheckable(false); // disconnects the swap
        // QAbstractButton::setCheckable is not virtual, so calling it through the base reference
        // makes the button checkable without connecting the swap again. The toggle below then has
        // to leave normalIcon as it was.
        QToolButton &base = b;
        base.setCheckable(true);
        b.setChecked(true);
        QCOMPARE(b.normalIcon, normal);
    }

    // A button built checked must already have its icons exchanged, so its normalIcon is the blue
    // picture. The second button goes from red to blue and back to red, which shows that two
    // toggles cancel out.
    void toggleButtonBuiltCheckedShowsCheckedIcon()
    {
        QWidget parent;
        MV_ToggleButton on("", "", normalPath, checkedPath, QSize(), QSize(), &parent, true, false,
                           true, "", "");
        QVERIFY(on.isChecked());
        QVERIFY(shows(&on, on.normalIcon));
        const QImage shown = on.icon().pixmap(8, 8).toImage();
        QCOMPARE(QColor(shown.pixel(4, 4)), QColor(Qt::blue));

        MV_ToggleButton off("", "", normalPath, checkedPath, QSize(), QSize(), &parent, false, false,
                            true, "", "");
        QCOMPARE(QColor(off.icon().pixmap(8, 8).toImage().pixel(4, 4)), QColor(Qt::red));
        off.click();
        QCOMPARE(QColor(off.icon().pixmap(8, 8).toImage().pixel(4, 4)), QColor(Qt::blue));
        QVERIFY(!off.graphicsEffect()); // a toggle leaves the shadow alone
        off.click();
        QCOMPARE(QColor(off.icon().pixmap(8, 8).toImage().pixel(4, 4)), QColor(Qt::red));
    }

    void setNormalIconSwapsOrForgets()
    {
        QWidget parent;
        MV_QToolButton b("", "", normalPath, QSize(), QSize(), &parent, false, true);
        b.setNormalIcon(checkedPath);
        QCOMPARE(QColor(b.icon().pixmap(8, 8).toImage().pixel(4, 4)), QColor(Qt::blue));
        // An empty path drops the stored icon but leaves the picture on the button, so it stays
        // blue.
        b.setNormalIcon(QString());
        QVERIFY(!b.normalIcon);
        QCOMPARE(QColor(b.icon().pixmap(8, 8).toImage().pixel(4, 4)), QColor(Qt::blue));

        MV_QPushButton p("", "", normalPath, QSize(), QSize(), &parent, false, true, "");
        p.setNormalIcon(hoverPath);
        QCOMPARE(QColor(p.icon().pixmap(8, 8).toImage().pixel(4, 4)), QColor(Qt::green));
    }

    // A plain QToolButton takes over the text and icon of its default action. This one must keep
    // its own and still follow the action's tool tip, enabled state and check state.
    void defaultActionKeepsOwnLook()
    {
        QWidget parent;
        QObject owner;
        MV_QAction action("&New Plot", "Create a new document", "newPlotAction", "", &owner,
                          QIcon(hoverPath), false);
        MV_QToolButton b("", "addDocBtn", normalPath, QSize(), QSize(), &parent, false, true);
        b.setText("+");
        b.setDefaultAction(&action);
        QCOMPARE(b.text(), QString("+"));
        QVERIFY(shows(&b, b.normalIcon));
        QCOMPARE(b.toolTip(), QString("Create a new document"));
        QSignalSpy triggered(&action, &QAction::triggered);
        b.click();
        QCOMPARE(triggered.count(), 1);
        // Later changes of the action reach the button, which still keeps its own picture and text.
        action.setEnabled(false);
        action.setToolTip("Another tip");
        QVERIFY(!b.isEnabled());
        QCOMPARE(b.toolTip(), QString("Another tip"));
        QCOMPARE(b.text(), QString("+"));
        QVERIFY(shows(&b, b.normalIcon));

        MV_QAction checkable("Draw &Line", "Draw Line", "drawLineAction", "", &owner, QIcon(), true);
        MV_QToolButton line("", "", normalPath, QSize(), QSize(), &parent, true, true, "",
                            checkedPath);
        // setCheckable is never called on this button, so after setDefaultAction alone the
        // action's check state must reach it and bring the checked picture with it.
        line.setDefaultAction(&checkable);
        checkable.setChecked(true);
        QVERIFY(line.isChecked());
        QCOMPARE(QColor(line.icon().pixmap(8, 8).toImage().pixel(4, 4)), QColor(Qt::blue));
    }

    void comboBoxAppliesOnlyGivenLimits()
    {
        QWidget parent;
        const QStringList items{"1", "2", "5"};
        // Owned by the parent, which is declared before both boxes and so outlives them; the boxes
        // can share it.
        auto *validator = new QIntValidator(0, 9, &parent);
        // The four numbers are minimum width, maximum width, height and current index.
        MV_QComboBox editable("Radius", "rectRadiusCombo", items, &parent, 40, 90, 22, 2, true, true,
                              validator);
        QCOMPARE(editable.currentIndex(), 2);
        QCOMPARE(editable.minimumWidth(), 40);
        QCOMPARE(editable.maximumWidth(), 90);
        QCOMPARE(editable.height(), 22);
        QCOMPARE(editable.validator(), validator);
        QVERIFY(editable.lineEdit()->alignment() & Qt::AlignRight);
        QVERIFY(editable.completer() && !editable.completer()->model()); // typed text is not completed from the items
        QCOMPARE(editable.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);

        const QComboBox plain;
        // Zero for a width or the height means not given, so Qt's defaults must remain, whereas
        // index 0 is a real choice, the first item. The validator is passed here too, although a
        // box without a line edit has nowhere to use it.
        MV_QComboBox fixed("", "", items, &parent, 0, 0, 0, 0, false, false, validator);
        QCOMPARE(fixed.currentIndex(), 0);
        QCOMPARE(fixed.minimumWidth(), plain.minimumWidth());
        QCOMPARE(fixed.maximumWidth(), plain.maximumWidth());
        QCOMPARE(fixed.maximumHeight(), plain.maximumHeight());
        QVERIFY(!fixed.lineEdit()); // a non-editable box has no line edit and must not need one
        QVERIFY(!fixed.isEnabled());
    }

    void sliderAppliesRangeAndLimits()
    {
        QWidget parent;
        // The range reads minimum, maximum, single step and start value; the three numbers after
        // it are height, minimum width and maximum width.
        MV_QSlider s("Laser Power", "laserSlider", SliderRange{0, 100, 1, 50}, 12, 10, 150, &parent,
                     Qt::Horizontal, true);
        QCOMPARE(s.value(), 50);
        QCOMPARE(s.maximum(), 100);
        QCOMPARE(s.singleStep(), 1);
        QCOMPARE(s.height(), 12);
        QCOMPARE(s.minimumWidth(), 10);
        QCOMPARE(s.maximumWidth(), 150);
        QCOMPARE(s.statusTip(), QString("Laser Power"));
        QCOMPARE(s.orientation(), Qt::Horizontal);

        const QSlider plain(Qt::Vertical);
        // The range must be set before the value: a new slider starts at 0 to 99 and would turn -3
        // into 0. The three zero limits leave the default sizes in place.
        MV_QSlider bare("", "", SliderRange{-5, 5, 2, -3}, 0, 0, 0, &parent, Qt::Vertical, false);
        QCOMPARE(bare.minimumHeight(), plain.minimumHeight());
        QCOMPARE(bare.maximumWidth(), plain.maximumWidth());
        QCOMPARE(bare.value(), -3);
        QVERIFY(!bare.isEnabled());
    }

    // On a 40 by 20 switch the knob's centre moves 10 px per state, from 10 to 20 to 30. With a
    // diameter of 14 it covers x = 3 to 17, 13 to 27 or 23 to 37.
    void switchPainting_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("knobCentreX");
        QTest::newRow("unchecked") << 0 << 10;
        QTest::newRow("partially checked") << 1 << 20;
        QTest::newRow("checked") << 2 << 30;
    }

    void switchPainting()
    {
        QFETCH(int, state);
        QFETCH(int, knobCentreX);
        MV_QCheckBox box("", "laserSwitchCB", QSize(40, 20), nullptr, state, true);
        QCOMPARE(int(box.checkState()), state);
        QImage image(40, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        // The empty render flags leave out the window background, which would otherwise fill the
        // corners that are expected to stay transparent.
        box.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());

        // The knob (diameter 14) is amber at its centre, whatever the state.
        const QColor centre = image.pixelColor(knobCentreX, 10);
        // A margin of 3 per channel leaves room for rounding when the colour is blended and stored
        // premultiplied.
        QVERIFY2(qAbs(centre.red() - 238) <= 3 && qAbs(centre.green() - 179) <= 3
                     && qAbs(centre.blue() - 89) <= 3,
                 qPrintable(centre.name()));
        // Corners outside the rounded track (radius 10) stay empty; the track's middle is opaque.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        QCOMPARE(image.pixelColor(39, 19).alpha(), 0);
        // The knob (ending 3 px before its box's right edge) has the track right beside it.
        const QColor beside = image.pixelColor(knobCentreX + 8, 10);
        // The knob's radius is 7, so 8 px from its centre is just outside it. When checked this is
        // x = 38, still on the track because row 10 is where the rounded end reaches furthest.
        QVERIFY(beside.alpha() > 200);
        QVERIFY(beside != centre);
    }

    void switchTrackFollowsState()
    {
        MV_QCheckBox box("", "", QSize(40, 20), nullptr, 0, true);
        // trackBrush and knobBrush point at brushes that are members of the box itself, so
        // addresses are compared, not colours.
        QCOMPARE(box.trackBrush, &box.uncheckedTrackBrush);
        QCOMPARE(box.knobBrush, &box.uncheckedKnobBrush);
        box.setCheckState(Qt::PartiallyChecked);
        // Called directly as well, so the result does not depend on the signal having reached it.
        // A partly checked switch uses the checked track.
        box.onStateChanged(Qt::PartiallyChecked);
        QCOMPARE(box.trackBrush, &box.checkedTrackBrush);
        QCOMPARE(box.uncheckedKnobBrush.color(), QColor(238, 179, 89));
        QCOMPARE(box.spareBrush.color().alpha(), 0);
    }

    // A press turns an unchecked switch fully on and either of the other states off; it never
    // leads to the partly checked state.
    void switchPressToggles_data()
    {
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("after");
        QTest::newRow("unchecked") << 0 << 2;
        QTest::newRow("partially checked") << 1 << 0;
        QTest::newRow("checked") << 2 << 0;
    }

    // The state changes on the press and the release adds nothing. No clicked signal is sent, so
    // code that reacts to the switch has to listen to toggled, which comes once.
    void switchPressToggles()
    {
        QFETCH(int, before);
        QFETCH(int, after);
        MV_QCheckBox box("", "", QSize(40, 20), nullptr, before, true);
        QSignalSpy clicked(&box, &QAbstractButton::clicked);
        QSignalSpy toggled(&box, &QAbstractButton::toggled);
        QTest::mousePress(&box, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
        QCOMPARE(int(box.checkState()), after);
        QCOMPARE(toggled.count(), 1);
        QTest::mouseRelease(&box, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
        QCOMPARE(int(box.checkState()), after);
        // Checked after the release, because that is when an ordinary button would send clicked.
        QCOMPARE(clicked.count(), 0);
    }

    void viewportFollowsOpenGL()
    {
        std::unique_ptr<QWidget> viewport(viewport::createViewport());
        QVERIFY(viewport);
        // An OpenGL viewport is expected only when OpenGL is available and not done in software;
        // in the other cases it must be some other widget. The local variable has the same name as
        // the namespace, but a name before :: is looked up only among namespaces and types, so the
        // calls still compile.
        QCOMPARE(qobject_cast<QOpenGLWidget *>(viewport.get()) != nullptr,
                 viewport::openGLAvailable() && !viewport::softwareOpenGL());
    }

    void tabBarUsesOneSize()
    {
        MV_Horizontal_QTabBar bar(QSize(90, 30), nullptr);
        bar.addTab("Layers");
        bar.addTab("History");
        // An expanding bar may stretch its tabs to fill its width, which would hide the fixed
        // size. The two labels differ in length, so equal rectangles show that the text does not
        // matter.
        bar.setExpanding(false);
        QCOMPARE(bar.tabRect(0).size(), QSize(90, 30));
        QCOMPARE(bar.tabRect(1).size(), QSize(90, 30));
        QImage image(bar.sizeHint(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        // No pixel is compared; this only makes the painting code run with two tabs.
        bar.render(&image);
    }
};

// The moc include that follows must stay below the class, since the generated code needs its full
// definition.
VT_REGISTER_TEST(TestMVWidgets);
#include "tst_mvwidgets.moc"
