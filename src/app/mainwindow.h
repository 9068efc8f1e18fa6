#pragma once
#include <QMainWindow>
#include <QMenu>
#include <functional>

class MainCentralWidget;
class MainMenu;
class MainWindowController;
class Machine;
class MV_QAction;
class QQuickView;
class QUndoGroup;

// Right-click menu of the canvas.
class CustomContextMenu : public QMenu
{
    Q_OBJECT
public:
    explicit CustomContextMenu(QWidget *parent = nullptr);

    MV_QAction *unGroupAction = nullptr;
    MV_QAction *groupAction = nullptr;
};

// The application's only top-level window. Its constructor brings the whole application into
// being: undo group, menus, machine object, central widget and the top controller.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    // Ends the controllers first (they still talk to the link), then the Machine and its thread,
    // then the parentless menus and file-transfer window.
    ~MainWindow() override;

    Machine *machine = nullptr;
    MainMenu *mainMenu = nullptr;
    CustomContextMenu *contextMenu = nullptr;
    QUndoGroup *undoGroup = nullptr;
    MainCentralWidget *centralWidget = nullptr;
    MainWindowController *controller = nullptr;
    QQuickView *fileTransferView = nullptr;

    // Runs the context menu at a global position; by default modally with QMenu::exec.
    using ContextMenuExecutor = std::function<void(QMenu *menu, const QPoint &globalPos)>;
    ContextMenuExecutor contextMenuExecutor;

signals:
    void closingWifiPage();

public slots:
    void reloadQml();
    void onWifiWidgetClosed();
    void onDrawPolygons();
    void openNewSlot();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    // Closing the window ends the program: it asks about every document with unsaved changes
    // and about a configuration page with changes not applied first, and stays open on Cancel.
    void closeEvent(QCloseEvent *event) override;

private:
    void buildUi();
};
