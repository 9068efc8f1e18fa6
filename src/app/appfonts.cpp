/*
 * Makes fonts compiled into the program usable by Qt: resources are registered first, then each
 * font is loaded from them by path.
 */
#include "app/appfonts.h"

#include <QDebug>
#include <QDir>
#include <QFontDatabase>

static void initResourcesOnce()
{
    Q_INIT_RESOURCE(resources);
}

void initApplicationResources()
{
    static const bool done = [] {
        initResourcesOnce();
        return true;
    }();
    Q_UNUSED(done);
}

int registerApplicationFonts()
{
    initApplicationResources();
    int loaded = 0;
    // A font that fails is logged and left uncounted; the next is still tried.
    for (const char *path : {":Inter-Regular.ttf", ":Montserrat-Bold.ttf"}) {
        if (QFontDatabase::addApplicationFont(QString::fromLatin1(path)) >= 0)
            ++loaded;
        else
            qDebug() << "registerApplicationFonts: could not load" << path;
    }
    return loaded;
}
