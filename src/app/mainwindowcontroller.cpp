#include "app/mainwindowcontroller.h"

#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "job/centralwindowcontroller.h"
#include "leftpanel/leftpanelcontroller.h"
#include "machine/machinecontroller.h"
#include "model/themeitemcolor.h"
#include "platform/workingdir.h"
#include "tools/toppanelcontroller.h"
#include "widgets/mv_qaction.h"

#include <QDebug>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>
#include <QUndoGroup>

namespace {
QString themeFilePath()
{
    return platform::settingsFilePath("theme_selection.txt");
}
} // namespace

MainWindowController::MainWindowController(MainWindow *parent)
    : QObject(parent)
    , mainWindow(parent)
{
    themeSelection = QString();
    centralWindowController = new CentralWindowController(this);
    topPanelController = new TopPanelController(this);
    leftPanelController = new LeftPanelController(this);
    machineController = new MachineController(this);
    themeSelection = "White";
    connectActions();
}

void MainWindowController::connectActions()
{
    MainMenu *menu = mainWindow->mainMenu;
    connect(menu->undoAction, &QAction::triggered, mainWindow->undoGroup, &QUndoGroup::undo);
    connect(menu->redoAction, &QAction::triggered, mainWindow->undoGroup, &QUndoGroup::redo);
    connect(menu->newPlotAction, &QAction::triggered,
            [this] { centralWindowController->addNewDocument(QString()); });
    connect(menu->addDXFAction, &QAction::triggered, centralWindowController,
            &CentralWindowController::addDXFItemToCurrentDocumentScene);
    connect(menu->saveAsDXFAction, &QAction::triggered, centralWindowController,
            &CentralWindowController::saveAsCurrentDocumentDXFToFile);
    connect(menu->BlackThemeAction, &QAction::triggered, [this] {
        themeSelectionChanged("Black");
        saveThemeSelection("Black");
    });
    connect(menu->whiteThemeAction, &QAction::triggered, [this] {
        themeSelectionChanged("White");
        saveThemeSelection("White");
    });
}

void MainWindowController::readThemeSelection()
{
    QFile file(themeFilePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    QString word;
    in >> word;
    file.close();
    qDebug() << "Read theme selection: " << word;
    themeSelection = word;
    emit mainThemeStateChanged(word);
}

void MainWindowController::saveThemeSelection(QString theme)
{
    QSaveFile file(themeFilePath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        QTextStream out(&file);
        out << theme;
        out.flush();
        if (out.status() == QTextStream::Ok)
            file.commit();
        else
            file.cancelWriting();
    }
    readThemeSelection();
}

void MainWindowController::setThemeColor(const QString &theme)
{
    qDebug() << "setThemeColor::Theme" << theme;
    if (theme == QLatin1String("White"))
        themeItemColor = QColor(255, 255, 255);
    else if (theme == QLatin1String("Black"))
        themeItemColor = QColor(13, 12, 12);
}

void MainWindowController::themeSelectionChanged(QString theme)
{
    qDebug() << "MainWindowController::ThemeChanged ->" << theme;
    themeSelection = theme;
    setThemeColor(theme);
}
