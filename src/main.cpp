/*
 * Starts the program: process and display settings first, then fonts, splash screen and meta
 * types, and finally the event loop, whose exit code is returned.
 */
#include "app/appfonts.h"
#include "app/splashscreen.h"
#include "platform/largepages.h"
#include "platform/threadstart.h"

#include <QApplication>
#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QStringList>
#include <QThreadPool>

int main(int argc, char **argv)
{
    platform::restartWithLargeHeapPages(argv);
    // Qt reads this while constructing the application object, so it must be set before.
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication app(argc, argv);
    platform::giveWorkerStacks(QThreadPool::globalInstance());
    registerApplicationFonts();

    SplashScreen splash;
    splash.show();

    qRegisterMetaType<QList<QPolygonF>>("QList<QPolygonF>");
    qRegisterMetaType<QPainterPath>("QPainterPath");
    qRegisterMetaType<QStringList>("QStringList");

    return app.exec();
}
