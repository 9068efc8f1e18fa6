#include "app/appfonts.h"
#include "app/splashscreen.h"
#include "platform/largepages.h"

#include <QApplication>
#include <QList>
#include <QPainterPath>
#include <QPolygonF>
#include <QStringList>

int main(int argc, char **argv)
{
    platform::restartWithLargeHeapPages(argv);
    QApplication::setAttribute(Qt::AA_EnableHighDpiScaling, true);
    QApplication app(argc, argv);
    registerApplicationFonts();

    SplashScreen splash;
    splash.show();

    qRegisterMetaType<QList<QPolygonF>>("QList<QPolygonF>");
    qRegisterMetaType<QPainterPath>("QPainterPath");
    qRegisterMetaType<QStringList>("QStringList");

    return app.exec();
}
