/*
 * Shows the position, size and rotation of the current selection in numeric fields and turns edits
 * and button clicks into transforms. Most edits build a QTransform from the selection box's
 * current geometry and go through transformBox, which applies it to the box and reports it.
 * Rotation and reset of a single object bypass the box, place the object directly and then ask the
 * scene to refresh the selection. Alignment is passed on to the scene as a signal. The slots that
 * change the box or a single object first ask activeBox() whether there is something to edit, and
 * updateSelectionPropertyWidgets writes the resulting geometry back into the fields.
 */
#include "canvas/mv_selectionpropertywidget.h"

#include "canvas/mv_selectionbox.h"
#include "model/mv_plotobject.h"
#include "model/mv_qgraphicsscene.h"
#include "widgets/dropshadow.h"
#include "widgets/editfield.h"
#include "widgets/mv_qlabel.h"
#include "widgets/mv_qpushbutton.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QtMath>

namespace {

const QColor kFlatShadow(63, 63, 63, 80);
const QSize kButtonSize(28, 28);

// The check box indicator is replaced by lock pictures: checked shows the closed lock, meaning
// that the aspect ratio is held.
const char *const kPositionBoxDark =
    "QWidget{background: rgb(46,46,46);}QLabel{color:rgb(255,255,255);font:normal bold 8pt 'Arial';} "
    "QLineEdit{background:rgb(242,242,242);border-radius:4px;color: rgb(1,50,85);font:normal bold 8pt "
    "'Arial';}QPushButton{background: #797979 ;border-radius:4px;}QCheckBox{background: transparent;}QCheckBox::indicator{width:16px;height:16px;}"
    "QCheckBox::indicator:unchecked {image: url(:/graphicsWidgets_dark/lockOpenedIcon.png);}"
    "QCheckBox::indicator:checked {image: url(:/graphicsWidgets_dark/lockClosedIcon.png);}";
const char *const kPositionBoxLight =
    "QWidget{background: #FAFCFF;}QLabel{color:#3F5161;font:normal bold 8pt 'Arial';} "
    "QLineEdit{background:#ECECEC;border-radius:4px;color: rgb(1,50,85);font:normal bold 8pt "
    "'Arial';}QPushButton{background: #88999A ;border-radius:4px;}QCheckBox{background: transparent;}QCheckBox::indicator{width:16px;height:16px;}"
    "QCheckBox::indicator:unchecked {image: url(:/graphicsWidgets_light/lockOpenedIcon.png);}"
    "QCheckBox::indicator:checked {image: url(:/graphicsWidgets_light/lockClosedIcon.png);}";
const char *const kTransformBoxDark =
    "QGroupBox{background: rgba(46, 46, 46, 0.7);} QLabel{color:rgb(160,160,160);font:normal  8pt "
    "'Arial';background:transparent;} QPushButton{background: #4F4F4F;border-radius:4px;}"
    "QLineEdit{background:rgb(242, 242, 242);border-radius:4px;color: rgb(1,50,85);font:normal bold "
    "8pt 'Arial';}QLineEdit:disabled{background:rgba(255, 255, 255, 0.6);color:rgb(160,160,160);}";
const char *const kTransformBoxLight =
    "QGroupBox{background: #60FAFCFF;} QLabel{color:#3F5161;font:normal  8pt "
    "'Arial';background:transparent;} QPushButton{background: #88999A;border-radius:4px;}"
    "QLineEdit{background:#ECECEC;border-radius:4px;color: rgb(1,50,85);font:normal bold "
    "8pt 'Arial';}QLineEdit:disabled{background:rgba(255, 255, 255, 0.6);color:rgb(160,160,160);}";
const char *const kTransformToolsDark =
    "QGroupBox{background: transparent; padding: 0px;}QPushButton{border:0px solid black; "
    "border-radius:4px; background: rgb(79,79,79); }QPushButton:hover{background: rgb(46,46,46); }";
// Used by applyTheme for the dark theme, whereas kTransformToolsDark is the sheet set in the
// constructor. The two differ in the hover rule, which here adds a border and a darker background.
const char *const kTransformToolsDarkTheme =
    "QGroupBox{background: transparent; padding: 0px;}QPushButton{border:0px solid black; "
    "border-radius:4px; background: rgb(79,79,79); }QPushButton:hover{border:1px solid rgb(0, 200, "
    "239);background: rgba(18,18,18,1); }";
const char *const kTransformToolsLight =
    "QWidget{ background:#C8D7D7;border-radius:10px;} QGroupBox:hover{background:rgba(47, 246, 180, "
    "200);border:none;}";
const char *const kAlignToolsDark =
    "QGroupBox{background:rgba(46,46,46,0.5);padding:0px;height:30px;}QPushButton{border:0px solid "
    "black; border-radius:4px; background: rgb(79,79,79); }QPushButton:hover{background: "
    "rgb(46,46,46); }";
const char *const kAlignToolsLight =
    "QGroupBox{background:#60FAFCFF;padding:0px;height:30px;}QPushButton{border:0px solid black; "
    "border-radius:4px; background: #88999A; }QPushButton:hover{background: rgb(46,46,46); }";

// Buttons start with the dark pictures; applyTheme replaces them by files of the same name from
// the folder of the chosen theme.
QString darkIcon(const char *file)
{
    return QStringLiteral(":graphicsWidgets_dark/") + QLatin1String(file);
}

// The names given to the rotate and flip buttons are the strings that updateModifyToolsTransform
// compares with objectName(), so the two places must change together.
MV_QPushButton *makeButton(const QString &tip, const QString &name, const char *icon, QWidget *parent,
                           bool shadow)
{
    return new MV_QPushButton(tip, name, darkIcon(icon), kButtonSize, kButtonSize, parent, shadow, true,
                              QString());
}

// A flat resting shadow that glows a little on hover.
void flattenShadow(MV_QPushButton *button)
{
    // The hover values are just stored on the button here; the resting values are also applied at
    // once by the call at the end.
    button->normalBlurRadius = 0;
    button->hoverBlurRadius = 6;
    button->normalShadowColor = kFlatShadow;
    button->hoverShadowColor = kFlatShadow;
    applyDropShadow(button, button->normalBlurRadius, button->normalShadowColor, QPoint(0, 0));
}

// A right-aligned 52 x 15 numeric field.
QLineEdit *makeField(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setFixedSize(52, 15);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

// Plain C-locale numbers with at most two decimals; group separators are refused, so every
// accepted text reads back with QString::toDouble.
void setNumberValidator(QLineEdit *edit, double bottom, double top, QObject *owner)
{
    // The range restricts what a user can confirm, because QLineEdit holds back editingFinished
    // while the validator does not accept the text. Text written with setText is not checked, so
    // the panel can show a value outside the range.
    auto *validator = new QDoubleValidator(bottom, top, 2, owner);
    // The fields are filled and read with a decimal point whatever the system language. A
    // validator left on a locale with a decimal comma would not accept the panel's own text, such
    // as 12.50.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator | QLocale::OmitGroupSeparator);
    validator->setLocale(c);
    edit->setValidator(validator);
}

MV_QLabel *makeLabel(const QString &text, int width, QWidget *parent)
{
    auto *label = new MV_QLabel(parent);
    label->setText(text);
    label->setFixedWidth(width);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The grid is created without a parent; adding it to the row layout hands over its ownership.
QGridLayout *fieldGrid()
{
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(12);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setAlignment(Qt::AlignCenter);
    return grid;
}

// The field's text as a number; false when it is not one.
bool readNumber(const QLineEdit *edit, double &value)
{
    bool ok = false;
    value = edit->text().toDouble(&ok);
    return ok && qIsFinite(value);
}

QString twoDecimals(double value)
{
    return QString("%1").arg(value, 0, 'f', 2);
}

// A field confirmed without a change (focus leaving it, or the second confirmation that taking
// the focus away sends) must not nudge the selection by its rounding.
bool sameAsShown(double typed, double current)
{
    // Comparing the texts rather than the numbers makes the tolerance equal to the display
    // rounding: a width of 120.004 is shown as 120.00, and confirming 120.00 counts as no change.
    return twoDecimals(typed) == twoDecimals(current);
}

} // namespace

// ---- transform tools ----------------------------------------------------------------------

TransformToolsGroupBox::TransformToolsGroupBox(QWidget *parent)
    : QGroupBox(parent), normalBrush(QColor(109, 109, 109)), hoverBrush(QColor(241, 186, 105))
{
    // Both calls must come before the layout is filled, since they create positionBox and
    // transformBox.
    createPositionWidgets();
    createTransformWidgets();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(positionBox);
    layout->addWidget(transformBox);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    setStyleSheet(kTransformToolsDark);
}

void TransformToolsGroupBox::createPositionWidgets()
{
    positionBox = new QGroupBox(this);
    positionBox->setFixedSize(238, 56);

    zeroPosBtn = makeButton("Move to Origin", "zeroPosBtn", "resetPositionIcon.png", positionBox, true);
    flattenShadow(zeroPosBtn);
    xEdit = makeField(positionBox);
    setNumberValidator(xEdit, 0, 1500, this);
    yEdit = makeField(positionBox);
    setNumberValidator(yEdit, 0, 1000, this);
    widthEdit = makeField(positionBox);
    // The lower bound keeps a typed size of 0 from being confirmed. applySize still tests for it,
    // because with a locked ratio the other side is computed and not validated.
    setNumberValidator(widthEdit, 0.1, 100000, this);
    heightEdit = makeField(positionBox);
    setNumberValidator(heightEdit, 0.1, 100000, this);
    aspectRatioCheckBox = new QCheckBox(positionBox);
    aspectRatioCheckBox->setToolTip("Lock/Unlock Aspect Ratio");
    aspectRatioCheckBox->setFixedSize(18, 18);
    // Set before the panel connects toggled, so the starting state does not trigger a resize.
    aspectRatioCheckBox->setChecked(true);

    QGridLayout *gridA = fieldGrid();
    gridA->addWidget(makeLabel("X", 15, positionBox), 0, 0, Qt::AlignCenter);
    gridA->addWidget(xEdit, 0, 1, Qt::AlignCenter);
    gridA->addWidget(makeLabel("Y", 15, positionBox), 1, 0, Qt::AlignCenter);
    gridA->addWidget(yEdit, 1, 1, Qt::AlignCenter);
    QGridLayout *gridB = fieldGrid();
    gridB->addWidget(makeLabel("W", 15, positionBox), 0, 0, Qt::AlignCenter);
    gridB->addWidget(widthEdit, 0, 1, Qt::AlignCenter);
    gridB->addWidget(makeLabel("H", 15, positionBox), 1, 0, Qt::AlignCenter);
    gridB->addWidget(heightEdit, 1, 1, Qt::AlignCenter);
    // Placed in column 2 and spanning both rows, so the lock sits centred beside W and H, the pair
    // it ties together.
    gridB->addWidget(aspectRatioCheckBox, 0, 2, 2, 1, Qt::AlignVCenter);

    auto *row = new QHBoxLayout(positionBox);
    // Narrow side margins, so that the lock fits into the fixed width beside the fields.
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(16);
    row->addWidget(zeroPosBtn);
    row->addLayout(gridA);
    row->addLayout(gridB);
    // Replaces the zero margins that fieldGrid() gave this grid.
    gridB->setContentsMargins(1, 1, 1, 1);
    positionBox->setStyleSheet(kPositionBoxDark);
}

void TransformToolsGroupBox::createTransformWidgets()
{
    transformBox = new QGroupBox(this);
    transformBox->setFixedSize(238, 42);

    resetTransformBtn =
        makeButton("Reset Transform", "resetTransformBtn", "resetTransformIcon.png", transformBox, true);
    flattenShadow(resetTransformBtn);
    // This field has no validator, so the check in readNumber is what guards it. Negative angles
    // are accepted: -90 typed on an upright frame turns it by -90 degrees, and the angle is then
    // shown as 270.00.
    rotationEdit = makeField(transformBox);
    rotateCWBtn = makeButton("RotateCW", "RotateCW", "rotateRightIcon.png", transformBox, false);
    rotateCCWBtn = makeButton("RotateCCW", "RotateCCW", "rotateLeftIcon.png", transformBox, false);
    flipHorizontalBtn =
        makeButton("Flip Horizontal", "FlipHorizontal", "flipHorizontalIcon.png", transformBox, false);
    flipVerticalBtn = makeButton("Flip Vertical", "FlipVertical", "flipVerticalIcon.png", transformBox, false);

    auto *row = new QHBoxLayout(transformBox);
    row->addWidget(resetTransformBtn, 0, Qt::AlignCenter);
    row->addSpacing(2);
    row->addWidget(makeLabel("R", 10, transformBox), 0, Qt::AlignCenter);
    for (QWidget *w : {static_cast<QWidget *>(rotationEdit), static_cast<QWidget *>(rotateCWBtn),
                       static_cast<QWidget *>(rotateCCWBtn), static_cast<QWidget *>(flipHorizontalBtn),
                       static_cast<QWidget *>(flipVerticalBtn)})
        row->addWidget(w, 0, Qt::AlignCenter);
    row->setSpacing(2);
    row->setAlignment(Qt::AlignCenter);
    transformBox->setStyleSheet(kTransformBoxDark);
}

// ---- align tools --------------------------------------------------------------------------

AlignToolsGroupBox::AlignToolsGroupBox(QWidget *parent) : QGroupBox(parent)
{
}

// Creates the buttons and the layout, apart from the constructor. It must run once, and before the
// button pointers are used by the panel's connects or by applyTheme.
void AlignToolsGroupBox::buildUi()
{
    alignCenterBtn = makeButton("Align-Centrally", "alignCenterBtn", "alignCenterIcon.png", this, true);
    alignVCenterBtn = makeButton("Align-Vertically", "alignVCenterBtn", "alignVCenterIcon.png", this, true);
    alignHCenterBtn =
        makeButton("Align-Horizontally", "alignHCenterBtn", "alignHCenterIcon.png", this, true);
    alignTopBtn = makeButton("Align-Top", "alignTopBtn", "alignTopIcon.png", this, true);
    alignBottomBtn = makeButton("Align-Bottom", "alignBottomBtn", "alignBottomIcon.png", this, true);
    alignLeftBtn = makeButton("Align-Left", "alignLeftBtn", "alignLeftIcon.png", this, true);
    alignRightBtn = makeButton("Align-Right", "alignRightBtn", "alignRightIcon.png", this, true);
    flattenShadow(alignCenterBtn);

    auto *row = new QHBoxLayout(this);
    row->addWidget(alignCenterBtn);
    row->addSpacing(13);
    for (MV_QPushButton *b :
         {alignVCenterBtn, alignHCenterBtn, alignTopBtn, alignBottomBtn, alignLeftBtn, alignRightBtn})
        row->addWidget(b);
    row->setSpacing(2);
    row->setAlignment(Qt::AlignCenter);
    row->setContentsMargins(6, 6, 6, 6);
}

// ---- the panel ----------------------------------------------------------------------------

MV_SelectionPropertyWidget::MV_SelectionPropertyWidget(QWidget *parent)
    : QGroupBox(parent), normalBrush(QColor(109, 109, 109)), hoverBrush(QColor(241, 186, 105))
{
    transformTools = new TransformToolsGroupBox(this);
    alignTools = new AlignToolsGroupBox(this);
    // Needed before the connect loop further down, which reads the button pointers that this call
    // fills.
    alignTools->buildUi();
    alignTools->setStyleSheet(kAlignToolsDark);
    // An explicitly hidden child stays hidden when its parent is shown, so making the panel
    // visible does not bring this row back; it has to be shown itself.
    alignTools->hide();

    TransformToolsGroupBox *t = transformTools;
    // These connects name signals and slots as text, which Qt resolves at run time. A renamed slot
    // still compiles but leaves the button without effect.
    for (MV_QPushButton *b : {t->rotateCWBtn, t->rotateCCWBtn, t->flipHorizontalBtn, t->flipVerticalBtn})
        connect(b, SIGNAL(clicked()), this, SLOT(updateModifyToolsTransform()));
    connect(t->aspectRatioCheckBox, SIGNAL(toggled(bool)), this, SLOT(onAspectRatioToggled(bool)));
    // editingFinished comes both from Return and from losing the focus, so each of these slots
    // must tolerate being called when nothing was changed.
    connect(t->widthEdit, SIGNAL(editingFinished()), this, SLOT(onXSizeChanged()));
    connect(t->heightEdit, SIGNAL(editingFinished()), this, SLOT(onYSizeChanged()));
    connect(t->xEdit, SIGNAL(editingFinished()), this, SLOT(onMoveSignal()));
    connect(t->yEdit, SIGNAL(editingFinished()), this, SLOT(onMoveSignal()));
    connect(t->zeroPosBtn, SIGNAL(clicked()), this, SLOT(onMoveSignal()));
    connect(t->rotationEdit, SIGNAL(editingFinished()), this, SLOT(onRotationChanged()));
    connect(t->resetTransformBtn, SIGNAL(clicked()), this, SLOT(onResetTransformClicked()));
    // A value typed and not yet confirmed is the user's edit: a close settles it as Return does.
    for (QLineEdit *field : {t->xEdit, t->yEdit, t->widthEdit, t->heightEdit, t->rotationEdit})
        EditField::watch(field, EditField::Document);
    AlignToolsGroupBox *a = alignTools;
    for (MV_QPushButton *b : {a->alignCenterBtn, a->alignVCenterBtn, a->alignHCenterBtn, a->alignTopBtn,
                              a->alignBottomBtn, a->alignLeftBtn, a->alignRightBtn})
        connect(b, SIGNAL(clicked()), this, SLOT(onAlignmentBtnClicked()));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(transformTools);
    layout->addWidget(alignTools);
    layout->setSpacing(4);
    adjustSize();
    setAttribute(Qt::WA_StyledBackground);
    selectionBox = nullptr;
    // Nothing is framed until a document attaches its selection box.
    hide();
}

// Accepts a general graphics object and checks type() before the static_cast, which has no
// run-time check of its own. Null or another kind of item detaches the panel and hides it.
// Attaching a box does not show the panel; that happens in updateSelectionPropertyWidgets.
void MV_SelectionPropertyWidget::setSelectionBox(QGraphicsObject *box)
{
    selectionBox = (box && box->type() == ItemType::SelectionBox) ? static_cast<MV_SelectionBox *>(box)
                                                                   : nullptr;
    if (!selectionBox)
        hide();
}

// Calling this twice for the same scene creates duplicate connections, and one click would then
// align twice. Pair each call with disconnectFromScene, in particular before moving on to another
// scene, or both scenes would react.
void MV_SelectionPropertyWidget::connectToScene(QObject *scene)
{
    if (!scene)
        return;
    connect(this, SIGNAL(alignSelectedItems(Qt::Alignment)), scene, SLOT(alignSelectedItems(Qt::Alignment)));
    connect(this, SIGNAL(refreshSelection()), scene, SLOT(refreshSelection()));
}

// Must name the same signal and slot signatures as connectToScene, since Qt matches connections by
// them.
void MV_SelectionPropertyWidget::disconnectFromScene(QObject *scene)
{
    if (!scene)
        return;
    disconnect(this, SIGNAL(alignSelectedItems(Qt::Alignment)), scene,
               SLOT(alignSelectedItems(Qt::Alignment)));
    disconnect(this, SIGNAL(refreshSelection()), scene, SLOT(refreshSelection()));
}

// Returns the box when it can be edited: attached, visible, in a scene and with an active handle.
// Otherwise it returns null, on which the slots return without a change. The active handle is
// required because position and size edits are measured from it.
MV_SelectionBox *MV_SelectionPropertyWidget::activeBox() const
{
    MV_SelectionBox *box = selectionBox;
    if (!box || !box->isVisible() || !box->scene() || !box->activeHandle)
        return nullptr;
    return box;
}

// Gives the direction of the transformed x axis in degrees, in the range from 0 up to but not
// including 360. With m11 = 0 and m12 = -1, atan2 yields -90, which becomes 270. A horizontal
// flip, with m11 = -1 and m12 = 0, reads as 180. Sheared and projective transforms have no single
// angle and return -1, a value outside the normal range that callers test for.
double MV_SelectionPropertyWidget::rotationAngle(const QTransform &transform)
{
    const QTransform::TransformationType type = transform.type();
    if (type == QTransform::TxShear || type == QTransform::TxProject)
        return -1;
    double angle = qAtan2(transform.m12(), transform.m11()) * 57.29577951308232;
    while (angle < 0)
        angle += 360;
    // Also needed after the loop above: adding 360 to a tiny negative angle can round to exactly
    // 360, which must become 0.
    while (angle >= 360)
        angle -= 360;
    return angle;
}

// Rewrites the fields from the actual geometry and shows or hides the panel to match activeBox().
// The slots also call it to discard input they cannot use. setText does not emit editingFinished,
// so refreshing the fields does not start another edit.
void MV_SelectionPropertyWidget::updateSelectionPropertyWidgets()
{
    MV_SelectionBox *box = activeBox();
    setVisible(box != nullptr);
    if (!box)
        return;
    TransformToolsGroupBox *t = transformTools;
    const QPointF reference = box->activeHandle->scenePos();
    const QRectF bounds = box->sceneBoundingRect();
    t->xEdit->setText(twoDecimals(reference.x()));
    t->yEdit->setText(twoDecimals(reference.y()));
    t->widthEdit->setText(twoDecimals(bounds.width()));
    t->heightEdit->setText(twoDecimals(bounds.height()));
    // With a single object the angle is read from the object itself, with several from the frame.
    // onRotationChanged makes the same choice, so the typed angle is compared with the one on
    // display.
    MV_PlotObject *single = box->singleItem;
    const double angle = rotationAngle(single ? single->sceneTransform() : box->sceneTransform());
    // A negative angle is the marker for a transform without a plain rotation: the field is
    // disabled and shows 0.00.
    t->rotationEdit->setEnabled(angle >= 0);
    t->rotationEdit->setText(twoDecimals(angle >= 0 ? angle : 0));
}

// Expects a non-null selectionBox, so callers check activeBox() first. The transform is set before
// the signal goes out, so receivers see the box in its new state. With combine false the transform
// is the complete new one; with combine true it is a step on top of the current one.
void MV_SelectionPropertyWidget::transformBox(const QTransform &transform, bool combine)
{
    MV_SelectionBox *box = selectionBox;
    box->setBoxTransform(transform, combine);
    emit box->selectionBoxTransformed(false);
}

// Serves the X field, the Y field and the origin button. Each moves the whole selection so that
// the active handle, not the frame's corner in general, lands on the target point.
void MV_SelectionPropertyWidget::onMoveSignal()
{
    TransformToolsGroupBox *t = transformTools;
    // Dropping the focus can emit editingFinished again and run this slot nested inside itself.
    // The nested run then performs the move, and the outer one finds the position already as shown
    // and stops.
    t->xEdit->clearFocus();
    t->yEdit->clearFocus();
    MV_SelectionBox *box = activeBox();
    if (!box)
        return;
    QPointF target(0, 0);
    // For the origin button the target stays at (0, 0) and the fields are not read, so unreadable
    // text in them does not block it.
    if (sender() != t->zeroPosBtn) {
        double x = 0, y = 0;
        if (!readNumber(t->xEdit, x) || !readNumber(t->yEdit, y)) {
            updateSelectionPropertyWidgets();
            return;
        }
        target = QPointF(x, y);
        // The move is skipped when both coordinates are unchanged; one differing coordinate is
        // enough to go on.
        const QPointF shown = box->activeHandle->scenePos();
        if (sameAsShown(x, shown.x()) && sameAsShown(y, shown.y()))
            return;
    }
    // With the handle at (100, 50) and a target of (130, 50) the offset is (30, 0).
    const QPointF offset = target - box->activeHandle->scenePos();
    // Multiplying on the right applies the shift after the box's own transform, that is in scene
    // units. Calling translate() on the box's transform would scale and rotate the offset along
    // with the box.
    transformBox(box->sceneTransform() * QTransform::fromTranslate(offset.x(), offset.y()), false);
}

void MV_SelectionPropertyWidget::onXSizeChanged()
{
    TransformToolsGroupBox *t = transformTools;
    // As in onMoveSignal, this may run the slot once more from inside; the size is then applied
    // there, and applySize ends the outer run because nothing differs any more.
    t->widthEdit->clearFocus();
    MV_SelectionBox *box = activeBox();
    if (!box)
        return;
    double width = 0, height = 0;
    if (!readNumber(t->widthEdit, width)) {
        updateSelectionPropertyWidgets();
        return;
    }
    // With the lock on, the height follows from the width: 200 at a ratio of 2 gives 100. The
    // field receives the rounded text, while applySize gets the unrounded value. With the lock
    // off, the height must be readable too.
    if (t->aspectRatioCheckBox->isChecked()) {
        height = width / box->aspectRatio;
        t->heightEdit->setText(QString::number(height, 'f', 2));
    } else if (!readNumber(t->heightEdit, height)) {
        updateSelectionPropertyWidgets();
        return;
    }
    applySize(width, height);
}

// Mirror of onXSizeChanged with the height leading: a locked ratio of 2 and a height of 100 give a
// width of 200.
void MV_SelectionPropertyWidget::onYSizeChanged()
{
    TransformToolsGroupBox *t = transformTools;
    t->heightEdit->clearFocus();
    MV_SelectionBox *box = activeBox();
    if (!box)
        return;
    double width = 0, height = 0;
    if (!readNumber(t->heightEdit, height)) {
        updateSelectionPropertyWidgets();
        return;
    }
    if (t->aspectRatioCheckBox->isChecked()) {
        width = box->aspectRatio * height;
        t->widthEdit->setText(QString::number(width, 'f', 2));
    } else if (!readNumber(t->widthEdit, width)) {
        updateSelectionPropertyWidgets();
        return;
    }
    applySize(width, height);
}

void MV_SelectionPropertyWidget::onAspectRatioToggled(bool)
{
    // Toggling reuses the width edit. On locking, the height is recomputed from the width field,
    // so 200 at a ratio of 2 sets it to 100 whatever it showed. On unlocking, both fields are read
    // as they stand, and matching sizes change nothing.
    onXSizeChanged();
}

// Scales the selection to the given scene size about the active handle. Both callers have just
// found activeBox() non-null, which is why it is not tested again here; a new caller must do the
// same.
void MV_SelectionPropertyWidget::applySize(double width, double height)
{
    MV_SelectionBox *box = activeBox();
    const QRectF bounds = box->sceneBoundingRect();
    // A size of 0 or less, or a flat selection, has no scale factor: the fields are rewritten.
    const bool usable = qIsFinite(width) && qIsFinite(height) && width > 0 && height > 0
                        && bounds.width() > 0 && bounds.height() > 0;
    if (!usable) {
        updateSelectionPropertyWidgets();
        return;
    }
    if (sameAsShown(width, bounds.width()) && sameAsShown(height, bounds.height()))
        return;
    // The factors are relative to the present size: going from 200 to 300 gives 1.5.
    const double sx = width / bounds.width();
    const double sy = height / bounds.height();
    const QPointF p = box->activeHandle->pos();
    QTransform t = box->sceneTransform();
    // Each call is put in front of the transform, so a point meets them in reverse order: shifted
    // by -p, scaled, shifted back, then the box's former transform. With p.x = 10 and a factor of
    // 1.5, x = 30 becomes 40 while x = 10 stays put.
    t.translate(p.x(), p.y());
    t.scale(sx, sy);
    t.translate(-p.x(), -p.y());
    transformBox(t, false);
}

namespace {

// The two scale factors of the typed rotation: m11 and m22, or m12 and -m21 for a transform
// standing at exactly 90 or 270 degrees. False when a factor is 0.
bool rotationScale(const QTransform &m, double &sx, double &sy)
{
    // For a scale followed by a rotation, m11 and m22 are the two scales, each multiplied by the
    // cosine of the current angle. The shared cosine does no harm, because rotatedAbout uses each
    // factor together with its inverse.
    sx = m.m11();
    sy = m.m22();
    if (sx == 0 && sy == 0) {
        // At a quarter turn the cosine is 0 and the scales stand in the other two cells. A scale
        // of 2 by 3 turned by 90 degrees has m12 = 2 and m21 = -3, which gives 2 and 3 again.
        sx = m.m12();
        sy = -m.m21();
    }
    // rotatedAbout divides by both factors, so a zero or non-finite one must stop the caller here.
    return sx != 0 && sy != 0 && qIsFinite(sx) && qIsFinite(sy);
}

// Rotation by `degrees` about `centre` between a scale by 1/s and a scale by s, applied in
// front of `start`.
QTransform rotatedAbout(QTransform start, const QPointF &centre, double sx, double sy, double degrees)
{
    // A point goes through these steps from last to first: centre to the origin, scale by s,
    // rotate, scale by 1/s, back to the centre, then the former `start`. With equal factors the
    // scales cancel and a plain rotation about the centre is left. If `start` itself scales by s,
    // that scale cancels the 1/s, so the turn acts on the already scaled shape.
    start.translate(centre.x(), centre.y());
    start.scale(1 / sx, 1 / sy);
    start.rotate(degrees);
    start.scale(sx, sy);
    start.translate(-centre.x(), -centre.y());
    return start;
}

} // namespace

// Treats the typed value as an absolute angle and turns by the difference from the current one: 45
// typed over 30 rotates by 15. A single object is placed directly; several are turned through the
// frame.
void MV_SelectionPropertyWidget::onRotationChanged()
{
    MV_SelectionBox *box = activeBox();
    if (!box)
        return;
    double target = 0;
    if (!readNumber(transformTools->rotationEdit, target)) {
        updateSelectionPropertyWidgets();
        return;
    }
    double sx = 0, sy = 0;
    if (MV_PlotObject *single = box->singleItem) {
        const QTransform m = single->sceneTransform();
        const double angle = rotationAngle(m);
        if (angle < 0 || sameAsShown(target, angle) || !rotationScale(m, sx, sy))
            return;
        const QPointF c = single->sceneBoundingRect().center();
        // The turn is built on an identity and multiplied on the right, so it acts after the
        // object's own transform and about its centre in the scene.
        single->setPlacement(m * rotatedAbout(QTransform(), c, sx, sy, target - angle));
        // No undo step: the document is marked as changed instead.
        MV_QGraphicsScene::markChanged(single);
        // The object was placed without going through the box, so the scene is asked to bring the
        // selection up to date with it.
        emit refreshSelection();
        return;
    }
    const QTransform m = box->sceneTransform();
    const double angle = rotationAngle(m);
    if ((angle >= 0 && sameAsShown(target, angle)) || !rotationScale(m, sx, sy))
        return;
    const QPointF c = box->sceneBoundingRect().center();
    transformBox(rotatedAbout(m, c, sx, sy, target - angle), false);
}

// Takes a single object back to its initialTransform(), and gives a multiple selection an identity
// as the frame's complete transform.
void MV_SelectionPropertyWidget::onResetTransformClicked()
{
    MV_SelectionBox *box = activeBox();
    if (!box)
        return;
    if (MV_PlotObject *single = box->singleItem) {
        // An object already at its initial transform is left alone, so the click does not mark the
        // document as changed. The selection is refreshed in both cases.
        if (single->transform() != single->initialTransform()) {
            single->setPlacement(single->initialTransform());
            MV_QGraphicsScene::markChanged(single);
        }
        emit refreshSelection();
        return;
    }
    transformBox(QTransform(), false);
}

// Shared by the two rotate and two flip buttons. It builds a step about the centre handle,
// whichever handle is active, and hands it over with combine true so that it adds to the present
// transform.
void MV_SelectionPropertyWidget::updateModifyToolsTransform()
{
    MV_SelectionBox *box = activeBox();
    if (!box || !box->centreHandle)
        return;
    const QPointF c = box->centreHandle->pos();
    // The button is told apart by its object name. An unknown name leaves the two translations to
    // cancel out, so an identity step is applied and reported.
    const QString name = sender() ? sender()->objectName() : QString();
    QTransform t;
    t.translate(c.x(), c.y());
    // A positive angle turns clockwise on screen because the y axis points down.
    if (name == QLatin1String("RotateCW"))
        t.rotate(90);
    else if (name == QLatin1String("RotateCCW"))
        t.rotate(-90);
    else if (name == QLatin1String("FlipHorizontal"))
        t.scale(-1, 1);
    else if (name == QLatin1String("FlipVertical"))
        t.scale(1, -1);
    // Completes the move to the pivot and back. For a horizontal flip about c.x = 50, x = 20 goes
    // to -30, then 30, then 80.
    t.translate(-c.x(), -c.y());
    transformBox(t, true);
    emit refreshSelection();
}

void MV_SelectionPropertyWidget::onAlignmentBtnClicked()
{
    const AlignToolsGroupBox *a = alignTools;
    const QObject *s = sender();
    // Starts without flags and is emitted like that if the sender matches none of the buttons. The
    // positions are left to the connected scene, as this slot moves nothing itself.
    Qt::Alignment alignment;
    if (s == a->alignCenterBtn)
        alignment = Qt::AlignCenter;
    else if (s == a->alignVCenterBtn)
        alignment = Qt::AlignVCenter;
    else if (s == a->alignHCenterBtn)
        alignment = Qt::AlignHCenter;
    else if (s == a->alignTopBtn)
        alignment = Qt::AlignTop;
    else if (s == a->alignBottomBtn)
        alignment = Qt::AlignBottom;
    else if (s == a->alignLeftBtn)
        alignment = Qt::AlignLeft;
    else if (s == a->alignRightBtn)
        alignment = Qt::AlignRight;
    emit alignSelectedItems(alignment);
}

void MV_SelectionPropertyWidget::enterEvent(QEvent *event)
{
    // paintEvent draws with normalBrush, so the swap is what changes the colour. While the pointer
    // is inside, normalBrush therefore holds the hover colour.
    std::swap(normalBrush, hoverBrush);
    update();
    QGroupBox::enterEvent(event);
}

void MV_SelectionPropertyWidget::leaveEvent(QEvent *event)
{
    // A second swap restores the resting colour, which relies on enter and leave events arriving
    // in pairs.
    std::swap(normalBrush, hoverBrush);
    update();
    QGroupBox::leaveEvent(event);
}

// Paints the rounded background first and lets the base class draw the group box on top.
void MV_SelectionPropertyWidget::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.save();
    painter.setBrush(normalBrush);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(0, 0, width(), height()), 10, 10, Qt::AbsoluteSize);
    painter.restore();
    // The painter must be finished before the base class runs, since Qt allows one active painter
    // on a widget at a time.
    painter.end();
    QGroupBox::paintEvent(event);
}

// Accepts the names White and Black; for another name it returns before changing a thing, so the
// present look stays.
void MV_SelectionPropertyWidget::applyTheme(const QString &theme)
{
    const bool light = theme == QLatin1String("White");
    if (!light && theme != QLatin1String("Black"))
        return;
    // The brushes are assigned by role, whichever of the two is showing while the pointer is
    // over the panel.
    const bool hovered = underMouse();
    normalBrush = QBrush(light ? QColor(200, 215, 215) : QColor(109, 109, 109));
    hoverBrush = QBrush(light ? QColor(110, 200, 226) : QColor(241, 186, 105));
    // Under the pointer the swapped state is restored, so that the next leaveEvent swaps back to
    // the resting colour and not to the hover one.
    if (hovered)
        std::swap(normalBrush, hoverBrush);
    TransformToolsGroupBox *t = transformTools;
    t->setStyleSheet(light ? kTransformToolsLight : kTransformToolsDarkTheme);
    t->transformBox->setStyleSheet(light ? kTransformBoxLight : kTransformBoxDark);
    t->positionBox->setStyleSheet(light ? kPositionBoxLight : kPositionBoxDark);
    alignTools->setStyleSheet(light ? kAlignToolsLight : kAlignToolsDark);
    const QString folder = light ? QStringLiteral(":/graphicsWidgets_light/")
                                 : QStringLiteral(":/graphicsWidgets_dark/");
    const AlignToolsGroupBox *a = alignTools;
    // File names are the same for both themes and just the folder differs. A button added to the
    // panel needs an entry here, or it keeps its dark picture in the light theme.
    const QList<QPair<MV_QPushButton *, const char *>> pictures = {
        {t->zeroPosBtn, "resetPositionIcon.png"},   {t->resetTransformBtn, "resetTransformIcon.png"},
        {t->rotateCWBtn, "rotateRightIcon.png"},     {t->rotateCCWBtn, "rotateLeftIcon.png"},
        {t->flipHorizontalBtn, "flipHorizontalIcon.png"}, {t->flipVerticalBtn, "flipVerticalIcon.png"},
        {a->alignCenterBtn, "alignCenterIcon.png"},  {a->alignVCenterBtn, "alignVCenterIcon.png"},
        {a->alignHCenterBtn, "alignHCenterIcon.png"}, {a->alignTopBtn, "alignTopIcon.png"},
        {a->alignBottomBtn, "alignBottomIcon.png"},  {a->alignLeftBtn, "alignLeftIcon.png"},
        {a->alignRightBtn, "alignRightIcon.png"}};
    for (const auto &picture : pictures)
        picture.first->setNormalIcon(folder + QLatin1String(picture.second));
    update();
}
