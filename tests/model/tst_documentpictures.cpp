// The pictures of a document as the ways in count them, against what opening the saved file
// counts: two pictures alike in everything the file keeps are one, those apart in anything it
// keeps are two, and a picture that comes in alike one held shares its pixels. The ways in never
// count fewer than opening does (pictures of two formats that the file happens to store alike
// are two in memory). A step past the limit changes nothing; a document over it already may keep
// or lose pictures, not gain them.
#include "modelfixture.h"
#include "testregistry.h"

#include "model/documentpictures.h"
#include "model/itemstream.h"
#include "model/mv_imageitem.h"
#include "model/picturesize.h"

#include <QDataStream>
#include <QTest>

namespace {

QImage pattern()
{
    QImage image(60, 40, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.scanLine(y)[x] = uchar((x * 7 + y * 13) % 251);
    return image;
}

const qint64 P = 60 * 40;

} // namespace

class TestDocumentPictures : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { modeltest::quietDebugOutput(); }

    // A document of an image of the pattern and an image of `second`, each as it came in (its
    // picture shown in grey).
    void countedAsTheFileStoresThem_data()
    {
        QTest::addColumn<QImage>("second");
        // The distinct pictures counted, and those opening the saved file counts.
        QTest::addColumn<int>("distinct");
        QTest::addColumn<int>("stored");
        const QImage base = pattern();
        QTest::newRow("the same picture") << base << 1 << 1;
        QTest::newRow("a copy of its pixels") << base.copy() << 1 << 1;
        QImage apart = base.copy();
        apart.scanLine(39)[59] ^= 1;
        QTest::newRow("one pixel apart") << apart << 2 << 2;
        QImage moved = base.copy();
        moved.setOffset(QPoint(3, 2));
        QTest::newRow("another place in its source") << moved << 2 << 2;
        QImage finer = base.copy();
        finer.setDotsPerMeterX(11811);
        QTest::newRow("another resolution") << finer << 2 << 2;
        QImage titled = base.copy();
        titled.setText(QStringLiteral("Title"), QStringLiteral("plate"));
        QTest::newRow("a text") << titled << 2 << 2;
        // Shown in grey, these are the pattern again. The file stores a picture of a grey palette
        // as a grey one.
        QVector<QRgb> greys;
        for (int i = 0; i < 256; ++i)
            greys << qRgb(i, i, i);
        QTest::newRow("the same greys, indexed") << base.convertToFormat(QImage::Format_Indexed8, greys) << 2 << 1;
        QTest::newRow("the same greys, in colour") << base.convertToFormat(QImage::Format_RGB32) << 2 << 2;
    }
    void countedAsTheFileStoresThem()
    {
        QFETCH(QImage, second);
        QFETCH(int, distinct);
        QFETCH(int, stored);
        modeltest::Document document;
        auto *first = new MV_ImageItem(pattern(), QStringLiteral("first"), QTransform());
        document.scene->appendPlotObjects({first});
        QCOMPARE(DocumentPictures(document.scene.get()).pixels(), P);

        auto *other = new MV_ImageItem(second, QStringLiteral("second"), QTransform());
        DocumentPictures pictures(document.scene.get());
        QCOMPARE(pictures.admit({other}, QStringLiteral("Nothing was added.")), QString());
        QCOMPARE(pictures.pixels(), distinct * P);
        document.scene->appendPlotObjects({other});
        QCOMPARE(DocumentPictures(document.scene.get()).pixels(), distinct * P);
        // What came in alike a picture held shares its pixels.
        if (distinct == 1)
            QCOMPARE(other->sourceImage.constBits(), first->sourceImage.constBits());

        // Opening the saved file counts the same.
        const QByteArray file = modeltest::writeDocument(document.scene.get());
        QDataStream in(file);
        in.setVersion(QDataStream::Qt_5_6);
        picturesize::Tally tally;
        QVERIFY(walkDocumentRecords(in, [](qint64) { return true; }, {}, &tally));
        QCOMPARE(tally.distinctPictures(), stored);
        QCOMPARE(tally.pixels(), stored * P);
    }

    // Refused, a step leaves the objects and the count as they were.
    void aStepPastTheLimitChangesNothing()
    {
        modeltest::Document document;
        document.scene->appendPlotObjects({new MV_ImageItem(pattern(), QStringLiteral("first"), QTransform())});
        const picturesize::TogetherLimitForTests limit(P + P / 2);
        QImage copy = pattern().copy();
        auto *alike = new MV_ImageItem(copy, QStringLiteral("alike"), QTransform());
        QImage inverted = pattern();
        inverted.invertPixels();
        auto *other = new MV_ImageItem(inverted, QStringLiteral("other"), QTransform());
        const qint64 shown = other->currentImage.cacheKey();

        DocumentPictures pictures(document.scene.get());
        QCOMPARE(pictures.admit({alike, other}, QStringLiteral("Nothing was added.")),
                 QStringLiteral("The pictures of this document would come to 4,800 pixels together, more than the "
                                "limit of 0 megapixels (3,600 pixels) for one document. Nothing was added."));
        QCOMPARE(pictures.pixels(), P);
        QCOMPARE(alike->sourceImage.cacheKey(), copy.cacheKey());
        QCOMPARE(other->currentImage.cacheKey(), shown);
        // The picture alike one held brings nothing: it is taken alone.
        QCOMPARE(pictures.admit({alike}, QStringLiteral("Nothing was added.")), QString());
        QCOMPARE(pictures.pixels(), P);
        delete alike;
        delete other;
    }

    void stepsAtAndOverTheLimit_data()
    {
        QTest::addColumn<qint64>("before");
        QTest::addColumn<qint64>("after");
        QTest::addColumn<bool>("refused");
        QTest::newRow("up to the limit") << qint64(400) << qint64(1000) << false;
        QTest::newRow("past the limit") << qint64(400) << qint64(1001) << true;
        QTest::newRow("over it already, no more") << qint64(1500) << qint64(1500) << false;
        QTest::newRow("over it already, less") << qint64(1500) << qint64(1200) << false;
        QTest::newRow("over it already, more") << qint64(1500) << qint64(1501) << true;
    }
    void stepsAtAndOverTheLimit()
    {
        QFETCH(qint64, before);
        QFETCH(qint64, after);
        QFETCH(bool, refused);
        const picturesize::TogetherLimitForTests limit(1000);
        QCOMPARE(!picturesStepRefusal(before, after, QStringLiteral("x")).isEmpty(), refused);
    }
};

VT_REGISTER_TEST(TestDocumentPictures);
#include "tst_documentpictures.moc"
