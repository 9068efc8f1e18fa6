/*
 * Builds the utilities page: two tab buttons above a linear and a circular pattern box, some
 * controls that start hidden, and a separate window for firmware updates. The constructors of the
 * boxes create no inputs, so the page calls each box's buildUi before it connects or styles
 * anything inside. A change of a connected input runs a slot of its box, which sends a preview
 * signal without values; a receiver has to read the inputs itself. The page's own buildUi comes
 * last, because it arranges the finished boxes and sets which one is visible.
 */
#include "leftpanel/utilitiesheaderwidget.h"

#include "widgets/dropshadow.h"
#include "widgets/mv_qcheckbox.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qlabel.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/mv_qtoolbutton.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The inputs of both pattern boxes; the circular box has smaller corners and text.
QString patternBoxSheet(int editRadius, int editFontPt)
{
    // Only the first piece holds place markers, and the arg calls apply to it alone before the
    // other pieces are joined on. The order of the pieces matters: QLabel has a rule in the first
    // and in the last piece, and the later one wins, so labels come out white in Arial.
    return QStringLiteral("QLineEdit{background:#F2F2F2;border:1.5px solid grey;border-radius:%1px;"
                          "color:rgba(0, 0, 0, 0.8);font:%2pt 'Montserrat';qproperty-alignment:AlignRight;"
                          "padding-left:5px;padding-right:5px;}"
                          "QToolButton{background:#C5C5C5;border:1px solid #E6FFF8;border-radius:8px;color:black;"
                          "min-width:30px;min-height:20px;}QToolButton:hover{background:#FFD596;}"
                          "QLabel{background:transparent;color:#D9D9D9;font:normal bold 11px 'Montserrat';}")
               .arg(editRadius)
               .arg(editFontPt)
           + QStringLiteral("QGroupBox {   background: #00000000;   border: 1px solid rgba(0, 0, 0, 0);   "
                            "border-radius: 6px;   margin-left: 0px;   margin-right: 0px;}")
           + QStringLiteral("QComboBox{background:rgb(236,236,236);border-radius:4px;color:rgb(1,50,85);"
                            "font:normal bold 8pt 'Arial';padding-left:10px;}"
                            "QComboBox::drop-down{background:#f2f2f2;border:none;}"
                            "QComboBox::down-arrow{image:url(:/graphicsWidgets_dark/downArrowIcon.svg);"
                            "width:10px;height:10px;}"
                            "QLabel{background:transparent;color:rgb(255,255,255);font:normal bold 8pt 'Arial';}");
}

// An editable combo of the pattern boxes, items from a comma-separated list (empty parts kept).
MV_QComboBox *patternCombo(const QString &name, const QString &items, int index, QWidget *parent)
{
    return new MV_QComboBox(QString(), name, items.split(QLatin1Char(',')), parent, 100, 500, 0, index, true, true,
                            nullptr);
}

MV_QCheckBox *patternSwitch(const QString &name, QWidget *parent)
{
    return new MV_QCheckBox(QString(), name, QSize(32, 16), parent, Qt::Unchecked, true);
}

MV_QToolButton *boxButton(const QString &tip, const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new MV_QToolButton(tip, name, QString(), QSize(70, 25), QSize(), parent, true, true);
    button->setText(text);
    return button;
}

// A text toggle of the page: checked at first, with the page's shadow and minimum size.
MV_ToggleButton *textToggle(const QString &tip, const QString &name, const QString &text, QWidget *parent)
{
    auto *button = new MV_ToggleButton(tip, name, QString(), QString(), QSize(), QSize(), parent, true, true, true,
                                       QString(), QString());
    button->setText(text);
    button->normalBlurRadius = 5;
    button->hoverBlurRadius = 8;
    // The shadow takes its radius from the field set just above, so it has to be applied after
    // that assignment.
    applyDropShadow(button, button->normalBlurRadius, button->normalShadowColor, QPoint(0, 0));
    button->setMinimumSize(56, 20);
    return button;
}

QLabel *columnLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The width is frozen at what the text needs in the font in force now. The box's own style
    // sheet is set only after its buildUi, and a longer text given to the label later would be cut
    // off.
    label->setFixedWidth(label->sizeHint().width());
    return label;
}

MV_QLabel *readOutLabel(const QString &text, QWidget *parent)
{
    auto *label = new MV_QLabel(parent);
    label->setText(text);
    // Both read-out labels get the same width, so the fields beside them start at the same
    // position in their two rows.
    label->setFixedWidth(100);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

QLineEdit *readOutEdit(const QString &text, QWidget *parent)
{
    auto *edit = new QLineEdit(text, parent);
    // Read-only instead of disabled, so the text can still be selected and copied.
    edit->setReadOnly(true);
    return edit;
}

} // namespace

// ---- linear box -------------------------------------------------------------------------------

LinearGroupBox::LinearGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

// One slot serves text and switch changes alike. It drops the new value, since the signal only
// says that something in the box has changed.
void LinearGroupBox::onLinearValueChanged()
{
    emit previewLinearEnabled();
}

// To be called once, after construction and before any input is used: the input pointers are set
// here and in the two row builders. The two headings are made without a parent and get this box as
// their parent when they are added to its layout.
void LinearGroupBox::buildUi()
{
    auto *layout = new QVBoxLayout(this);
    auto *horizontal = new QLabel(QStringLiteral("Horizontal"));
    auto *vertical = new QLabel(QStringLiteral("Vertical"));
    // Kept hidden with its switch and in no layout.
    flycutLabel = new QLabel(QStringLiteral("FlyCut Preview"), this);

    flycutCheckBox = patternSwitch(QStringLiteral("flycutCheckBox"), this);
    okBtn = boxButton(QString(), QStringLiteral("okBtn"), QStringLiteral("OK"), this);
    cancelBtn = boxButton(QString(), QStringLiteral("cancelBtn"), QStringLiteral("CANCEL"), this);

    auto *columnGroup = new QGroupBox(this);
    // The inputs were created as children of this box. Installing the layout on the inner group
    // hands them over to that group, so they move, hide and are deleted with it.
    columnGroup->setLayout(buildColumnsRow());
    auto *rowGroup = new QGroupBox(this);
    rowGroup->setLayout(buildRowsRow());

    // A child outside a layout would otherwise appear in the top left corner over the other
    // widgets as soon as the box is shown.
    flycutLabel->hide();
    flycutCheckBox->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(okBtn);
    buttons->addWidget(cancelBtn);
    buttons->addSpacing(5);

    layout->addWidget(horizontal, 0, Qt::AlignLeft);
    layout->addWidget(columnGroup);
    layout->addSpacing(5);
    layout->addWidget(vertical, 0, Qt::AlignLeft);
    layout->addWidget(rowGroup);
    layout->addLayout(buttons);
    layout->setSpacing(10);
}

// Puts the labels and the inputs in two separate columns side by side. Only the count and the
// spacing have a label; the switches follow below them without one. The returned layout has no
// owner yet, so the caller has to install it on a widget.
QVBoxLayout *LinearGroupBox::buildDirectionRow(const QString &countLabel, const QString &spacingLabel,
                                               QWidget *count, QWidget *spacing, const QList<QWidget *> &switches)
{
    auto *labels = new QVBoxLayout;
    labels->addWidget(columnLabel(countLabel, this));
    labels->addWidget(columnLabel(spacingLabel, this));

    auto *widgets = new QVBoxLayout;
    widgets->setSpacing(10);
    widgets->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    widgets->addWidget(count);
    widgets->addWidget(spacing);
    for (QWidget *w : switches)
        widgets->addWidget(w);

    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    row->setContentsMargins(0, 0, 0, 0);
    row->addLayout(labels);
    row->addLayout(widgets);

    auto *group = new QVBoxLayout;
    group->addSpacing(10);
    group->addLayout(row);
    return group;
}

// Creates the inputs of the horizontal direction and stores them in the fields that the page later
// connects. The switches go in last, below the two labelled inputs, so the labels keep their
// places beside the count and the spacing.
QVBoxLayout *LinearGroupBox::buildColumnsRow()
{
    xColumnsTxt = patternCombo(QStringLiteral("xColumnsTxt"), QStringLiteral("2,3,4,5,10,20,30"), 2, this);
    xSpacingTxt = patternCombo(QStringLiteral("xSpacingTxt"), QStringLiteral("1,2,3,4,5,10,15,20,30"), 6, this);
    revDirectionX = patternSwitch(QStringLiteral("revDirectionX"), this);
    mirrorColsX = patternSwitch(QStringLiteral("mirrorColsX"), this);
    mirrorColsY = patternSwitch(QStringLiteral("mirrorColsY"), this);
    return buildDirectionRow(QStringLiteral("X Columns"), QStringLiteral("X Spacing (mm)"), xColumnsTxt,
                             xSpacingTxt, {revDirectionX, mirrorColsX, mirrorColsY});
}

// The vertical counterpart of buildColumnsRow, with the same lists of choices but its own starting
// entries, given as positions counted from 0.
QVBoxLayout *LinearGroupBox::buildRowsRow()
{
    yRowsTxt = patternCombo(QStringLiteral("xRowsTxt"), QStringLiteral("2,3,4,5,10,20,30"), 1, this);
    ySpacingTxt = patternCombo(QStringLiteral("ySpacingTxt"), QStringLiteral("1,2,3,4,5,10,15,20,30"), 5, this);
    revDirectionY = patternSwitch(QStringLiteral("revDirectionX"), this);
    mirrorRowsX = patternSwitch(QStringLiteral("mirrorRowsX"), this);
    mirrorRowsY = patternSwitch(QStringLiteral("mirrorRowsY"), this);
    return buildDirectionRow(QStringLiteral("Y Rows"), QStringLiteral("Y Spacing (mm)"), yRowsTxt, ySpacingTxt,
                             {revDirectionY, mirrorRowsX, mirrorRowsY});
}

// ---- circular box -----------------------------------------------------------------------------

CircularGroupBox::CircularGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

// Like its linear counterpart, this passes on only the fact of a change, so a receiver reads the
// current inputs from the box.
void CircularGroupBox::onCircularValueChanged()
{
    emit previewCircularEnabled();
}

void CircularGroupBox::buildUi()
{
    auto *labels = new QVBoxLayout;
    // These eight texts stand in a column of their own, apart from the inputs. Their order has to
    // match the order in which the inputs are added below; an input added or moved there needs the
    // same change here, or the labels name the wrong rows.
    for (const char *text : {"Start", "End", "Steps", "Copies", "Center Position", "Rotate Object Copies",
                             "Equal Spacing", "Select Object as Center"})
        labels->addWidget(columnLabel(QLatin1String(text), this));

    startPositionTxt = patternCombo(QStringLiteral("startPositionTxt"), QStringLiteral("0,30,60,90"), 0, this);
    endPositionTxt = patternCombo(QStringLiteral("endPositionTxt"), QStringLiteral("90,180,270,360"), 3, this);
    // The comma at the end of the list gives an eighth, empty entry, because empty parts are kept.
    stepTxt = patternCombo(QStringLiteral("stepTxt"), QStringLiteral("0,10.0,20.00,30.00,40.00,50.0,60.00,"), 0,
                           this);
    copiesTxt = patternCombo(QStringLiteral("copiesTxt"), QStringLiteral("0,5,10,15,20,30"), 1, this);
    centerXEdit = new QLineEdit(QStringLiteral("0.00"), this);
    centerYEdit = new QLineEdit(QStringLiteral("0.00"), this);
    rotateObject = patternSwitch(QStringLiteral("rotateObject"), this);
    equalSpacing = patternSwitch(QStringLiteral("equalSpacing"), this);
    selectCenterAsObject = patternSwitch(QStringLiteral("selectCenterAsObject"), this);
    okBtn = boxButton(QStringLiteral("set Pattern"), QStringLiteral("okBtn"), QStringLiteral("OK"), this);
    cancelBtn = boxButton(QStringLiteral("cancel Pattern"), QStringLiteral("cancelBtn"), QStringLiteral("CANCEL"),
                          this);

    // Works out the step that fits the starting texts: 0, 360 and 5 copies give 72. The starting
    // entry for the copies must not be 0, since this divides by it without a check.
    const double initialStep = (endPositionTxt->currentText().toDouble() - startPositionTxt->currentText().toDouble())
                               / copiesTxt->currentText().toDouble();
    // The combo is editable, so it can show a step that is not in its list. The page connects its
    // signals only after buildUi has returned, so this change asks for no preview.
    stepTxt->setCurrentText(QString::number(initialStep, 'g', 6));

    // The two coordinates share one line, so that together they take a single place beside the
    // label "Center Position".
    auto *centre = new QHBoxLayout;
    centre->addWidget(centerXEdit);
    centre->addWidget(centerYEdit);
    centre->addSpacing(5);
    auto *widgets = new QVBoxLayout;
    widgets->setSpacing(10);
    widgets->addWidget(startPositionTxt);
    widgets->addWidget(endPositionTxt);
    widgets->addWidget(stepTxt);
    widgets->addWidget(copiesTxt);
    widgets->addLayout(centre);
    widgets->addWidget(rotateObject);
    widgets->addWidget(equalSpacing);
    widgets->addWidget(selectCenterAsObject);

    auto *columns = new QHBoxLayout;
    columns->setSpacing(8);
    columns->setContentsMargins(0, 0, 0, 0);
    columns->addLayout(labels);
    columns->addLayout(widgets);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(okBtn);
    buttons->addWidget(cancelBtn);
    buttons->addSpacing(5);

    auto *layout = new QVBoxLayout;
    layout->addSpacing(5);
    layout->addLayout(columns);
    layout->addSpacing(5);
    layout->addLayout(buttons);
    layout->setContentsMargins(5, 0, 5, 0);
    layout->setSpacing(10);
    setLayout(layout);
}

// ---- update window ----------------------------------------------------------------------------

CheckUpdateGB::CheckUpdateGB(QWidget *parent)
    : QGroupBox(parent)
{
}

void CheckUpdateGB::buildUi()
{
    checkVersionsBtn = textToggle(QStringLiteral("update"), QStringLiteral("checkVersions"),
                                  QStringLiteral("Check for updates"), this);
    versionLabel = new QLabel(QStringLiteral("Current Version: 1.5.2"), this);
    statusLabel = new QLabel(this);
    // The check writes text from the server into both labels: never read it as rich text.
    versionLabel->setTextFormat(Qt::PlainText);
    statusLabel->setTextFormat(Qt::PlainText);
    updateNowBtn = new QPushButton(QStringLiteral("Update Now"), this);
    updateNowBtn->setMinimumSize(80, 30);
    // A hidden widget takes no room in its layout, so the window opens without a gap at the
    // bottom, and showing the button later needs no change to the layout.
    updateNowBtn->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(checkVersionsBtn);
    layout->addWidget(versionLabel, 0, Qt::AlignCenter);
    layout->addWidget(statusLabel, 0, Qt::AlignCenter);
    layout->addWidget(updateNowBtn);
}

HeaderTitleGB::HeaderTitleGB(QWidget *parent)
    : QGroupBox(parent)
{
}

// ---- the page ---------------------------------------------------------------------------------

UtilitiesHeaderWidget::UtilitiesHeaderWidget(QWidget *parent)
    : QWidget(parent)
{
    // The order matters: buildUi has to run before the lists below are filled, because they copy
    // the input pointers as they are at that moment.
    linearGroupBox = new LinearGroupBox(this);
    linearGroupBox->setFixedWidth(260);
    linearGroupBox->buildUi();
    const QList<QComboBox *> linearInputs{linearGroupBox->xColumnsTxt, linearGroupBox->xSpacingTxt,
                                          linearGroupBox->yRowsTxt, linearGroupBox->ySpacingTxt};
    const QList<QCheckBox *> linearSwitches{linearGroupBox->revDirectionX, linearGroupBox->mirrorColsX,
                                            linearGroupBox->mirrorColsY,   linearGroupBox->revDirectionY,
                                            linearGroupBox->mirrorRowsX,   linearGroupBox->mirrorRowsY};
    // currentTextChanged comes with each edit of the text as well as with a choice from the list,
    // so a preview is asked for while the user is still typing.
    for (QComboBox *combo : linearInputs)
        connect(combo, SIGNAL(currentTextChanged(const QString &)), linearGroupBox, SLOT(onLinearValueChanged()));
    // The switches are hidden but stay connected, so a state set by code still asks for a preview.
    for (QCheckBox *box : linearSwitches) {
        connect(box, SIGNAL(stateChanged(int)), linearGroupBox, SLOT(onLinearValueChanged()));
        box->hide();
    }
    linearGroupBox->setStyleSheet(patternBoxSheet(6, 10));

    circularGroupBox = new CircularGroupBox(this);
    circularGroupBox->setFixedWidth(260);
    circularGroupBox->buildUi();
    circularGroupBox->setStyleSheet(patternBoxSheet(4, 9));
    for (QComboBox *combo : {circularGroupBox->endPositionTxt, circularGroupBox->stepTxt, circularGroupBox->copiesTxt})
        connect(combo, SIGNAL(currentTextChanged(const QString &)), circularGroupBox,
                SLOT(onCircularValueChanged()));
    // textChanged, unlike textEdited, is also sent when code sets the text, so coordinates filled
    // in by the program ask for a preview too.
    for (QLineEdit *edit : {circularGroupBox->centerXEdit, circularGroupBox->centerYEdit})
        connect(edit, SIGNAL(textChanged(const QString &)), circularGroupBox, SLOT(onCircularValueChanged()));
    for (QCheckBox *box : {circularGroupBox->rotateObject, circularGroupBox->equalSpacing})
        connect(box, SIGNAL(stateChanged(int)), circularGroupBox, SLOT(onCircularValueChanged()));

    // This has to come after both boxes exist, since it puts them into the page's layout and shows
    // one of them.
    buildUi();
}

void UtilitiesHeaderWidget::buildUi()
{
    // The font is registered before the tab sheet names its family. If loading fails, Qt falls
    // back to another font and the page still works.
    QFontDatabase::addApplicationFont(QStringLiteral(":Montserrat-Bold.ttf"));
    linearPatternBtn = textToggle(QStringLiteral("LinearTab"), QStringLiteral("linearPatternBtn"),
                                  QStringLiteral("Linear"), this);
    circularPatternBtn = textToggle(QStringLiteral("CircularTab"), QStringLiteral("circularPatternBtn"),
                                    QStringLiteral("Circular"), this);
    const QString tabSheet = QStringLiteral(
        "QPushButton{background:#454748;color:#f2f2f2;border-radius:8px;text-align:center;padding:3px;"
        "padding-top:1px;font-size:8pt;}"
        "QPushButton:checked{background:#ffffff;color:#47516A;font-family:'Montserrat';font-weight:600;"
        "padding-left:5px;padding-right:5px;}");
    for (MV_ToggleButton *tab : {linearPatternBtn, circularPatternBtn}) {
        tab->setStyleSheet(tabSheet);
        // Room for the bold text of the checked switch.
        tab->setMinimumWidth(72);
    }
    // A button group is exclusive by default: checking one tab unchecks the other, and a click on
    // the checked tab leaves it checked. The group does not own the buttons; they belong to the
    // page.
    patternTabGroup = new QButtonGroup(this);
    patternTabGroup->addButton(linearPatternBtn);
    patternTabGroup->addButton(circularPatternBtn);
    // Both tabs are created checked, and the group keeps only the one added last. Checking the
    // linear tab again makes the tabs agree with the box shown further down.
    linearPatternBtn->setChecked(true);

    auto *tabs = new QHBoxLayout;
    tabs->setSpacing(10);
    tabs->addWidget(linearPatternBtn, 0, Qt::AlignCenter);
    tabs->addWidget(circularPatternBtn, 0, Qt::AlignCenter);

    auto *page = new QVBoxLayout;
    page->setSpacing(30);
    page->addLayout(tabs);
    // Both boxes stand in the same column, and the hidden one takes no room, so whichever is
    // visible sits directly below the tabs.
    page->addWidget(linearGroupBox);
    page->addWidget(circularGroupBox);
    page->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    page->setContentsMargins(4, 8, 4, 8);

    currentPositionLabel = readOutLabel(QStringLiteral("Current Position"), this);
    lastRunPositionLabel = readOutLabel(QStringLiteral("Last Run Position"), this);
    currentPositionEdit = readOutEdit(QStringLiteral("x : 0.00  y : 0.00"), this);
    lastRunPositionEdit = readOutEdit(QStringLiteral("X : 0.00  Y : 0.00"), this);
    auto *currentRow = new QHBoxLayout;
    currentRow->setSpacing(15);
    currentRow->addWidget(currentPositionLabel);
    currentRow->addWidget(currentPositionEdit);
    auto *lastRunRow = new QHBoxLayout;
    lastRunRow->setSpacing(15);
    lastRunRow->addWidget(lastRunPositionLabel);
    lastRunRow->addWidget(lastRunPositionEdit);

    cameraBtn = textToggle(QStringLiteral("cameraBtn"), QStringLiteral("cameraBtn"), QStringLiteral("Camera"), this);
    removeOverlayBtn = textToggle(QStringLiteral("removeOverlay"), QStringLiteral("removeOverlay"),
                                  QStringLiteral("Remove"), this);
    checkForUpdatesBtn = textToggle(QStringLiteral("update"), QStringLiteral("checkForUpdates"),
                                    QStringLiteral("Update"), this);
    // These rows and buttons are hidden further down but belong to the layout already, so showing
    // one later puts it in its place without further work.
    page->addLayout(currentRow);
    page->addLayout(lastRunRow);
    page->addWidget(cameraBtn);
    page->addWidget(removeOverlayBtn);
    page->addWidget(checkForUpdatesBtn);

    // The list type is spelled out because the entries are pointers to different widget classes,
    // from which the loop could not deduce a common type.
    for (QWidget *hidden : std::initializer_list<QWidget *>{cameraBtn, removeOverlayBtn, checkForUpdatesBtn,
                                                             currentPositionLabel, lastRunPositionLabel,
                                                             currentPositionEdit, lastRunPositionEdit})
        hidden->hide();
    // The page itself is not visible yet, so these two calls only settle which box will appear
    // with it. They have to agree with the tab checked above.
    linearGroupBox->show();
    circularGroupBox->hide();

    // The update box is not added to the page's layout, because it becomes a window of its own.
    // The page remains its parent and deletes it.
    checkUpdateGB = new CheckUpdateGB(this);
    checkUpdateGB->buildUi();
    checkUpdateGB->setMinimumSize(500, 250);
    checkUpdateGB->setEnabled(true);
    checkUpdateGB->setWindowTitle(QStringLiteral("Update Firmware"));
    // The Dialog flag turns this child into a separate window. CustomizeWindowHint switches off
    // the default title bar hints, so each wanted part has to be listed: title, system menu,
    // minimize and close, but no maximize button.
    checkUpdateGB->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                  | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                                  | Qt::WindowCloseButtonHint);
    // Keeps the window closed until it is shown explicitly.
    checkUpdateGB->hide();

    setLayout(page);
}
