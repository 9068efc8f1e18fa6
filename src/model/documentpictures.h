#pragma once
// The pictures a document holds, counted as its file stores them and as opening the file counts
// them (picturesize::Tally): each distinct picture once, by its pixels. Pictures alike in pixels,
// format and particulars are stored as the same bytes (an unedited image's source and the picture
// it shows, copies of one image, one file added twice) and are one picture; an object that brings
// in a picture alike one the document holds is made to share its pixels, so that the count is
// also what the pictures take in memory.
//
// Every way a picture enters or is made in a document keeps the total within
// picturesize::maxPixelsTogether(), or that step is refused whole: a document the program saves
// opens again. A document over the limit already (saved so by an earlier version and opened
// nonetheless) may only lose pictures or keep those it has.
#include <QHash>
#include <QImage>
#include <QList>
#include <QString>

class MV_ImageItem;
class MV_PlotObject;
class MV_QGraphicsScene;

class DocumentPictures
{
public:
    DocumentPictures() = default;
    // Those the file of `scene`'s document stores. An image object found in `shownInstead` counts
    // as showing the picture given there in place of its own.
    explicit DocumentPictures(MV_QGraphicsScene *scene,
                              const QHash<const MV_ImageItem *, QImage> &shownInstead = {});

    // Counts `picture` (a null picture is none), and returns the picture counted for it: one
    // alike counted before, or itself.
    QImage add(const QImage &picture);
    // The pixels of the distinct pictures.
    qint64 pixels() const { return m_pixels; }
    // Whether a picture of `size` is counted: a picture of that size may prove alike.
    bool holdsSize(const QSize &size) const;

    // Counts the pictures of `coming`, objects that enter the document (a group's members too),
    // each image object made to share the pixels of a picture alike one counted before; unless
    // they would bring the total past the limit: then nothing is counted, the objects stay as
    // they are, and the refusal is returned, ending with `outcome` ("Nothing was pasted.").
    QString admit(const QList<MV_PlotObject *> &coming, const QString &outcome);

private:
    QList<QImage> m_pictures;
    // The pictures by their cache key (one alike may be counted under several) and by their size.
    QHash<qint64, int> m_byKey;
    QMultiHash<qint64, int> m_bySize;
    qint64 m_pixels = 0;
};

// The refusal of a step that takes the pictures of a document from `before` to `after` pixels
// together, ending with `outcome`; empty when the step may be taken: within the limit, or no
// more than before.
QString picturesStepRefusal(qint64 before, qint64 after, const QString &outcome);

// DocumentPictures(scene).admit(coming, outcome), at no cost when `coming` holds no picture.
QString admitPictures(MV_QGraphicsScene *scene, const QList<MV_PlotObject *> &coming, const QString &outcome);

// An amount of memory as messages give it ("576 MB", "1.2 GB").
QString memoryText(qint64 bytes);
