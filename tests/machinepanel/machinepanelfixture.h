#pragma once
// The whole main window in a scratch folder, its port list offering a simulated machine on a
// pseudo-terminal through VANTREL_EXTRA_PORTS, every message box answered by a recorder.
#include "app/appfonts.h"
#include "app/maincentralwidget.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "canvas/centralwindow.h"
#include "controller/centralwindowcontroller.h"
#include "machine/machine.h"
#include "machine/machinecontroller.h"
#include "machine/mv_qserialport.h"
#include "machinepanel/graphics_machinerunwidget.h"
#include "machinepanel/graphics_pathplanningwidget.h"
#include "machinepanel/machinepanelcontroller.h"
#include "machinepanel/machinewidget.h"
#include "model/mv_qgraphicsscene.h"
#include "promptrecorder.h"
#include "simulatedmachine.h"
#include "testregistry.h"
#include "widgets/mv_qtoolbutton.h"

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

class PanelApp
{
public:
    // `beforeStart` runs in the scratch folder before the window is made (files the program reads
    // as it starts).
    explicit PanelApp(bool withMachine = true, const std::function<void()> &beforeStart = {})
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        initApplicationResources();
        oldDir = QDir::currentPath();
        QDir::setCurrent(workDir.path());
        oldPorts = qgetenv("VANTREL_EXTRA_PORTS");
        if (withMachine)
            offerNewMachine();
        else
            qunsetenv("VANTREL_EXTRA_PORTS");
        if (beforeStart)
            beforeStart();
        window.reset(new MainWindow());
        window->resize(1600, 1000);
    }
    ~PanelApp()
    {
        window.reset();
        sim.reset();
        if (oldPorts.isNull())
            qunsetenv("VANTREL_EXTRA_PORTS");
        else
            qputenv("VANTREL_EXTRA_PORTS", oldPorts);
        QDir::setCurrent(oldDir);
        QLoggingCategory::setFilterRules(QString());
    }

    // A new simulated machine, offered as the only extra port from now on.
    void offerNewMachine()
    {
        sim.reset(new SimulatedMachine);
        qputenv("VANTREL_EXTRA_PORTS", sim->portName().toLocal8Bit());
    }

    CentralWindowController *central() const { return window->controller->centralWindowController; }
    MachinePanelController *panel() const { return central()->machinePanelController; }
    CentralWindow *tabs() const { return window->centralWidget->centralWindow; }
    Graphics_MachineRunWidget *runWidget() const { return tabs()->machineRunWidget; }
    PreviewGroupBox *previewBox() const { return tabs()->pathPlanningWidget->previewGroupBox; }
    MachineConnectGroupBox *connectBox() const { return panel()->machineConnectGroupBox; }
    MachineControlGroupBox *controlBox() const { return panel()->machineControlGroupBox; }
    MachineController *link() const { return window->controller->machineController; }
    int status() const { return window->machine->machineStatus.load(); }

    bool onConnectedPage() const { return connectBox()->isHidden() && !controlBox()->isHidden(); }
    bool onDisconnectedPage() const { return !connectBox()->isHidden() && controlBox()->isHidden(); }

    // Connect as a user does: the panel's Connect button with the listed port.
    bool connectFromPanel()
    {
        QTest::mouseClick(connectBox()->serialConnectBtn, Qt::LeftButton);
        return QTest::qWaitFor([this] { return status() == Ready && onConnectedPage(); }, 5000);
    }

    void saveShot(const QString &name) const
    {
        (void)QTest::qWaitForWindowExposed(window.get());
        QApplication::processEvents();
        const QString path = QDir(vt::testOutputDir()).filePath(name);
        // From the screen, so that the canvas drawn by OpenGL is in the picture too.
        const QPixmap shot = window->screen()->grabWindow(0, window->x(), window->y(), window->width(),
                                                          window->height());
        QVERIFY(shot.save(path));
    }

    QTemporaryDir workDir;
    QString oldDir;
    QByteArray oldPorts;
    std::unique_ptr<SimulatedMachine> sim;
    std::unique_ptr<MainWindow> window;
};
