/*
 * Builds the library page: two type boxes, then a title bar and a list for each of the Default,
 * Custom and Mobile sections. The widgets are public members, and the page's controller connects
 * to them and fills the lists. Each bar's hide button holds the open state of its section, and
 * toggleImgTreeWidgetVisibility copies these states to the lists. The sections start closed, with
 * the buttons unchecked and the lists hidden.
 */
#include "leftpanel/libraryheaderwidget.h"

#include "widgets/mv_qlabel.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/mv_qtoolbutton.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const char *const kScrollBarSheet =
    "QScrollBar{background:transparent;}QScrollBar:hover{background:#F0F1F2;}"
    "QScrollBar:vertical{width:10px;margin:0px;}"
    "QScrollBar::handle{background:rgba(1, 50, 67, 25);}"
    "QScrollBar::handle:hover{background:rgba(1, 50, 67, 100);border:1px solid rgba(1, 50, 67, 255);}"
    "QScrollBar::handle:vertical{min-height:20px;border-radius:5px;}"
    "QScrollBar::add-line{background:#F0F1F2;}"
    "QScrollBar::sub-line{background:#F0F1F2;subcontrol-position:top;}"
    "QScrollBar::up-arrow,QScrollBar::down-arrow,QScrollBar::add-page,QScrollBar::sub-page{background:none;}";

const char *const kCheckBoxSheet =
    "QCheckBox{color:#A0A0A0;background:transparent;}QCheckBox:hover{color:#FAD79F;}"
    "QCheckBox::indicator:unchecked{image:url(:/leftPanel_dark/uncheckedIcon.svg);}"
    "QCheckBox::indicator:checked{image:url(:/leftPanel_dark/checkedIcon.svg);}";

const char *const kTreeSheet =
    "QTreeWidget{background:transparent;color:white;border:none;padding:0px;}"
    "QTreeWidget::item{height:30px;}"
    "QTreeWidget::item:selected,QTreeWidget::item:hover{background:#616161;color:#f2f2f2;}"
    "QTreeWidget::branch{image:none;}";

const char *const kTitleBarSheet =
    "QGroupBox{background:#4F4F4F;height:20px;border-radius:0px;}QGroupBox:hover{background:#D9D9D9;}"
    "QLabel{background:transparent;color:#ffffff;font:normal bold 11pt 'Arial';}"
    "QPushButton{background:transparent;border:none;}QPushButton:on{background:#F0F1F2;}";

// A template because pathRole is declared in each list class and not in their common base
// QTreeWidget.
template <typename Tree>
void appendRow(Tree *tree, const QString &text, const QPixmap &icon, const QString &path)
{
    auto *row = new QTreeWidgetItem(tree);
    row->setData(0, Qt::DisplayRole, text);
    row->setData(0, Qt::DecorationRole, QIcon(icon));
    // A click reads the path back under this same role to find the file to insert, so both sides
    // must take the role from the tree.
    row->setData(0, tree->pathRole, path);
    tree->addTopLevelItem(row);
}

} // namespace

ImageTitleGB::ImageTitleGB(const QString &title, bool deleteVisible, QWidget *parent)
    : QGroupBox(parent)
{
    buildUi(title, deleteVisible);
}

ImageTitleGB::~ImageTitleGB() = default;

void ImageTitleGB::buildUi(const QString &title, bool deleteVisible)
{
    titleLabel = new MV_QLabel(this);
    titleLabel->setText(title);
    titleLabel->setFixedWidth(100);
    titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // The title text decides which button the bar gets: "Custom" an add button, "Default" and
    // "Mobile" a download button. For another title libraryBtn stays null, which the layout code
    // below checks. Changing a title therefore changes the bar's function.
    const bool custom = title == QLatin1String("Custom");
    if (custom || title == QLatin1String("Default") || title == QLatin1String("Mobile")) {
        libraryBtn = new MV_QToolButton(QString(), "addToLibrary",
                                        custom ? ":/leftPanel_dark/addToLib.svg" : ":/leftPanel_dark/downloadIcon.svg",
                                        QSize(20, 20), QSize(18, 18), this, true, true);
        libraryBtn->setText(custom ? "Add to Library" : "Download Library");
        libraryBtn->setShadowColors(QColor(63, 63, 63, 80), QColor(0, 250, 190, 240));
        // The blur radius comes from the button itself, and the shadow colours are set first so
        // that this shadow is drawn with them.
        libraryBtn->applyNormalShadow(libraryBtn->normalBlurRadius);
    }

    // Made without a parent; adding it to the bar's layout makes the bar its parent and owner.
    hideBtn = new MV_ToggleButton("Hide", "hideBtn", ":graphicsWidgets_dark/expandedPropertiesIcon.png", QString(),
                                  QSize(20, 20), QSize(18, 18), nullptr, false, false, true, QString(), QString());

    deleteBtn = new MV_QToolButton(QString(), "deleteBtn", ":/leftPanel_light/deleteIcon.svg", QSize(20, 20),
                                   QSize(18, 18), this, true, true);
    deleteBtn->setVisible(deleteVisible);
    // Every bar starts without its delete button; a click on a custom row shows it.
    deleteBtn->hide();

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(titleLabel);
    layout->addSpacing(20);
    if (libraryBtn)
        layout->addWidget(libraryBtn);
    layout->addSpacing(5);
    layout->addWidget(hideBtn);
    layout->addSpacing(5);
    layout->addWidget(deleteBtn);
    layout->setAlignment(Qt::AlignCenter);
    layout->setContentsMargins(10, 0, 5, 0);

    setStyleSheet(kTitleBarSheet);
}

DefaultTreeWidget::~DefaultTreeWidget() = default;
CustomTreeWidget::~CustomTreeWidget() = default;
MobileTreeWidget::~MobileTreeWidget() = default;

void CustomTreeWidget::addRow(const QString &text, const QPixmap &icon, const QString &path)
{
    appendRow(this, text, icon, path);
}

void MobileTreeWidget::addRow(const QString &text, const QPixmap &icon, const QString &path)
{
    appendRow(this, text, icon, path);
}

// The controls must exist before other code uses the page, so they are all built here. The page's
// style sheet reaches its children too, while the lists and type boxes keep their own sheets for
// the properties those set.
LibraryHeaderWidget::LibraryHeaderWidget(QWidget *parent)
    : QWidget(parent)
{
    buildUi();
    setStyleSheet(QLatin1String(kScrollBarSheet)
                  + "background-color: transparent; color: #ffffff; border: 0px solid transparent;");
}

LibraryHeaderWidget::~LibraryHeaderWidget() = default;

void LibraryHeaderWidget::buildUi()
{
    vectorCheckBox = new QCheckBox("Vector", this);
    vectorCheckBox->setStyleSheet(kCheckBoxSheet);
    imageCheckBox = new QCheckBox("Image", this);
    imageCheckBox->setStyleSheet(kCheckBoxSheet);

    // The search field gets its parent when it is added to the page's layout.
    searchEdit = new QLineEdit();
    searchEdit->setPlaceholderText("Search");

    defaultTitleGB = new ImageTitleGB("Default", false, this);
    customTitleGB = new ImageTitleGB("Custom", true, this);
    mobileTitleGB = new ImageTitleGB("Mobile", false, this);
    for (ImageTitleGB *bar : {defaultTitleGB, customTitleGB, mobileTitleGB}) {
        // Unchecked matches the lists hidden at the end of this method; a different start value
        // would leave a button and its list in disagreement until the next toggle.
        bar->hideBtn->setChecked(false);
        bar->setFixedHeight(36);
    }

    defaultTreeWidget = new DefaultTreeWidget(this);
    customTreeWidget = new CustomTreeWidget(this);
    mobileTreeWidget = new MobileTreeWidget(this);
    // The casts give the three pointers one common type, which a braced list in a range loop
    // needs.
    for (QTreeWidget *tree : {static_cast<QTreeWidget *>(defaultTreeWidget),
                              static_cast<QTreeWidget *>(customTreeWidget),
                              static_cast<QTreeWidget *>(mobileTreeWidget)}) {
        tree->setColumnCount(1);
        tree->setHeaderHidden(true);
        tree->setStyleSheet(kTreeSheet);
    }

    // A button group is exclusive by default, so checking one box clears the other. Neither box is
    // checked at first, so no item type is chosen until the user or the controller picks one. The
    // controller uses the ids directly as the type of items to list, so they must not change on
    // their own.
    itemTypeGroup = new QButtonGroup(this);
    itemTypeGroup->addButton(vectorCheckBox, 1);
    itemTypeGroup->addButton(imageCheckBox, 2);

    auto *switchRow = new QHBoxLayout();
    switchRow->addWidget(vectorCheckBox, 0, Qt::AlignCenter);
    switchRow->addWidget(imageCheckBox, 0, Qt::AlignCenter);
    switchRow->setSpacing(10);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(switchRow);
    layout->addWidget(defaultTitleGB);
    layout->addWidget(defaultTreeWidget);
    layout->addWidget(customTitleGB);
    layout->addWidget(customTreeWidget);
    // The search field sits between the Mobile bar and the Mobile list, since its text filters
    // that list. It is not hidden with the list.
    layout->addWidget(mobileTitleGB);
    layout->addWidget(searchEdit);
    layout->addWidget(mobileTreeWidget);
    layout->setSpacing(10);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setAlignment(Qt::AlignTop);

    defaultTreeWidget->hide();
    customTreeWidget->hide();
    mobileTreeWidget->hide();
}

void LibraryHeaderWidget::toggleImgTreeWidgetVisibility()
{
    // All three lists are set whichever bar was toggled. This lets one slot serve every hide
    // button, and a list whose button did not change keeps its state.
    defaultTreeWidget->setVisible(defaultTitleGB->hideBtn->isChecked());
    customTreeWidget->setVisible(customTitleGB->hideBtn->isChecked());
    mobileTreeWidget->setVisible(mobileTitleGB->hideBtn->isChecked());
}
