#pragma once
// The whole main window in a scratch working folder, for the tests of the vector tools.
#include "app/appfonts.h"
#include "app/maincentralwidget.h"
#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "controller/centralwindowcontroller.h"
#include "model/mv_drawingitem.h"
#include "model/mv_qgraphicsscene.h"
#include "tools/toppanel.h"
#include "tools/toppanelcontroller.h"
#include "tools/vectormenu.h"
#include "tools/vectoroffsetgroupbox.h"
#include "tools/vectorpanelcontroller.h"
#include "tools/vectortoolstopframe.h"
#include "widgets/mv_qaction.h"

#include <QDir>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QThreadPool>

#include <memory>

class VectorWindowFixture
{
public:
    // Call from initTestCase.
    void open()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        initApplicationResources();
        oldDir = QDir::currentPath();
        QDir::setCurrent(workDir.path());
        window.reset(new MainWindow());
        window->resize(1600, 900);
        window->show();
    }
    // Call from cleanupTestCase.
    void close()
    {
        window.reset();
        QDir::setCurrent(oldDir);
    }

    // Call from init: a new document, and the offset box at its first settings (it keeps them
    // between openings).
    void newDocument() const
    {
        central()->addNewDocument(QString());
        frame()->vectorOffsetGroupBox->roundRadio->setChecked(true);
        frame()->vectorOffsetGroupBox->valueEdit->setText("1");
    }
    // Call from cleanup: the offset box closed, and the pool's work done.
    void closeOffsetBox() const
    {
        if (menu()->vectorOffsetAction->isChecked())
            menu()->vectorOffsetAction->trigger();
        QThreadPool::globalInstance()->waitForDone();
    }

    CentralWindowController *central() const { return window->controller->centralWindowController; }
    MV_QGraphicsScene *scene() const { return central()->currentScene; }
    VectorMenu *menu() const { return window->mainMenu->vectorMenu; }
    VectorPanelController *controller() const { return window->controller->topPanelController->vectorPanelController; }
    VectorToolsTopFrame *frame() const { return window->centralWidget->topPanel->stackedToolsWidget->vectorToolsTopFrame; }

    // Selects the objects as clicks in this order would.
    void click(const QList<MV_PlotObject *> &objects) const
    {
        scene()->clearSelection();
        for (MV_PlotObject *object : objects)
            object->setSelected(true);
        scene()->selectionOrder.clear();
        for (MV_PlotObject *object : objects)
            scene()->selectionOrder.append(object);
    }

    // A rectangle drawing in the current document, added with its undo step.
    MV_DrawingItem *addRect(const QRectF &rect, const QString &name) const
    {
        QPainterPath path;
        path.addRect(rect);
        auto *item = new MV_DrawingItem(path, name, QTransform());
        scene()->addPlotObject(item);
        return item;
    }

    QTemporaryDir workDir;
    QString oldDir;
    std::unique_ptr<MainWindow> window;
};
