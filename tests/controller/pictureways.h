#pragma once
// The ways a picture comes into a document as the user brings it (Add Images, File > Open, a
// click on a Default, Custom or Mobile library item), in a shown main window, for the tests of
// the pictures that are refused.
#include "declaredpictures.h"
#include "libraryfixtures.h"
#include "libraryfill.h"
#include "promptrecorder.h"
#include "tst_controllerfixture.h"

#include "app/mainmenu.h"
#include "controller/importdispatch_svgimage.h"
#include "leftpanel/leftpanel.h"
#include "leftpanel/leftpanelcontroller.h"
#include "leftpanel/libraryheaderwidget.h"
#include "leftpanel/librarypanelcontroller.h"
#include "model/itemtypes.h"
#include "model/mv_imageitem.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qpushbutton.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <QUndoStack>

#include <memory>

namespace pictureways {

// The ways in, as the user takes them.
inline const QStringList ways{"Add Images", "File > Open", "Default library item", "Custom library item",
                       "Mobile library item"};

inline int imagesIn(const MV_QGraphicsScene *scene)
{
    int count = 0;
    for (QGraphicsItem *item : scene->items())
        if (item->type() == ItemType::Image)
            ++count;
    return count;
}

} // namespace pictureways

// A shown main window, and the ways into its document.
class PictureWays
{
protected:
    using Kind = picturetest::Kind;
    std::unique_ptr<ControllerFixture> app;

    void showWindow()
    {
        app.reset(new ControllerFixture);
        app->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->window.get()));
    }

    CentralWindowController *central() const { return app->central(); }
    LibraryHeaderWidget *libraryPage() const { return app->window->centralWidget->leftPanel->stackedWidget->libraryPage; }
    LibraryPanelController *library() const
    {
        return app->window->controller->leftPanelController->libraryPanelController;
    }

    // The file the way reads, holding `picture` as the way stores pictures; its name, and the
    // text of its row for the library ways.
    struct WayFile {
        QString path;
        QString name;
        QString row;
    };
    WayFile placeFile(const QString &way, const QByteArray &picture, Kind kind) const
    {
        return placeFile(way, picture, "photo." + picturetest::suffix(kind));
    }
    // `pictureName` names the picture file that Add Images reads.
    WayFile placeFile(const QString &way, const QByteArray &picture, const QString &pictureName) const
    {
        QDir dir(app->dir());
        WayFile file;
        QByteArray bytes = picturetest::libraryItemOfPicture(picture, QStringLiteral("photo"));
        if (way == QLatin1String("Add Images")) {
            file.name = pictureName;
            bytes = picture;
        } else if (way == QLatin1String("File > Open")) {
            file.name = QStringLiteral("photo.vtd");
            bytes = picturetest::documentOfPictures({picture}, {QStringLiteral("photo")});
        } else if (way == QLatin1String("Default library item")) {
            file.name = QStringLiteral("savedLibraryProperties/photo.vtdl");
            file.row = QStringLiteral("photo");
        } else if (way == QLatin1String("Custom library item")) {
            file.name = QStringLiteral("savedLibraryProperties/photo.vtl");
            file.row = QStringLiteral("photo");
        } else {
            file.name = QStringLiteral("savedMobileProperties/photo.vtml");
            file.row = QStringLiteral("photo.vtml");
        }
        dir.mkpath(QFileInfo(dir.filePath(file.name)).path());
        file.path = dir.filePath(file.name);
        file.name = QFileInfo(file.path).fileName();
        libtest::writeFile(file.path, bytes);
        return file;
    }

    // Brings the file in as the user does, and waits until the way has done with it.
    void bringIn(const QString &way, const WayFile &file, PromptRecorder &prompts)
    {
        if (way == QLatin1String("Add Images")) {
            QSignalSpy done(central()->svgImageImportDispatch, &SvgImageImportDispatch::imageImportFinished);
            prompts.fileAnswers << QStringList{file.path};
            app->menu()->addImageAction->trigger();
            QVERIFY(done.count() > 0 || done.wait(60000));
            return;
        }
        if (way == QLatin1String("File > Open")) {
            prompts.fileAnswers << QStringList{file.path};
            app->menu()->openAction->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(!central()->isOpening(), 60000);
            return;
        }
        QSignalSpy done(library(), &LibraryPanelController::insertionFinished);
        clickLibraryRow(way, file);
        QVERIFY(done.count() > 0 || done.wait(60000));
    }

    // Clicks the row of `file` in the library list of `way`, as the user does.
    void clickLibraryRow(const QString &way, const WayFile &file)
    {
        QTreeWidget *tree = showLibraryList(way);
        QVERIFY(libraryfill::waitForLists(library()));
        const QList<QTreeWidgetItem *> rows = tree->findItems(file.row, Qt::MatchExactly);
        QVERIFY2(rows.size() == 1, qPrintable(file.row));
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(rows.first()).center());
    }

    // Shows the library page with its Image items, the section of `way` open; its list.
    QTreeWidget *showLibraryList(const QString &way)
    {
        app->window->centralWidget->leftPanel->headerWidget->libraryTabBtn->click();
        LibraryHeaderWidget *page = libraryPage();
        if (!page->imageCheckBox->isChecked())
            page->imageCheckBox->click();
        ImageTitleGB *section = way.startsWith(QLatin1String("Default")) ? page->defaultTitleGB
                                : way.startsWith(QLatin1String("Custom")) ? page->customTitleGB
                                                                           : page->mobileTitleGB;
        section->hideBtn->setChecked(true);
        return way.startsWith(QLatin1String("Default")) ? static_cast<QTreeWidget *>(page->defaultTreeWidget)
               : way.startsWith(QLatin1String("Custom")) ? static_cast<QTreeWidget *>(page->customTreeWidget)
                                                          : static_cast<QTreeWidget *>(page->mobileTreeWidget);
    }

};
