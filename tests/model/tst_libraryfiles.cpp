// Library item files: the single-item and the count layout, how readers tell them apart,
// the item-type filter, damaged files, and the refusals and safety of the custom save.
#include "libraryfixtures.h"
#include "modelfixture.h"
#include "testregistry.h"

#include "model/itemstream.h"
#include "model/libraryfiles.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_textitem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace modeltest;
using libraryfiles::ReadResult;

namespace {

// One object of each kind, the group with two drawings, each placed somewhere of its own.
struct FourObjects
{
    FourObjects()
    {
        drawing = rectItem(5, 7, 10, 20, "drawing");
        QImage picture(6, 4, QImage::Format_ARGB32);
        picture.fill(Qt::red);
        image = new MV_ImageItem(picture, "image", QTransform::fromTranslate(30, 3));
        text = new MV_TextItem("hello", "text", QTransform::fromTranslate(1, 2));
        group = new MV_GroupItem({rectItem(0, 0, 2, 2, "a"), rectItem(4, 4, 2, 2, "b")}, "group",
                                 QTransform::fromTranslate(50, 50));
        // The order matters: tests take the drawing at index 0 and the group at index 3, and the
        // expected name lists and file bytes follow it. The group's two drawings are not listed,
        // as they belong to the group's record.
        all = {drawing, image, text, group};
    }
    // The objects are never put in a scene here, so this struct owns them; writing them to a file
    // leaves them with it.
    ~FourObjects() { qDeleteAll(all); }

    MV_DrawingItem *drawing;
    MV_ImageItem *image;
    MV_TextItem *text;
    MV_GroupItem *group;
    QList<MV_PlotObject *> all;
};

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY needs a function returning void, and on failure it leaves only this helper: the calling
// test is marked failed but runs on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QVERIFY(libtest::writeFile(path, bytes));
}

// The records of `objects` in the stream form library files use, without a count.
QByteArray records(const QList<MV_PlotObject *> &objects)
{
    // QDataStream adds no header of its own, so the result can be joined to a count or to other
    // records with a plain +.
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    for (MV_PlotObject *object : objects)
        writeItemRecord(s, object);
    return bytes;
}

// A plot object of none of the four kinds a library file can hold.
class StrangeObject : public MV_PlotObject
{
public:
    QRectF boundingRect() const override { return QRectF(); }
    // The type id is what makes the object unfit for a library file; the empty bounding rectangle
    // is there because QGraphicsItem requires the method.
    int type() const override { return ItemType::CropBox; }
};

// QDataStream writes big-endian by default, so 4 becomes the bytes 00 00 00 04. The parameter type
// fixes the width at four bytes.
QByteArray qint32Bytes(qint32 value)
{
    QByteArray bytes;
    QDataStream(&bytes, QIODevice::WriteOnly) << value;
    return bytes;
}

} // namespace

class TestLibraryFiles : public QObject
{
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> dir;
    QString path(const QString &name) const { return dir->filePath(name); }

private slots:
    void initTestCase() { quietDebugOutput(); }
    // Qt Test calls init before each test function and again for each data row, so a file name
    // such as "bad" or "f.vtl" never meets the file of an earlier row. Replacing the QTemporaryDir
    // removes the old folder.
    void init() { dir.reset(new QTemporaryDir); }

    void customSaveWritesTheCountLayoutAndReadsBack()
    {
        FourObjects objects;
        QVERIFY(libraryfiles::writeCustomFile(path("four.vtl"), objects.all));
        const QByteArray bytes = readAll(path("four.vtl"));
        // A count, then exactly the records of the four objects in selection order.
        QCOMPARE(bytes, qint32Bytes(4) + records(objects.all));

        const ReadResult read = libraryfiles::readCustomFile(path("four.vtl"), libraryfiles::AnyKind);
        QCOMPARE(read.status, ReadResult::Ok);
        QVERIFY(read.countForm);
        QCOMPARE(read.objects.size(), 4);
        // The objects read are new ones, so they are compared by content. sceneBoundingRect covers
        // the shape and its placement in one check.
        for (int i = 0; i < 4; ++i) {
            MV_PlotObject *back = read.objects.at(i);
            QCOMPARE(back->type(), objects.all.at(i)->type());
            QCOMPARE(back->name, objects.all.at(i)->name);
            QCOMPARE(back->sceneBoundingRect(), objects.all.at(i)->sceneBoundingRect());
            QVERIFY(!back->scene());
        }
        QCOMPARE(read.objects.at(0)->path(), objects.drawing->path());
        QCOMPARE(read.objects.at(3)->childItems().size(), objects.group->childItems().size());
        // Objects that were read are in no scene, so the caller has to delete them; the other
        // tests do the same with their results.
        qDeleteAll(read.objects);
    }

    void oneObjectIsStillSavedWithACount()
    {
        FourObjects objects;
        QVERIFY(libraryfiles::writeCustomFile(path("one.vtl"), {objects.text}));
        QCOMPARE(readAll(path("one.vtl")), qint32Bytes(1) + records({objects.text}));
        // The older single form of the same object reads to the same object.
        writeBytes(path("old.vtl"), records({objects.text}));
        // "one.vtl" begins with the count 1 and "old.vtl" directly with the type id of the text.
        // The same reader must accept both.
        for (const QString &name : {QStringLiteral("one.vtl"), QStringLiteral("old.vtl")}) {
            const ReadResult read = libraryfiles::readCustomFile(path(name), libraryfiles::AnyKind);
            QCOMPARE(read.status, ReadResult::Ok);
            QCOMPARE(read.objects.size(), 1);
            QCOMPARE(read.objects.first()->name, QStringLiteral("text"));
            qDeleteAll(read.objects);
        }
    }

    void itemTypeChoosesTheObjectsKept_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("kept");
        QTest::newRow("vector") << int(libraryfiles::VectorKind) << QStringList{"drawing", "text", "group"};
        QTest::newRow("image") << int(libraryfiles::ImageKind) << QStringList{"image"};
        // Choosing no kind is not an error: the file still reads as Ok, with an empty list.
        QTest::newRow("none chosen") << int(libraryfiles::NoKind) << QStringList{};
        QTest::newRow("insertion") << int(libraryfiles::AnyKind) << QStringList{"drawing", "image", "text", "group"};
    }

    void itemTypeChoosesTheObjectsKept()
    {
        QFETCH(int, kind);
        QFETCH(QStringList, kept);
        FourObjects objects;
        QVERIFY(libraryfiles::writeCustomFile(path("mixed.vtl"), objects.all));
        const ReadResult custom = libraryfiles::readCustomFile(path("mixed.vtl"), kind);
        QCOMPARE(custom.status, ReadResult::Ok);
        QStringList names;
        for (MV_PlotObject *object : custom.objects)
            names << object->name;
        QCOMPARE(names, kept);
        // fitting counts the objects that pass the filter, not the entries in the file: 3 of the 4
        // for "vector", 1 for "image", 0 for "none chosen".
        QCOMPARE(custom.fitting, kept.size());
        qDeleteAll(custom.objects);

        // A single-item file gives its object only when its type fits; its type id in any case.
        for (MV_PlotObject *object : objects.all) {
            writeBytes(path("single.vtdl"), records({object}));
            const ReadResult single = libraryfiles::readItemFile(path("single.vtdl"), kind);
            QCOMPARE(single.status, ReadResult::Ok);
            // The type id is reported even when the filter drops the object, so an empty result
            // can be told from a file of another type.
            QCOMPARE(single.typeId, qint32(object->type()));
            QCOMPARE(single.objects.size(), kept.contains(object->name) ? 1 : 0);
            qDeleteAll(single.objects);
        }
    }

    void firstValueTellsTheCustomFormsApart_data()
    {
        QTest::addColumn<qint32>("first");
        QTest::addColumn<int>("status");
        // 1000 is a count: the one record that follows is not enough for it.
        QTest::newRow("1000 is a count") << qint32(1000) << int(ReadResult::Damaged);
        // A count ends at 1000, so 1001 is taken as a type id, and no supported kind has it. That
        // gives Unsupported, where a count with too few records gives Damaged.
        QTest::newRow("1001 is a type id") << qint32(1001) << int(ReadResult::Unsupported);
        QTest::newRow("0") << qint32(0) << int(ReadResult::Unsupported);
        QTest::newRow("negative") << qint32(-3) << int(ReadResult::Unsupported);
        QTest::newRow("count of one") << qint32(1) << int(ReadResult::Ok);
    }

    void firstValueTellsTheCustomFormsApart()
    {
        QFETCH(qint32, first);
        QFETCH(int, status);
        MV_DrawingItem *drawing = rectItem(0, 0, 3, 3, "d");
        // The tested value stands in front of one complete record, so only a count of 1 matches
        // what follows.
        writeBytes(path("f.vtl"), qint32Bytes(first) + records({drawing}));
        delete drawing;
        const ReadResult read = libraryfiles::readCustomFile(path("f.vtl"), libraryfiles::AnyKind);
        QCOMPARE(int(read.status), status);
        QCOMPARE(read.objects.size(), status == ReadResult::Ok ? 1 : 0);
        qDeleteAll(read.objects);
    }

    void damagedFilesGiveNoObject_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("custom");
        FourObjects objects;
        for (MV_PlotObject *object : objects.all) {
            const QByteArray record = records({object});
            // A record starts with its four-byte type id: cutting at 2 splits the id, cutting at 4
            // leaves the id without a body, and the other two cuts fall inside the body or near
            // its end.
            for (int cut : {2, 4, record.size() / 2, record.size() - 20}) {
                QTest::newRow(qPrintable(QStringLiteral("single %1 cut at %2").arg(object->name).arg(cut)))
                    << record.left(cut) << false;
            }
        }
        // Two good entries and a third cut short: the good ones are not inserted either.
        const QByteArray three = qint32Bytes(3) + records({objects.drawing, objects.text, objects.image});
        QTest::newRow("count form, last entry cut") << three.left(three.size() - 5) << true;
        // Taking off the whole image record leaves a clean end after two entries while the count
        // still says 3.
        QTest::newRow("count form, entry missing") << three.left(three.size() - records({objects.image}).size())
                                                   << true;
        // An unknown type id between entries: nothing after it can be found.
        QTest::newRow("count form, unknown type id")
            << qint32Bytes(2) + records({objects.drawing}) + qint32Bytes(99) + records({objects.text}) << true;
        // A group whose child count is far beyond the bytes left is refused at once.
        QByteArray group;
        {
            QDataStream s(&group, QIODevice::WriteOnly);
            MV_GroupItem empty({}, "G", QTransform());
            // A group record made by hand: the type id, the common part, then a child count of
            // 2147483647 with no child behind it. The cast picks the operator for MV_PlotObject,
            // so the group's own child list is not written.
            s << qint32(65544) << static_cast<MV_PlotObject *>(&empty) << qint32(0x7fffffff);
        }
        QTest::newRow("huge child count, single") << group << false;
        QTest::newRow("huge child count, counted") << qint32Bytes(1) + group << true;
    }

    void damagedFilesGiveNoObject()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, custom);
        writeBytes(path("bad"), bytes);
        const ReadResult read = custom ? libraryfiles::readCustomFile(path("bad"), libraryfiles::AnyKind)
                                       : libraryfiles::readItemFile(path("bad"), libraryfiles::AnyKind);
        // Either status is accepted, since the kind of damage decides which one comes; what must
        // hold for each row is that no object is handed out and none is counted.
        QVERIFY(read.status == ReadResult::Damaged || read.status == ReadResult::Unsupported);
        QVERIFY(read.objects.isEmpty());
        QCOMPARE(read.fitting, 0);
        if (!custom)
            return;
        // The custom list reads the same way: no row may count what cannot be inserted.
        const ReadResult listed = libraryfiles::readCustomFile(path("bad"), libraryfiles::VectorKind);
        QVERIFY(listed.objects.isEmpty());
        // In "count form, last entry cut" the drawing and the text fit VectorKind and only the
        // image is damaged. The result must still be 0, not 2, so damage counts even in an entry
        // the filter would drop.
        QCOMPARE(listed.fitting, 0);
    }

    void missingFileIsAnOpenFailure()
    {
        for (const ReadResult &read : {libraryfiles::readItemFile(path("none.vtdl"), libraryfiles::AnyKind),
                                       libraryfiles::readCustomFile(path("none.vtl"), libraryfiles::AnyKind)}) {
            QCOMPARE(read.status, ReadResult::OpenFailed);
            QVERIFY(!read.errorString.isEmpty());
        }
    }

    void customItemNamesThatReachAnotherFolderAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("path");
        QTest::newRow("plain") << QStringLiteral("Star") << QStringLiteral("savedLibraryProperties/Star.vtl");
        // Dots are refused only when they are the whole name. Here the name's last dot and the one
        // of ".vtl" stand side by side.
        QTest::newRow("dots and blanks inside")
            << QStringLiteral("my .. item.") << QStringLiteral("savedLibraryProperties/my .. item..vtl");
        // An empty path is how customItemPath reports a refusal.
        QTest::newRow("slash") << QStringLiteral("../config") << QString();
        QTest::newRow("backslash") << QStringLiteral("a\\b") << QString();
        QTest::newRow("dot") << QStringLiteral(".") << QString();
        QTest::newRow("dot dot") << QStringLiteral("..") << QString();
    }

    void customItemNamesThatReachAnotherFolderAreRefused()
    {
        QFETCH(QString, name);
        // This local hides the member function path() for the rest of the method.
        QFETCH(QString, path);
        QCOMPARE(libraryfiles::customItemPath(name), path);
    }

    void moreThanAThousandObjectsAreRefused()
    {
        QList<MV_PlotObject *> many;
        // 1001 is the first size that cannot be stored, because as a leading value it would be
        // read as a type id. The refusal must come without leaving a file.
        for (int i = 0; i < 1001; ++i)
            many << rectItem(i, 0, 1, 1);
        QVERIFY(!libraryfiles::writeCustomFile(path("many.vtl"), many));
        QVERIFY(!QFile::exists(path("many.vtl")));
        // A thousand still read back as a count.
        delete many.takeLast();
        QVERIFY(libraryfiles::writeCustomFile(path("many.vtl"), many));
        const ReadResult read = libraryfiles::readCustomFile(path("many.vtl"), libraryfiles::VectorKind);
        QCOMPARE(read.fitting, 1000);
        // The objects read and the originals are separate sets, so both are deleted.
        qDeleteAll(read.objects);
        qDeleteAll(many);
    }

    void failedSaveKeepsTheOldItem()
    {
        FourObjects objects;
        QVERIFY(libraryfiles::writeCustomFile(path("keep.vtl"), {objects.drawing}));
        const QByteArray before = readAll(path("keep.vtl"));
        // An object that is none of the four plot-object kinds stops the save half-way.
        StrangeObject strange;
        // The text comes first and can be written, so the save fails only at the second object,
        // when output has already begun.
        QVERIFY(!libraryfiles::writeCustomFile(path("keep.vtl"), {objects.text, &strange}));
        QCOMPARE(readAll(path("keep.vtl")), before);
        // The old file must be the only one in the folder: a failed save leaves no partial or
        // temporary file beside it.
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{"keep.vtl"});
        // Into a missing folder nothing is written.
        QVERIFY(!libraryfiles::writeCustomFile(path("missing/x.vtl"), {objects.drawing}));
        // The save must fail without creating the folder either.
        QVERIFY(!QFile::exists(path("missing")));
    }
};

VT_REGISTER_TEST(TestLibraryFiles);
#include "tst_libraryfiles.moc"
