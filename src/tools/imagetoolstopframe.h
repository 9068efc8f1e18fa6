#pragma once
// Page 1 of the tool stack, visible while an image is selected: the image tool buttons, the
// choice of what tracing does with its source images, and the two tool windows of the image
// tools (the adjustment box and the dither box), which show as dialogs of their own.
#include <QFrame>
#include <QGroupBox>

class MV_QComboBox;
class MV_QLabel;
class MV_QSlider;
class MV_QToolButton;
class QAbstractButton;
class QButtonGroup;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QLineEdit;
class QRadioButton;

// Threshold, brightness, contrast and gain sliders with Ok and Cancel.
class ImageEffectsGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit ImageEffectsGroupBox(QWidget *parent = nullptr);
    void buildUi();

    MV_QLabel *threshLabel = nullptr;
    MV_QLabel *brightLabel = nullptr;
    MV_QLabel *contrastLabel = nullptr;
    MV_QLabel *sharpLabel = nullptr;
    MV_QSlider *threshSlider = nullptr;
    MV_QSlider *brightSlider = nullptr;
    MV_QSlider *contrastSlider = nullptr;
    MV_QSlider *sharpSlider = nullptr;
    MV_QToolButton *okBtn = nullptr;
    MV_QToolButton *cancelBtn = nullptr;

signals:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
};

// Size, input levels, pattern and preview of the dithering tool.
class ImageDitherGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit ImageDitherGroupBox(QWidget *parent = nullptr);
    void buildUi();

    MV_QToolButton *resizeBtn = nullptr;
    MV_QToolButton *previewBtn = nullptr;
    MV_QToolButton *okBtn = nullptr;
    MV_QToolButton *cancelBtn = nullptr;
    QGraphicsScene *previewScene = nullptr;
    QGraphicsView *previewView = nullptr;
    QLabel *widthLabel = nullptr;
    QLabel *heightLabel = nullptr;
    QLabel *dpiLabel = nullptr;
    QLabel *inputLevelLabel = nullptr;
    QLabel *blackLabel = nullptr;
    QLabel *whiteLabel = nullptr;
    QLabel *gammaLabel = nullptr;
    QLabel *ditherPatternLabel = nullptr;
    QLineEdit *widthLE = nullptr;
    QLineEdit *heightLE = nullptr;
    QLineEdit *dpiLE = nullptr;
    QLineEdit *blackLevelLE = nullptr;
    QLineEdit *whiteLevelLE = nullptr;
    QLineEdit *gammaLevelLE = nullptr;
    MV_QSlider *blackLevelSlider = nullptr;
    MV_QSlider *whiteLevelSlider = nullptr;
    MV_QSlider *gammaLevelSlider = nullptr;
    MV_QComboBox *ditherComboBox = nullptr;

signals:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private slots:
    void updateBlackLevelLE(int value);
    void updateWhiteLevelLE(int value);
    void updateGammaLevelLE(float value);
    void updateGammaLevelSlider();

    friend class ImageToolsTopFrame;
};

class ImageToolsTopFrame : public QFrame
{
    Q_OBJECT
public:
    explicit ImageToolsTopFrame(QWidget *parent = nullptr);
    void buildUi();

    MV_QToolButton *imageAdjustmentsBtn = nullptr;
    MV_QToolButton *imageInvertBtn = nullptr;
    MV_QToolButton *imageCropBtn = nullptr;
    MV_QToolButton *imageEraseBtn = nullptr;
    MV_QToolButton *imageTrimBtn = nullptr;
    MV_QToolButton *imageVectorBtn = nullptr;
    MV_QToolButton *imageRestoreBtn = nullptr;
    MV_QToolButton *imageDitheringBtn = nullptr;
    // Holds no button; the stack's press and click handling of checked buttons uses it.
    QButtonGroup *imageButtonGroup = nullptr;
    QAbstractButton *rememberedButton = nullptr;
    QRadioButton *keepSourceRadioBtn = nullptr;
    QRadioButton *hideSourceRadioBtn = nullptr;
    QRadioButton *deleteSourceRadioBtn = nullptr;
    ImageEffectsGroupBox *imageEffectsGroupBox = nullptr;
    ImageDitherGroupBox *imageDitherGroupBox = nullptr;
};
