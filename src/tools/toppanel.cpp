/*
 * Builds the bar's widgets: a banner with menu button and logo, a stack of four tool pages, and
 * window buttons that stay hidden. Constructing a TopPanel sets off the whole chain, since its
 * buildUi creates the stack, whose constructor creates and builds each page before adding it. The
 * page frames' own constructors build nothing, so their button pointers stay null until buildUi
 * has run. Qt parents own the widgets; the public pointers only give other code access to them.
 */
#include "tools/toppanel.h"

#include "settings/configpanel.h"
#include "widgets/bannerwidget.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qlabel.h"
#include "widgets/mv_qtoolbutton.h"
#include "widgets/windowbuttonswidget.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QPixmap>

namespace {
// The fourth number is alpha out of 255: the first colour is about 31 % opaque, the second about
// 94 %.
const QColor toolShadow(63, 63, 63, 80);
const QColor toolGlow(250, 190, 100, 240);
} // namespace

MainToolsTopFrame::MainToolsTopFrame(QWidget *parent)
    : QFrame(parent)
{
}

// Call it once per frame: a second call would make a second set of buttons, and Qt refuses a
// second layout on the same widget.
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
    // Hidden explicitly, so showing the frame does not reveal it. It still joins the layout below,
    // where a hidden widget takes no room; show() would bring it up between the polygon and text
    // buttons.
    drawPenBtn->hide();
    addTextBtn = make("addTextBtn", "drawTextIcon.png", square);
    addConfigBtn = make("addConfigBtn", "configIcon.png", square);
    addSortBtn = make("addSortBtn", "configIcon.png", square);
    addSortBtn->setToolTip("Sort Items");

    // A new button belongs both here, for its style, and in the layout below, without which it
    // would sit unplaced in the frame's top left corner.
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

    // The frame owns this box, but the Qt::Dialog flag makes it a window of its own, so it is
    // neither drawn inside the frame nor added to the layout.
    configGroupBox = new ConfigGroupBox(this);
    configGroupBox->buildUi();
    configGroupBox->ensureConfigFolder();
    configGroupBox->setFixedSize(500, 440);
    configGroupBox->setEnabled(true);
    configGroupBox->setWindowTitle("Machine Configurations");
    // CustomizeWindowHint drops the default decorations, leaving the title and close button named
    // here.
    configGroupBox->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                                   | Qt::WindowCloseButtonHint);
    configGroupBox->hide();
}

// Separate from buildUi, so advanceConfigScrollArea is null until this has run. Each call makes
// another window, and the earlier one lives on as a child of the frame.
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
    imageToolsTopFrame->buildUi();
    vectorToolsTopFrame = new VectorToolsTopFrame(this);
    vectorToolsTopFrame->buildUi();
    textToolsTopFrame = new TextToolsTopFrame(this);
    textToolsTopFrame->buildUi();
    // The image and vector pages each keep an exclusive group, empty so far, for tools whose
    // second click switches them off.
    uncheckOnSecondClick(imageToolsTopFrame->imageButtonGroup, &imageToolsTopFrame->rememberedButton);
    // Both frames must have run buildUi by now: a group that is still null would be skipped
    // silently, and a second click would then leave the tool on.
    uncheckOnSecondClick(vectorToolsTopFrame->toolButtonGroup, &vectorToolsTopFrame->lastCheckedButton);
    // The order of these calls sets the page indexes: 0 main, 1 image, 2 vector, 3 text. The first
    // page added becomes the current one.
    addWidget(mainToolsTopFrame);
    addWidget(imageToolsTopFrame);
    addWidget(vectorToolsTopFrame);
    addWidget(textToolsTopFrame);
}

// With A checked, pressing A remembers A, and the click then unchecks it. Pressing B instead
// remembers A, so the click finds a different button and B stays checked. The variable behind
// `remembered` must live as long as the group, because both handlers keep its address.
void StackedToolsWidget::uncheckOnSecondClick(QButtonGroup *group, QAbstractButton **remembered)
{
    if (!group || !remembered)
        return;
    // The press comes before the click changes any check state, so checkedButton() still gives the
    // earlier choice, or null if there was none.
    connect(group, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonPressed), group,
            [group, remembered](QAbstractButton *) { *remembered = group->checkedButton(); });
    connect(group, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), group,
            [group, remembered](QAbstractButton *button) {
                if (button != *remembered)
                    return;
                // An exclusive group ignores setChecked(false) on its checked button, so
                // exclusivity is lifted for that one call.
                group->setExclusive(false);
                button->setChecked(false);
                group->setExclusive(true);
            });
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
    // Comes first because the menu button takes its parent and both icon paths from the banner.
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
    // A menu set on the button opens on the press itself, without a delay.
    menuBtn->setPopupMode(QToolButton::InstantPopup);
    bannerWidget->mainMenuBtn = menuBtn;

    bannerWidget->logoLabel = new MV_QLabel(bannerWidget);
    bannerWidget->logoLabel->setFixedSize(152, 75);
    // The picture keeps its proportions and may fill only one side of the 152 by 75 label, hence
    // the centring.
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

    // Equal minimum and maximum fix the width. The left margin of 20, the button's 40 and the
    // logo's 152 make 212, which leaves 36 for the gap between them.
    bannerWidget->setMinimumWidth(248);
    bannerWidget->setMaximumWidth(248);
    windowButtonsWidget->setMaximumWidth(80);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bannerWidget);
    layout->addWidget(stackedToolsWidget);
    windowButtonsWidget->hide();
}
