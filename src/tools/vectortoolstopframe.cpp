/*
 * Builds the row of vector tools and its two floating boxes. The constructor leaves the members
 * null; buildUi creates the widgets, stores them in the public members, lays them out in one
 * horizontal row and then hides those that do not show at the start. It must run once, before
 * other code reaches through those members. No signal is connected here, so the buttons, radios
 * and combos do nothing beyond their own behaviour until other code binds them. The frame is the
 * parent of each widget and button group, so they are deleted with it.
 */
#include "tools/vectortoolstopframe.h"

#include "tools/vectornestinggroupbox.h"
#include "tools/vectoroffsetgroupbox.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qlabel.h"
#include "widgets/mv_qtoolbutton.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// The fourth number is the alpha out of 255: the grey shadow at 80 is about 31% opaque, the warm
// glow at 240 about 94%.
const QColor toolShadow(63, 63, 63, 80);
const QColor toolGlow(250, 190, 100, 240);
} // namespace

VectorToolsTopFrame::VectorToolsTopFrame(QWidget *parent)
    : QFrame(parent)
{
}

// Expects a frame without a layout: a second call would create a second set of widgets, and Qt
// refuses another layout on the same widget.
void VectorToolsTopFrame::buildUi()
{
    // Registers the font for the whole application, not just this frame.
    QFontDatabase::addApplicationFont(":Montserrat-Bold.ttf");
    // Common recipe for the tool buttons. The resting blur of 5 appears twice, as normalBlurRadius
    // and as the argument of applyNormalShadow, so change both together.
    auto make = [this](const QString &name, const QString &icon, const QSize &size) {
        auto *button = new MV_QToolButton(QString(), name, icon, size, size, this, true, true);
        button->normalBlurRadius = 5;
        button->hoverBlurRadius = 20;
        button->setShadowColors(toolShadow, toolGlow);
        button->applyNormalShadow(5);
        return button;
    };
    const QSize wide(56, 48), square(48, 48);
    vectorFillStrokeBtn = make("vectorFillStrokeBtn", ":topPanel_dark/vectorFillStrokeIcon.png", QSize(76, 48));
    vectorFillStrokeBtn->setToolTip("Fill and Stroke Properties");
    vectorUniteBtn = make("vectorUniteBtn", ":topPanel_dark/vectorUniteIcon.png", wide);
    vectorSubtractBtn = make("vectorSubtractBtn", ":topPanel_dark/vectorSubtractIcon.png", wide);
    vectorIntersectBtn = make("vectorIntersectBtn", ":topPanel_dark/vectorIntersectIcon.png", wide);
    vectorExcludeBtn = make("vectorExcludeBtn", ":/topPanel_dark/vectorExcludeIcon.png", wide);
    vectorBoundaryBtn = make("vectorBoundaryBtn", ":topPanel_dark/vectorBoundaryIcon.png", wide);
    vectorSimplifyBtn = make("vectorSimplifyBtn", ":topPanel_dark/vectorSimplifyIcon.png", wide);
    vectorOffsetBtn = make("vectorOffsetBtn", ":topPanel_dark/vectorOffsetIcon.png", wide);
    vectorNestingBtn = make("vectorNestingBtn", ":topPanel_dark/vectorNestingIcon.png", wide);
    vectorRestoreBtn = make("vectorRestoreBtn", ":topPanel_dark/restoreIcon.png", square);
    vectorSortBtn = make("vectorSortBtn", ":/topPanel_dark/addSortIcon.png", square);
    vectorSortBtn->setToolTip("Sort Items");
    // Only these four can stay pressed in; the other buttons just click. No group is set on them
    // here, so each toggles independently.
    for (MV_QToolButton *button : {vectorOffsetBtn, vectorNestingBtn, vectorRestoreBtn, vectorSortBtn})
        button->setCheckable(true);
    const QList<MV_QToolButton *> buttons{vectorFillStrokeBtn, vectorUniteBtn,    vectorSubtractBtn,
                                          vectorIntersectBtn,  vectorExcludeBtn,  vectorBoundaryBtn,
                                          vectorSimplifyBtn,   vectorOffsetBtn,   vectorNestingBtn,
                                          vectorRestoreBtn,    vectorSortBtn};
    for (MV_QToolButton *button : buttons)
        button->setStyleSheet("QToolButton{background: #121212; border-radius: 8px; }");

    // Set on the combos alone, so the QLabel rule reaches only labels inside a combo, not those
    // from makeLabel.
    const QString comboStyle =
        "QComboBox{background:#f2f2f2;border-radius:4px; color: #121212;font:normal bold 8pt 'Arial'; }"
        "QComboBox::drop-down {background:transparent;border:none;}"
        "QComboBox::down-arrow {image: url(:/topPanel_dark/dropdownArrow.svg);width: 10px;height:10px;}"
        "QLabel{color:rgb(28, 28, 28);font:normal bold 8pt 'Arial';background: transparent}";
    // The fixed width with right-aligned text makes each label end right beside its combo, however
    // short the text.
    auto makeLabel = [this](const QString &text) {
        auto *label = new MV_QLabel(this);
        label->setText(text);
        label->setFixedWidth(110);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
    // The entries come from splitting at commas, so "0,45,75,90,120,180" gives six; a space after
    // a comma would become part of the entry.
    auto makeCombo = [this, &comboStyle](const QString &tip, const QString &name, const QString &items) {
        auto *combo = new MV_QComboBox(tip, name, items.split(','), this, 60, 60, 25, 0, true, true, nullptr);
        combo->setStyleSheet(comboStyle);
        return combo;
    };
    rectRadiusLabel = makeLabel("Rect Radius");
    polyCountLabel = makeLabel("Poly Count");
    rectRadiusCombo = makeCombo("Rectangle Radius", "rectRadiusCombo", "1,2,3,4,5,6,7,8,9,10");
    polyCountCombo = makeCombo("Polygon Count", "polyCountCombo", "3,4,5,6,7,8,9,10");
    lineAngleLabel = makeLabel("Line Angle");
    lineAngleCombo = makeCombo("line Angle", "lineAngleCombo", "0,45,75,90,120,180");

    // The row has no parent yet; addLayout below hands it to the frame's layout, which then owns
    // it.
    auto makeRow = [](QWidget *label, QWidget *combo) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        row->addWidget(label);
        row->addWidget(combo);
        return row;
    };

    fillRadioBtn = new QRadioButton("Fill", this);
    outlineRadioBtn = new QRadioButton("Outline", this);
    // The doubled ampersand shows as a single one; a lone "&" would be taken as a shortcut marker.
    fillOutlineRadioBtn = new QRadioButton("Fill && Outline", this);
    // Checked before the group exists, so the default choice raises no signal from fillModeGroup.
    outlineRadioBtn->setChecked(true);
    fillModeGroup = new QButtonGroup(this);
    fillModeGroup->setExclusive(true);
    // The ids are given explicitly because Qt would otherwise hand out negative ones, starting at
    // -2.
    fillModeGroup->addButton(fillRadioBtn, 1);
    fillModeGroup->addButton(outlineRadioBtn, 2);
    fillModeGroup->addButton(fillOutlineRadioBtn, 3);
    auto *radioColumn = new QVBoxLayout;
    radioColumn->setSpacing(4);
    for (QRadioButton *radio : {fillRadioBtn, outlineRadioBtn, fillOutlineRadioBtn}) {
        radio->setStyleSheet(
            "QRadioButton::indicator::unchecked{image:url(:/topPanel_dark/imageSourceRadioBtn_UncheckedIcon.png);}"
            "                QRadioButton::indicator::checked {image:url(:/topPanel_dark/imageSourceRadioBtn_CheckedIcon.png);}"
            "                QRadioButton{color:#A0A0A0;}QRadioButton:hover{color:#6AD2F2}");
        radioColumn->addWidget(radio);
    }

    toolButtonGroup = new QButtonGroup(this);
    toolButtonGroup->setExclusive(true);

    auto *layout = new QHBoxLayout(this);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // These gaps are fixed and stay when a neighbour is hidden: with the fill and stroke button
    // hidden, 30 + 50 leaves Unite 80 pixels from the left edge.
    layout->addSpacing(30);
    layout->addWidget(vectorFillStrokeBtn);
    layout->addSpacing(50);
    for (QWidget *w : std::initializer_list<QWidget *>{vectorUniteBtn, vectorSubtractBtn, vectorIntersectBtn,
                                                       vectorExcludeBtn, vectorBoundaryBtn, vectorSimplifyBtn})
        layout->addWidget(w);
    layout->addSpacing(50);
    layout->addWidget(vectorOffsetBtn);
    layout->addWidget(vectorNestingBtn);
    layout->addSpacing(40);
    layout->addLayout(radioColumn);
    layout->addSpacing(30);
    layout->addWidget(vectorRestoreBtn);
    layout->addWidget(vectorSortBtn);
    layout->addSpacing(10);
    layout->addLayout(makeRow(rectRadiusLabel, rectRadiusCombo));
    layout->addLayout(makeRow(polyCountLabel, polyCountCombo));
    layout->addLayout(makeRow(lineAngleLabel, lineAngleCombo));

    // An explicit hide outlasts showing the frame: each stays out of sight, and takes no room in
    // the row, until shown itself. The list type is spelled out because labels, combos and buttons
    // share only a base class.
    for (QWidget *w : std::initializer_list<QWidget *>{rectRadiusLabel, polyCountLabel, lineAngleLabel,
                                                       rectRadiusCombo, polyCountCombo, lineAngleCombo,
                                                       vectorFillStrokeBtn, vectorNestingBtn})
        w->hide();

    vectorOffsetGroupBox = new VectorOffsetGroupBox(this);
    vectorOffsetGroupBox->buildUi();
    vectorOffsetGroupBox->setFixedSize(400, 300);
    vectorOffsetGroupBox->setWindowTitle("Vector offset");
    // Qt::Dialog turns the child into a window of its own, outside the row, while the frame still
    // owns it. CustomizeWindowHint drops the default decorations, leaving the title and close
    // button asked for.
    vectorOffsetGroupBox->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                                         | Qt::WindowCloseButtonHint);
    vectorOffsetGroupBox->hide();

    vectorNestingGroupBox = new VectorNestingGroupBox(this);
    vectorNestingGroupBox->buildUi();
    vectorNestingGroupBox->setFixedSize(500, 280);
    vectorNestingGroupBox->setWindowTitle("Vector Nesting");
    vectorNestingGroupBox->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                                          | Qt::WindowCloseButtonHint);
    vectorNestingGroupBox->hide();
}
