#pragma once
// Controller of the library page: fills the Default, Custom and Mobile lists from the library
// folders of the working directory, inserts a clicked item into the current document with
// undo, saves the selection as a custom item, deletes custom items, and runs the downloads
// of the Default and the Mobile library (librarypanelcontroller_downloads.cpp).
#include <QDateTime>
#include <QFutureWatcher>
#include <QImage>
#include <QMap>
#include <QModelIndex>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QThreadPool>

class DefaultLibraryDownload;
class LeftPanelController;
class LibraryDownload;
class LibraryHeaderWidget;
class MainWindow;
class MobileSkinDownload;
class MV_PlotObject;
class MV_QGraphicsScene;
class QAbstractButton;
class QMessageBox;
class QTreeWidget;

// A row of the Default or Custom list, made by the reader of its file (in a worker): its text,
// its file, and its picture (an image's, the item type's, or none for a file whose pictures
// pass the size limits).
struct LibraryListRow {
    enum Look { Picture, VectorPicture, NoPicture };
    QString text;
    QString path;
    QImage picture;
    Look look = NoPicture;
};

class LibraryPanelController : public QObject
{
    Q_OBJECT
public:
    explicit LibraryPanelController(LeftPanelController *parent);
    ~LibraryPanelController() override;

    LeftPanelController *leftPanelController = nullptr;
    LibraryHeaderWidget *libraryHeader = nullptr;
    MainWindow *mainWindow = nullptr;
    // Chosen item type: -1 none yet, 1 Vector, 2 Image.
    int listItemToShow = -1;
    bool mobileListLoaded = false;
    // Last modification time of each listed Mobile file, by file name.
    QMap<QString, QDateTime> mobileFileTimes;
    QWidget *loadingWidget = nullptr;

    // Downloads: the progress boxes, and the thread and worker of each library's download.
    QMessageBox *mobileDownloadBox = nullptr;
    QMessageBox *defaultDownloadBox = nullptr;
    QThread *mobileDownloadThread = nullptr;
    QThread *defaultDownloadThread = nullptr;
    MobileSkinDownload *mobileDownloadWorker = nullptr;
    DefaultLibraryDownload *defaultDownloadWorker = nullptr;
    // Whether a library's download is under way: a second one is refused until it ends.
    bool mobileDownloadRunning = false;
    bool defaultDownloadRunning = false;
    int downloadTimeoutMs = 3000000;
    // How long the progress box stays after a download ended.
    static constexpr int DownloadBoxHideDelayMs = 2000;

    // Whether the Default or the Custom list is still being filled.
    bool isFillingLists() const;

signals:
    // A clicked item's file has been read, and what it held inserted (or nothing).
    void insertionFinished();
    // A fill of the Default or the Custom list has read its last file.
    void listFilled();

public slots:
    void defLibCancelDownload();
    void mobCancelDownload();

    void vectorImageItemSelected(QAbstractButton *btn);
    void showDefaultListinPanel();
    void showCustomtListinPanel();
    void showMobileListinPanel();
    void filterFiles(QString text);
    void defaultListItemClicked(QModelIndex index);
    void customListItemClicked(QModelIndex index);
    void mobileListItemClicked(QModelIndex index);
    void onAddLibraryBtnClicked();
    void deleteSelectedCustomItem();

    // Nothing invokes these two: an unused way of filling the Mobile list.
    void loadMobileFilesFromFolder(QStringList fileNames, int listItemToShow);
    void onFileLoaded();

private slots:
    void startDefaultLibThread();
    void startMobileLibThread();
    void onDefaultDownloadStarted(QString message);
    void onDefaultDownloadedProgress(QString progressMessage);
    void onDefaultDownloadFinished(bool success, QString message);
    void onDefaultExtractFinished(bool success, QString message);
    void onMobileDownloadStarted(QString message);
    void onMobileDownloadProgress(QString progressMessage);
    void onMobileDownloadFinished(bool success, QString message);
    void onMobileExtractFinished(bool success, QString message);

private:
    void setupConnections();
    QMessageBox *makeDownloadBox(const QString &title, const char *cancelSlot);
    MV_QGraphicsScene *currentScene() const;
    QString themeWord() const;
    // The vector type picture for the theme word; `darkForOthers` gives the dark one for any
    // word but "White", else only "Black" has one.
    QPixmap vectorTypeIcon(bool darkForOthers) const;
    QPixmap defaultListPixmap(MV_PlotObject *object) const;
    void appendDefaultRow(QTreeWidget *tree, int pathRole, const QString &text, MV_PlotObject *object,
                          const QString &path) const;
    // Fills the Default or (`custom`) the Custom list anew from the library folder: a worker
    // reads the files one after the other, and each file's rows join the list as they come. A
    // fill of the same list still under way is dropped with what it read.
    void fillList(QTreeWidget *tree, int pathRole, bool custom);
    void appendListRows(QTreeWidget *tree, int pathRole, bool custom, const QList<LibraryListRow> &rows);
    struct ListFill {
        QFutureWatcher<QList<LibraryListRow>> *watcher = nullptr;
        // The rows the fill made so far, at the top of the list: a row added at once for an
        // item just saved stays after them.
        int rowsFilled = 0;
    };
    ListFill defaultFill;
    ListFill customFill;
    QThreadPool listReaders;
    QString clickedPath(QTreeWidget *tree, int pathRole, const QModelIndex &index) const;
    void insertSingleItem(const QString &path);
    // Reads a clicked item's file (a custom one with `custom`) in a worker, the window going on
    // meanwhile, and inserts what it read into the document that was current, if it is still
    // open. A file whose pictures pass the size limits inserts nothing, and a box says why.
    void insertInBackground(const QString &path, bool custom);

    QThread *launchDownload(LibraryDownload *worker, const char *downloadSlot, const char *startedSlot,
                            const char *progressSlot, const char *finishedSlot, const char *extractSlot);
    void showDownloadStarted(QMessageBox *box, const QString &message);
    void showDownloadProgress(QMessageBox *box, const QString &progressMessage);
    void showDownloadFinished(QMessageBox *box, bool success, const QString &message);
    void showExtractFinished(QMessageBox *box, bool success, const QString &message);
    // Quits a download thread and waits for its end (its worker goes with it).
    static void endDownloadThread(QThread *&thread);
};

// Loads Mobile list rows in a thread of its own; nothing creates one.
class FileLoaderThread : public QThread
{
    Q_OBJECT
public:
    FileLoaderThread(LibraryPanelController *controller, const QStringList &fileNames, int listItemToShow);
    ~FileLoaderThread() override;

    QStringList fileNames;
    int listItemToShow = -1;
    LibraryPanelController *controller = nullptr;

signals:
    void filesLoaded();

protected:
    void run() override;
};

// The current date and time as "yyyyMMddhhmmsszzz"; nothing calls it.
QString currentTimestamp();
