// The library page in the whole main window: the lists fill from the library folders of the
// working directory, a click inserts with undo, Add to Library saves the selection, the Mobile
// list is searched, and custom items are deleted.
#include "../controller/tst_controllerfixture.h"
#include "promptrecorder.h"
#include "libraryfill.h"
#include "testregistry.h"

#include "app/mainwindowcontroller.h"
#include "leftpanel/graphicstreewidget.h"
#include "leftpanel/leftpanel.h"
#include "leftpanel/leftpanelcontroller.h"
#include "leftpanel/libraryheaderwidget.h"
#include "leftpanel/librarypanelcontroller.h"
#include "model/itemstream.h"
#include "model/libraryfiles.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_textitem.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/mv_qtoolbutton.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

namespace {

MV_DrawingItem *square(const QString &name, qreal x, qreal y)
{
    QPainterPath p;
    p.addRect(0, 0, 10, 10);
    return new MV_DrawingItem(p, name, QTransform::fromTranslate(x, y));
}

MV_ImageItem *picture(const QString &name, qreal x, qreal y)
{
    QImage image(30, 20, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    return new MV_ImageItem(image, name, QTransform::fromTranslate(x, y));
}

void writeSingle(const QString &path, MV_PlotObject *object, int cut = 0)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    writeItemRecord(s, object);
    delete object;
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes.left(bytes.size() - cut));
}

void writeCustom(const QString &path, const QList<MV_PlotObject *> &objects)
{
    QVERIFY(libraryfiles::writeCustomFile(path, objects));
    qDeleteAll(objects);
}

QStringList rowTexts(QTreeWidget *tree, bool visibleOnly = false)
{
    QStringList texts;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (!visibleOnly || !tree->topLevelItem(i)->isHidden())
            texts << tree->topLevelItem(i)->text(0);
    }
    return texts;
}

QTreeWidgetItem *rowNamed(QTreeWidget *tree, const QString &text)
{
    const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

QImage iconImage(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

QStringList undoTexts(QUndoStack *stack)
{
    QStringList texts;
    for (int i = 0; i < stack->count(); ++i)
        texts << stack->text(i);
    return texts;
}

} // namespace

class TestLibraryPage : public QObject
{
    Q_OBJECT
    std::unique_ptr<ControllerFixture> app;
    std::unique_ptr<PromptRecorder> prompts;

    LibraryHeaderWidget *page() const { return app->window->centralWidget->leftPanel->stackedWidget->libraryPage; }
    LibraryPanelController *controller() const
    {
        return app->window->controller->leftPanelController->libraryPanelController;
    }
    MV_QGraphicsScene *scene() const { return app->central()->currentScene; }
    QString dir(const QString &relative) const { return QDir(app->dir()).filePath(relative); }

    // Opens or closes a section, or chooses an item type, and waits for the lists it refills.
    void openSection(ImageTitleGB *bar, bool open = true)
    {
        bar->hideBtn->setChecked(open);
        QVERIFY(libraryfill::waitForLists(controller()));
    }
    void choose(QCheckBox *box)
    {
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        QVERIFY(libraryfill::waitForLists(controller()));
    }

    // Clicks the row and waits until its file has been read (in the background) and inserted.
    void clickRow(QTreeWidget *tree, const QString &text)
    {
        QTreeWidgetItem *row = rowNamed(tree, text);
        QVERIFY2(row, qPrintable(text));
        QSignalSpy inserted(controller(), &LibraryPanelController::insertionFinished);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(row).center());
        QVERIFY(inserted.count() > 0 || inserted.wait(20000));
    }

    // Library folders with a few items of each kind, and one damaged file of each kind.
    void makeLibraries()
    {
        QVERIFY(QDir(app->dir()).mkpath("savedLibraryProperties"));
        QVERIFY(QDir(app->dir()).mkpath("savedMobileProperties"));
        writeSingle(dir("savedLibraryProperties/Star.vtdl"), square("Star", 40, 50));
        writeSingle(dir("savedLibraryProperties/photo.vtdl"), picture("Photo", 5, 5));
        writeSingle(dir("savedLibraryProperties/broken.vtdl"), square("Broken", 0, 0), 8);
        writeCustom(dir("savedLibraryProperties/three.vtl"),
                    {square("one", 0, 0), new MV_TextItem("two", "two", QTransform()),
                     new MV_GroupItem({square("g1", 0, 0), square("g2", 20, 0)}, "three", QTransform())});
        writeCustom(dir("savedLibraryProperties/mixed.vtl"), {square("m1", 0, 0), picture("m2", 0, 0)});
        writeSingle(dir("savedLibraryProperties/single.vtl"), square("old form", 0, 0));
        writeSingle(dir("savedLibraryProperties/bad.vtl"), square("bad", 0, 0), 3);
        writeSingle(dir("savedMobileProperties/Cat.vtml"),
                    new MV_GroupItem({square("ear", 0, 0), square("ear", 12, 0)}, "Cat", QTransform::fromTranslate(7, 9)));
        writeSingle(dir("savedMobileProperties/dog.vtml"), square("Dog", 1, 1));
        writeSingle(dir("savedMobileProperties/Bird.vtml"), square("Bird", 1, 1), 10);
    }

private slots:
    void init()
    {
        app.reset(new ControllerFixture);
        prompts.reset(new PromptRecorder);
        app->window->show();
        app->window->centralWidget->leftPanel->headerWidget->libraryTabBtn->click();
        makeLibraries();
    }
    void cleanup()
    {
        prompts.reset();
        app.reset();
    }

    void pageStartsCollapsedWithNoItemTypeChosen()
    {
        LibraryHeaderWidget *p = page();
        for (QTreeWidget *tree : {static_cast<QTreeWidget *>(p->defaultTreeWidget),
                                  static_cast<QTreeWidget *>(p->customTreeWidget),
                                  static_cast<QTreeWidget *>(p->mobileTreeWidget)})
            QVERIFY(tree->isHidden());
        QVERIFY(!p->vectorCheckBox->isChecked() && !p->imageCheckBox->isChecked());
        for (ImageTitleGB *bar : {p->defaultTitleGB, p->customTitleGB, p->mobileTitleGB}) {
            QVERIFY(bar->deleteBtn->isHidden());
            QCOMPARE(bar->libraryBtn->objectName(), QStringLiteral("addToLibrary"));
            QCOMPARE(bar->height(), 36);
        }
        QCOMPARE(p->defaultTitleGB->libraryBtn->text(), QStringLiteral("Download Library"));
        QCOMPARE(p->mobileTitleGB->libraryBtn->text(), QStringLiteral("Download Library"));
        QCOMPARE(p->customTitleGB->libraryBtn->text(), QStringLiteral("Add to Library"));
        // The search field stays usable while the Mobile list is collapsed.
        QVERIFY(p->searchEdit->isVisible());

        // Each section opens alone and keeps its state while another one moves.
        openSection(p->customTitleGB);
        QVERIFY(p->customTreeWidget->isVisible());
        QVERIFY(p->defaultTreeWidget->isHidden() && p->mobileTreeWidget->isHidden());
        openSection(p->defaultTitleGB);
        openSection(p->customTitleGB, false);
        QVERIFY(p->defaultTreeWidget->isVisible() && p->customTreeWidget->isHidden());

        // The two item types exclude each other; clicking the checked one keeps it.
        choose(p->vectorCheckBox);
        choose(p->vectorCheckBox);
        QVERIFY(p->vectorCheckBox->isChecked());
        QCOMPARE(controller()->listItemToShow, 1);
        choose(p->imageCheckBox);
        QVERIFY(p->imageCheckBox->isChecked() && !p->vectorCheckBox->isChecked());
        QCOMPARE(controller()->listItemToShow, 2);
    }

    void listsFillByItemType_data()
    {
        QTest::addColumn<bool>("image");
        QTest::addColumn<QStringList>("defaults");
        QTest::addColumn<QStringList>("customs");
        QTest::newRow("vector") << false << QStringList{"Star"}
                                << QStringList{"mixed", "single", "three (3 items)"};
        QTest::newRow("image") << true << QStringList{"Photo"} << QStringList{"mixed"};
    }

    void listsFillByItemType()
    {
        QFETCH(bool, image);
        QFETCH(QStringList, defaults);
        QFETCH(QStringList, customs);
        LibraryHeaderWidget *p = page();
        // Before an item type is chosen the lists stay empty and the Mobile list asks for one.
        openSection(p->defaultTitleGB);
        openSection(p->customTitleGB);
        QVERIFY(rowTexts(p->defaultTreeWidget).isEmpty() && rowTexts(p->customTreeWidget).isEmpty());
        openSection(p->mobileTitleGB);
        QCOMPARE(prompts->messages.size(), 1);
        QCOMPARE(prompts->messages.first().title, QStringLiteral("Error"));
        QCOMPARE(prompts->messages.first().text, QStringLiteral("List item to show is not specified."));
        QVERIFY(rowTexts(p->mobileTreeWidget).isEmpty());

        choose(image ? p->imageCheckBox : p->vectorCheckBox);
        QCOMPARE(rowTexts(p->defaultTreeWidget), defaults);
        QCOMPARE(rowTexts(p->customTreeWidget), customs);
        // The Mobile list shows every file by name, whatever the item type, without reading it.
        QCOMPARE(rowTexts(p->mobileTreeWidget), (QStringList{"Bird.vtml", "Cat.vtml", "dog.vtml"}));
        QCOMPARE(prompts->messages.size(), 1);

        // Rows keep the absolute path of the file that was listed.
        const int role = p->mobileTreeWidget->pathRole;
        QCOMPARE(rowNamed(p->mobileTreeWidget, "Cat.vtml")->data(0, role).toString(),
                 dir("savedMobileProperties/Cat.vtml"));
        QCOMPARE(p->defaultTreeWidget->topLevelItem(0)->data(0, role).toString(),
                 dir(image ? "savedLibraryProperties/photo.vtdl" : "savedLibraryProperties/Star.vtdl"));
    }

    // The lists read their files in a worker: a section opens at once, empty, and its rows come
    // as their files are read, the pictures of large images as their rows in the layers tree
    // show them. A refill while the last one still reads (another item type chosen) lists only
    // what the last one reads.
    void listsFillInTheBackground()
    {
        LibraryHeaderWidget *p = page();
        // Three photographs of 12 megapixels, each of its own pixels.
        QList<QImage> photos;
        for (int n = 0; n < 3; ++n) {
            QImage photo(4000, 3000, QImage::Format_Grayscale8);
            for (int y = 0; y < photo.height(); ++y) {
                uchar *line = photo.scanLine(y);
                for (int x = 0; x < photo.width(); ++x)
                    line[x] = uchar((x / (4 + n) + y / 7) & 0xff);
            }
            photos << photo;
            writeSingle(dir(QStringLiteral("savedLibraryProperties/large%1.vtdl").arg(n)),
                        new MV_ImageItem(photo, QStringLiteral("Large %1").arg(n), QTransform()));
        }
        choose(p->imageCheckBox);
        DefaultTreeWidget *list = p->defaultTreeWidget;
        p->defaultTitleGB->hideBtn->setChecked(true);
        QVERIFY(list->isVisible());
        QVERIFY(controller()->isFillingLists());
        QVERIFY(libraryfill::waitForLists(controller()));
        QCOMPARE(rowTexts(list), (QStringList{"Large 0", "Large 1", "Large 2", "Photo"}));
        // Each picture as the layers tree shows an image selected, fitted to 100 pixels.
        for (int n = 0; n < 3; ++n) {
            MV_ImageItem shown(photos.at(n), QStringLiteral("shown"), QTransform());
            const QImage expected = shown.selectedThumbnail()
                                        .scaled(100, 100, Qt::KeepAspectRatio, Qt::FastTransformation)
                                        .toImage()
                                        .convertToFormat(QImage::Format_ARGB32);
            const QIcon icon = list->topLevelItem(n)->icon(0);
            QCOMPARE(icon.availableSizes(), QList<QSize>{expected.size()});
            QCOMPARE(icon.pixmap(expected.size()).toImage().convertToFormat(QImage::Format_ARGB32), expected);
            QCOMPARE(list->topLevelItem(n)->data(0, list->pathRole).toString(),
                     dir(QStringLiteral("savedLibraryProperties/large%1.vtdl").arg(n)));
        }

        // Vector chosen while the images are read, then Image again while the drawings are.
        openSection(p->customTitleGB);
        for (QCheckBox *box : {p->vectorCheckBox, p->imageCheckBox, p->vectorCheckBox}) {
            p->vectorCheckBox->setChecked(false);
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        }
        QVERIFY(libraryfill::waitForLists(controller()));
        QCOMPARE(rowTexts(list), QStringList{"Star"});
        QCOMPARE(rowTexts(p->customTreeWidget), (QStringList{"mixed", "single", "three (3 items)"}));
        choose(p->imageCheckBox);
        choose(p->vectorCheckBox);
        QTest::mouseClick(p->imageCheckBox, Qt::LeftButton, {}, QPoint(5, p->imageCheckBox->height() / 2));
        QVERIFY(libraryfill::waitForLists(controller()));
        QCOMPARE(rowTexts(list), (QStringList{"Large 0", "Large 1", "Large 2", "Photo"}));
        QCOMPARE(rowTexts(p->customTreeWidget), QStringList{"mixed"});
    }

    void rowIconsFollowTheThemeWord()
    {
        LibraryHeaderWidget *p = page();
        choose(p->vectorCheckBox);
        const QString light = ":/leftPanel_light/vectorType.svg";
        const QString dark = ":/leftPanel_dark/vectorType.svg";
        const struct {
            QString theme, defaultIcon, customIcon, mobileIcon;
        } cases[] = {{"White", light, light, light}, {"Black", dark, dark, dark}, {"Grey", QString(), dark, QString()}};
        auto expected = [](const QString &path, bool scaled) {
            QPixmap pixmap(path);
            if (scaled && !pixmap.isNull())
                pixmap = pixmap.scaled(100, 100, Qt::KeepAspectRatio, Qt::FastTransformation);
            return iconImage(QIcon(pixmap));
        };
        for (const auto &c : cases) {
            app->window->controller->themeSelection = c.theme;
            // Each opening refills the list with the icons of the theme word of that moment.
            for (ImageTitleGB *bar : {p->defaultTitleGB, p->customTitleGB, p->mobileTitleGB}) {
                openSection(bar, false);
                openSection(bar);
            }
            QCOMPARE(iconImage(rowNamed(p->defaultTreeWidget, "Star")->icon(0)), expected(c.defaultIcon, true));
            QCOMPARE(iconImage(rowNamed(p->customTreeWidget, "single")->icon(0)), expected(c.customIcon, true));
            QCOMPARE(iconImage(rowNamed(p->mobileTreeWidget, "dog.vtml")->icon(0)), expected(c.mobileIcon, false));
        }
        QVERIFY(!iconImage(rowNamed(p->customTreeWidget, "single")->icon(0)).isNull());
    }

    void clickedItemsAreInsertedWithUndo()
    {
        LibraryHeaderWidget *p = page();
        choose(p->vectorCheckBox);
        openSection(p->defaultTitleGB);
        openSection(p->customTitleGB);
        openSection(p->mobileTitleGB);
        QUndoStack *undo = scene()->undoStack;

        clickRow(p->defaultTreeWidget, "Star");
        clickRow(p->defaultTreeWidget, "Star");
        clickRow(p->mobileTreeWidget, "Cat.vtml");
        QCOMPARE(undoTexts(undo), (QStringList{"Add Drawing", "Add Drawing", "Add Group"}));
        // Each lands where it was saved, at the end of the layers tree, and nothing is selected.
        GraphicsTreeWidget *tree = scene()->layersTree;
        QCOMPARE(tree->topLevelItemCount(), 3);
        auto *star = static_cast<MV_TreeItem *>(tree->topLevelItem(1))->plotObject;
        QCOMPARE(star->name, QStringLiteral("Star"));
        QCOMPARE(star->sceneBoundingRect().topLeft(), QPointF(40, 50));
        QCOMPARE(static_cast<MV_TreeItem *>(tree->topLevelItem(2))->plotObject->name, QStringLiteral("Cat"));
        QVERIFY(scene()->selectionList.isEmpty());

        // A custom item of three objects: three steps, and one undo takes back only the last.
        QVERIFY(p->customTitleGB->deleteBtn->isHidden());
        clickRow(p->customTreeWidget, "three (3 items)");
        QVERIFY(!p->customTitleGB->deleteBtn->isHidden());
        QCOMPARE(undoTexts(undo).mid(3), (QStringList{"Add Drawing", "Add Text", "Add Group"}));
        undo->undo();
        QCOMPARE(tree->topLevelItemCount(), 5);

        // A custom row inserts all of its objects whatever item type is chosen.
        choose(p->imageCheckBox);
        choose(p->vectorCheckBox);
        clickRow(p->customTreeWidget, "mixed");
        QCOMPARE(undoTexts(undo).mid(undo->index() - 2, 2), (QStringList{"Add Drawing", "Add Image"}));
    }

    void damagedItemInsertsNothing()
    {
        LibraryHeaderWidget *p = page();
        choose(p->vectorCheckBox);
        openSection(p->mobileTitleGB);
        // Listed without being read, but its record ends early.
        clickRow(p->mobileTreeWidget, "Bird.vtml");
        QCOMPARE(scene()->undoStack->count(), 0);
        QCOMPARE(scene()->layersTree->topLevelItemCount(), 0);
    }

    void selectionIsSavedToTheCustomLibrary()
    {
        LibraryHeaderWidget *p = page();
        MV_DrawingItem *a = app->addRect(QRectF(0, 0, 5, 5), "a");
        MV_DrawingItem *b = app->addRect(QRectF(10, 0, 5, 5), "b");
        const int steps = scene()->undoStack->count();
        scene()->selectItems({a, b});
        prompts->textAnswers << "Pair";
        p->customTitleGB->libraryBtn->click();
        QCOMPARE(prompts->textRequests.size(), 1);
        QCOMPARE(prompts->textRequests.first().title, QStringLiteral("Save Library Items"));
        QCOMPARE(prompts->textRequests.first().label, QStringLiteral("Enter a name for 2 library items:"));
        const libraryfiles::ReadResult saved =
            libraryfiles::readCustomFile(dir("savedLibraryProperties/Pair.vtl"), libraryfiles::AnyKind);
        QVERIFY(saved.countForm);
        QCOMPARE(saved.objects.size(), 2);
        qDeleteAll(saved.objects);
        QCOMPARE(rowTexts(p->customTreeWidget), QStringList{"Pair (2 items)"});
        QCOMPARE(p->customTreeWidget->topLevelItem(0)->data(0, p->customTreeWidget->pathRole).toString(),
                 QStringLiteral("savedLibraryProperties/Pair.vtl"));
        QCOMPARE(scene()->undoStack->count(), steps);
        QVERIFY(libraryfill::waitForLists(controller()));
        QCOMPARE(rowTexts(p->customTreeWidget), (QStringList{"mixed", "Pair (2 items)", "single", "three (3 items)"}));

        // One image, with drawings shown: Image is chosen. Named without a count, its icon a
        // full-size rendering until the list has read its file, then its thumbnail.
        MV_ImageItem *image = picture("pic", 0, 0);
        scene()->addPlotObject(image);
        scene()->clearSelectedItems();
        scene()->selectItems({image});
        prompts->textAnswers << "Solo";
        p->customTitleGB->libraryBtn->click();
        QCOMPARE(prompts->textRequests.last().title, QStringLiteral("Save Library Item"));
        QCOMPARE(prompts->textRequests.last().label, QStringLiteral("Enter a name for the library item:"));
        QVERIFY(p->imageCheckBox->isChecked());
        QTreeWidgetItem *solo = rowNamed(p->customTreeWidget, "Solo");
        QVERIFY(solo);
        QCOMPARE(solo->icon(0).availableSizes(), QList<QSize>{QSize(30, 20)});
        QVERIFY(libraryfill::waitForLists(controller()));
        QCOMPARE(rowTexts(p->customTreeWidget), (QStringList{"mixed", "Solo"}));
        solo = rowNamed(p->customTreeWidget, "Solo");
        QCOMPARE(solo->icon(0).availableSizes(), QList<QSize>{QSize(100, 66)});
    }

    // After an item is added, the Custom list shows what choosing the item's type shows: every
    // saved item of that type, the new one among them, each under the name it was saved under.
    // With no type chosen, or the other one, the item's type is chosen; a collapsed section opens.
    // The new item shows at once, before the list has read its files.
    void addedItemIsListedAmongTheEarlierOnes_data()
    {
        QTest::addColumn<QString>("itemType");
        QTest::addColumn<bool>("open");
        QTest::newRow("none chosen, collapsed") << "" << false;
        QTest::newRow("none chosen, open") << "" << true;
        QTest::newRow("Vector, collapsed") << "Vector" << false;
        QTest::newRow("Vector, open") << "Vector" << true;
        QTest::newRow("Image, collapsed") << "Image" << false;
        QTest::newRow("Image, open") << "Image" << true;
    }
    void addedItemIsListedAmongTheEarlierOnes()
    {
        QFETCH(QString, itemType);
        QFETCH(bool, open);
        LibraryHeaderWidget *p = page();
        CustomTreeWidget *list = p->customTreeWidget;
        if (!itemType.isEmpty())
            choose(itemType == "Vector" ? p->vectorCheckBox : p->imageCheckBox);
        if (open) {
            QTest::mouseClick(p->customTitleGB->hideBtn, Qt::LeftButton);
            QVERIFY(libraryfill::waitForLists(controller()));
        }
        QCOMPARE(list->isVisible(), open);
        scene()->selectItems({app->addRect(QRectF(0, 0, 5, 5), "a")});
        prompts->textAnswers << "Mine";
        QTest::mouseClick(p->customTitleGB->libraryBtn, Qt::LeftButton);

        QVERIFY(p->customTitleGB->hideBtn->isChecked());
        QVERIFY(list->isVisible());
        QVERIFY(p->vectorCheckBox->isChecked());
        QVERIFY(!p->imageCheckBox->isChecked());
        QCOMPARE(controller()->listItemToShow, int(libraryfiles::VectorKind));
        const QString saved = QFileInfo(dir("savedLibraryProperties/Mine.vtl")).absoluteFilePath();
        auto rowOfSaved = [&]() -> QTreeWidgetItem * {
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                if (QFileInfo(list->topLevelItem(i)->data(0, list->pathRole).toString()).absoluteFilePath() == saved)
                    return list->topLevelItem(i);
            return nullptr;
        };
        QVERIFY(rowOfSaved());
        QCOMPARE(rowOfSaved()->text(0), QStringLiteral("Mine"));
        QVERIFY(libraryfill::waitForLists(controller()));
        QCOMPARE(rowTexts(list), (QStringList{"Mine", "mixed", "single", "three (3 items)"}));
        QTreeWidgetItem *row = rowOfSaved();
        QVERIFY(row);
        QCOMPARE(row->text(0), QStringLiteral("Mine"));
        // Within the list's shown part.
        QVERIFY(list->viewport()->rect().contains(list->visualItemRect(row)));
        QVERIFY(prompts->messages.isEmpty());
    }

    void refusedOrCancelledSavesWriteNothing()
    {
        MV_DrawingItem *a = app->addRect(QRectF(0, 0, 5, 5), "a");
        scene()->selectItems({a});
        const QStringList filesBefore = QDir(app->dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        const QStringList libraryBefore = QDir(dir("savedLibraryProperties")).entryList(QDir::Files);
        // Cancel, then names that would reach another folder.
        const QList<QStringList> answers{{}, {"../escaped"}, {"..\\escaped"}, {".."}, {"."}};
        for (const QStringList &answer : answers) {
            prompts->textAnswers = answer;
            page()->customTitleGB->libraryBtn->click();
            QCOMPARE(QDir(app->dir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), filesBefore);
            QCOMPARE(QDir(dir("savedLibraryProperties")).entryList(QDir::Files), libraryBefore);
            QVERIFY(rowTexts(page()->customTreeWidget).isEmpty());
        }
        QCOMPARE(prompts->textRequests.size(), answers.size());
        // Each refused name is told to the user; a cancel is not.
        QCOMPARE(prompts->messages.size(), answers.size() - 1);
        QVERIFY(prompts->sawText(QStringLiteral("Could not save library item ../escaped")));
    }

    // On a first start no library folder exists yet: the first save makes it. A save that
    // still cannot be written is told to the user, not only to the log.
    void customSaveOnAFreshStartKeepsTheItemOrSaysWhy()
    {
        LibraryHeaderWidget *p = page();
        QVERIFY(QDir(dir("savedLibraryProperties")).removeRecursively());
        MV_DrawingItem *a = app->addRect(QRectF(0, 0, 5, 5), "Circle");
        scene()->selectItems({a});
        prompts->textAnswers << "MyCircle";
        p->customTitleGB->libraryBtn->click();
        QVERIFY(prompts->messages.isEmpty());
        const libraryfiles::ReadResult saved =
            libraryfiles::readCustomFile(dir("savedLibraryProperties/MyCircle.vtl"), libraryfiles::AnyKind);
        QCOMPARE(saved.objects.size(), 1);
        qDeleteAll(saved.objects);
        QCOMPARE(rowTexts(p->customTreeWidget), QStringList{"MyCircle"});

        // A file where the folder belongs: nothing can be written there.
        QVERIFY(QDir(dir("savedLibraryProperties")).removeRecursively());
        QFile blocker(dir("savedLibraryProperties"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        prompts->textAnswers << "Other";
        p->customTitleGB->libraryBtn->click();
        QCOMPARE(prompts->messages.size(), 1);
        const Prompt::Message told = prompts->messages.first();
        QCOMPARE(told.icon, QMessageBox::Warning);
        QVERIFY2(told.text.startsWith(QStringLiteral("Could not save library item Other")), qPrintable(told.text));
        QCOMPARE(rowTexts(p->customTreeWidget), QStringList{"MyCircle"});
    }

    void nothingSelectedAsksForNoName()
    {
        page()->customTitleGB->libraryBtn->click();
        QVERIFY(prompts->textRequests.isEmpty());
    }

    void searchFiltersTheMobileList()
    {
        LibraryHeaderWidget *p = page();
        QVERIFY(writeFile("savedMobileProperties/Catalog.vtml"));
        choose(p->vectorCheckBox);
        openSection(p->mobileTitleGB);
        p->searchEdit->setText("CA");
        QCOMPARE(rowTexts(p->mobileTreeWidget, true), (QStringList{"Cat.vtml", "Catalog.vtml"}));
        p->searchEdit->setText("og");
        QCOMPARE(rowTexts(p->mobileTreeWidget, true), (QStringList{"Catalog.vtml", "dog.vtml"}));
        // A refill shows every row again although the search text stays.
        openSection(p->mobileTitleGB, false);
        QCOMPARE(rowTexts(p->mobileTreeWidget, true).size(), 4);
        p->searchEdit->clear();
        QCOMPARE(rowTexts(p->mobileTreeWidget, true).size(), 4);
        // The other lists are not searched.
        openSection(p->defaultTitleGB);
        p->searchEdit->setText("zzz");
        QCOMPARE(rowTexts(p->defaultTreeWidget, true), QStringList{"Star"});
    }

    void deleteRemovesTheCustomFile()
    {
        LibraryHeaderWidget *p = page();
        choose(p->vectorCheckBox);
        openSection(p->customTitleGB);
        clickRow(p->customTreeWidget, "single");
        p->customTitleGB->deleteBtn->click();
        QVERIFY(!QFile::exists(dir("savedLibraryProperties/single.vtl")));
        QCOMPARE(rowTexts(p->customTreeWidget), (QStringList{"mixed", "three (3 items)"}));
        // A file already gone: only the row goes.
        QVERIFY(QFile::remove(dir("savedLibraryProperties/mixed.vtl")));
        p->customTreeWidget->setCurrentItem(rowNamed(p->customTreeWidget, "mixed"));
        p->customTitleGB->deleteBtn->click();
        QCOMPARE(rowTexts(p->customTreeWidget), QStringList{"three (3 items)"});
        QVERIFY(QFile::exists(dir("savedLibraryProperties/three.vtl")));
    }

    void mobileListIsRebuiltOnlyWhenItsFolderChanged()
    {
        LibraryHeaderWidget *p = page();
        choose(p->vectorCheckBox);
        openSection(p->mobileTitleGB);
        // Only the unused loader marks the list as loaded; until then every refill rebuilds.
        delete p->mobileTreeWidget->takeTopLevelItem(0);
        openSection(p->mobileTitleGB, false);
        QCOMPARE(p->mobileTreeWidget->topLevelItemCount(), 3);
        controller()->onFileLoaded();
        delete p->mobileTreeWidget->takeTopLevelItem(0);
        openSection(p->mobileTitleGB);
        QCOMPARE(p->mobileTreeWidget->topLevelItemCount(), 2);
        QVERIFY(QFile::remove(dir("savedMobileProperties/dog.vtml")));
        openSection(p->mobileTitleGB, false);
        QCOMPARE(rowTexts(p->mobileTreeWidget), (QStringList{"Bird.vtml", "Cat.vtml"}));
        QCOMPARE(controller()->mobileFileTimes.keys(), (QStringList{"Bird.vtml", "Cat.vtml"}));
    }

    void unusedLoaderMakesItsRowsInTheGuiThread()
    {
        FileLoaderThread loader(controller(), {"dog.vtml", "Bird.vtml", "Cat.vtml"}, 1);
        QSignalSpy loaded(&loader, &FileLoaderThread::filesLoaded);
        loader.start();
        QTRY_COMPARE(loaded.count(), 1);
        // Base names of the files that read; the damaged one is left out.
        QCOMPARE(rowTexts(page()->mobileTreeWidget), (QStringList{"dog", "Cat"}));
        QCOMPARE(currentTimestamp().size(), 17);
    }

    void screenshot()
    {
        LibraryHeaderWidget *p = page();
        choose(p->imageCheckBox);
        choose(p->vectorCheckBox);
        openSection(p->defaultTitleGB);
        openSection(p->customTitleGB);
        openSection(p->mobileTitleGB);
        app->window->resize(1400, 900);
        for (const QString theme : {"White", "Black"}) {
            app->window->controller->themeSelectionChanged(theme);
            // The theme reaches the bars and their buttons.
            const QString folder = theme == "White" ? ":/leftPanel_light/" : ":/leftPanel_dark/";
            for (ImageTitleGB *bar : {p->defaultTitleGB, p->customTitleGB, p->mobileTitleGB})
                QVERIFY(bar->styleSheet().contains(theme == "White" ? "#99D8FF" : "#4F4F4F"));
            QCOMPARE(iconImage(p->mobileTitleGB->libraryBtn->icon()), iconImage(QIcon(folder + "downloadIcon.svg")));
            QCOMPARE(iconImage(p->customTitleGB->libraryBtn->icon()), iconImage(QIcon(folder + "addToLib.svg")));
            QCOMPARE(iconImage(p->customTitleGB->deleteBtn->icon()), iconImage(QIcon(folder + "deleteIcon.svg")));
            // The rows take their icons from the theme word when the lists fill.
            openSection(p->customTitleGB, false);
            openSection(p->customTitleGB);
            QTest::qWait(50);
            QVERIFY(app->window->centralWidget->leftPanel->grab().save(
                vt::testOutputDir() + "/library_page_" + theme + ".png"));
        }
    }

private:
    bool writeFile(const QString &relative)
    {
        QFile f(dir(relative));
        return f.open(QIODevice::WriteOnly);
    }
};

VT_REGISTER_TEST(TestLibraryPage);
#include "tst_librarypage.moc"
