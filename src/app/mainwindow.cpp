/*
 * Assembles the main window and ties its parts together. The constructor builds everything in
 * buildUi, in an order that matters: menus, machine and central widget exist before the
 * controller, which is given the window, and the controller exists before the theme is read and
 * the first document is added. Afterwards the event handlers and slots mostly ask the controller,
 * or the current scene and view it holds, what to do. The destructor takes down by hand what has
 * no parent.
 */
#include "app/mainwindow.h"

#include "app/maincentralwidget.h"
#include "app/mainmenu.h"
#include "app/mainwindowcontroller.h"
#include "canvas/centralwindow.h"
#include "canvas/mv_qgraphicsview.h"
#include "controller/centralwindowcontroller.h"
#include "leftpanel/leftpanel.h"
#include "machine/filetransferscp.h"
#include "machine/machine.h"
#include "machinepanel/machinewidget.h"
#include "model/mv_qgraphicsscene.h"
#include "tools/toppanel.h"
#include "widgets/bannerwidget.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qslider.h"
#include "widgets/mv_qtoolbutton.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDebug>
#include <QLineF>
#include <QQuickView>
#include <QScreen>
#include <QUndoGroup>
#include <QtQml>

namespace {
// Preview lines of the unconnected polygon slot; nothing fills this list.
QList<QLineF> &previewLines()
{
    static QList<QLineF> lines;
    return lines;
}
} // namespace

CustomContextMenu::CustomContextMenu(QWidget *parent)
    : QMenu(parent)
{
}

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    buildUi();
}

MainWindow::~MainWindow()
{
    // The controller goes first, while the machine, the menus and the widgets it was given through
    // the window still exist. The central widget is a child and is destroyed later, by the base
    // class.
    delete controller;
    controller = nullptr;
    delete machine;
    machine = nullptr;
    // The two menus and the file-transfer window have no parent; they go with the window.
    delete fileTransferView;
    fileTransferView = nullptr;
    delete contextMenu;
    contextMenu = nullptr;
    delete mainMenu;
    mainMenu = nullptr;
}

void MainWindow::buildUi()
{
    undoGroup = new QUndoGroup(this);
    // Made without a parent and attached to the banner's menu button further down; setMenu on a
    // tool button does not take ownership, so the destructor deletes it.
    mainMenu = new MainMenu(nullptr);

    contextMenu = new CustomContextMenu(nullptr);
    const QIcon groupIcon(":topPanel_dark/imageVectorIcon.png");
    contextMenu->unGroupAction = new MV_QAction("&Un-Group", QString(), "unGroupAction", QString(),
                                                contextMenu, groupIcon, true);
    contextMenu->groupAction = new MV_QAction("&Group", QString(), "groupAction", QString(),
                                              contextMenu, groupIcon, true);
    contextMenu->addAction(contextMenu->unGroupAction);
    contextMenu->addAction(contextMenu->groupAction);
    contextMenu->setStyleSheet("QMenu { background-color: black; color: white; }"
                               "QMenu::item:selected { background-color: #EEB359; color: black; }");

    fileTransferView = nullptr;
    machine = new Machine();
    // The window goes when the event loop ends, and with it the Machine, whose serial thread is
    // asked to finish and waited for.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &QObject::deleteLater);

    centralWidget = new MainCentralWidget(this);
    setCentralWidget(centralWidget);

    // Gets the window itself, so what it may look up there has to be set by now.
    controller = new MainWindowController(this);

    setWindowTitle("Vantrel 5.10");
    setWindowIcon(QIcon(":App_Icon.svg"));
    setMinimumHeight(500);
    setMinimumWidth(500);
    // Without a window manager nothing maximises the window; start it at the screen's size.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->availableGeometry());
    showMaximized();

    controller->readThemeSelection();
    centralWidget->topPanel->bannerWidget->mainMenuBtn->setMenu(mainMenu);
    // Looked up by object name, so renaming the slider would make this step drop out silently:
    // findChild then gives null and the value is not set.
    if (MV_QSlider *laserSlider = centralWidget->centralWindow->findChild<MV_QSlider *>("laserSlider"))
        laserSlider->setValue(0);
    controller->centralWindowController->addNewDocument(QString());
    // A QML type has to be registered before a file that imports it is loaded. Doing it during
    // construction puts it ahead of any call of reloadQml.
    qmlRegisterType<FileTransferSCP>("FileScpBackend", 1, 0, "FileTransferSCP");
    qDebug() << "CurrentMachineModel" << machine->machineModel;
}

void MainWindow::contextMenuEvent(QContextMenuEvent *event)
{
    // Without a document, or with nothing selected, no menu opens, as grouping acts on a
    // selection.
    MV_QGraphicsScene *scene = controller->centralWindowController->currentScene;
    if (!scene || scene->selectionList.isEmpty())
        return;
    // When set, contextMenuExecutor takes the place of exec, which would block here until the menu
    // closes.
    if (contextMenuExecutor)
        contextMenuExecutor(contextMenu, event->globalPos());
    else
        contextMenu->exec(event->globalPos());
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // The controller can refuse the close; ignoring the event then keeps the window open.
    if (controller && !controller->mayClose()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::reloadQml()
{
    // An earlier view is torn down before a new one is made, and the controller hears of it while
    // that view still exists. On the first call there is none, and this is skipped.
    if (fileTransferView) {
        controller->centralWindowController->onWifiWidgetClosed();
        delete fileTransferView;
        fileTransferView = nullptr;
    }
    // Without a parent, so it lives until the next reload or the destructor. It is loaded but not
    // shown here.
    fileTransferView = new QQuickView();
    fileTransferView->setTitle("File Transfer");
    fileTransferView->setSource(QUrl("qrc:/main.qml"));
}

void MainWindow::onWifiWidgetClosed()
{
    qDebug() << "close wifi called";
    controller->centralWindowController->onWifiWidgetClosed();
}

void MainWindow::onDrawPolygons()
{
    qDebug() << "PREVIEW SLOT";
    previewLines().clear();
    qDebug() << "MainWindow::onDrawPolygons:lines size: " << previewLines().size();
    // Empties the current view's preview path and then repaints the scene, so that a path drawn
    // before disappears. View and scene are checked separately, since either may be null when no
    // document is open.
    CentralWindowController *central = controller->centralWindowController;
    if (central->currentView)
        central->currentView->previewPath = QPainterPath();
    if (central->currentScene)
        central->currentScene->update();
}

void MainWindow::openNewSlot()
{
    qDebug() << "Slot From WifiClosed";
}
