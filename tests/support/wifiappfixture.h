/*
 * Builds a whole main window for a test and takes it down again. The constructor changes
 * process-wide state (logging rules, current folder, transfer folders) before the window exists,
 * and the destructor resets it once the window is gone, so two of these must not overlap. In
 * between, tests reach through the accessors into the window's controllers and widgets, which are
 * valid only while the window lives.
 */
#pragma once
// The main window for the WiFi transfer tests: a scratch working folder whose wifiTransfer.conf
// holds the given settings, a data folder inside it, the shipped scripts and the system's python3.
#include "app/appfonts.h"
#include "app/maincentralwidget.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "canvas/centralwindow.h"
#include "controller/centralwindowcontroller.h"
#include "machine/wifitransfersession.h"
#include "machinepanel/graphics_pathplanningwidget.h"
#include "machinepanel/machinepanelcontroller.h"
#include "machinepanel/machinewidget.h"
#include "machinepanel/wifigroupbox.h"
#include "model/mv_drawingitem.h"
#include "model/mv_qgraphicsscene.h"
#include "transferfolders.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qtoolbutton.h"

#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <memory>

class WifiApp
{
public:
    explicit WifiApp(const QString &settings = QString())
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\nqml.debug=false"));
        initApplicationResources();
        oldDir = QDir::currentPath();
        QDir::setCurrent(work.path());
        // Written before the window is created, so the settings are in place from its start.
        // Without settings the file is empty.
        QFile conf(QDir(work.path()).filePath("wifiTransfer.conf"));
        if (conf.open(QIODevice::WriteOnly))
            conf.write(settings.toUtf8());
        conf.close();
        QDir(work.path()).mkpath("data");
        vt::useTransferFolders(QDir(work.path()).filePath("data"));
        window.reset(new MainWindow());
        window->resize(1400, 900);
        // The WiFi toggle is offered for the model with a WiFi link.
        panel()->machineConnectGroupBox->machineModelCombo->setCurrentIndex(2);
    }
    ~WifiApp()
    {
        // The window goes first, while its folders are still set. The current folder then moves
        // out of the scratch folder before the member `work` deletes it.
        window.reset();
        vt::restoreTransferFolders();
        QDir::setCurrent(oldDir);
        QLoggingCategory::setFilterRules(QString());
    }

    CentralWindowController *central() const { return window->controller->centralWindowController; }
    MachinePanelController *panel() const { return central()->machinePanelController; }
    WifiGroupBox *box() const { return window->centralWidget->centralWindow->pathPlanningWidget->wifiGroupBox; }
    MV_QToolButton *wifiBtn() const { return window->centralWidget->centralWindow->pathPlanningWidget->wifiBtn; }
    int runningProcesses() const
    {
        int n = 0;
        for (const QProcess *p : central()->findChildren<QProcess *>())
            n += p->state() != QProcess::NotRunning;
        // The session holds these two by value, so they are counted by address; the search above
        // finds only QObject children. A process still starting counts as running too.
        for (const QProcess *p : {&central()->wifiSession->hostKeyProcess, &central()->wifiSession->fileSendProcess})
            n += p->state() != QProcess::NotRunning;
        return n;
    }

    // A selected rectangle in the current document.
    void drawSelectedRectangle() const
    {
        // Spans x 10 to 50 and y 12 to 37 in the item's coordinates.
        QPainterPath path;
        path.addRect(10, 12, 40, 25);
        MV_DrawingItem *item = central()->currentScene->addDrawingItem(path, QStringLiteral("rect"));
        item->setPlotMode(PlotFillAndOutline);
        item->setSelected(true);
    }

    // Declared before the window, so destroyed after it: members go in reverse order.
    QTemporaryDir work;
    QString oldDir;
    std::unique_ptr<MainWindow> window;
};
