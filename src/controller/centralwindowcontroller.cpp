#include "controller/centralwindowcontroller.h"

#include "app/maincentralwidget.h"
#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "app/prompt.h"
#include "canvas/centralwindow.h"
#include "canvas/editingparts.h"
#include "canvas/mv_qgraphicsview.h"
#include "canvas/mv_selectionbox.h"
#include "canvas/mv_selectionpropertywidget.h"
#include "canvas/sketcher.h"
#include "controller/importdispatch_dxf.h"
#include "controller/importdispatch_svgimage.h"
#include "leftpanel/graphicstreewidget.h"
#include "leftpanel/leftpanel.h"
#include "machine/machine.h"
#include "machinepanel/graphics_machinerunwidget.h"
#include "machinepanel/graphics_pathplanningwidget.h"
#include "machinepanel/machinepanelcontroller.h"
#include "model/document.h"
#include "model/documentloader.h"
#include "model/itemstream.h"
#include "model/mv_qgraphicsscene.h"
#include "model/sceneimport.h"
#include "platform/regularfile.h"
#include "settings/settingspanelcontroller.h"
#include "tools/toppanel.h"
#include "widgets/editfield.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qtoolbutton.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDebug>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QTimer>
#include <QUndoGroup>
#include <QUndoStack>
#include <QUndoView>
#include <algorithm>

CentralWindowController::CentralWindowController(MainWindowController *creator)
    : QObject(creator)
    , mainWindowController(creator)
    , mainWindow(creator->mainWindow)
    , centralWindow(creator->mainWindow->centralWidget->centralWindow)
{
    settingsPanelController = new SettingsPanelController(this);
    machinePanelController = new MachinePanelController(this);
    currentView = nullptr;
    currentScene = nullptr;
    currentDocument = nullptr;
    runDocument = nullptr;
    runPolygonModeDistance = false;
    connectWidgets();
    connectPreviewWidgets();
    setupRunDispatch();
    setupWifiTransfer();
    wifi_oldIpAddress();
    dxfImportDispatch = new DxfImportDispatch([this] { return currentScene; }, centralWindow, this);
    svgImageImportDispatch = new SvgImageImportDispatch([this] { return currentScene; }, centralWindow, this);
    updateImportActions();
}

void CentralWindowController::updateImportActions()
{
    MainMenu *menu = mainWindow->mainMenu;
    for (QAction *action : {menu->addSVGAction, menu->addDXFAction, menu->addImageAction})
        action->setEnabled(currentDocument != nullptr);
}

void CentralWindowController::connectWidgets()
{
    MV_QToolButton *addDocBtn = centralWindow->addDocBtn;
    const QString ownText = addDocBtn->text();
    addDocBtn->setDefaultAction(mainWindow->mainMenu->newPlotAction);
    addDocBtn->setText(ownText);
    if (addDocBtn->normalIcon)
        addDocBtn->setIcon(*addDocBtn->normalIcon);
    else
        addDocBtn->setIcon(QIcon());

    connect(centralWindow, SIGNAL(currentChanged(int)), this, SLOT(updateCurrentDocument(int)));
    connect(centralWindow, SIGNAL(tabCloseRequested(int)), this, SLOT(removeCurrentDocument(int)));

    VectorToolsTopFrame *vectorTools = mainWindow->centralWidget->topPanel->stackedToolsWidget->vectorToolsTopFrame;
    connect(vectorTools->rectRadiusCombo, SIGNAL(currentIndexChanged(int)), this, SLOT(updateRectRadius()));
    connect(vectorTools->polyCountCombo, SIGNAL(currentIndexChanged(int)), this, SLOT(updatePolygonCount()));
    connect(vectorTools->lineAngleCombo, SIGNAL(currentIndexChanged(int)), this, SLOT(updateLineAngle()));
}

CentralWindowController::~CentralWindowController()
{
    // A check under way gives up; nobody hears of its end.
    stopChecking->store(true);
}

void CentralWindowController::addNewDocument(QString docFileName)
{
    addDocument(docFileName, false);
}

void CentralWindowController::addDocument(const QString &docFileName, bool picturesChecked, qint64 picturesTogether,
                                          qint64 memoryExpected)
{
    // A pipe or a device would hold the window while it is opened: no tab for it.
    const QString refusal = platform::irregularFileRefusal(docFileName);
    if (!refusal.isEmpty()) {
        Prompt::information(centralWindow, tr("Unable to open file"), refusal);
        return;
    }
    // The controller owns the documents, so those still open when the window closes are freed.
    auto *document = new Document(this);
    if (!docFileName.isEmpty()) {
        document->filePath = docFileName;
        document->fileName = QFileInfo(docFileName).fileName();
    } else {
        document->fileName = "Untitled";
    }

    auto *scene = new MV_QGraphicsScene(QRectF(-10000, -10000, 20000, 20000), document);
    document->scene = scene;
    // The scene counts as active for its whole life. Otherwise each time its view is hidden or
    // shown again (every switch of tabs, the close) Qt sorts all its objects and tells each of
    // them that the window went inactive or active, which none of them heeds.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(scene, &activate);
    attachEditingParts(scene);
    scene->layersTree = new GraphicsTreeWidget(scene, centralWindow);
    // The file is read from here on, while the tab is made and shown. No tab stays bound to a
    // file that cannot be read: a later Save would replace it.
    if (!docFileName.isEmpty()
        && !startReadingDocumentFile(document, picturesChecked, picturesTogether, memoryExpected)) {
        discardDocument(document);
        return;
    }

    StackedLeftPanelWidget *leftStack = mainWindow->centralWidget->leftPanel->stackedWidget;
    auto *historyView = new QUndoView(scene->undoStack, leftStack->historyStack);
    historyView->setFrameShape(QFrame::NoFrame);
    historyView->setEmptyLabel("Start");
    historyView->setStyleSheet("QUndoView { margin: 5 5 5 10; color: #F2F2F2;}"
                               "QUndoView::item:selected {background-color: #E4D7C3;color: #121212;}");
    scene->historyView = historyView;

    auto *view = new MV_QGraphicsView(centralWindow);
    document->view = view;
    // The objects being read arrive a slice at a time; the view shows them once they are all
    // there, not after every slice (until then it shows the bed and the rulers).
    if (document->loader)
        view->holdSceneRepaints(true);
    view->setScene(scene);

    mainWindow->undoGroup->addStack(scene->undoStack);
    mainWindow->undoGroup->setActiveStack(scene->undoStack);

    leftStack->layersStack->addWidget(scene->layersTree);
    leftStack->layersStack->setCurrentWidget(scene->layersTree);
    leftStack->historyStack->addWidget(historyView);
    leftStack->historyStack->setCurrentWidget(historyView);

    centralWindow->addTab(view, document->fileName);
    centralWindow->setCurrentWidget(view);

    leftStack->layersStack->setCurrentWidget(layersPageOf(document));

    scene->setMachineModel(mainWindow->machine->machineModel);
    // A document being read is fitted once it has been read.
    if (!document->loader)
        QTimer::singleShot(0, view, SLOT(zoomToFit()));
    documents.append(document);

    mainWindowController->applyThemeToNewDocument(document);
}

Document *CentralWindowController::documentOf(const MV_QGraphicsScene *scene) const
{
    for (Document *document : documents) {
        if (scene && document->scene == scene)
            return document;
    }
    return nullptr;
}

Document *CentralWindowController::documentOfView(QWidget *page) const
{
    // A scene's QObject parent is its document.
    auto *view = qobject_cast<MV_QGraphicsView *>(page);
    if (!view || !view->scene())
        return nullptr;
    return qobject_cast<Document *>(view->scene()->parent());
}

bool CentralWindowController::isDocumentAlreadyOpened(QString filePath, bool changeCurrentWidget)
{
    for (Document *document : documents) {
        if (isSameFile(document->filePath, filePath)) {
            if (changeCurrentWidget)
                centralWindow->setCurrentWidget(document->view);
            return true;
        }
    }
    return false;
}

void CentralWindowController::updateCurrentDocument(int index)
{
    qDebug() << "CentralWindowController::updateCurrentDocument";
    const auto importsFollow = qScopeGuard([this] { updateImportActions(); });
    // Closing a tab in front of the current one moves the current index, not the document.
    if (index >= 0 && currentDocument && documentOfView(centralWindow->widget(index)) == currentDocument) {
        previousTabIndex = index;
        return;
    }
    // The document that was current until now is the one of the last current view; documents
    // closed since then have cleared these pointers, so tab positions are never used here.
    // It lets go of its selection in one change, not one per object (a document just opened has
    // every object selected), once it no longer reaches the panels: only its own layers tree and
    // selection box follow that change, and the panels follow the new current document, once.
    // Nothing shows it any more: a large selection goes a part per turn.
    MV_QGraphicsScene *previous = currentScene;
    // What was typed for the document in front and not yet confirmed is its edit, before the
    // fields show another document.
    if (previous)
        EditField::settleAll(EditField::Document);
    if (index < 0) {
        if (previous)
            previous->clearSelectedItems();
        return;
    }
    updateSceneAndView();
    if (previous && previous != currentScene)
        previous->clearSelectionInParts();
    if (currentScene) {
        mainWindow->undoGroup->setActiveStack(currentScene->undoStack);
        StackedLeftPanelWidget *leftStack = mainWindow->centralWidget->leftPanel->stackedWidget;
        if (QWidget *layers = layersPageOf(currentDocument))
            leftStack->layersStack->setCurrentWidget(layers);
        if (currentScene->historyView)
            leftStack->historyStack->setCurrentWidget(currentScene->historyView);

        MV_SelectionPropertyWidget *panel = centralWindow->selectionPropertyWidget;
        MV_SelectionBox *box = currentScene->selectionBox;
        if (panel && box) {
            box->propertyWidget = panel;
            panel->setSelectionBox(box);
            box->showPropertyWidget();
        }
        updateFromSelectionProperties();
    }
    previousTabIndex = index;
}

void CentralWindowController::disconnectCurrentDocument()
{
    Graphics_ViewUtilitiesWidget *utilities = centralWindow->viewUtilitiesWidget;
    MV_SelectionPropertyWidget *panel = centralWindow->selectionPropertyWidget;
    if (currentDocument)
        currentDocument->blockSignals(true);
    if (currentView) {
        currentView->blockSignals(true);
        disconnect(utilities->zoomToFitBtn, nullptr, currentView, nullptr);
        disconnect(utilities->zoomToSelectionBtn, nullptr, currentView, nullptr);
        disconnect(utilities->zoomToAreaBtn, nullptr, currentView, nullptr);
    }
    // The scene itself is not signal-blocked: it keeps its own selection list through its own
    // selectionChanged signal. Its outward connections are moved instead, so a background
    // document never reaches the panels.
    if (currentScene) {
        disconnect(currentScene, &MV_QGraphicsScene::selectionPropertiesChanged, this,
                   &CentralWindowController::updateFromSelectionProperties);
        if (currentView)
            disconnect(currentScene, nullptr, currentView, nullptr);
        if (panel) {
            if (currentScene->selectionBox)
                disconnect(currentScene->selectionBox, nullptr, panel, nullptr);
            panel->disconnectFromScene(currentScene);
        }
        if (currentScene->sketcher)
            disconnect(currentScene->sketcher, &Sketcher::sketchAdded, this, &CentralWindowController::onSketchAdded);
    }
}

void CentralWindowController::updateSceneAndView()
{
    Graphics_ViewUtilitiesWidget *utilities = centralWindow->viewUtilitiesWidget;
    MV_SelectionPropertyWidget *panel = centralWindow->selectionPropertyWidget;
    disconnectCurrentDocument();

    Document *document = documentOfView(centralWindow->currentWidget());
    currentDocument = document;
    currentView = document ? document->view : nullptr;
    currentScene = document ? document->scene : nullptr;
    // A document back in front first ends letting go of its selection, before the panels
    // hear of it.
    if (currentScene)
        currentScene->finishDeselecting();
    showSketchModeOnTools();

    Graphics_MachineRunWidget *runWidget = centralWindow->machineRunWidget;
    if (runWidget->machineConnected)
        runWidget->setVisible(!runDocument || runDocument == currentDocument);
    else
        runWidget->setVisible(false);

    if (!currentView || !currentScene) {
        // No document: the panel must not reach the box of a closed document.
        if (panel) {
            panel->setSelectionBox(nullptr);
            panel->hide();
        }
        // Nor the tools of a selection that is gone with its document.
        updateFromSelectionProperties();
        return;
    }
    currentDocument->blockSignals(false);
    currentView->blockSignals(false);

    connect(utilities->zoomToFitBtn, &QToolButton::pressed, currentView, &MV_QGraphicsView::zoomToFit);
    connect(utilities->zoomToSelectionBtn, &QToolButton::pressed, currentView,
            &MV_QGraphicsView::zoomToSelection);
    connect(utilities->zoomToAreaBtn, &QToolButton::pressed, currentView, &MV_QGraphicsView::zoomToArea);
    connect(currentScene, &MV_QGraphicsScene::selectionPropertiesChanged, this,
            &CentralWindowController::updateFromSelectionProperties);
    connect(currentScene, &MV_QGraphicsScene::zoomToSelectionSignal, currentView,
            &MV_QGraphicsView::zoomToSelection);
    if (panel && currentScene->selectionBox) {
        connect(currentScene->selectionBox, &MV_SelectionBox::visibilityChangedSignal, panel, &QWidget::setVisible);
        connect(currentScene->selectionBox, QOverload<bool>::of(&MV_SelectionBox::updatePropertyBoxWidgetsSignal),
                panel, &MV_SelectionPropertyWidget::updateSelectionPropertyWidgets);
        panel->connectToScene(currentScene);
    }
    if (currentScene->sketcher)
        connect(currentScene->sketcher, &Sketcher::sketchAdded, this, &CentralWindowController::onSketchAdded);
}

void CentralWindowController::removeCurrentDocument(int index)
{
    Document *document = documentOfView(centralWindow->widget(index));
    if (!document) {
        centralWindow->removeTab(index);
        return;
    }
    if (!maySaveBeforeClosing(document))
        return;
    discardDocument(document);
}

QWidget *CentralWindowController::layersPageOf(const Document *document)
{
    if (!document || !document->scene)
        return nullptr;
    if (!document->loader)
        return document->scene->layersTree;
    // The rows of a document being read come in a slice at a time, and a shown tree lays all
    // of its rows out again after each slice: it is shown once they are all there.
    if (!openingLayersPage) {
        StackedLeftPanelWidget *leftStack = mainWindow->centralWidget->leftPanel->stackedWidget;
        openingLayersPage = new QLabel(tr("Opening..."), leftStack->layersStack);
        openingLayersPage->setObjectName(QStringLiteral("openingLayersLabel"));
        openingLayersPage->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        openingLayersPage->setMargin(20);
        leftStack->layersStack->addWidget(openingLayersPage);
    }
    return openingLayersPage;
}

bool CentralWindowController::isOpening(const Document *document) const
{
    if (document)
        return document->loader;
    if (!checkingPaths.isEmpty())
        return true;
    return std::any_of(documents.cbegin(), documents.cend(), [](const Document *d) { return d->loader; });
}

bool CentralWindowController::refusedWhileIncomplete(const Document *document)
{
    if (!document)
        return false;
    if (document->loader) {
        Prompt::information(centralWindow, tr("Still opening"),
                            tr("The document \"%1\" is still being opened. Try again once it is open.")
                                .arg(document->fileName));
        return true;
    }
    // What is still coming in is not in the document yet: nothing is saved or sent without it.
    if (const SceneImport *import = SceneImport::stillComingInto(document->scene)) {
        Prompt::information(centralWindow, tr("Still importing"),
                            tr("The file \"%1\" is still being imported into \"%2\". Try again once it is in.")
                                .arg(QFileInfo(import->source()).fileName(), document->fileName));
        return true;
    }
    return false;
}

bool CentralWindowController::maySaveBeforeClosing(Document *document)
{
    // A value typed and not yet confirmed is an edit the question must see.
    EditField::settleEdits();
    if (!document->scene || document->scene->undoStack->isClean())
        return true;
    const QMessageBox::StandardButton answer = Prompt::question(
        centralWindow, tr("Close Document"),
        tr("The document \"%1\" has unsaved changes. Do you want to save them?").arg(document->fileName),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Discard)
        return true;
    if (answer != QMessageBox::Save)
        return false;
    // Saving acts on the current document; the document closes only when it was saved.
    centralWindow->setCurrentWidget(document->view);
    const QPointer<Document> asked(document);
    ++closeQuestions;
    saveCurrentDocumentToFile();
    --closeQuestions;
    return asked && asked->scene->undoStack->isClean();
}

bool CentralWindowController::maySaveEveryDocument()
{
    // Settled while the fields still show the document they were typed for.
    EditField::settleEdits();
    const QPointer<QWidget> front = centralWindow->currentWidget();
    // A save turns the event loop: another document may go meanwhile (one refused as it opens).
    QList<QPointer<Document>> open;
    for (Document *document : qAsConst(documents))
        open << document;
    for (Document *document : qAsConst(open)) {
        if (!document || !document->scene || document->scene->undoStack->isClean())
            continue;
        centralWindow->setCurrentWidget(document->view);
        if (!maySaveBeforeClosing(document)) {
            if (front)
                centralWindow->setCurrentWidget(front);
            return false;
        }
    }
    return true;
}

void CentralWindowController::addDXFItemToCurrentDocumentScene()
{
    // Its action cannot be chosen without a document (see updateImportActions).
    if (!currentScene)
        return;
    dxfImportDispatch->addDXFItemToCurrentDocumentScene();
}

void CentralWindowController::saveAsCurrentDocumentDXFToFile()
{
    dxfImportDispatch->saveAsCurrentDocumentDXFToFile();
}

void CentralWindowController::addSVGItemToCurrentDocumentScene()
{
    // Its action cannot be chosen without a document (see updateImportActions).
    if (!currentScene)
        return;
    svgImageImportDispatch->addSVGItemToCurrentDocumentScene();
}

void CentralWindowController::addImageItemToCurrentDocumentScene()
{
    // Its action cannot be chosen without a document (see updateImportActions).
    if (!currentScene)
        return;
    svgImageImportDispatch->addImageItemToCurrentDocumentScene();
}

void CentralWindowController::saveAsCurrentDocumentSVGToFile()
{
    svgImageImportDispatch->saveAsCurrentDocumentSVGToFile();
}
