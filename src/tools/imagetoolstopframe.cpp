/*
 * Builds the bar of image tool buttons and the two windows that belong to it, one for adjustments
 * and one for dithering. The constructors create no children: buildUi has to run once before other
 * code uses the widget pointers, and the bar's buildUi builds both windows in turn, giving the
 * dither window its preview scene first. The bar also connects the dither sliders to their text
 * fields, with gamma connected in both directions. The windows do no image work themselves; they
 * hold the controls and announce by closeRequested that they are being closed.
 */
#include "tools/imagetoolstopframe.h"

#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qlabel.h"
#include "widgets/mv_qslider.h"
#include "widgets/mv_qtoolbutton.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// Qt::Dialog turns a child of the bar into a window of its own. CustomizeWindowHint switches off
// the default decorations, so that just the title and the close button are asked for.
const Qt::WindowFlags ToolWindowFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;

// A button that shows text instead of an icon: tip and icon path are passed empty, and the text is
// set afterwards.
MV_QToolButton *textButton(const QString &name, const QString &text, const QSize &size, const QSize &iconSize,
                           QWidget *parent)
{
    auto *button = new MV_QToolButton(QString(), name, QString(), size, iconSize, parent, false, true);
    button->setText(text);
    return button;
}

} // namespace

ImageEffectsGroupBox::ImageEffectsGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

// Must run before ImagePanelController::connectWidgets, which connects the sliders and buttons
// made here.
void ImageEffectsGroupBox::buildUi()
{
    auto label = [this](const QString &text) {
        auto *l = new MV_QLabel(this);
        l->setText(text);
        return l;
    };
    threshLabel = label("Threshold");
    brightLabel = label("Brightness");
    contrastLabel = label("Contrast");
    sharpLabel = label("Sharpness");

    auto slider = [this](const QString &tip, const QString &name, const SliderRange &range) {
        return new MV_QSlider(tip, name, range, 12, 10, 100, this, Qt::Horizontal, true);
    };
    // The last number of each range, 127, 0, 0 and 10, is the same value that
    // ImagePanelController::openAdjustments sets whenever the box is opened or closed. Change both
    // together, or the two settings drift apart.
    threshSlider = slider("Thresold", "threshSlider", {0, 255, 1, 127});
    brightSlider = slider("Brightness", "brightSlider", {-255, 255, 5, 0});
    contrastSlider = slider("Contrast", "contrastSlider", {-255, 255, 1, 0});
    sharpSlider = slider("Sharpness", "sharpSlider", {0, 20, 1, 10});

    okBtn = textButton("okBtn", "Ok", QSize(140, 36), QSize(48, 48), this);
    cancelBtn = textButton("cancelBtn", "Cancel", QSize(140, 36), QSize(48, 48), this);
    // A style sheet set on the button itself wins over the QToolButton rule the box sets below, so
    // Ok and Cancel do not turn blue.
    okBtn->setStyleSheet("QToolButton{background:#6AD2F2; color:black;border:none;}"
                         "QToolButton:hover{background:#47DD68; color:black;}");
    cancelBtn->setStyleSheet("QToolButton{background:#6AD2F2; color:black;border:none;}"
                             "QToolButton:hover{background:#FE4921; color:black;}");

    auto *grid = new QGridLayout;
    const QList<QPair<QWidget *, QWidget *>> rows{{threshLabel, threshSlider},
                                                  {brightLabel, brightSlider},
                                                  {contrastLabel, contrastSlider},
                                                  {sharpLabel, sharpSlider}};
    for (int r = 0; r < rows.size(); ++r) {
        grid->addWidget(rows[r].first, r, 0);
        grid->addWidget(rows[r].second, r, 1);
    }
    grid->setAlignment(Qt::AlignCenter);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(20);
    grid->setContentsMargins(0, 0, 0, 0);

    auto *buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    buttons->addWidget(okBtn);
    buttons->addWidget(cancelBtn);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    // The ImageEffectsGroupBox selector matches the class name, so renaming the class without this
    // string loses the rule.
    setStyleSheet(" QFrame{border:none;}ImageEffectsGroupBox{border:none; border-radius:10px;}"
                  "QToolButton{background:blue; border:none;}");
}

// Closing by the title bar counts as Cancel: the signal reaches discardImageEffects, which ends
// the previews before the event is accepted. Hiding the box with setVisible sends no close event,
// so the two do not call each other in a loop.
void ImageEffectsGroupBox::closeEvent(QCloseEvent *event)
{
    emit closeRequested();
    event->accept();
}

ImageDitherGroupBox::ImageDitherGroupBox(QWidget *parent)
    : QGroupBox(parent)
{
}

// previewScene must be set beforehand, because the view is built on it here and does not create a
// scene of its own.
void ImageDitherGroupBox::buildUi()
{
    previewView = new QGraphicsView(previewScene, this);

    ditherPatternLabel = new QLabel("Dither Pattern", this);
    // Not editable: a typed pattern name would select no pattern.
    ditherComboBox = new MV_QComboBox(
        QString(), "ditherComboBox",
        QString("FS, JJN , Stucki, Burkes, Sierra 3D, Sierra 2D, Sierra 24A, Atkinson, Personal Filter , HalfTone")
            .split(','),
        this, 100, 500, 0, 0, false, true, nullptr);

    widthLabel = new QLabel("Width:", this);
    heightLabel = new QLabel("Height:", this);
    dpiLabel = new QLabel("DPI Value:", this);
    // No validator is set, so a field can hold text that is no number; whoever reads one has to
    // check the conversion, as updateGammaLevelSlider does.
    auto field = [this](const QString &text, const QSize &size) {
        auto *edit = new QLineEdit(text, this);
        edit->setFixedSize(size);
        return edit;
    };
    widthLE = field("50", QSize(70, 23));
    heightLE = field("50", QSize(70, 23));
    dpiLE = field("300", QSize(70, 23));

    resizeBtn = textButton("resizeBtn", "Resize", QSize(100, 36), QSize(30, 30), this);

    inputLevelLabel = new QLabel("INPUT LEVEL", this);
    inputLevelLabel->setStyleSheet(
        "color:qlineargradient(x1 : 0, y1 : 0, x2 : 1, y2 : 0, stop : 0 #FFE0A3, stop : 1 #9F6C24)");
    blackLabel = new QLabel("B", this);
    gammaLabel = new QLabel("G", this);
    whiteLabel = new QLabel("W", this);

    auto slider = [this](const QString &name, const SliderRange &range) {
        return new MV_QSlider(QString(), name, range, 10, 60, 300, this, Qt::Horizontal, true);
    };
    blackLevelSlider = slider("blackLevelSlider", {0, 255, 1, 120});
    gammaLevelSlider = slider("gammaLevelSlider", {0, 10, 1, 1});
    whiteLevelSlider = slider("whiteLevelSlider", {0, 255, 1, 120});
    // The starting texts are written out because the sliders are connected to the fields after
    // this method has run, so their initial values send nothing. For black and white, 120
    // therefore stands in both places.
    blackLevelLE = field("120", QSize(70, 20));
    gammaLevelLE = field("1", QSize(70, 20));
    whiteLevelLE = field("120", QSize(70, 20));

    previewBtn = textButton("previewBtn", "Preview", QSize(100, 36), QSize(30, 30), this);
    okBtn = textButton("okBtn", "Ok", QSize(140, 36), QSize(48, 48), this);
    cancelBtn = textButton("cancelBtn", "Cancel", QSize(140, 36), QSize(48, 48), this);

    auto *sizeGrid = new QGridLayout;
    sizeGrid->addWidget(widthLabel, 0, 0);
    sizeGrid->addWidget(heightLabel, 1, 0);
    sizeGrid->addWidget(dpiLabel, 2, 0);
    sizeGrid->addWidget(widthLE, 0, 1);
    sizeGrid->addWidget(heightLE, 1, 1);
    sizeGrid->addWidget(dpiLE, 2, 1);
    sizeGrid->setSpacing(10);
    sizeGrid->setAlignment(Qt::AlignTop);

    auto *levelGrid = new QGridLayout;
    // Each inner list is one grid row: label, slider, field. The loops below run to a fixed 3 by
    // 3, so another level needs a larger bound too.
    const QList<QWidget *> levelRows[] = {{blackLabel, blackLevelSlider, blackLevelLE},
                                         {gammaLabel, gammaLevelSlider, gammaLevelLE},
                                         {whiteLabel, whiteLevelSlider, whiteLevelLE}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            levelGrid->addWidget(levelRows[r][c], r, c);

    auto *controls = new QVBoxLayout;
    controls->addLayout(sizeGrid);
    controls->addWidget(resizeBtn);
    controls->addSpacing(20);
    controls->addWidget(inputLevelLabel);
    controls->addLayout(levelGrid);
    controls->addSpacing(20);
    controls->addWidget(previewBtn);
    controls->addSpacing(50);
    controls->setSpacing(5);

    auto *patternRow = new QHBoxLayout;
    patternRow->addWidget(ditherPatternLabel);
    patternRow->addWidget(ditherComboBox);
    patternRow->setSpacing(10);
    patternRow->setAlignment(Qt::AlignCenter);

    auto *previewColumn = new QVBoxLayout;
    previewColumn->addWidget(previewView);
    previewColumn->addLayout(patternRow);
    previewColumn->setSpacing(20);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(okBtn);
    buttonRow->addWidget(cancelBtn);
    buttonRow->setSpacing(20);
    buttonRow->setAlignment(Qt::AlignCenter);

    auto *mainRow = new QHBoxLayout;
    mainRow->addLayout(previewColumn);
    mainRow->addLayout(controls);
    mainRow->setSpacing(20);
    mainRow->setAlignment(Qt::AlignCenter);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(mainRow);
    layout->addSpacing(60);
    layout->addLayout(buttonRow);
    layout->setContentsMargins(10, 10, 10, 30);
}

// The signal goes out first, so directly connected slots run before the close is accepted.
void ImageDitherGroupBox::closeEvent(QCloseEvent *event)
{
    emit closeRequested();
    event->accept();
}

// Slider to field, connected in ImageToolsTopFrame::buildUi; the number is shown unscaled, unlike
// gamma.
void ImageDitherGroupBox::updateBlackLevelLE(int value)
{
    blackLevelLE->setText(QString::number(value));
}

void ImageDitherGroupBox::updateWhiteLevelLE(int value)
{
    whiteLevelLE->setText(QString::number(value));
}

// The slider counts in tenths: position 7 shows as 0.70 and 10 as 1.00. Writing the text by code
// emits no editingFinished, so updateGammaLevelSlider is not called in return.
void ImageDitherGroupBox::updateGammaLevelLE(float value)
{
    gammaLevelLE->setText(QString::number(value / 10, 'f', 2));
}

// Field to slider, for a typed gamma. Text that is no number, such as an empty field, leaves the
// slider where it is. Signals are blocked while the slider moves; otherwise updateGammaLevelLE
// would overwrite a typed 2.5 with 1.00.
void ImageDitherGroupBox::updateGammaLevelSlider()
{
    bool ok = false;
    const double gamma = gammaLevelLE->text().toDouble(&ok);
    if (!ok)
        return;
    // The slider shows tenths up to 1; the field keeps what was typed.
    const QSignalBlocker blocker(gammaLevelSlider);
    // Values above 1 stop at 10, zero and below give 0, and those between are cut to whole tenths:
    // 0.75 becomes int(7.5), so 7.
    if (gamma > 1)
        gammaLevelSlider->setValue(10);
    else if (gamma > 0)
        gammaLevelSlider->setValue(int(gamma * 10));
    else
        gammaLevelSlider->setValue(0);
}

ImageToolsTopFrame::ImageToolsTopFrame(QWidget *parent)
    : QFrame(parent)
{
}

void ImageToolsTopFrame::buildUi()
{
    QFontDatabase::addApplicationFont(":Montserrat-Bold.ttf");
    // Gives the tool buttons a common look; the one size serves as both button and icon size.
    auto make = [this](const QString &tip, const QString &name, const QString &icon, const QSize &size,
                       bool checkable) {
        auto *button = new MV_QToolButton(tip, name, icon, size, size, this, true, true);
        button->normalBlurRadius = 5;
        button->hoverBlurRadius = 20;
        button->setShadowColors(QColor(63, 63, 63, 80), QColor(250, 190, 100, 240));
        button->applyNormalShadow(5);
        button->setCheckable(checkable);
        button->setStyleSheet("QToolButton{background: #121212; border-radius: 8px; }");
        return button;
    };
    const QSize square(48, 48);
    // Checkable, because performImageAction opens the adjustment box when its action is checked
    // and closes it when it is not.
    imageAdjustmentsBtn = make("Image adjustments like thresold, brightness..", "imageAdjustmentsBtn",
                               ":topPanel_dark/imageAdjustmentsIcon.png", QSize(76, 48), true);
    imageInvertBtn = make("Invert image", "imageInvertBtn", ":topPanel_dark/imageInvertIcon.png", square, false);
    imageTrimBtn = make("Remove / Trim extra white space around image ", "imageTrimBtn",
                        ":topPanel_dark/imageTrimIcon.png", square, false);
    // Crop and Erase stay pressed between their two steps: checked puts the frame on the picture,
    // unchecked applies it.
    imageCropBtn = make("Crop part of image", "imageCropBtn", ":topPanel_dark/imageCropIcon.png", square, true);
    imageEraseBtn = make("Erase part of image", "imageEraseBtn", ":topPanel_dark/imageEraseIcon.png", square, true);
    imageDitheringBtn = make(QString(), "imageDitheringBtn", ":/topPanel_dark/imageDitherIcon.png", square, true);
    imageVectorBtn = make("Add vector of the image", "imageVectorBtn", ":topPanel_dark/imageVectorIcon.png",
                          square, false);

    keepSourceRadioBtn = new QRadioButton("Keep Source", this);
    hideSourceRadioBtn = new QRadioButton("Hide Source", this);
    deleteSourceRadioBtn = new QRadioButton("Delete Source", this);
    // The three radio buttons share a parent, so Qt keeps just one checked. Tracing tests Hide and
    // then Delete; with neither checked the source stays as it is, so Keep needs no test.
    hideSourceRadioBtn->setChecked(true);
    auto *radioColumn = new QVBoxLayout;
    radioColumn->setSpacing(4);
    for (QRadioButton *radio : {keepSourceRadioBtn, hideSourceRadioBtn, deleteSourceRadioBtn}) {
        radio->setStyleSheet(
            "QRadioButton::indicator::unchecked{image:url(:/topPanel_dark/imageSourceRadioBtn_UncheckedIcon.png);}"
            "QRadioButton::indicator::checked {image:url(:/topPanel_dark/imageSourceRadioBtn_CheckedIcon.png);}"
            "QRadioButton{color:#A0A0A0;}QRadioButton:hover{color:#6AD2F2}");
        radioColumn->addWidget(radio);
    }

    imageRestoreBtn = make("Restore current image to initial state", "imageRestoreBtn",
                           ":topPanel_dark/restoreIcon.png", square, true);

    imageButtonGroup = new QButtonGroup(this);

    auto *layout = new QHBoxLayout(this);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    auto add = [layout](QWidget *w) { layout->addWidget(w, 0, Qt::AlignCenter); };
    layout->addSpacing(30);
    add(imageAdjustmentsBtn);
    layout->addSpacing(50);
    for (QWidget *w : {imageInvertBtn, imageTrimBtn, imageCropBtn, imageEraseBtn})
        add(w);
    layout->addSpacing(30);
    add(imageDitheringBtn);
    add(imageVectorBtn);
    layout->addSpacing(20);
    layout->addLayout(radioColumn);
    layout->addSpacing(50);
    add(imageRestoreBtn);

    imageDitherGroupBox = new ImageDitherGroupBox(this);
    // The dither window owns the scene, since a QGraphicsView does not delete the scene it shows.
    imageDitherGroupBox->previewScene = new QGraphicsScene(imageDitherGroupBox);
    imageDitherGroupBox->previewScene->setBackgroundBrush(QBrush(Qt::white, Qt::SolidPattern));
    imageDitherGroupBox->buildUi();
    ImageDitherGroupBox *dither = imageDitherGroupBox;
    connect(dither->blackLevelSlider, &QSlider::valueChanged, dither, &ImageDitherGroupBox::updateBlackLevelLE);
    connect(dither->whiteLevelSlider, &QSlider::valueChanged, dither, &ImageDitherGroupBox::updateWhiteLevelLE);
    connect(dither->gammaLevelSlider, &QSlider::valueChanged, dither,
            [dither](int value) { dither->updateGammaLevelLE(float(value)); });
    // editingFinished comes with Return or when the field loses focus, so a half-typed number does
    // not move the slider.
    connect(dither->gammaLevelLE, &QLineEdit::editingFinished, dither,
            &ImageDitherGroupBox::updateGammaLevelSlider);
    dither->setFixedSize(600, 500);
    dither->setWindowTitle("Dither Image");
    dither->setWindowFlags(ToolWindowFlags);

    imageEffectsGroupBox = new ImageEffectsGroupBox(this);
    imageEffectsGroupBox->buildUi();
    imageEffectsGroupBox->setFixedSize(280, 280);
    imageEffectsGroupBox->setWindowTitle("Image Adjustments");
    imageEffectsGroupBox->setWindowFlags(ToolWindowFlags);

    // Both windows start hidden; ImagePanelController::openAdjustments shows the adjustment box on
    // demand.
    imageDitherGroupBox->hide();
    imageEffectsGroupBox->hide();
}
