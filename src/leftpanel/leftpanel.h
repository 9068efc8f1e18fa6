#pragma once
#include <QFrame>
#include <QStackedWidget>
#include <QWidget>

class LibraryHeaderWidget;
class MV_ToggleButton;
class QButtonGroup;
class UtilitiesHeaderWidget;

// The row of the four tab buttons of the left panel.
class HeaderWidget : public QWidget
{
    Q_OBJECT
public:
    explicit HeaderWidget(QWidget *parent = nullptr);
    void buildUi();

    QButtonGroup *tabGroup = nullptr;
    MV_ToggleButton *layersTabBtn = nullptr;
    MV_ToggleButton *historyTabBtn = nullptr;
    MV_ToggleButton *libraryTabBtn = nullptr;
    MV_ToggleButton *utilitiesTabBtn = nullptr;
};

// The four pages: layer trees and undo views (one per document), library and utilities.
class StackedLeftPanelWidget : public QStackedWidget
{
    Q_OBJECT
public:
    explicit StackedLeftPanelWidget(QWidget *parent = nullptr);

    QStackedWidget *layersStack = nullptr;
    QStackedWidget *historyStack = nullptr;
    LibraryHeaderWidget *libraryPage = nullptr;
    UtilitiesHeaderWidget *utilitiesPage = nullptr;
};

// The left column of the main window.
class LeftPanel : public QFrame
{
    Q_OBJECT
public:
    explicit LeftPanel(QWidget *parent = nullptr);
    void buildUi();

    HeaderWidget *headerWidget = nullptr;
    StackedLeftPanelWidget *stackedWidget = nullptr;
};
