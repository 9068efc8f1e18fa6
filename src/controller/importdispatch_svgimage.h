#pragma once
// Import of SVG drawings and bitmap images into the current document, and export
// of the selection to SVG: the work behind the central controller's "Add SVG",
// "Add Images" and "SaveAs SVG" actions.
#include <QImage>
#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <QTransform>

#include <functional>

class DocumentPictures;
class MV_GroupItem;
class MV_ImageItem;
class MV_QGraphicsScene;
class QMessageBox;
class QWidget;

// Millimetres per pixel of an imported image: it lies at 300 pixels per inch.
constexpr double importedImageMmPerPixel = 25.4 / 300.0;

// The name of an imported image: the file's base name, a dot and its suffix.
QString importedImageName(const QString &fileName);

// What became of one file chosen in Add Images: its image object, or the box that says why
// there is none.
struct ImportedImage {
    MV_ImageItem *item = nullptr;
    QString title;
    QString text;
    // What a refusal to add it says it was not added: the file's name.
    QString outcome;
    // It needs more memory than the program allows itself: the import adds nothing.
    bool outOfMemory = false;
};
// Reads a picture file into an image object, in any thread (the object then lives in that
// thread). A picture whose header declares it over the size limits, or does not say its size,
// is refused unread. With `document`, the pictures of the document it is for: a picture that
// would bring them past their limit together is refused too, unread where it cannot prove to be
// one of them; one taken is counted there.
ImportedImage importImageFile(const QString &fileName, DocumentPictures *document = nullptr);

class SvgImageImportDispatch : public QObject
{
    Q_OBJECT
public:
    // currentScene gives the scene of the current document at the time of each use;
    // dialogParent is the document tab widget, the parent of every box shown.
    SvgImageImportDispatch(std::function<MV_QGraphicsScene *()> currentScene, QWidget *dialogParent,
                           QObject *parent);

    QPointer<QMessageBox> svgWaitBox;

public slots:
    void addSVGItemToCurrentDocumentScene();
    // Starts the reader for one chosen file, with the wait box shown.
    void importSvgFile(const QString &fileName);
    void onSVGReadComplete(QList<QPainterPath> vectorPaths);
    void onSVGReadFailed(QString errorStr);
    void addImageItemToCurrentDocumentScene();
    void saveAsCurrentDocumentSVGToFile();

signals:
    // The imported group has been added to the scene (also for an empty group).
    void svgImportFinished();
    // The images chosen in Add Images have been read and those that could be added to the
    // document that was current (if it is still open), or refused.
    void imageImportFinished();

private:
    // Adds a group made in a worker thread (and moved to this one) to the current scene.
    void addSvgGroup(MV_GroupItem *group);
    void closeSvgWaitBox();

    std::function<MV_QGraphicsScene *()> m_currentScene;
    QWidget *m_dialogParent = nullptr;
};
