#pragma once
// Page 2 of the top panel's tool stack: the vector tools.
#include <QFrame>

class MV_QComboBox;
class MV_QLabel;
class MV_QToolButton;
class QButtonGroup;
class QRadioButton;
class QAbstractButton;
class VectorNestingGroupBox;
class VectorOffsetGroupBox;

// The tool buttons (bound to the Vector menu's actions), the fill-mode radios, the sort button,
// the shape combos (which the central controller shows for the kind of the selected drawing) and
// the floating offset and nesting boxes.
class VectorToolsTopFrame : public QFrame
{
    Q_OBJECT
public:
    explicit VectorToolsTopFrame(QWidget *parent = nullptr);
    void buildUi();

    MV_QToolButton *vectorFillStrokeBtn = nullptr;
    MV_QToolButton *vectorUniteBtn = nullptr;
    MV_QToolButton *vectorSubtractBtn = nullptr;
    MV_QToolButton *vectorIntersectBtn = nullptr;
    MV_QToolButton *vectorExcludeBtn = nullptr;
    MV_QToolButton *vectorBoundaryBtn = nullptr;
    MV_QToolButton *vectorSimplifyBtn = nullptr;
    MV_QToolButton *vectorOffsetBtn = nullptr;
    MV_QToolButton *vectorNestingBtn = nullptr;
    MV_QToolButton *vectorRestoreBtn = nullptr;
    MV_QToolButton *vectorSortBtn = nullptr;
    QRadioButton *fillRadioBtn = nullptr;
    QRadioButton *outlineRadioBtn = nullptr;
    QRadioButton *fillOutlineRadioBtn = nullptr;
    // Exclusive and empty: a second click on its checked button would uncheck it.
    QButtonGroup *toolButtonGroup = nullptr;
    // Exclusive; the ids are plot modes: 1 "Fill", 2 "Outline", 3 "Fill & Outline".
    QButtonGroup *fillModeGroup = nullptr;
    // The button of toolButtonGroup checked when a press began.
    QAbstractButton *lastCheckedButton = nullptr;
    MV_QLabel *rectRadiusLabel = nullptr;
    MV_QLabel *polyCountLabel = nullptr;
    MV_QComboBox *rectRadiusCombo = nullptr;
    MV_QComboBox *polyCountCombo = nullptr;
    MV_QLabel *lineAngleLabel = nullptr;
    MV_QComboBox *lineAngleCombo = nullptr;
    VectorOffsetGroupBox *vectorOffsetGroupBox = nullptr;
    VectorNestingGroupBox *vectorNestingGroupBox = nullptr;

signals:
    void rectRadiusEnabled();
};
