#pragma once
// Page 2 of the top panel's tool stack: the vector tools.
#include <QFrame>

class MV_QComboBox;
class MV_QLabel;
class MV_QToolButton;
class QButtonGroup;
class QRadioButton;
class VectorOffsetGroupBox;

// The fill-mode radios, the sort button, the shape combos (which the central controller shows
// for the kind of the selected drawing) and the floating offset box.
class VectorToolsTopFrame : public QFrame
{
    Q_OBJECT
public:
    explicit VectorToolsTopFrame(QWidget *parent = nullptr);
    void buildUi();

    MV_QToolButton *vectorSortBtn = nullptr;
    QRadioButton *fillRadioBtn = nullptr;
    QRadioButton *outlineRadioBtn = nullptr;
    QRadioButton *fillOutlineRadioBtn = nullptr;
    // Exclusive; the ids are plot modes: 1 "Fill", 2 "Outline", 3 "Fill & Outline".
    QButtonGroup *fillModeGroup = nullptr;
    MV_QLabel *rectRadiusLabel = nullptr;
    MV_QLabel *polyCountLabel = nullptr;
    MV_QComboBox *rectRadiusCombo = nullptr;
    MV_QComboBox *polyCountCombo = nullptr;
    MV_QLabel *lineAngleLabel = nullptr;
    MV_QComboBox *lineAngleCombo = nullptr;
    VectorOffsetGroupBox *vectorOffsetGroupBox = nullptr;
};
