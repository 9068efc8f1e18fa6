#pragma once
// The utilities page of the left panel: the Linear and Circular switch over the input box of the
// chosen pattern tool, and the update window. Read-outs, camera, remove and update buttons, the
// reverse and mirror switches and the fly-cut switch are built and kept hidden.
#include <QGroupBox>
#include <QVBoxLayout>
#include <QWidget>

class MV_QCheckBox;
class MV_QComboBox;
class MV_QLabel;
class MV_QToolButton;
class MV_ToggleButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;

// Copies in a grid of columns and rows.
class LinearGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit LinearGroupBox(QWidget *parent = nullptr);
    void buildUi();
    QVBoxLayout *buildColumnsRow();
    QVBoxLayout *buildRowsRow();

    MV_QComboBox *xColumnsTxt = nullptr;
    MV_QComboBox *xSpacingTxt = nullptr;
    MV_QComboBox *yRowsTxt = nullptr;
    MV_QComboBox *ySpacingTxt = nullptr;
    MV_QCheckBox *revDirectionX = nullptr;
    MV_QCheckBox *mirrorColsX = nullptr;
    MV_QCheckBox *mirrorColsY = nullptr;
    MV_QCheckBox *revDirectionY = nullptr;
    MV_QCheckBox *mirrorRowsX = nullptr;
    MV_QCheckBox *mirrorRowsY = nullptr;
    MV_QCheckBox *flycutCheckBox = nullptr;
    MV_QToolButton *okBtn = nullptr;
    MV_QToolButton *cancelBtn = nullptr;

signals:
    void previewLinearEnabled();

private slots:
    void onLinearValueChanged();

private:
    // The label column beside the widget column of one direction.
    QVBoxLayout *buildDirectionRow(const QString &countLabel, const QString &spacingLabel, QWidget *count,
                                   QWidget *spacing, const QList<QWidget *> &switches);
    // The "FlyCut Preview" label, the one widget without a parent.
    QLabel *flycutLabel = nullptr;
};

// Copies on a circle.
class CircularGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit CircularGroupBox(QWidget *parent = nullptr);
    void buildUi();

    MV_QComboBox *startPositionTxt = nullptr;
    MV_QComboBox *endPositionTxt = nullptr;
    MV_QComboBox *stepTxt = nullptr;
    MV_QComboBox *copiesTxt = nullptr;
    QLineEdit *centerXEdit = nullptr;
    QLineEdit *centerYEdit = nullptr;
    MV_QCheckBox *selectCenterAsObject = nullptr;
    MV_QCheckBox *equalSpacing = nullptr;
    MV_QCheckBox *rotateObject = nullptr;
    MV_QToolButton *okBtn = nullptr;
    MV_QToolButton *cancelBtn = nullptr;

signals:
    void previewCircularEnabled();

private slots:
    void onCircularValueChanged();
};

// The update window: a dialog window of its own, shown when the update check starts.
class CheckUpdateGB : public QGroupBox
{
    Q_OBJECT
public:
    explicit CheckUpdateGB(QWidget *parent = nullptr);
    void buildUi();

    MV_ToggleButton *checkVersionsBtn = nullptr;
    QLabel *versionLabel = nullptr;
    QLabel *statusLabel = nullptr;
    QPushButton *updateNowBtn = nullptr;
};

// A titled bar that no page uses.
class HeaderTitleGB : public QGroupBox
{
    Q_OBJECT
public:
    explicit HeaderTitleGB(QWidget *parent = nullptr);
};

class UtilitiesHeaderWidget : public QWidget
{
    Q_OBJECT
public:
    explicit UtilitiesHeaderWidget(QWidget *parent = nullptr);
    void buildUi();

    MV_QLabel *currentPositionLabel = nullptr;
    MV_QLabel *lastRunPositionLabel = nullptr;
    QLineEdit *currentPositionEdit = nullptr;
    QLineEdit *lastRunPositionEdit = nullptr;
    QButtonGroup *patternTabGroup = nullptr;
    MV_ToggleButton *linearPatternBtn = nullptr;
    MV_ToggleButton *circularPatternBtn = nullptr;
    LinearGroupBox *linearGroupBox = nullptr;
    CircularGroupBox *circularGroupBox = nullptr;
    MV_ToggleButton *cameraBtn = nullptr;
    MV_ToggleButton *removeOverlayBtn = nullptr;
    MV_ToggleButton *checkForUpdatesBtn = nullptr;
    CheckUpdateGB *checkUpdateGB = nullptr;
};
