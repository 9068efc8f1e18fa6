#pragma once
// The whole main window in a scratch working folder, for tests of the central controller.
#include "app/appfonts.h"
#include "app/maincentralwidget.h"
#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "canvas/centralwindow.h"
#include "canvas/mv_qgraphicsview.h"
#include "controller/centralwindowcontroller.h"
#include "model/document.h"
#include "model/mv_drawingitem.h"
#include "model/mv_qgraphicsscene.h"
#include "toolgesture.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <memory>

class ControllerFixture
{
public:
    ControllerFixture()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        initApplicationResources();
        oldDir = QDir::currentPath();
        QDir::setCurrent(workDir.path());
        window.reset(new MainWindow());
    }
    ~ControllerFixture()
    {
        window.reset();
        QDir::setCurrent(oldDir);
        QLoggingCategory::setFilterRules(QString());
    }

    CentralWindowController *central() const { return window->controller->centralWindowController; }
    CentralWindow *tabs() const { return window->centralWidget->centralWindow; }
    MainMenu *menu() const { return window->mainMenu; }
    QString dir() const { return workDir.path(); }

    // A drawing in the current document, added through its undo stack.
    MV_DrawingItem *addRect(const QRectF &rect, const QString &name = QStringLiteral("rect")) const
    {
        QPainterPath path;
        path.addRect(rect);
        return central()->currentScene->addDrawingItem(path, name);
    }

    // A shape drawn with a drawing tool of the main menu as a user draws it: the tool chosen, then
    // a click at each of the two points on the current canvas.
    void drawWithTool(QAction *tool, const QPointF &from, const QPointF &to) const
    {
        ::drawWithTool(central()->currentView, tool, from, to);
    }

    // The bytes of a file; empty when it cannot be read.
    static QByteArray contentOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Every open document has exactly one tab, the current tab shows the current document, and
    // the current pointers belong together.
    bool tabsConsistent() const
    {
        CentralWindowController *c = central();
        if (tabs()->count() != c->documents.size())
            return false;
        for (Document *document : c->documents) {
            const int tab = tabs()->indexOf(document->view);
            if (tab < 0 || tabs()->tabText(tab) != document->fileName || document->scene->parent() != document)
                return false;
        }
        if (!c->currentDocument)
            return tabs()->count() == 0 && !c->currentScene && !c->currentView;
        return tabs()->currentWidget() == c->currentView && c->currentDocument->view == c->currentView
            && c->currentDocument->scene == c->currentScene;
    }

    QTemporaryDir workDir;
    QString oldDir;
    std::unique_ptr<MainWindow> window;
};
