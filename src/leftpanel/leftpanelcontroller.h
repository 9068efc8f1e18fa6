#pragma once
#include <QObject>
#include <QString>

class LeftPanel;
class LibraryPanelController;
class MainWindow;
class MainWindowController;
class QAbstractButton;
class UtilitiesPanelController;

// Controller of the left panel: switches its pages and creates the page controllers.
class LeftPanelController : public QObject
{
    Q_OBJECT
public:
    explicit LeftPanelController(MainWindowController *parent);

    MainWindowController *mainWindowController = nullptr;
    MainWindow *mainWindow = nullptr;
    LeftPanel *leftPanel = nullptr;
    UtilitiesPanelController *utilitiesPanelController = nullptr;
    LibraryPanelController *libraryPanelController = nullptr;

public slots:
    // The machine's position reports, written into the utilities page's two read-outs.
    void onXYPosReceived(QString x, QString y);
    void lastRunPosition(QString x, QString y);

private slots:
    void updateLeftPanelWidget(QAbstractButton *button);
};
