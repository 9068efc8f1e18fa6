// Imports with no document open: once the last tab is closed, every way of bringing something
// into a document (the File menu's imports, their buttons on the tools page, a click on a library
// item) reads nothing and makes nothing silently: the imports cannot be chosen, and a library
// item says why it was not inserted. With a document again, each works as before.
#include "pictureways.h"
#include "tabclosebutton.h"
#include "testregistry.h"

#include "tools/toppanel.h"
#include "widgets/mv_qtoolbutton.h"

#include <QMenu>

using namespace pictureways;

class TestImportsWithoutDocument : public QObject, public PictureWays
{
    Q_OBJECT

    MainToolsTopFrame *tools() const
    {
        return app->window->centralWidget->topPanel->stackedToolsWidget->mainToolsTopFrame;
    }
    QAction *action(const QString &way) const
    {
        MainMenu *menu = app->menu();
        return way.contains(QLatin1String("SVG")) ? static_cast<QAction *>(menu->addSVGAction)
               : way.contains(QLatin1String("DXF")) ? static_cast<QAction *>(menu->addDXFAction)
                                                     : static_cast<QAction *>(menu->addImageAction);
    }
    QAbstractButton *button(const QString &way) const
    {
        return way.contains(QLatin1String("SVG")) ? static_cast<QAbstractButton *>(tools()->addSVGBtn)
               : way.contains(QLatin1String("DXF")) ? static_cast<QAbstractButton *>(tools()->addDXFBtn)
                                                     : static_cast<QAbstractButton *>(tools()->addImagesBtn);
    }

    // Chooses the import as the user does: its button, or its entry in File > Load File.
    void choose(const QString &way) const
    {
        if (way.endsWith(QLatin1String("button"))) {
            QTest::mouseClick(button(way), Qt::LeftButton);
            return;
        }
        QMenu *menu = app->menu()->loadFileMenu;
        menu->popup(app->window->mapToGlobal(QPoint(20, 20)));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action(way)).center());
        menu->close();
    }

private slots:
    void init() { showWindow(); }
    void cleanup() { app.reset(); }

    void nothingIsReadAndDropped_data()
    {
        QTest::addColumn<QString>("way");
        for (const char *way : {"File > Add SVG", "File > Add DXF", "File > Add Images", "Add SVG button",
                                "Add DXF button", "Add Images button", "Default library item",
                                "Custom library item", "Mobile library item"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }
    void nothingIsReadAndDropped()
    {
        QFETCH(QString, way);
        PromptRecorder prompts;
        const bool library = way.endsWith(QLatin1String("library item"));
        const WayFile file = library ? placeFile(way, picturetest::greyPngWithRow(QSize(20, 10), 3, 90), Kind::PngGrey)
                                     : WayFile();
        // The last tab closed by its close button.
        while (app->tabs()->count() > 0) {
            QAbstractButton *close = tabCloseButton(app->tabs(), 0);
            QVERIFY(close);
            close->click();
        }
        QVERIFY(!central()->currentDocument);
        QVERIFY(app->tabsConsistent());

        if (library) {
            clickLibraryRow(way, file);
            QCOMPARE(prompts.messages.size(), 1);
            QCOMPARE(prompts.messages.first().title, QStringLiteral("No Document"));
            QCOMPARE(prompts.messages.first().text,
                     QStringLiteral("Open or create a document first: the library item \"%1\" was not inserted.")
                         .arg(file.name));
        } else {
            QVERIFY(!action(way)->isEnabled());
            QVERIFY(!button(way)->isEnabled());
            choose(way);
            QVERIFY(prompts.fileRequests.isEmpty());
            QVERIFY(prompts.messages.isEmpty());
        }
        QTest::qWait(50);
        QCOMPARE(app->tabs()->count(), 0);
        QVERIFY(central()->documents.isEmpty());

        // With a document again, the way brings its file in.
        app->menu()->newPlotAction->trigger();
        QVERIFY(central()->currentScene);
        if (library) {
            bringIn(way, file, prompts);
            QCOMPARE(imagesIn(central()->currentScene), 1);
        } else {
            QVERIFY(action(way)->isEnabled());
            QVERIFY(button(way)->isEnabled());
            // The dialog is asked for, and cancelled.
            choose(way);
            QCOMPARE(prompts.fileRequests.size(), 1);
        }
    }
};

VT_REGISTER_TEST(TestImportsWithoutDocument);
#include "tst_importsnodocument.moc"
