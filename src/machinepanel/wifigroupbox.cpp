/*
 * Builds the widgets of the transfer dialog and switches between its status panels. The
 * constructor makes no widgets: buildUi() creates them and fills the public pointers, so it has to
 * run once before showStatusPanel() or outside code uses them. Small helpers give labels, panels
 * and buttons a common look, and buildUi() arranges the results in one column and leaves the
 * panels, the busy indicator, Frame and Run hidden. No transfer happens here; closing the box is
 * only announced by a signal.
 */
#include "machinepanel/wifigroupbox.h"

#include "machine/wifitransfer.h"
#include "widgets/mv_qlabel.h"
#include "widgets/mv_qtoolbutton.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMovie>
#include <QProgressBar>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// The panel's own frame; its texts and icon lie on it without frames of their own.
const char PanelStyle[] = "#%1 { background-color: qlineargradient(spread:pad, x1:0, y1:0, x2:1, y2:0, stop:0 "
                          "#343C32, stop:1 #2D2E2D);border: 1px solid #008B0000; border-radius: 10px; }"
                          "QLabel { background: transparent; border: none; }";
const char MessageStyle[] = "QLabel { color: #ffffff; font-weight: 400; font-size: 12px;  font-family: 'Inter'; }";
const char SecondLineStyle[] = "QLabel { color: #CCCCCC; font-weight: 400; font-size: 9px; font-family: 'Inter'; }";

// The 28 x 28 icon label of a status panel, its picture 22 x 22.
QLabel *panelIcon(const char *path, QWidget *parent)
{
    auto *icon = new QLabel(parent);
    icon->setFixedSize(28, 28);
    icon->setAlignment(Qt::AlignCenter);
    // The picture is fitted inside 22 x 22 with its proportions kept: one of 44 x 22 becomes 22 x
    // 11, centred in the label.
    icon->setPixmap(QPixmap(QLatin1String(path)).scaled(22, 22, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return icon;
}

// The style set here adds to the panel's own QLabel rule: this one gives colour and font, the
// panel's keeps the background transparent and the border away.
QLabel *messageLabel(const QString &text, const char *style, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QLatin1String(style));
    label->setWordWrap(true);
    return label;
}

// A panel with an icon and one message label in a row.
void buildMessagePanel(QWidget *panel, const char *icon, QLabel *label, bool margins)
{
    auto *row = new QHBoxLayout(panel);
    // Without this the layout keeps the default margins of the widget style, as the error panel
    // does.
    if (margins)
        row->setContentsMargins(10, 5, 10, 5);
    row->addSpacing(10);
    row->addWidget(panelIcon(icon, panel));
    row->addSpacing(10);
    // The text fills the panel's height, centred in it, so that wrapped lines are not cut.
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The layout makes the panel the label's parent, although buildUi() created the label on the
    // box; so the label shows and hides with the panel. The stretch gives it all the width left
    // beside the icon.
    row->addWidget(label, 1);
}

// A panel with an icon and a column of texts.
void buildColumnPanel(QWidget *panel, const char *icon, QVBoxLayout *column)
{
    auto *row = new QHBoxLayout(panel);
    row->setContentsMargins(8, 5, 8, 5);
    row->addSpacing(10);
    row->addWidget(panelIcon(icon, panel));
    row->addSpacing(7);
    // The row takes ownership of the column, and widgets in it that were made on the box, such as
    // the progress bar, become children of the panel.
    row->addLayout(column);
    row->addStretch();
}

MV_QToolButton *textButton(const char *name, const char *text, QWidget *parent)
{
    auto *button = new MV_QToolButton(QString(), QLatin1String(name), QString(), QSize(80, 30), QSize(36, 36),
                                      parent, true, true);
    button->setText(QLatin1String(text));
    return button;
}

void setShadows(MV_QToolButton *button)
{
    button->normalBlurRadius = 5;
    button->hoverBlurRadius = 20;
    // Both colours are black and differ in opacity alone: 80 of 255 is about 31 %, 240 of 255
    // about 94 %.
    button->setShadowColors(QColor(0, 0, 0, 80), QColor(0, 0, 0, 240));
}

// The row returned has no owner until the caller adds it to a layout. While its widget is hidden
// it counts as empty, since stretches alone do not fill a layout, and so takes no height in the
// column.
QHBoxLayout *centredRow(QWidget *widget)
{
    auto *row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    row->addWidget(widget);
    row->addStretch();
    return row;
}

} // namespace

WifiGroupBox::WifiGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

void WifiGroupBox::closeEvent(QCloseEvent *event)
{
    // Emitted before the base class accepts the event, so directly connected slots run before the
    // close hides the box. They must not delete the box, which the next line still uses.
    emit closeRequested();
    QGroupBox::closeEvent(event);
}

// Needs the panels made by buildUi(). A widget that is none of the five hides them all and is not
// shown itself. The busy indicator is left as it is, so callers switch it separately.
void WifiGroupBox::showStatusPanel(QWidget *panel)
{
    // The cast gives the braced list one element type: errorPanel is a QFrame pointer, the others
    // are QWidget pointers, and a mixed list would not compile.
    for (QWidget *p : {static_cast<QWidget *>(errorPanel), successPanel, infoPanel, uploadProgressPanel, uploadDonePanel})
        p->setVisible(p == panel);
}

// To be called once: a second call would make a second set of widgets and overwrite the pointers
// to the first, and the box can hold only one layout. The box owns what is made here, directly or
// through its layouts and panels.
void WifiGroupBox::buildUi()
{
    // Inter, which the style sheets name, is registered with the program's fonts at start-up.
    auto fieldLabel = [this](const char *text, int width) {
        auto *label = new MV_QLabel(this);
        label->setText(QLatin1String(text));
        label->setFixedWidth(width);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setStyleSheet(QStringLiteral(
            "QLabel{color:#F2F2F2;font:500 9pt 'Inter';background:transparent;height:15px}"));
        return label;
    };
    ipAddressLabel = fieldLabel("IP Address: ", 130);
    portLabel = fieldLabel("Port:", 130);
    fileNameLabel = fieldLabel("Enter a Filename:", 180);

    auto lineEdit = [this](const char *name, QSize size) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setFixedSize(size);
        edit->setStyleSheet(QStringLiteral(
            "QLineEdit{background: #212528; border: 1px solid #B4B4B4 ;border-radius:5px;color:#f2f2f2;"
            "font:normal 9pt 'Inter';text-align:center; }QLineEdit:enabled{border:1px solid #B4B4B4; "
            "color:#f2f2f2;}"));
        return edit;
    };
    ipAddressEdit = lineEdit("ipAddressEdit", QSize(180, 32));
    portEdit = lineEdit("portEdit", QSize(180, 32));
    fileNameEdit = lineEdit("fileNameEdit", QSize(230, 32));
    // What reaches the scripts is checked again when used; these keep the fields plausible.
    ipAddressEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[A-Za-z0-9. -]{0,260}")), this));
    // Typing 70000 stops at 7000, as the last digit would pass the upper bound. An empty field is
    // still possible, and setText() is not held back by a validator.
    portEdit->setValidator(new QIntValidator(1, 65535, this));
    fileNameEdit->setValidator(new QRegularExpressionValidator(QRegularExpression(wifi::jobNamePattern()), this));

    frameBtn = new MV_QToolButton(QString(), QStringLiteral("frameBtn"), QStringLiteral(":/graphicsWidgets_light/frameBtn_0.png"),
                                  QSize(76, 31), QSize(76, 31), this, true, true,
                                  QStringLiteral(":/graphicsWidgets_light/frameBtn_1.png"),
                                  QStringLiteral(":/graphicsWidgets_light/frameBtn_1.png"));
    runBtn = new MV_QToolButton(QString(), QStringLiteral("runBtn"), QStringLiteral(":/graphicsWidgets_light/runBtn_0.png"),
                                QSize(76, 31), QSize(76, 31), this, true, true,
                                QStringLiteral(":/graphicsWidgets_light/runBtn_1.png"),
                                QStringLiteral(":/graphicsWidgets_light/runBtn_1.png"));
    for (MV_QToolButton *b : {frameBtn, runBtn}) {
        setShadows(b);
        // Qt reads eight hex digits with the opacity first: 30 is 48 of 255, so the background is
        // about 19 % opaque.
        b->setStyleSheet(QStringLiteral("QToolButton{background:#308D8686; color:#BEB6B6;border:none; border-radius:5px;}"));
    }
    sendBtn = textButton("sendBtn", "Send", this);
    cancelBtn = textButton("cancelBtn", "Cancel", this);
    setShadows(sendBtn);
    setShadows(cancelBtn);
    sendBtn->setStyleSheet(QStringLiteral(
        "QToolButton{background:#f2f2f2; color:black;border:none; border-radius: 5px; font:normal 8pt 'Inter';}"
        "QToolButton:hover{background:#7DBCF0; color:black;}"));
    cancelBtn->setStyleSheet(QStringLiteral(
        "QToolButton{background:#f2f2f2; color:black;border:none; border-radius: 5px; font:normal 8pt 'Inter'; }"
        "QToolButton:hover{background:#7DBCF0; color:black;}"));

    auto *grid = new QGridLayout();
    grid->addWidget(ipAddressLabel, 0, 0);
    grid->addWidget(ipAddressEdit, 1, 0);
    grid->addWidget(portLabel, 0, 1);
    grid->addWidget(portEdit, 1, 1);
    // Keeps the two columns together in the middle instead of spreading them over the width of the
    // box.
    grid->setAlignment(Qt::AlignCenter);
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(6);

    errorLabel = messageLabel(QStringLiteral("Error:"), MessageStyle, this);
    successLabel = messageLabel(QStringLiteral("Process::ReadKeySuccessfully"), MessageStyle, this);
    infoLabel = messageLabel(QStringLiteral("Process::ReadKeySuccessfully"), MessageStyle, this);
    // By default QLabel guesses the format, and a message that happens to contain tags would be
    // rendered as rich text.
    for (QLabel *label : {errorLabel, successLabel, infoLabel})
        label->setTextFormat(Qt::PlainText);

    errorPanel = new QFrame(this);
    buildMessagePanel(errorPanel, ":/graphicsWidgets_light/errror_MsgIcon.png", errorLabel, false);
    successPanel = new QFrame(this);
    buildMessagePanel(successPanel, ":/graphicsWidgets_light/success_MsgIcon.png", successLabel, true);
    infoPanel = new QFrame(this);
    buildMessagePanel(infoPanel, ":/graphicsWidgets_light/info_MsgIcon.png", infoLabel, true);

    uploadProgressBar = new QProgressBar(this);
    uploadProgressBar->setRange(0, 100);
    // The bar and percentLabel are not connected: whoever reports progress has to set both, as the
    // matching 50 here and below.
    uploadProgressBar->setValue(50);
    uploadProgressBar->setTextVisible(false);
    uploadProgressBar->setFixedSize(215, 4);
    uploadProgressBar->setStyleSheet(QStringLiteral(
        "QProgressBar { border: none; border-radius: 2px; background-color: #2E3A4E; height: 4px; }"
        "QProgressBar::chunk {background-color: qlineargradient(x1: 0, y1: 0,x2: 1, y2: 0,stop: 0 #5246DA, "
        "stop: 1  #6799E0);; border-radius: 2px; }"));
    percentLabel = new QLabel(QStringLiteral("50 %"), this);
    percentLabel->setStyleSheet(QStringLiteral(
        "QLabel { font:normal bold 8pt 'Inter'; color: #CCCCCC; background-color: 00f2f2f2; }"));

    uploadProgressPanel = new QFrame(this);
    auto *progressColumn = new QVBoxLayout();
    progressColumn->setSpacing(5);
    progressColumn->setContentsMargins(10, 5, 10, 5);
    progressColumn->addWidget(messageLabel(QStringLiteral("Just a minute.."), MessageStyle, uploadProgressPanel));
    progressColumn->addWidget(messageLabel(
        QStringLiteral("Your file is uploading right now. Just give us a second to finish."), SecondLineStyle,
        uploadProgressPanel));
    auto *barRow = new QHBoxLayout();
    barRow->addWidget(uploadProgressBar);
    barRow->addSpacing(8);
    barRow->addWidget(percentLabel);
    barRow->setAlignment(Qt::AlignVCenter);
    progressColumn->addLayout(barRow);
    buildColumnPanel(uploadProgressPanel, ":/graphicsWidgets_light/wifiProgress_MsgIcon.png", progressColumn);

    uploadDonePanel = new QFrame(this);
    auto *doneColumn = new QVBoxLayout();
    doneColumn->setSpacing(1);
    doneColumn->setContentsMargins(10, 10, 10, 10);
    doneColumn->addWidget(messageLabel(QStringLiteral("Your file was uploaded!"), MessageStyle, uploadDonePanel));
    doneColumn->addWidget(messageLabel(QStringLiteral("File successfully uploaded. You can frame or run the file."),
                                       SecondLineStyle, uploadDonePanel));
    buildColumnPanel(uploadDonePanel, ":/graphicsWidgets_light/success_MsgIcon.png", doneColumn);

    const QList<QWidget *> panels{errorPanel, successPanel, infoPanel, uploadProgressPanel, uploadDonePanel};
    // Must keep the order of the list above, since both are read with the same index.
    const char *panelNames[] = {"errorPanel", "successPanel", "infoPanel", "uploadProgressPanel", "uploadDonePanel"};
    for (int i = 0; i < panels.size(); ++i) {
        // The style selects by this name: for the first panel its rule starts with "#errorPanel".
        // A rule for all QFrames would also frame the labels inside, because QLabel is a QFrame.
        panels[i]->setObjectName(QLatin1String(panelNames[i]));
        // One size for all five, so that replacing one panel by another does not move the widgets
        // below.
        panels[i]->setFixedSize(350, 90);
        panels[i]->setStyleSheet(QString::fromLatin1(PanelStyle).arg(QLatin1String(panelNames[i])));
    }

    // Not started here: whoever shows busyIndicator has to start the movie too, or it does not
    // move.
    busyMovie = new QMovie(QStringLiteral(":/busy_indicator.gif"), QByteArray(), this);
    busyIndicator = new QLabel(this);
    busyIndicator->setFixedSize(50, 50);
    busyMovie->setScaledSize(QSize(50, 50));
    busyIndicator->setMovie(busyMovie);
    busyIndicator->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 10, 20, 10);
    layout->setSpacing(12);
    layout->addSpacing(10);
    layout->addLayout(grid);
    layout->addSpacing(20);
    // The indicator and the panels lie in rows below each other; as hidden rows take no height,
    // the one shown appears at the same place whichever it is.
    for (QWidget *w : {static_cast<QWidget *>(busyIndicator), static_cast<QWidget *>(errorPanel), successPanel,
                       infoPanel, uploadProgressPanel, uploadDonePanel})
        layout->addLayout(centredRow(w));
    layout->addSpacing(15);
    auto *nameColumn = new QVBoxLayout();
    nameColumn->setSpacing(5);
    nameColumn->addWidget(fileNameLabel);
    nameColumn->addWidget(fileNameEdit);
    nameColumn->setAlignment(Qt::AlignBottom);
    auto *nameRow = new QHBoxLayout();
    nameRow->setAlignment(Qt::AlignLeft);
    nameRow->addLayout(nameColumn);
    nameRow->addSpacing(30);
    // Aligned to the bottom, the buttons stand level with the name field rather than with its
    // label above.
    nameRow->addWidget(frameBtn, 0, Qt::AlignBottom);
    nameRow->addSpacing(10);
    nameRow->addWidget(runBtn, 0, Qt::AlignBottom);
    layout->addLayout(nameRow);
    layout->addSpacing(20);
    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    buttons->addWidget(sendBtn);
    buttons->addSpacing(10);
    buttons->addWidget(cancelBtn);
    buttons->addStretch();
    layout->addLayout(buttons);

    // The selector matches the class name known to Qt's meta-object system, so it depends on
    // Q_OBJECT in the header and leaves the child widgets alone.
    setStyleSheet(QStringLiteral("WifiGroupBox{background-color: #23292B; border: 1px solid gray; border-radius: 5px; }"));
    // Children hidden by a call stay hidden when the box is shown; without this, showing it would
    // bring up all the panels at once.
    for (QWidget *w : panels)
        w->hide();
    busyIndicator->hide();
    frameBtn->hide();
    runBtn->hide();
}
