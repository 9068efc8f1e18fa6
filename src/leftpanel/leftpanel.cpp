/*
 * Builds the left panel: a row of four tab buttons above a stack of four pages. Buttons and pages
 * are created in the same order, Layers, History, Library, Utilities, and both start on the first.
 * The code here only builds and arranges them; it connects no button to a page.
 */
#include "leftpanel/leftpanel.h"

#include "leftpanel/libraryheaderwidget.h"
#include "leftpanel/utilitiesheaderwidget.h"
#include "widgets/dropshadow.h"
#include "widgets/mv_qpushbutton.h"

#include <QButtonGroup>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QVBoxLayout>

HeaderWidget::HeaderWidget(QWidget *parent)
    : QWidget(parent)
{
    buildUi();
    // A plain QWidget subclass paints a style sheet background only with this attribute; the
    // panel's sheet has no selector and so reaches the header too.
    setAttribute(Qt::WA_StyledBackground);
}

void HeaderWidget::buildUi()
{
    QFontDatabase::addApplicationFont(":Montserrat-Bold.ttf");
    auto make = [this](const QString &text, const QString &name) {
        auto *button = new MV_ToggleButton(text, name, QString(), QString(), QSize(), QSize(), this,
                                           true, true, true, QString(), QString());
        button->setText(text);
        button->normalBlurRadius = 5;
        button->hoverBlurRadius = 8;
        applyDropShadow(button, 5, button->normalShadowColor, QPoint(0, 0));
        // The checked tab's text is bold 9 pt: leave it room, with the sheet's 3 px padding.
        QFont bold = button->font();
        bold.setPointSize(9);
        bold.setBold(true);
        // Sized for the bold text so that checking a tab does not cut it off: a 40 px text needs
        // 50 and gets 56, a 60 px text gets 70.
        button->setMinimumSize(qMax(56, QFontMetrics(bold).horizontalAdvance(text) + 2 * 3 + 4), 20);
        return button;
    };
    layersTabBtn = make("Layers", "layersTabBtn");
    historyTabBtn = make("History", "historyTabBtn");
    libraryTabBtn = make("Library", "libraryTabBtn");
    utilitiesTabBtn = make("Utilities", "utilitiesTabBtn");

    const QList<MV_ToggleButton *> buttons{layersTabBtn, historyTabBtn, libraryTabBtn, utilitiesTabBtn};
    tabGroup = new QButtonGroup(this);
    auto *layout = new QHBoxLayout(this);
    layout->setSpacing(10);
    for (MV_ToggleButton *button : buttons) {
        button->setStyleSheet("QPushButton{background: #454748; border-radius: 8px; color: #F2F2F2; "
                              "text-align:center; padding:3px;padding-top:1px;font-size: 9pt;}"
                              "QPushButton:on{background: #ffffff; color:#47516A}");
        // Added without an id, so the group assigns negative ones; they are not page indexes. The
        // group is exclusive by default: checking one tab unchecks the others.
        tabGroup->addButton(button);
        layout->addWidget(button, 0, Qt::AlignCenter);
    }
    layersTabBtn->setChecked(true);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->setContentsMargins(4, 8, 4, 8);
}

StackedLeftPanelWidget::StackedLeftPanelWidget(QWidget *parent)
    : QStackedWidget(parent)
{
    layersStack = new QStackedWidget(this);
    historyStack = new QStackedWidget(this);
    libraryPage = new LibraryHeaderWidget(this);
    utilitiesPage = new UtilitiesHeaderWidget(this);
    // The order of these calls sets the page indexes, 0 to 3. The first two pages are stacks
    // themselves and start out empty.
    addWidget(layersStack);
    addWidget(historyStack);
    addWidget(libraryPage);
    addWidget(utilitiesPage);
    setCurrentIndex(0);
}

LeftPanel::LeftPanel(QWidget *parent)
    : QFrame(parent)
{
    buildUi();
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
    setFrameShape(QFrame::NoFrame);
    setStyleSheet("background: #151A1C");
}

void LeftPanel::buildUi()
{
    headerWidget = new HeaderWidget(this);
    stackedWidget = new StackedLeftPanelWidget(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(headerWidget);
    layout->addWidget(stackedWidget);
    layout->setContentsMargins(4, 6, 4, 0);
    layout->setSpacing(10);
}
