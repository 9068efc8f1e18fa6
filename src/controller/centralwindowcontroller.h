#pragma once
#include "job/toolpathpreview.h"
#include "machine/machinestatus.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>

class CentralWindow;
class Document;
struct DocumentFileCheck;
class DxfImportDispatch;
class SvgImageImportDispatch;
class MachinePanelController;
class MainWindow;
class MainWindowController;
class MV_PlotObject;
class MV_QGraphicsScene;
class MV_QGraphicsView;
class PreviewGroupBox;
class QAbstractButton;
class QGraphicsPathItem;
class QGraphicsScene;
class QLabel;
class QMessageBox;
class QTimer;
class RunDispatch;
class SettingsPanelController;
class WifiGroupBox;
class WifiTransferSession;

// Controller of the open documents: one tab of the document area per document, each with its
// scene, view, layers tree and history view; follows the current tab.
class CentralWindowController : public QObject
{
    Q_OBJECT
public:
    explicit CentralWindowController(MainWindowController *creator);
    ~CentralWindowController() override;
    // The open document whose scene it is, or null (also for the scene of a closed document,
    // which is still being freed).
    Document *documentOf(const MV_QGraphicsScene *scene) const;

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
    // The one scene the tool-path preview shows, its rectangle the design's; none before the
    // first preview.
    QPointer<QGraphicsScene> previewScene;
    SvgImageImportDispatch *svgImageImportDispatch = nullptr;
    // The WiFi box's transfer: its scripts, the machine's login and the uploaded name
    // (centralwindowcontroller_wifi.cpp).
    WifiTransferSession *wifiSession = nullptr;

signals:
    void newDocumentCreated();
    void runProcessSignal(QString);
    void boxProcessSignal(QRectF, int, int);
    void sendToHWSignal(QRectF, QString);
    void runProcessCompleted();

public slots:
    // A new tab: an empty document, or the file's read into it (its tab made at once; a file
    // whose pictures pass the size limits then has it taken away again). File > Open looks at
    // the file first (openCheckedDocument).
    void addNewDocument(QString docFileName = QString());
    void updateCurrentDocument(int index);
    void updateSceneAndView();
    bool isDocumentAlreadyOpened(QString filePath, bool changeCurrentWidget = false);
    // The WiFi box (centralwindowcontroller_wifi.cpp).
    void wifi_oldIpAddress();
    void onWifiWidgetClosed();
    void onWifiToggleClicked(bool checked);
    void setNewHostKey();
    void hostKeyReadOuput();
    void hostKeyReadError(QString text);
    void handleHostKeyError(QString message);
    void readPortNoFromFile(QString port);
    void writePortNoToFile();
    void scpFileTransfer();
    void readFileSendOutput(QString output, QString progressText, int progressValue);
    void readFileSendError(QString text);
    void callFrameRunProcess();
    void wifiFrameProcess();
    void wifiRunProcess();
    void wifiCommandOutput(QString text);
    void wifiCommandError(QString text);
    void closeWifiWidget();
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
    // Adds copies of the copied objects that still exist as one undo step, and selects them
    // instead of the selection. Many are copied by a worker and land a few turns later.
    void pasteCopiedItems();
    // Shape combos, drawing tools and the machine model (centralwindowcontroller_selection.cpp).
    void updateRectRadius();
    void updateLineAngle();
    void updatePolygonCount();
    void onSketchAdded();
    void updateSketchCommands();
    // Checks the one drawing tool of the current document's sketch mode and unchecks the others
    // (all of them when no document is open or the document selects).
    void showSketchModeOnTools();
    // The import actions (SVG, DXF, images) can be chosen only while a document is open: they
    // bring what they read into it.
    void updateImportActions();
    void updateMachineModel(MachineModel currentMachineModel);
    void updateMachinePanelController_model(QString currentMachineModel);
    // Tool-path and fly-cut previews (centralwindowcontroller_preview.cpp).
    // Starts the preview of the selected drawings and groups, after asking about the text objects
    // it leaves out. False when the user cancelled, nothing is selected or the preview has
    // nothing to show (the user was told why): the preview window then stays closed.
    bool getPolyList();
    void handlePolygonsReady(QList<QPolygonF> polygons, QList<QPolygonF> orderedPolygons,
                             MV_PlotObject *plotobject, QPainterPath itemPath);
    void showCurrentPreview(int type);
    void previewSliderValueChanged(int value);
    void hideCurrentPreview();
    void cancelPreview(QAbstractButton *button);
    void closeMessageBox();
    QRectF calculateBoundingRect(QList<QPolygonF> polyList);
    QPainterPath combinePainterPaths(QList<QPainterPath> paths);
    void performFlyCut();
    void flyCutRectangle();
    void flyCutPolygon();
    void addRectNextPath();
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
    // The copies of a paste enter `scene` and become its selection; `many` of them are shown
    // in a turn of their own.
    void landPaste(MV_QGraphicsScene *scene, const QList<MV_PlotObject *> &copies, bool many = false);
    void connectWidgets();
    // Asks whether to save a document with unsaved changes; false when it must stay open.
    bool maySaveBeforeClosing(Document *document);
    void setupRunDispatch();
    void setupWifiTransfer();
    WifiGroupBox *wifiGroupBox() const;
    // The error panel with the text; the busy indicator stops.
    void showWifiError(const QString &text);
    // The panel shows the text for 3.5 s.
    void flashWifiPanel(QWidget *panel, QLabel *label, const QString &text);
    void endOfUpload();
    void setWifiSendEnabled(bool enabled);
    void refreshRunWidgets();
    Document *documentOfView(QWidget *view) const;
    // addNewDocument; `picturesChecked`: the file was just found fine by checkDocumentFile, or
    // the user agreed to open it with pictures of `picturesTogether` pixels, over the limit.
    // `memoryExpected`: what reading it is expected to take (0: unknown; see DocumentLoader).
    void addDocument(const QString &docFileName, bool picturesChecked, qint64 picturesTogether = 0,
                     qint64 memoryExpected = 0);
    // Opens the file in a tab of its own once a worker has looked at it (checkDocumentFile): a
    // file that cannot be opened, is no document or holds pictures over the size limits gets no
    // tab, only the message. A file open already has its tab made current instead.
    void openCheckedDocument(const QString &path);
    static QString noDocumentText(const QString &fileName);
    // Asks whether to open the document whose pictures together pass the limit, saying how much
    // memory they need.
    bool mayOpenOverTheLimit(const QString &path, const DocumentFileCheck &check);
    // Asks whether to open the document whose opening is expected to take `needed`, more than
    // what is left of the memory budget (No by default).
    bool mayOpenPastTheBudget(const QString &path, qint64 needed);
    // The files asked for that are being checked, in the order asked for.
    QStringList checkingPaths;
    // Set when the controller goes: the checks under way give up.
    std::shared_ptr<std::atomic_bool> stopChecking = std::make_shared<std::atomic_bool>(false);
    // Starts reading the document's file into its scene in the background; false (and said so)
    // when the file cannot be opened.
    bool startReadingDocumentFile(Document *document, bool picturesChecked, qint64 picturesTogether = 0,
                                  qint64 memoryExpected = 0);
    // The end of the reading: what the file held is in the scene, or the file was no document.
    void documentFileRead(Document *document);
    // Fits a view whose document was just read to what it shows, and lets it repaint.
    static void fitOpenedView(MV_QGraphicsView *view);
    // Undoes the wiring of the current document to the window's panels and buttons.
    void disconnectCurrentDocument();
    // The page of the left panel's layers stack that shows the document: its layers tree, or
    // while its file is read a page that says so.
    QWidget *layersPageOf(const Document *document);
    QLabel *openingLayersPage = nullptr;
    // Writes the document's scene to its file without ever damaging the old one, the window
    // going on meanwhile (documentsave). `changedMeanwhile`: the document changed after its
    // records were copied.
    bool writeDocumentFile(Document *document, bool &changedMeanwhile);
    // Close questions being asked: a save in one of them puts off no close of the window.
    int closeQuestions = 0;
    // Writes the document to its file and marks it saved; false (and said so) when not written.
    bool storeDocument(Document *document);
    // Removes a document's tab and everything made for it; the scene with its objects and history
    // is freed a slice at a time after.
    void discardDocument(Document *document);

    // Tool-path and fly-cut previews (centralwindowcontroller_preview.cpp).
    struct QueuedPolygonsJob
    {
        QPainterPath scenePath;
        MV_PlotObject *object;
    };
    PreviewGroupBox *previewGroupBox() const;
    void connectPreviewWidgets();
    void playOrStopPreview();
    void startQueuedPolygonsThreads();
    void appendPreviewPath(const QPainterPath &path);
    // Adds one object's preview paths and time to the request's preview.
    void addObjectPreview(const preview::ObjectSettings &settings, const preview::ObjectPreview &result);
    QList<QPainterPath> flyCutRectangleLines() const;
    QList<QPainterPath> flyCutPolygonLines() const;
    void startFlyCutReveal(const QList<QPainterPath> &lines);
    void stopFlyCutTimer();

public:
    // The tool-path preview: every fill and outline path of the request, in arrival order.
    QPainterPath previewPath;
    QPointer<QMessageBox> previewWaitBox;
    // Number of the latest preview request; results of earlier ones are dropped.
    int previewRequest = 0;
    // The request whose running short of memory the user was told of.
    int previewShortageToldFor = -1;
    // The laser settings of each object of the request, taken when it started.
    QHash<MV_PlotObject *, preview::ObjectSettings> previewSettings;
    // Objects of the request whose polygons are still to be found, a few threads at a time.
    QList<QueuedPolygonsJob> queuedPolygonsJobs;
    int runningPolygonsThreads = 0;
    QTimer *previewRefreshTimer = nullptr;
    bool previewFitPending = false;

    // The fly-cut lines of the latest request, the next one to show, the reveal timer, the
    // scene the request was made in and the lines shown there so far.
    QList<QPainterPath> flyCutPaths;
    int flyCutIndex = 0;
    QPointer<QTimer> flyCutTimer;
    QPointer<QGraphicsScene> flyCutScene;
    QList<QGraphicsPathItem *> flyCutItems;

    // Asks Save / Discard / Cancel for every document with unsaved changes, in tab order, showing
    // each one while it asks. False on the first Cancel (or a save that did not happen), which
    // brings the tab that was in front back; nothing is closed either way.
    bool maySaveEveryDocument();
    // Whether two paths name the same file (symbolic links and relative segments resolved).
    static bool isSameFile(const QString &a, const QString &b);
    // Whether a file asked for in File > Open is still being looked at, before its tab is made.
    bool isCheckingFiles() const { return !checkingPaths.isEmpty(); }
    // Whether a document's file is still being read (for null: any document's, or a file asked
    // for is still being checked before its tab is made).
    bool isOpening(const Document *document = nullptr) const;
    // Says that the document cannot be saved, run, framed or previewed yet, when its file is
    // still being read or a drawing imported into it is still coming in.
    bool refusedWhileIncomplete(const Document *document);
};
