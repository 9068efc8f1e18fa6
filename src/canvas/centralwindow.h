#pragma once
#include <QGroupBox>
#include <QTabWidget>

class Graphics_MachineRunWidget;
class Graphics_PathPlanningWidget;
class Graphics_SelectionUtilitiesWidget;
class MachineWidget;
class MV_QToolButton;
class MV_SelectionPropertyWidget;
class MV_ToggleButton;
class QLabel;
class QProgressBar;
class SettingsScrollArea;

// Top-left canvas overlay: the show/hide toggle and the three zoom buttons.
class Graphics_ViewUtilitiesWidget : public QGroupBox
{
    Q_OBJECT
public:
    explicit Graphics_ViewUtilitiesWidget(QWidget *parent = nullptr);
    void buildUi();

    MV_ToggleButton *showAllBtn = nullptr;
    MV_QToolButton *zoomToFitBtn = nullptr;
    MV_QToolButton *zoomToSelectionBtn = nullptr;
    MV_QToolButton *zoomToAreaBtn = nullptr;

private slots:
    void setVisibleAllButtons(bool visible);
};

// Bottom-right canvas overlay: the Settings and Machine toggles with their two panels, of which
// at most one is open.
class Graphics_SettingsAndMachineWidget : public QWidget
{
    Q_OBJECT
public:
    explicit Graphics_SettingsAndMachineWidget(QWidget *parent = nullptr);
    void buildUi();
    void onSettingsToggled(bool checked);
    void onMachineToggled(bool checked);

    MV_QToolButton *settingsBtn = nullptr;
    MV_QToolButton *machineBtn = nullptr;
    SettingsScrollArea *settingsScrollArea = nullptr;
    MachineWidget *machineWidget = nullptr;
};

// Bottom-centre overlay with the run progress; hidden.
class ProgressBarWidget : public QGroupBox
{
    Q_OBJECT
public:
    explicit ProgressBarWidget(QWidget *parent = nullptr);

    QLabel *progressLabel = nullptr;
    QProgressBar *progressBar = nullptr;
};

// The document area: one view per open document in a tab, tabs along the bottom, a "+" corner
// button, and the canvas overlays laid over the pages by a grid layout on the tab widget.
class CentralWindow : public QTabWidget
{
    Q_OBJECT
public:
    explicit CentralWindow(QWidget *parent = nullptr);
    void createOverlayWidgets();
    // The tabs' look in the dark theme, which the builder also gives them.
    static QString darkTabStyleSheet();

    MV_QToolButton *addDocBtn = nullptr;
    Graphics_ViewUtilitiesWidget *viewUtilitiesWidget = nullptr;
    Graphics_PathPlanningWidget *pathPlanningWidget = nullptr;
    Graphics_MachineRunWidget *machineRunWidget = nullptr;
    Graphics_SettingsAndMachineWidget *settingsAndMachineWidget = nullptr;
    MV_SelectionPropertyWidget *selectionPropertyWidget = nullptr;
    Graphics_SelectionUtilitiesWidget *selectionUtilitiesWidget = nullptr;
    ProgressBarWidget *progressBarWidget = nullptr;
};
