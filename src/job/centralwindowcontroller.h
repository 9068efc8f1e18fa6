#pragma once
#include "machine/machinestatus.h"

#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QPolygonF>
#include <QPointer>
#include <QRectF>
#include <QString>

class CentralWindow;
class Document;
class DxfImportDispatch;
class SvgImageImportDispatch;
class MachinePanelController;
class MainWindow;
class MainWindowController;
class MV_PlotObject;
class MV_QGraphicsScene;
class MV_QGraphicsView;
class RunDispatch;
class SettingsPanelController;

// Controller of the open documents: one tab of the document area per document, each with its
// scene, view, layers tree and history view; follows the current tab.
class CentralWindowController : public QObject
{
    Q_OBJECT
public:
    explicit CentralWindowController(MainWindowController *creator);

    MainWindowController *mainWindowController = nullptr;
    SettingsPanelController *settingsPanelController = nullptr;
    MachinePanelController *machinePanelController = nullptr;
    MainWindow *mainWindow = nullptr;
    CentralWindow *centralWindow = nullptr;
    MV_QGraphicsView *currentView = nullptr;
    MV_QGraphicsScene *currentScene = nullptr;
    Document *currentDocument = nullptr;
    Document *runDocument = nullptr;
    // The objects of the last Copy; entries become null when their object is destroyed.
    QList<QPointer<MV_PlotObject>> copiedItems;
    QList<Document *> documents;
    bool runPolygonModeDistance = false;
    int previousTabIndex = -1;
    // Run, Box and send-to-hardware (centralwindowcontroller_run.cpp).
    RunDispatch *runDispatch = nullptr;
    DxfImportDispatch *dxfImportDispatch = nullptr;
    // The scene of the tool-path preview; none before the first preview.
    QPointer<MV_QGraphicsScene> previewScene;
    SvgImageImportDispatch *svgImageImportDispatch = nullptr;

signals:
    void newDocumentCreated();
    void runProcessSignal(QString);
    void boxProcessSignal(QRectF, int, int);
    void sendToHWSignal(QRectF, QString);
    void runProcessCompleted();

public slots:
    void addNewDocument(QString docFileName = QString());
    void updateCurrentDocument(int index);
    void updateSceneAndView();
    bool isDocumentAlreadyOpened(QString filePath, bool changeCurrentWidget = false);
    void wifi_oldIpAddress();
    void onWifiWidgetClosed();
    void initiateRunProcess();
    void initiateBoxProcess();
    void runProcessCallBackSlot(QString fullRunData);
    void runModeToChange(bool error);
    void showPerformerMessage();
    void closePerformerMessage();
    void handleRunPolygonMode(bool distance);
    void sortTreeWidget();
    void addDXFItemToCurrentDocumentScene();
    void saveAsCurrentDocumentDXFToFile();
    void addSVGItemToCurrentDocumentScene();
    void addImageItemToCurrentDocumentScene();
    void saveAsCurrentDocumentSVGToFile();
    // Document files (centralwindowcontroller_files.cpp).
    void openDocumentFile();
    void saveCurrentDocumentToFile();
    void saveAsCurrentDocumentToFile();
    void pasteCopiedItems();
    // Shape combos, drawing tools and the machine model (centralwindowcontroller_selection.cpp).
    void updateRectRadius();
    void updateLineAngle();
    void updatePolygonCount();
    void onSketchAdded();
    void updateSketchCommands();
    void updateMachineModel(MachineModel currentMachineModel);
    void updateMachinePanelController_model(QString currentMachineModel);
    // Motion planner test entries (centralwindowcontroller_planner.cpp); nothing invokes them.
    void testJerkCode();
    void testMotion(QPolygonF poly);
    void calculateAndVisualizeMotion(QPainterPath combinedPath, double maxSpeed, double maxAcceleration,
                                     double maxJerk);

private slots:
    void removeCurrentDocument(int index);
    // Tool page, fill-mode radios, shape combos and settings panel for the current selection.
    void updateFromSelectionProperties();

private:
    void connectWidgets();
    // Asks whether to save a document with unsaved changes; false when it must stay open.
    bool maySaveBeforeClosing(Document *document);
    void setupRunDispatch();
    void refreshRunWidgets();
    Document *documentOfView(QWidget *view) const;
    // Reads the document's file into its scene; false when the file cannot be opened.
    bool loadDocumentFile(Document *document);
    // Writes the document's scene to its file without ever damaging the old one.
    bool writeDocumentFile(Document *document);
    // Writes the document to its file and marks it saved; false (and said so) when not written.
    bool storeDocument(Document *document);
    // Removes a document's tab and everything made for it.
    void discardDocument(Document *document);

public:
    // Asks Save / Discard / Cancel for every document with unsaved changes, in tab order, showing
    // each one while it asks. False on the first Cancel (or a save that did not happen), which
    // brings the tab that was in front back; nothing is closed either way.
    bool maySaveEveryDocument();
    // Whether two paths name the same file (symbolic links and relative segments resolved).
    static bool isSameFile(const QString &a, const QString &b);
};
