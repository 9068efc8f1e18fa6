#include "tools/toppanel.h"

#include "settings/configpanel.h"
#include "widgets/bannerwidget.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qlabel.h"
#include "widgets/mv_qtoolbutton.h"
#include "widgets/windowbuttonswidget.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QPixmap>

namespace {
const QColor toolShadow(63, 63, 63, 80);
const QColor toolGlow(250, 190, 100, 240);
} // namespace

MainToolsTopFrame::MainToolsTopFrame(QWidget *parent)
    : QFrame(parent)
{
}

void MainToolsTopFrame::buildUi()
{
    QFontDatabase::addApplicationFont(":Montserrat-Bold.ttf");
    auto make = [this](const QString &name, const QString &icon, const QSize &size) {
        auto *button = new MV_QToolButton(QString(), name, ":topPanel_dark/" + icon, size, size, this,
                                          true, true);
        button->normalBlurRadius = 5;
        button->hoverBlurRadius = 20;
        button->setShadowColors(toolShadow, toolGlow);
        button->applyNormalShadow(5);
        return button;
    };
    const QSize square(48, 48);
    newPlotBtn = make("newPlotBtn", "newPlotIcon.png", QSize(56, 48));
    openVtdBtn = make("openVtdBtn", "openIcon.png", square);
    addImagesBtn = make("addImagesBtn", "addImagesIcon.png", square);
    addSVGBtn = make("addSVGBtn", "addSVGIcon.png", square);
    addDXFBtn = make("addDXFBtn", "addDXFIcon.png", square);
    drawLineBtn = make("drawLineBtn", "drawLineIcon.png", square);
    drawRectBtn = make("drawRectBtn", "drawRectIcon.png", QSize(62, 48));
    drawEllipseBtn = make("drawEllipseBtn", "drawEllipseIcon.png", square);
    drawPolygonBtn = make("drawPolygonBtn", "drawPolygonIcon.png", QSize(52, 48));
    drawPenBtn = make("drawPenBtn", "drawPenIcon.png", square);
    drawPenBtn->hide();
    addTextBtn = make("addTextBtn", "drawTextIcon.png", square);
    addConfigBtn = make("addConfigBtn", "configIcon.png", square);
    addSortBtn = make("addSortBtn", "configIcon.png", square);
    addSortBtn->setToolTip("Sort Items");

    const QList<MV_QToolButton *> buttons{newPlotBtn,  openVtdBtn,     addImagesBtn,   addSVGBtn,
                                          addDXFBtn,   drawLineBtn,    drawRectBtn,    drawEllipseBtn,
                                          drawPolygonBtn, drawPenBtn,  addTextBtn,     addConfigBtn,
                                          addSortBtn};
    for (MV_QToolButton *button : buttons)
        button->setStyleSheet("QToolButton{background: #121212; border-radius: 8px; }");

    auto *layout = new QHBoxLayout(this);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto add = [layout](QWidget *w) { layout->addWidget(w, 0, Qt::AlignCenter); };
    layout->addSpacing(30);
    add(newPlotBtn);
    layout->addSpacing(30);
    add(openVtdBtn);
    add(addImagesBtn);
    layout->addSpacing(30);
    add(addSVGBtn);
    add(addDXFBtn);
    layout->addSpacing(30);
    for (QWidget *w : {drawLineBtn, drawRectBtn, drawEllipseBtn, drawPolygonBtn, drawPenBtn, addTextBtn})
        add(w);
    layout->addSpacing(70);
    add(addConfigBtn);
    layout->addSpacing(30);
    add(addSortBtn);

    configGroupBox = new ConfigGroupBox(this);
    configGroupBox->buildUi();
    configGroupBox->ensureConfigFolder();
    configGroupBox->setFixedSize(500, 440);
    configGroupBox->setEnabled(true);
    configGroupBox->setWindowTitle("Machine Configurations");
    configGroupBox->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                                   | Qt::WindowCloseButtonHint);
    configGroupBox->hide();
}

void MainToolsTopFrame::createAdvanceConfigWindow()
{
    advanceConfigScrollArea = new AdvanceConfigScrollArea(this);
    advanceConfigScrollArea->buildUi();
    advanceConfigScrollArea->setFixedSize(610, 420);
    advanceConfigScrollArea->setWindowTitle("Advance Configurations");
    advanceConfigScrollArea->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                                            | Qt::WindowCloseButtonHint);
    advanceConfigScrollArea->hide();
}

ImageToolsTopFrame::ImageToolsTopFrame(QWidget *parent)
    : QFrame(parent)
{
}

VectorToolsTopFrame::VectorToolsTopFrame(QWidget *parent)
    : QFrame(parent)
{
}

void VectorToolsTopFrame::buildUi()
{
    QFontDatabase::addApplicationFont(":Montserrat-Bold.ttf");
    vectorSortBtn = new MV_QToolButton(QString(), "vectorSortBtn", ":/topPanel_dark/addSortIcon.png",
                                       QSize(48, 48), QSize(48, 48), this, true, true);
    vectorSortBtn->setToolTip("Sort Items");
    vectorSortBtn->setCheckable(true);
    vectorSortBtn->normalBlurRadius = 5;
    vectorSortBtn->hoverBlurRadius = 20;
    vectorSortBtn->setShadowColors(toolShadow, toolGlow);
    vectorSortBtn->applyNormalShadow(5);
    vectorSortBtn->setStyleSheet("QToolButton{background: #121212; border-radius: 8px; }");

    const QString comboStyle =
        "QComboBox{background:#f2f2f2;border-radius:4px; color: #121212;font:normal bold 8pt 'Arial'; }"
        "QComboBox::drop-down {background:transparent;border:none;}"
        "QComboBox::down-arrow {image: url(:/topPanel_dark/dropdownArrow.svg);width: 10px;height:10px;}"
        "QLabel{color:rgb(28, 28, 28);font:normal bold 8pt 'Arial';background: transparent}";
    auto makeLabel = [this](const QString &text) {
        auto *label = new MV_QLabel(this);
        label->setText(text);
        label->setFixedWidth(110);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return label;
    };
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
    fillOutlineRadioBtn = new QRadioButton("Fill && Outline", this);
    outlineRadioBtn->setChecked(true);
    fillModeGroup = new QButtonGroup(this);
    fillModeGroup->setExclusive(true);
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

    auto *layout = new QHBoxLayout(this);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addSpacing(40);
    layout->addLayout(radioColumn);
    layout->addSpacing(30);
    layout->addWidget(vectorSortBtn);
    layout->addSpacing(10);
    layout->addLayout(makeRow(rectRadiusLabel, rectRadiusCombo));
    layout->addLayout(makeRow(polyCountLabel, polyCountCombo));
    layout->addLayout(makeRow(lineAngleLabel, lineAngleCombo));

    for (QWidget *w : std::initializer_list<QWidget *>{rectRadiusLabel, polyCountLabel, lineAngleLabel,
                                                       rectRadiusCombo, polyCountCombo, lineAngleCombo})
        w->hide();
}

TextToolsTopFrame::TextToolsTopFrame(QWidget *parent)
    : QFrame(parent)
{
}

StackedToolsWidget::StackedToolsWidget(QWidget *parent)
    : QStackedWidget(parent)
{
    mainToolsTopFrame = new MainToolsTopFrame(this);
    mainToolsTopFrame->buildUi();
    mainToolsTopFrame->createAdvanceConfigWindow();
    imageToolsTopFrame = new ImageToolsTopFrame(this);
    vectorToolsTopFrame = new VectorToolsTopFrame(this);
    vectorToolsTopFrame->buildUi();
    textToolsTopFrame = new TextToolsTopFrame(this);
    addWidget(mainToolsTopFrame);
    addWidget(imageToolsTopFrame);
    addWidget(vectorToolsTopFrame);
    addWidget(textToolsTopFrame);
}

TopPanel::TopPanel(QWidget *parent)
    : QFrame(parent)
{
    buildUi();
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    setFrameShape(QFrame::NoFrame);
}

void TopPanel::buildUi()
{
    bannerWidget = new BannerWidget(this);
    auto *menuBtn = new MV_QToolButton("Main Menu", "mainMenuBtn", bannerWidget->normalIconPath,
                                       QSize(40, 40), QSize(40, 40), bannerWidget, true, true,
                                       bannerWidget->hoverIconPath);
    menuBtn->setStyleSheet("QToolButton{background: #121212; border-radius: 10px;} "
                           "QToolButton::menu-indicator{image:none;}"
                           "QToolButton:hover{background: transparent;}");
    menuBtn->normalBlurRadius = 50;
    menuBtn->hoverBlurRadius = 0;
    menuBtn->setShadowColors(QColor(63, 63, 63, 80), toolGlow);
    menuBtn->applyNormalShadow(50);
    menuBtn->setArrowType(Qt::NoArrow);
    menuBtn->setPopupMode(QToolButton::InstantPopup);
    bannerWidget->mainMenuBtn = menuBtn;

    bannerWidget->logoLabel = new MV_QLabel(bannerWidget);
    bannerWidget->logoLabel->setFixedSize(152, 75);
    bannerWidget->logoLabel->setPixmap(
        QPixmap(":VanTrel_icon.png").scaled(152, 75, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    bannerWidget->logoLabel->setAlignment(Qt::AlignCenter);
    auto *bannerLayout = new QHBoxLayout(bannerWidget);
    bannerLayout->addWidget(menuBtn);
    bannerLayout->addWidget(bannerWidget->logoLabel);
    bannerLayout->setAlignment(Qt::AlignCenter);
    bannerLayout->setContentsMargins(20, 0, 0, 0);

    stackedToolsWidget = new StackedToolsWidget(this);
    windowButtonsWidget = new WindowButtonsWidget(this);

    bannerWidget->setMinimumWidth(248);
    bannerWidget->setMaximumWidth(248);
    windowButtonsWidget->setMaximumWidth(80);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bannerWidget);
    layout->addWidget(stackedToolsWidget);
    windowButtonsWidget->hide();
}
