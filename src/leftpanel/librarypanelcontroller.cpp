/*
 * Fills the three library lists, inserts a clicked item into the current document, and saves,
 * deletes and downloads library items. Default and Custom files are read in the listReaders pool
 * and their rows are added in the GUI thread as results arrive; the Mobile list shows file names
 * without opening the files. A click takes the path from the row, reads the file in the background
 * and adds its objects to the scene that was current at the click. The item type chosen in the
 * type boxes, listItemToShow, steers what the Default and Custom lists show.
 */
#include "leftpanel/librarypanelcontroller.h"

#include "app/maincentralwidget.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "app/prompt.h"
#include "controller/centralwindowcontroller.h"
#include "controller/jobprompts.h"
#include "leftpanel/leftpanel.h"
#include "leftpanel/leftpanelcontroller.h"
#include "leftpanel/libraryheaderwidget.h"
#include "model/documentloader.h"
#include "model/documentpictures.h"
#include "model/itemfactory.h"
#include "model/itemstream.h"
#include "model/itemtypes.h"
#include "model/libraryfiles.h"
#include "model/mv_imageitem.h"
#include "model/mv_plotobject.h"
#include "model/mv_qgraphicsscene.h"
#include "widgets/mv_qpushbutton.h"
#include "platform/memorybudget.h"
#include "widgets/mv_qtoolbutton.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureInterface>
#include <QFutureWatcher>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <QtConcurrent>

using libraryfiles::ReadResult;

namespace {

// Default and Custom items share the first folder and are told apart by extension, "*.vtdl" and
// "*.vtl". Both names are relative, so the lists depend on the working directory.
const char *const kLibraryFolder = "savedLibraryProperties";
const char *const kMobileFolder = "savedMobileProperties";

// The files of a library folder of the working directory, sorted by name ignoring case.
QStringList libraryFileNames(const char *folder, const char *pattern)
{
    // A folder that does not exist gives an empty list, so nothing needs to check for it before
    // the first download or save.
    return QDir(QString::fromLatin1(folder))
        .entryList({QString::fromLatin1(pattern)}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

QString absoluteLibraryPath(const char *folder, const QString &fileName)
{
    return QDir(QString::fromLatin1(folder)).absoluteFilePath(fileName);
}

// The first row of the list from `from` on that stands for the file at `path`; -1 for none.
int rowOfFile(const QTreeWidget *tree, int pathRole, const QString &path, int from = 0)
{
    // Both paths are made absolute before they are compared, so a relative and an absolute
    // spelling of one file match.
    const QString file = QFileInfo(path).absoluteFilePath();
    for (int i = from; i < tree->topLevelItemCount(); ++i) {
        if (QFileInfo(tree->topLevelItem(i)->data(0, pathRole).toString()).absoluteFilePath() == file)
            return i;
    }
    return -1;
}

// Whether a row of the list stands for the file at `path`.
bool listsFile(const QTreeWidget *tree, int pathRole, const QString &path)
{
    return rowOfFile(tree, pathRole, path) >= 0;
}

// The text of a Custom row: the name the item was saved under (its file's name without the
// extension), with the number of items of the type chosen when there are several.
QString customRowText(const QString &fileName, int items)
{
    // Only the last extension is cut: "a.b.vtl" with one item reads "a.b", and with three items
    // "a.b (3 items)".
    const QString name = QFileInfo(fileName).completeBaseName();
    return items == 1 ? name : QStringLiteral("%1 (%2 items)").arg(name).arg(items);
}

// A picture (QImage or QPixmap) scaled to fit 100 pixels, as the lists show it.
template<typename Picture>
Picture fitInto100(const Picture &picture)
{
    // The aspect ratio is kept and small pictures grow: 400 by 200 becomes 100 by 50, and so does
    // 20 by 10. A null picture is returned as it is.
    return picture.isNull() ? picture : picture.scaled(100, 100, Qt::KeepAspectRatio, Qt::FastTransformation);
}

// The object drawn with its children at its own size, for the row of a new custom item.
QPixmap renderedObject(MV_PlotObject *object)
{
    const QRectF bounds = object->boundingRect();
    QPixmap pixmap(qRound(bounds.width()), qRound(bounds.height()));
    // An object with no width or height gives a null pixmap, on which a painter could not start.
    if (pixmap.isNull())
        return pixmap;
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing, true);
    // Moves the object's top left corner to the pixmap's origin. Bounds that start at (-5, -5) are
    // shifted by (5, 5); without this the part at negative coordinates would be cut off.
    painter.translate(-bounds.topLeft());
    QStyleOptionGraphicsItem option;
    MV_PlotObject::paintItemAndChildren(object, &painter, &option);
    return pixmap;
}

} // namespace

// The library page must already exist, because the message boxes take it as parent and
// setupConnections reads its widgets. The box for the Default download is made in
// setupConnections.
LibraryPanelController::LibraryPanelController(LeftPanelController *parent)
    : QObject(parent)
    , leftPanelController(parent)
    , libraryHeader(parent->leftPanel->stackedWidget->libraryPage)
    , mainWindow(parent->mainWindow)
{
    // The Default and the Custom list fill side by side.
    listReaders.setMaxThreadCount(2);
    mobileDownloadBox = makeDownloadBox("Mobile Skin Download ", SLOT(mobCancelDownload()));
    setupConnections();
}

LibraryPanelController::~LibraryPanelController()
{
    // The lists' readers stop after the file they read (the pool waits for them as it goes).
    for (ListFill *fill : {&defaultFill, &customFill}) {
        // The reading loop asks for the cancel between two files, so the wait is at most for the
        // files being read now.
        if (fill->watcher)
            fill->watcher->cancel();
    }
    // A download under way ends with the program; its unfinished archive goes with its worker.
    // The thread object goes at once: its own release would wait for an event loop.
    for (QThread *thread : {defaultDownloadThread, mobileDownloadThread}) {
        if (!thread)
            continue;
        // quit ends the thread's event loop once the running slot returns, and wait blocks until
        // then. Deleting a QThread that still runs would end the program with a fatal error.
        thread->quit();
        thread->wait();
        delete thread;
    }
}

// Makes a box whose single button is Cancel, so a click on it runs cancelSlot. The slot comes as a
// SLOT() string and is looked up by name in this object at run time; a misspelt name shows up as a
// warning and not as a build error. The box is not modal, so the program stays usable during a
// download.
QMessageBox *LibraryPanelController::makeDownloadBox(const QString &title, const char *cancelSlot)
{
    auto *box = new QMessageBox(libraryHeader);
    box->setWindowTitle(title);
    box->setIcon(QMessageBox::NoIcon);
    box->setStandardButtons(QMessageBox::Cancel);
    box->setDefaultButton(QMessageBox::Cancel);
    box->setWindowModality(Qt::NonModal);
    connect(box, SIGNAL(buttonClicked(QAbstractButton *)), this, cancelSlot);
    return box;
}

void LibraryPanelController::setupConnections()
{
    defaultDownloadBox = makeDownloadBox("Default Library Download", SLOT(defLibCancelDownload()));
    LibraryHeaderWidget *page = libraryHeader;

    // Qt runs the slots of one signal in the order they were connected, and the hide buttons below
    // rely on that.
    connect(page->defaultTreeWidget, SIGNAL(clicked(QModelIndex)), this, SLOT(defaultListItemClicked(QModelIndex)));
    connect(page->customTreeWidget, SIGNAL(clicked(QModelIndex)), this, SLOT(customListItemClicked(QModelIndex)));
    connect(page->mobileTreeWidget, SIGNAL(clicked(QModelIndex)), this, SLOT(mobileListItemClicked(QModelIndex)));

    // The list is shown or hidden first, then refilled (when it opens and when it closes).
    connect(page->defaultTitleGB->hideBtn, SIGNAL(toggled(bool)), page, SLOT(toggleImgTreeWidgetVisibility()));
    connect(page->defaultTitleGB->hideBtn, SIGNAL(toggled(bool)), this, SLOT(showDefaultListinPanel()));
    connect(page->customTitleGB->hideBtn, SIGNAL(toggled(bool)), page, SLOT(toggleImgTreeWidgetVisibility()));
    connect(page->customTitleGB->hideBtn, SIGNAL(toggled(bool)), this, SLOT(showCustomtListinPanel()));
    connect(page->mobileTitleGB->hideBtn, SIGNAL(toggled(bool)), page, SLOT(toggleImgTreeWidgetVisibility()));
    connect(page->mobileTitleGB->hideBtn, SIGNAL(toggled(bool)), this, SLOT(showMobileListinPanel()));

    connect(page->customTitleGB->libraryBtn, &QToolButton::clicked, this, &LibraryPanelController::onAddLibraryBtnClicked);
    connect(page->defaultTitleGB->libraryBtn, &QToolButton::clicked, this, &LibraryPanelController::startDefaultLibThread);
    connect(page->mobileTitleGB->libraryBtn, &QToolButton::clicked, this, &LibraryPanelController::startMobileLibThread);
    connect(page->customTitleGB->deleteBtn, &QToolButton::clicked, this,
            &LibraryPanelController::deleteSelectedCustomItem);
    connect(page->searchEdit, SIGNAL(textChanged(QString)), this, SLOT(filterFiles(QString)));
    // buttonClicked is sent for a user's click but not for setChecked. Code that checks a box
    // itself must therefore call vectorImageItemSelected too, as onAddLibraryBtnClicked does.
    connect(page->itemTypeGroup, SIGNAL(buttonClicked(QAbstractButton *)), this,
            SLOT(vectorImageItemSelected(QAbstractButton *)));
}

MV_QGraphicsScene *LibraryPanelController::currentScene() const
{
    CentralWindowController *central = leftPanelController->mainWindowController->centralWindowController;
    // Null while there is no central controller or no current document, so callers have to test
    // the result.
    return central ? central->currentScene : nullptr;
}

QString LibraryPanelController::themeWord() const
{
    return leftPanelController->mainWindowController->themeSelection;
}

QPixmap LibraryPanelController::vectorTypeIcon(bool darkForOthers) const
{
    // A theme other than "White" and "Black" gives the dark icon if darkForOthers is set and a
    // null pixmap otherwise. The Custom list passes true, the Default and Mobile lists false.
    const QString theme = themeWord();
    if (theme == QLatin1String("White"))
        return QPixmap(":/leftPanel_light/vectorType.svg");
    if (theme == QLatin1String("Black") || darkForOthers)
        return QPixmap(":/leftPanel_dark/vectorType.svg");
    return QPixmap();
}

// ---- the lists ------------------------------------------------------------------

void LibraryPanelController::vectorImageItemSelected(QAbstractButton *btn)
{
    // The group's id becomes the type to list. Sections that are closed are left alone here,
    // because opening one refills it with the type chosen by then.
    listItemToShow = libraryHeader->itemTypeGroup->id(btn);
    if (libraryHeader->mobileTitleGB->hideBtn->isChecked())
        showMobileListinPanel();
    if (libraryHeader->defaultTitleGB->hideBtn->isChecked())
        showDefaultListinPanel();
    if (libraryHeader->customTitleGB->hideBtn->isChecked())
        showCustomtListinPanel();
}

QPixmap LibraryPanelController::defaultListPixmap(MV_PlotObject *object) const
{
    if (object->type() == ItemType::Image)
        return object->selectedThumbnail();
    return vectorTypeIcon(false);
}

void LibraryPanelController::appendDefaultRow(QTreeWidget *tree, int pathRole, const QString &text,
                                              MV_PlotObject *object, const QString &path) const
{
    const QPixmap pixmap = fitInto100(defaultListPixmap(object));
    auto *row = new QTreeWidgetItem(tree);
    row->setData(0, Qt::DisplayRole, text);
    row->setData(0, Qt::DecorationRole, QIcon(pixmap));
    row->setData(0, pathRole, path);
    tree->addTopLevelItem(row);
    qDebug() << "Library item:" << text << pixmap;
}

namespace {

// The picture of an object's row: an image's thumbnail as its layers-tree row shows it
// selected, enlarged to fit 100 pixels as the list shows it.
QImage rowPicture(MV_PlotObject *object)
{
    // The cast holds only for objects of type Image, which both callers check first. A QImage is
    // used because this runs in a pool thread, while a QPixmap belongs to the GUI thread.
    return fitInto100(static_cast<MV_ImageItem *>(object)->thumbnailImage(1));
}

// The rows of one file of the Default list: one for each object of the item type chosen.
QList<LibraryListRow> defaultRowsOf(const QString &path, int kind)
{
    QList<LibraryListRow> rows;
    // Called from a listReaders thread, so it touches no widget. It returns plain rows, which
    // appendListRows turns into tree items.
    const ReadResult read = libraryfiles::readItemFile(path, kind);
    if (read.status == ReadResult::OpenFailed) {
        qDebug() << "Failed to open the file" << path << read.errorString;
        return rows;
    }
    // Before a type box is chosen the file gives no rows, and the list stays empty.
    if (kind != libraryfiles::VectorKind && kind != libraryfiles::ImageKind) {
        qDebug() << "NO item to show";
        return rows;
    }
    if (read.status == ReadResult::Refused) {
        // Listed without a picture: a click says why it is not inserted.
        qDebug().noquote() << "Library item refused:" << read.errorString;
        rows.append({QFileInfo(path).completeBaseName(), path, QImage(), LibraryListRow::NoPicture});
        return rows;
    }
    if (read.status == ReadResult::Damaged)
        qDebug() << "Damaged library file:" << path;
    // A damaged file is logged but the objects that could be read still get their rows. The Custom
    // list differs: there a damaged file gives no row.
    for (MV_PlotObject *object : read.objects) {
        if (object->type() == ItemType::Image)
            rows.append({object->name, path, rowPicture(object), LibraryListRow::Picture});
        else
            rows.append({object->name, path, QImage(), LibraryListRow::VectorPicture});
    }
    // The rows hold their own copies of name and picture, so the objects read for them can go now.
    qDeleteAll(read.objects);
    return rows;
}

// The row of one file of the Custom list, when the file holds objects of the item type chosen.
QList<LibraryListRow> customRowsOf(const QString &path, const QString &fileName, int kind)
{
    QList<LibraryListRow> rows;
    const ReadResult read = libraryfiles::readCustomFile(path, kind);
    switch (read.status) {
    case ReadResult::OpenFailed:
        qDebug() << "Failed to open the file:" << path << read.errorString;
        return rows;
    case ReadResult::Damaged:
        // A negative failedEntry means the failure is not tied to one item of the file.
        if (read.failedEntry < 0)
            qDebug() << "Error reading from file:" << path;
        else
            qDebug() << "Error reading item data for item" << read.failedEntry << "in file" << fileName;
        return rows;
    case ReadResult::Unsupported:
        qDebug() << "Unsupported item type:" << read.typeId << "in file" << fileName;
        return rows;
    case ReadResult::Refused:
        qDebug().noquote() << "Library item refused:" << read.errorString;
        rows.append({customRowText(fileName, 1), path, QImage(), LibraryListRow::NoPicture});
        return rows;
    case ReadResult::Ok:
        break;
    }
    // A file without items of the chosen type is left out. A file with two vectors and one image
    // is listed as "name (2 items)" under Vector and as "name" under Image.
    if (read.fitting == 0)
        return rows;
    const QString text = customRowText(fileName, read.fitting);
    // One row stands for the whole file, and the first object read decides its picture.
    MV_PlotObject *first = read.objects.first();
    if (first->type() == ItemType::Image)
        rows.append({text, path, rowPicture(first), LibraryListRow::Picture});
    else
        rows.append({text, path, QImage(), LibraryListRow::VectorPicture});
    qDeleteAll(read.objects);
    return rows;
}

} // namespace

// Empties one list and starts a background read of its files, replacing a fill still under way.
// Each file gives one result, possibly with no rows, and appendListRows adds the rows while later
// files are still being read. The method returns before the list is full; listFilled is emitted
// when the current fill ends.
void LibraryPanelController::fillList(QTreeWidget *tree, int pathRole, bool custom)
{
    ListFill &fill = custom ? customFill : defaultFill;
    // What a fill still under way reads goes nowhere: the list is filled anew.
    if (fill.watcher) {
        // Disconnected first, so results already queued by the old fill cannot land in the new
        // list. Its finished handler will not run either, which is why the watcher is released
        // here.
        fill.watcher->disconnect(this);
        fill.watcher->cancel();
        fill.watcher->deleteLater();
        fill.watcher = nullptr;
    }
    tree->clear();
    // The count of rows the fill has placed, which is also where its next row goes. It must
    // restart at 0 together with the cleared tree.
    fill.rowsFilled = 0;
    const QStringList fileNames = libraryFileNames(kLibraryFolder, custom ? "*.vtl" : "*.vtdl");
    // Copied for the reader, so a type chosen during the read does not mix two types in one fill.
    const int kind = listItemToShow;
    // Copies of this object share one state: the copy in the pool's task reports results that the
    // watcher here receives.
    QFutureInterface<QList<LibraryListRow>> promise;
    promise.reportStarted();
    auto *watcher = new QFutureWatcher<QList<LibraryListRow>>(this);
    fill.watcher = watcher;
    connect(watcher, &QFutureWatcherBase::resultsReadyAt, this, [this, watcher, tree, pathRole, custom](int begin, int end) {
        // The signal names a half-open range: begin 2 and end 4 mean results 2 and 3.
        for (int i = begin; i < end; ++i)
            appendListRows(tree, pathRole, custom, watcher->resultAt(i));
    });
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, custom] {
        ListFill &done = custom ? customFill : defaultFill;
        // The entry is cleared only if it still names this watcher, so a newer fill is not marked
        // as done.
        if (done.watcher == watcher)
            done.watcher = nullptr;
        watcher->deleteLater();
        emit listFilled();
    });
    // Set after the connections are made, so no result or end signal is missed.
    watcher->setFuture(promise.future());
    listReaders.start([promise, fileNames, kind, custom]() mutable {
        int index = 0;
        // The index follows the order of the sorted file names, so the results and the rows keep
        // that order.
        for (const QString &fileName : fileNames) {
            if (promise.isCanceled())
                break;
            const QString path = absoluteLibraryPath(kLibraryFolder, fileName);
            promise.reportResult(custom ? customRowsOf(path, fileName, kind) : defaultRowsOf(path, kind), index++);
        }
        // Reported after a cancel as well; without it the future would stay unfinished.
        promise.reportFinished();
    });
}

void LibraryPanelController::appendListRows(QTreeWidget *tree, int pathRole, bool custom,
                                            const QList<LibraryListRow> &rows)
{
    // A Default file with two objects gives two rows with the same path. The search below starts
    // at rowsFilled, so the second row does not remove the first one as a duplicate.
    ListFill &fill = custom ? customFill : defaultFill;
    for (const LibraryListRow &each : rows) {
        // A row made at once for an item just added (see onAddLibraryBtnClicked) gives way to
        // the one the fill made for its file.
        const int added = rowOfFile(tree, pathRole, each.path, fill.rowsFilled);
        // takeTopLevelItem hands the item over to the caller, so it has to be deleted here.
        if (added >= 0)
            delete tree->takeTopLevelItem(added);
        // Made without the tree as parent, which would append it at the end instead of at the
        // fill's position.
        auto *row = new QTreeWidgetItem;
        row->setData(0, Qt::DisplayRole, each.text);
        row->setData(0, pathRole, each.path);
        QPixmap pixmap;
        // The picture becomes a QPixmap here because this method runs in the GUI thread.
        if (each.look == LibraryListRow::Picture)
            pixmap = QPixmap::fromImage(each.picture);
        else if (each.look == LibraryListRow::VectorPicture)
            pixmap = fitInto100(vectorTypeIcon(custom));
        if (each.look != LibraryListRow::NoPicture)
            row->setData(0, Qt::DecorationRole, QIcon(pixmap));
        // A row deleted meanwhile leaves fewer rows above.
        const int at = qMin(fill.rowsFilled, tree->topLevelItemCount());
        // If three rows were filled and the user deleted one, two are left: the row goes to index
        // 2 and rowsFilled becomes 3 again.
        tree->insertTopLevelItem(at, row);
        fill.rowsFilled = at + 1;
        qDebug() << "Library item:" << each.text << pixmap;
    }
}

bool LibraryPanelController::isFillingLists() const
{
    // A watcher is set from the start of a fill until its finished signal, so a pointer that is
    // not null means a fill is running.
    return defaultFill.watcher || customFill.watcher;
}

void LibraryPanelController::showDefaultListinPanel()
{
    DefaultTreeWidget *tree = libraryHeader->defaultTreeWidget;
    fillList(tree, tree->pathRole, false);
}

void LibraryPanelController::showCustomtListinPanel()
{
    CustomTreeWidget *tree = libraryHeader->customTreeWidget;
    fillList(tree, tree->pathRole, true);
}

void LibraryPanelController::showMobileListinPanel()
{
    // A type must be chosen before the Mobile list opens, although its rows are not filtered by
    // type.
    if (listItemToShow == libraryfiles::NoKind) {
        Prompt::critical(libraryHeader, "Error", "List item to show is not specified.");
        return;
    }
    const QStringList fileNames = libraryFileNames(kMobileFolder, "*.vtml");
    bool changed = false;
    // mobileFileTimes keeps the last seen change time of each file. A new name or a different time
    // marks the list as changed, and the loop after this one does the same for files that are
    // gone.
    for (const QString &fileName : fileNames) {
        const QDateTime modified = QFileInfo(absoluteLibraryPath(kMobileFolder, fileName)).lastModified();
        auto known = mobileFileTimes.find(fileName);
        if (known == mobileFileTimes.end() || known.value() != modified) {
            mobileFileTimes.insert(fileName, modified);
            changed = true;
        }
    }
    for (auto it = mobileFileTimes.begin(); it != mobileFileTimes.end();) {
        if (fileNames.contains(it.key())) {
            ++it;
        } else {
            // erase returns the next valid position, so the iterator is not advanced a second
            // time.
            it = mobileFileTimes.erase(it);
            changed = true;
        }
    }
    // The list is kept when it was marked as loaded and no file was added, changed or removed. In
    // all other cases it is built anew.
    if (mobileListLoaded && !changed)
        return;
    MobileTreeWidget *tree = libraryHeader->mobileTreeWidget;
    tree->clear();
    const QPixmap icon = vectorTypeIcon(false);
    // Rows show the full file name with its extension, and the files are first read when a row is
    // clicked.
    for (const QString &fileName : fileNames)
        tree->addRow(fileName, icon, absoluteLibraryPath(kMobileFolder, fileName));
}

void LibraryPanelController::filterFiles(QString text)
{
    MobileTreeWidget *tree = libraryHeader->mobileTreeWidget;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *row = tree->topLevelItem(i);
        // Rows are hidden, not removed, so shortening the text brings them back and an empty text
        // shows them all. Typing "case" keeps "Phone Case.vtml".
        row->setHidden(!row->text(0).contains(text, Qt::CaseInsensitive));
    }
}

void LibraryPanelController::loadMobileFilesFromFolder(QStringList fileNames, int itemType)
{
    MobileTreeWidget *tree = libraryHeader->mobileTreeWidget;
    for (const QString &fileName : fileNames) {
        const QString path = absoluteLibraryPath(kMobileFolder, fileName);
        const ReadResult read = libraryfiles::readItemFile(path, itemType);
        if (read.status == ReadResult::OpenFailed) {
            qDebug() << "Failed to open the file:" << path << read.errorString;
            continue;
        }
        if (read.status == ReadResult::Damaged) {
            qDebug() << "Stream error after reading itemType";
            continue;
        }
        if (itemType != libraryfiles::VectorKind && itemType != libraryfiles::ImageKind) {
            qDebug() << "NO item to show";
            continue;
        }
        for (MV_PlotObject *object : read.objects) {
            appendDefaultRow(tree, tree->pathRole, QFileInfo(fileName).baseName(), object, path);
            delete object;
        }
    }
}

void LibraryPanelController::onFileLoaded()
{
    if (loadingWidget) {
        loadingWidget->close();
        delete loadingWidget;
        loadingWidget = nullptr;
    }
    mobileListLoaded = true;
}

// ---- inserting ------------------------------------------------------------------

QString LibraryPanelController::clickedPath(QTreeWidget *tree, int pathRole, const QModelIndex &index) const
{
    // The tree's current row is preferred, and the index of the click serves when there is none.
    // If neither gives a row the path is empty, and insertInBackground then does nothing.
    QTreeWidgetItem *row = tree->currentItem();
    if (!row)
        row = tree->topLevelItem(index.row());
    qDebug() << "Clicked Item Index: " << index.row() << row;
    const QString path = row ? row->data(0, pathRole).toString() : QString();
    qDebug() << "File Path: " << path;
    return path;
}

void LibraryPanelController::insertSingleItem(const QString &path)
{
    insertInBackground(path, false);
}

namespace {

void reportItemRead(const ReadResult &read, const QString &path)
{
    if (read.status == ReadResult::OpenFailed)
        qDebug() << "Unable to load the specified image!" << path << read.errorString;
    else if (read.status == ReadResult::Damaged)
        qDebug() << "Damaged library file, nothing inserted:" << path;
}

void reportCustomRead(const ReadResult &read)
{
    // A file that could not be opened returns at once. The other cases go on to the test below,
    // which logs when no object came out of the file.
    switch (read.status) {
    case ReadResult::OpenFailed:
        qDebug() << "Unable to load the specified file!" << read.errorString;
        return;
    case ReadResult::Damaged:
        if (read.failedEntry < 0)
            qDebug() << "Error reading from file";
        else
            qDebug() << "Error reading item data for item" << read.failedEntry;
        break;
    case ReadResult::Unsupported:
        qDebug() << "Unsupported item type:" << read.typeId;
        break;
    case ReadResult::Refused:
        break;
    case ReadResult::Ok:
        if (read.countForm)
            qDebug() << "Loading" << read.firstValue << "items from library";
        else
            qDebug() << "Loading single item (old format) with type:" << read.typeId;
        break;
    }
    if (read.objects.isEmpty())
        qDebug() << "No items were loaded from the file";
}

} // namespace

// Reads the file in a pool thread and adds its objects to the scene in the GUI thread. The
// finished handler owns the objects until addPlotObject, so each way out before that deletes them.
// insertionFinished is emitted once for every read that was started, whatever its outcome; the
// early returns for an empty path or no scene do not emit it.
void LibraryPanelController::insertInBackground(const QString &path, bool custom)
{
    if (path.isEmpty())
        return;
    MV_QGraphicsScene *scene = currentScene();
    // Read, it would have no document to go to.
    if (!scene) {
        Prompt::information(libraryHeader, QStringLiteral("No Document"),
                            QStringLiteral("Open or create a document first: the library item \"%1\" was not inserted.")
                                .arg(QFileInfo(path).fileName()));
        return;
    }
    // The document can be closed during the read. The pointer then turns null and the objects are
    // deleted instead of inserted; a document opened meanwhile does not receive them.
    const QPointer<MV_QGraphicsScene> target(scene);
    auto *watcher = new QFutureWatcher<ReadResult>(this);
    connect(watcher, &QFutureWatcher<ReadResult>::finished, this, [this, watcher, target, path, custom] {
        watcher->deleteLater();
        const ReadResult read = watcher->result();
        if (custom)
            reportCustomRead(read);
        else
            reportItemRead(read, path);
        if (read.status == ReadResult::Refused)
            Prompt::critical(libraryHeader, QStringLiteral("Error"), read.errorString);
        if (!target || read.objects.isEmpty()) {
            qDeleteAll(read.objects);
            emit insertionFinished();
            return;
        }
        finishGuiWork(read.objects);
        // An empty text means the pictures are admitted. A refusal drops all objects of the file,
        // so an item is not inserted in part.
        const QString refusal = admitPictures(
            target, read.objects, QStringLiteral("The library item \"%1\" was not inserted.").arg(QFileInfo(path).fileName()));
        if (!refusal.isEmpty()) {
            Prompt::critical(libraryHeader, QStringLiteral("Error"), refusal);
            qDeleteAll(read.objects);
            emit insertionFinished();
            return;
        }
        for (MV_PlotObject *object : read.objects)
            target->addPlotObject(object);
        // Settings outside what the machine takes were brought into range as they were read.
        jobprompts::reportBroughtIntoRange(libraryHeader, read.rangeReport,
                                           QStringLiteral("the library item \"%1\"").arg(QFileInfo(path).fileName()),
                                           QStringLiteral("The library file keeps its values."));
        if (custom) {
            target->update(QRectF());
            qDebug() << "Successfully added" << read.objects.size() << "items to scene";
        }
        emit insertionFinished();
    });
    // The task captures copies of the path and the flag and does not use the controller, so it
    // does not depend on this object's state. AnyKind lets a click insert an item of either type,
    // whatever the lists show now.
    watcher->setFuture(QtConcurrent::run(fileReader(), [path, custom] {
        // The readers ask the memory budget as they read a document's records; nothing may leave
        // the pool thread. Out of memory, nothing is inserted and the user is told.
        ReadingMemory memory(documentMemoryNeeded(QFileInfo(path).size()));
        const ReadingMemory::Scope reading(&memory);
        ReadResult read;
        try {
            read = custom ? libraryfiles::readCustomFile(path, libraryfiles::AnyKind)
                          : libraryfiles::readItemFile(path, libraryfiles::AnyKind);
        } catch (const std::bad_alloc &) {
            memory.runShort();
        }
        // Memory can be marked short without an exception, so objects may have been read already.
        // They are deleted before read is reset, which would lose their pointers. The Refused
        // status makes the finished handler show the text.
        if (memory.isShort()) {
            qDeleteAll(read.objects);
            read = ReadResult();
            read.status = ReadResult::Refused;
            read.errorString = platform::notEnoughMemoryText(
                QStringLiteral("The library item \"%1\" could not be inserted").arg(QFileInfo(path).fileName()));
        }
        // Qt objects can be handed to another thread only by the thread they belong to, so this
        // has to be the pool thread's last step before it returns.
        moveToGuiThread(read.objects);
        return read;
    }));
}

void LibraryPanelController::defaultListItemClicked(QModelIndex index)
{
    DefaultTreeWidget *tree = libraryHeader->defaultTreeWidget;
    insertSingleItem(clickedPath(tree, tree->pathRole, index));
}

void LibraryPanelController::mobileListItemClicked(QModelIndex index)
{
    MobileTreeWidget *tree = libraryHeader->mobileTreeWidget;
    insertSingleItem(clickedPath(tree, tree->pathRole, index));
}

void LibraryPanelController::customListItemClicked(QModelIndex index)
{
    // A click on a custom row both offers the delete button and inserts the item.
    libraryHeader->customTitleGB->deleteBtn->show();
    CustomTreeWidget *tree = libraryHeader->customTreeWidget;
    insertInBackground(clickedPath(tree, tree->pathRole, index), true);
}

// ---- the custom library ---------------------------------------------------------

void LibraryPanelController::onAddLibraryBtnClicked()
{
    MV_QGraphicsScene *scene = currentScene();
    QList<MV_PlotObject *> objects;
    if (scene) {
        // Items of a type the library cannot hold are skipped. The cast to MV_PlotObject relies on
        // this type check.
        for (QGraphicsItem *item : qAsConst(scene->selectionList)) {
            if (libraryfiles::typeFitsKind(item->type(), libraryfiles::AnyKind))
                objects.append(static_cast<MV_PlotObject *>(item));
        }
    }
    if (objects.isEmpty()) {
        qDebug() << "No item is selected";
        return;
    }
    const bool one = objects.size() == 1;
    const QString name = Prompt::getText(mainWindow, one ? "Save Library Item" : "Save Library Items",
                                         one ? QStringLiteral("Enter a name for the library item:")
                                             : QStringLiteral("Enter a name for %1 library items:").arg(objects.size()));
    if (name.isEmpty()) {
        qDebug() << "User canceled the input or provided an empty name.";
        return;
    }
    // The user is told why nothing was kept: the selection is not in the library.
    auto saveFailed = [this, &name](const QString &reason) {
        // The lambda holds name by reference, so it may not be kept beyond this method. Plain text
        // format shows a name with markup characters as it was typed.
        Prompt::Message message;
        message.icon = QMessageBox::Warning;
        message.title = QStringLiteral("Error");
        // Both values go into one arg call, so a "%2" inside the name is not taken for a
        // placeholder.
        message.text = QStringLiteral("Could not save library item %1.\n%2").arg(name, reason);
        message.textFormat = Qt::PlainText;
        Prompt::show(mainWindow, message);
    };
    const QString path = libraryfiles::customItemPath(name);
    // The path is empty when the name is not accepted. This is checked before the folder is
    // created or a file written.
    if (path.isEmpty()) {
        qDebug() << "Library item name refused, it may not name another folder:" << name;
        saveFailed(QStringLiteral("A name may not contain \"/\" or \"\\\" or be \".\" or \"..\"."));
        return;
    }
    // On a first start the folder does not exist yet.
    QDir().mkpath(QString::fromLatin1(kLibraryFolder));
    QString error;
    if (!libraryfiles::writeCustomFile(path, objects, &error)) {
        saveFailed(error);
        return;
    }
    // The Custom list then shows what choosing the item's type shows: every saved item of that
    // type, the new one among them. With no type chosen, or one the item is not of, its type is
    // chosen as a click on its box chooses it; a collapsed Custom section opens. Either refills
    // the list.
    MV_PlotObject *first = objects.first();
    // For a mixed selection the first object decides which type the list switches to.
    const int kind = first->type() == ItemType::Image ? libraryfiles::ImageKind : libraryfiles::VectorKind;
    const bool typeShown = libraryfiles::typeFitsKind(first->type(), listItemToShow);
    if (!typeShown) {
        QAbstractButton *box = libraryHeader->itemTypeGroup->button(kind);
        // setChecked clears the other box but sends no buttonClicked, so the handler is called
        // directly.
        box->setChecked(true);
        vectorImageItemSelected(box);
    }
    CustomTreeWidget *tree = libraryHeader->customTreeWidget;
    MV_ToggleButton *section = libraryHeader->customTitleGB->hideBtn;
    // Each case gives one refill of the Custom list. A closed section is refilled by the toggled
    // signal of setChecked. An open one was already refilled by the type change above, or, if the
    // type was shown before, is refilled here.
    if (!section->isChecked())
        section->setChecked(true);
    else if (typeShown)
        showCustomtListinPanel();
    // The new item shows at once, under the name the refill gives it, until the refill lists it.
    if (!listsFile(tree, tree->pathRole, path)) {
        // Counts the items as the refill will: with two vectors and one image saved while Vector
        // is listed, the sum is 2 and the row reads "name (2 items)".
        int items = 0;
        for (MV_PlotObject *object : qAsConst(objects))
            items += libraryfiles::typeFitsKind(object->type(), listItemToShow);
        // An image item is drawn from the live object, because the file's thumbnail comes later
        // with the refill.
        const QPixmap pixmap = first->type() == ItemType::Image ? renderedObject(first) : vectorTypeIcon(true);
        tree->addRow(customRowText(QFileInfo(path).fileName(), items), pixmap, path);
    }
    qDebug() << "Saved" << objects.size() << "items to" << path;
}

void LibraryPanelController::deleteSelectedCustomItem()
{
    qDebug() << "delete Item";
    CustomTreeWidget *tree = libraryHeader->customTreeWidget;
    const QList<QTreeWidgetItem *> selected = tree->selectedItems();
    if (selected.isEmpty())
        return;
    QTreeWidgetItem *row = selected.first();
    // The path is copied out before the row that holds it is deleted.
    const QString path = row->data(0, tree->pathRole).toString();
    // Deleting a tree item also takes it out of the tree. The row goes even if the file cannot be
    // removed afterwards; in that case the next refill lists the file again.
    delete row;
    if (!QFile::exists(path)) {
        qDebug() << "File not found: " << path;
        return;
    }
    if (QFile::remove(path))
        qDebug() << "File removed: " << path;
    else
        qDebug() << "Failed to remove the file: " << path;
}

// ---- unused loader --------------------------------------------------------------

FileLoaderThread::FileLoaderThread(LibraryPanelController *controller, const QStringList &fileNames,
                                   int listItemToShow)
    : fileNames(fileNames)
    , listItemToShow(listItemToShow)
    , controller(controller)
{
}

FileLoaderThread::~FileLoaderThread()
{
    wait();
}

void FileLoaderThread::run()
{
    // The rows are widgets' data: they are made in the controller's (GUI) thread.
    QMetaObject::invokeMethod(controller, "loadMobileFilesFromFolder", Qt::BlockingQueuedConnection,
                              Q_ARG(QStringList, fileNames), Q_ARG(int, listItemToShow));
    // The blocking call above returns after the controller's slot has run, so the signal goes out
    // when the rows have been handled.
    emit filesLoaded();
}

QString currentTimestamp()
{
    // Seventeen digits from the year down to the milliseconds, with fixed widths and a 24-hour
    // clock, so later times sort after earlier ones as plain text.
    return QDateTime::currentDateTime().toString("yyyyMMddhhmmsszzz");
}
