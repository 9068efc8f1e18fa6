// Shared main of every test executable.
// Usage: tst_<area> [ClassName] [QtTest options...]
#include "testregistry.h"

#include "app/appfonts.h"

#include <QApplication>
#include <QLocale>
#include <QTest>
#include <QThreadPool>
#include <clocale>
#include <memory>


int main(int argc, char **argv)
{
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QLocale::setDefault(QLocale::c());
    app.setAttribute(Qt::AA_Use96Dpi, true);
    // Icons and pictures of the compiled-in resources, as the program has them.
    initApplicationResources();

    QStringList args = app.arguments();
    QString only;
    if (args.size() > 1 && !args.at(1).startsWith(QLatin1Char('-'))) {
        for (const auto &t : vt::registeredTests()) {
            if (t.name == args.at(1)) {
                only = t.name;
                args.removeAt(1);
                break;
            }
        }
    }

    int failures = 0;
    for (const auto &t : vt::registeredTests()) {
        if (!only.isEmpty() && t.name != only)
            continue;
        std::unique_ptr<QObject> obj(t.create());
        failures += QTest::qExec(obj.get(), args);
        // Work a test left in the pool must not log into the next class's run.
        QThreadPool::globalInstance()->waitForDone();
    }
    return failures == 0 ? 0 : 1;
}
