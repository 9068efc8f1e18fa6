#pragma once
#include <QGroupBox>
#include <QObject>
#include <QScrollArea>

class MainToolsTopFrame;
class TopPanelController;

// The machine configuration page, a dialog held by the main tools frame.
class ConfigGroupBox : public QGroupBox
{
    Q_OBJECT
public:
    explicit ConfigGroupBox(QWidget *parent = nullptr);
};

// The advance configuration window, held by the main tools frame.
class AdvanceConfigScrollArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit AdvanceConfigScrollArea(QWidget *parent = nullptr);
};

class ConfigPanelController : public QObject
{
    Q_OBJECT
public:
    ConfigPanelController(TopPanelController *parent, MainToolsTopFrame *frame);

    TopPanelController *topPanelController = nullptr;
    MainToolsTopFrame *mainToolsTopFrame = nullptr;
};

class AdvanceConfigPanelController : public QObject
{
    Q_OBJECT
public:
    AdvanceConfigPanelController(TopPanelController *parent, MainToolsTopFrame *frame);

    TopPanelController *topPanelController = nullptr;
    MainToolsTopFrame *mainToolsTopFrame = nullptr;
};
