// Opening a document file in the background and freeing a closed one a slice at a time: the
// objects come back exactly as they were saved, the event loop keeps turning meanwhile, and
// stopping half-way leaves a sound scene and nothing behind.
#include "damagedpictures.h"
#include "modelfixture.h"
#include "testregistry.h"

#include "canvas/mv_selectionbox.h"
#include "model/documentloader.h"
#include "model/itemstream.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_textitem.h"
#include "model/undocommands.h"
#include "platform/memorybudget.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QUndoStack>
#include <functional>
#include <memory>

using modeltest::Document;
using modeltest::rectPath;
using modeltest::writeDocument;

namespace {

QString number(double v)
{
    return QString::number(v, 'g', 17);
}

QString imageDigest(const QImage &image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    QCryptographicHash hash(QCryptographicHash::Md5);
    for (int y = 0; y < argb.height(); ++y)
        hash.addData(reinterpret_cast<const char *>(argb.constScanLine(y)), argb.width() * 4);
    return QStringLiteral("%1x%2 %3").arg(image.width()).arg(image.height()).arg(QString::fromLatin1(hash.result().toHex()));
}

// Everything a record stores of an object, told independently of the writer, members included.
QStringList describe(const MV_PlotObject *o, const QString &indent = QString())
{
    QStringList d;
    const QTransform t = o->sceneTransform();
    const PlotProperties &p = *o->plotProperties;
    d << QStringLiteral("type %1 name %2").arg(o->type()).arg(o->name);
    d << QStringLiteral("at %1 %2 %3 %4 %5 %6 %7 %8 %9")
             .arg(number(t.m11()), number(t.m12()), number(t.m13()), number(t.m21()), number(t.m22()),
                  number(t.m23()), number(t.m31()), number(t.m32()), number(t.m33()));
    d << QStringLiteral("mode %1 visible %2 selectable %3")
             .arg(o->plotMode)
             .arg(o->isVisible())
             .arg(bool(o->flags() & QGraphicsItem::ItemIsSelectable));
    d << QStringLiteral("record %1 infill %2 %3 %4 %5 %6 %7 %8 %9")
             .arg(p.name, number(p.infill.EngravingSpeed), number(p.infill.TravelSpeed),
                  number(p.infill.MaxLaserPower))
             .arg(p.infill.Frequency)
             .arg(p.infill.PulsePerPixel)
             .arg(p.infill.DPI)
             .arg(p.infill.EndToEnd)
             .arg(p.infill.DrawPatternIndex)
         + QStringLiteral(" %1 %2 outline %3 %4 %5 %6 %7 %8 %9")
               .arg(number(p.infill.RevOffset))
               .arg(p.infill.BandSelection)
               .arg(number(p.outline.CuttingSpeed), number(p.outline.TravelSpeed), number(p.outline.MaxLaserPower),
                    number(p.outline.MinLaserPower))
               .arg(p.outline.Frequency)
               .arg(p.outline.NoOfPass)
               .arg(number(p.outline.ZDistance));
    QStringList marks, points;
    for (double m : o->infillProgressMarks)
        marks << number(m);
    for (const QPointF &q : o->outlinePoints)
        points << number(q.x()) + QLatin1Char(',') + number(q.y());
    d << QStringLiteral("run %1 | %2 | %3 | %4")
             .arg(o->infillCommands.join(QLatin1Char(' ')), marks.join(QLatin1Char(' ')),
                  o->outlineCommands.join(QLatin1Char(' ')), points.join(QLatin1Char(' ')));
    switch (o->type()) {
    case ItemType::Drawing: {
        auto *drawing = static_cast<const MV_DrawingItem *>(o);
        const QPainterPath path = drawing->path();
        QStringList elements;
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            elements << QStringLiteral("%1:%2,%3").arg(int(e.type)).arg(number(e.x), number(e.y));
        }
        d << QStringLiteral("path fill %1 %2").arg(int(path.fillRule())).arg(elements.join(QLatin1Char(' ')));
        d << QStringLiteral("hole %1 kind %2").arg(drawing->isHole).arg(drawing->shapeKind);
        break;
    }
    case ItemType::Text: {
        auto *text = static_cast<const MV_TextItem *>(o);
        d << QStringLiteral("html %1").arg(text->textItem->document()->toHtml());
        break;
    }
    case ItemType::Image: {
        auto *image = static_cast<const MV_ImageItem *>(o);
        d << QStringLiteral("source %1").arg(imageDigest(image->sourceImage));
        d << QStringLiteral("current format %1 %2").arg(int(image->currentImage.format())).arg(imageDigest(image->currentImage));
        break;
    }
    case ItemType::Group: {
        QList<QGraphicsItem *> children = o->childItems();
        d << QStringLiteral("members %1").arg(children.size());
        for (QGraphicsItem *child : children)
            d += describe(static_cast<const MV_PlotObject *>(child), indent + QStringLiteral("  "));
        break;
    }
    default:
        break;
    }
    for (QString &line : d) {
        if (!line.startsWith(QLatin1Char(' ')))
            line.prepend(indent);
    }
    return d;
}

QStringList describeRows(const Document &doc)
{
    QStringList d;
    const QList<MV_PlotObject *> rows = doc.rowObjects();
    for (int i = 0; i < rows.size(); ++i) {
        d << QStringLiteral("row %1 z %2").arg(i).arg(rows.at(i)->zValue());
        d += describe(rows.at(i));
    }
    return d;
}

PlotPropertiesPtr woodRecord()
{
    auto record = PlotPropertiesPtr::create();
    record->name = QStringLiteral("Wood 3mm");
    // Every value within its range: the readers bring any other into it.
    record->infill = {120, 250, 6.5, 15000, 80, 300, 0, 1, 0.25, 0};
    record->outline = {12, 210, 7, 3.5, 18000, 3, 1.5};
    return record;
}

QImage testPicture()
{
    QImage picture(7, 5, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 30, y * 50, (x * y * 17) % 256));
    return picture;
}

// One object of a kind, as users make them.
MV_PlotObject *makeObject(const QString &kind)
{
    if (kind == QLatin1String("rectangle, outline, rotated")) {
        auto *d = new MV_DrawingItem(rectPath(0, 0, 20, 10), "Plate",
                                     QTransform().translate(15, 25).rotate(30));
        d->setPlotMode(PlotOutline);
        return d;
    }
    if (kind == QLatin1String("curved hole, fill and outline, winding")) {
        QPainterPath path;
        path.addEllipse(QRectF(0, 0, 12, 8));
        path.setFillRule(Qt::WindingFill);
        auto *d = new MV_DrawingItem(path, "Hole", QTransform::fromScale(1.5, 0.75), 1);
        d->setPlotMode(PlotFillAndOutline);
        return d;
    }
    if (kind == QLatin1String("open and closed subpaths, polygon kind")) {
        QPainterPath path;
        path.addRect(0, 0, 5, 5);
        path.moveTo(10, 0);
        path.cubicTo(11, 3, 13, 3, 14, 0);
        path.lineTo(20, 4);
        auto *d = new MV_DrawingItem(path, "Mixed", QTransform::fromTranslate(-3, 8));
        d->shapeKind = MV_DrawingItem::PolygonShape;
        return d;
    }
    if (kind == QLatin1String("hidden")) {
        auto *d = new MV_DrawingItem(rectPath(0, 0, 5, 5), "Hidden", QTransform::fromTranslate(40, 0));
        d->setVisible(false);
        return d;
    }
    if (kind == QLatin1String("locked")) {
        auto *d = new MV_DrawingItem(rectPath(0, 0, 5, 5), "Locked", QTransform::fromTranslate(0, 40));
        d->setFlag(QGraphicsItem::ItemIsSelectable, false);
        return d;
    }
    if (kind == QLatin1String("own laser settings and run data")) {
        auto *d = new MV_DrawingItem(rectPath(0, 0, 8, 8), "Set", QTransform());
        d->setPlotMode(PlotFillAndOutline);
        d->plotProperties = woodRecord();
        d->infillCommands = QStringList{"I12e", "x3y4", "Q"};
        d->infillProgressMarks = {0.25, 0.5, 1};
        d->outlineCommands = QStringList{"O7e", "Q"};
        d->outlinePoints = {QPointF(1, 2), QPointF(0, 0), QPointF(3.5, -4)};
        return d;
    }
    if (kind == QLatin1String("formatted text")) {
        auto *t = new MV_TextItem(QString(), "Label", QTransform().translate(50, 60).scale(2, 2));
        t->textItem->setHtml(QStringLiteral("<p>plain <b>bold</b> <span style=\"font-size:20pt; color:#00aa00\">big</span></p>"
                                            "<p align=\"center\">second</p>"));
        return t;
    }
    if (kind == QLatin1String("image")) {
        auto *i = new MV_ImageItem(testPicture(), "Photo", QTransform().translate(5, 5).scale(0.5, 0.25));
        i->plotProperties = woodRecord();
        return i;
    }
    if (kind == QLatin1String("group of every kind, nested")) {
        auto *inner = new MV_GroupItem({new MV_DrawingItem(rectPath(0, 0, 3, 3), "Deep", QTransform::fromTranslate(1, 1))},
                                       "Inner", QTransform());
        auto *hidden = new MV_DrawingItem(rectPath(0, 0, 2, 2), "Hidden member", QTransform::fromTranslate(9, 9));
        auto *group = new MV_GroupItem({new MV_DrawingItem(rectPath(0, 0, 4, 4), "Member", QTransform::fromTranslate(2, 3)),
                                        new MV_TextItem("member text", "Text member", QTransform::fromTranslate(20, 0)),
                                        new MV_ImageItem(testPicture(), "Image member", QTransform::fromTranslate(0, 30)),
                                        inner, hidden},
                                       "Outer", QTransform());
        hidden->setVisible(false);
        group->setPlotMode(PlotOutline);
        return group;
    }
    if (kind == QLatin1String("empty group")) {
        return new MV_GroupItem({}, "Nothing", QTransform());
    }
    return nullptr;
}

const QStringList &objectKinds()
{
    static const QStringList kinds{"rectangle, outline, rotated",
                                   "curved hole, fill and outline, winding",
                                   "open and closed subpaths, polygon kind",
                                   "hidden",
                                   "locked",
                                   "own laser settings and run data",
                                   "formatted text",
                                   "image",
                                   "group of every kind, nested",
                                   "empty group"};
    return kinds;
}

// Opens `path` into the document as the window does, and waits for the end.
DocumentLoader::Outcome openInBackground(const QString &path, Document &doc, bool *fileWasEmpty = nullptr,
                                         QString *pictureDamage = nullptr)
{
    DocumentLoader loader(doc.scene.get(), path);
    QSignalSpy finished(&loader, &DocumentLoader::finished);
    // A long text takes a while to lay out, many times as long under a sanitizer on a busy
    // machine: waited for generously.
    if (!finished.wait(120000))
        return DocumentLoader::Reading;
    if (fileWasEmpty)
        *fileWasEmpty = loader.fileWasEmpty();
    if (pictureDamage)
        *pictureDamage = loader.pictureDamage();
    return loader.outcome();
}

// The names of the top-level objects that reading `bytes` from their start, one record after
// the other, gives, and whether it found them sound; where a picture that cannot be read whole
// ended it, what is wrong with that.
QStringList namesReadInOrder(const QByteArray &bytes, bool &sound, QString *pictureDamage = nullptr)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_6);
    QStringList names;
    sound = readDocumentRecords(
        in,
        [&](MV_PlotObject *object) {
            names << object->name;
            delete object;
            return true;
        },
        MV_GroupItem::AttachNow, nullptr, pictureDamage);
    return names;
}

QStringList rowNames(const Document &doc)
{
    QStringList names;
    for (const MV_PlotObject *object : doc.rowObjects())
        names << object->name;
    return names;
}

// `count` small drawings side by side named `prefix`0, `prefix`1...
QList<MV_PlotObject *> smallDrawings(const QString &prefix, int count)
{
    QList<MV_PlotObject *> objects;
    for (int i = 0; i < count; ++i)
        objects << new MV_DrawingItem(rectPath(0, 0, 2, 2), prefix + QString::number(i),
                                      QTransform::fromTranslate((i % 200) * 3.0, (i / 200) * 3.0));
    return objects;
}

// Saved bytes of `count` small drawings named `prefix`0, `prefix`1...
QByteArray smallDrawingsBytes(const QString &prefix, int count)
{
    Document doc;
    doc.scene->appendPlotObjects(smallDrawings(prefix, count));
    return writeDocument(doc.scene.get());
}

// The same drawings with an object of each kind in turn before every one whose number is
// `offset` past a multiple of `every`.
QList<MV_PlotObject *> drawingsAmongEveryKind(const QString &prefix, int count, int every, int offset)
{
    const QList<MV_PlotObject *> drawings = smallDrawings(prefix, count);
    QList<MV_PlotObject *> objects;
    for (int i = 0; i < count; ++i) {
        if (i % every == offset)
            objects << makeObject(objectKinds().at((i / every) % objectKinds().size()));
        objects << drawings.at(i);
    }
    return objects;
}

// Saved bytes of one group of `count` small drawings named `prefix`0, `prefix`1...
QByteArray largeGroupBytes(const QString &prefix, int count)
{
    Document doc;
    doc.scene->appendPlotObjects({new MV_GroupItem(smallDrawings(prefix, count), prefix, QTransform())});
    return writeDocument(doc.scene.get());
}

// Saved bytes of `count` short texts named `prefix`0, `prefix`1...: slow to read (each lays
// out its text), quick to walk over.
QByteArray textsBytes(const QString &prefix, int count)
{
    Document doc;
    QList<MV_PlotObject *> texts;
    for (int i = 0; i < count; ++i)
        texts << new MV_TextItem(QStringLiteral("text"), prefix + QString::number(i), QTransform::fromTranslate(i, 0));
    doc.scene->appendPlotObjects(texts);
    return writeDocument(doc.scene.get());
}

// A grey picture no other object of these tests holds.
QImage greyPicture()
{
    QImage picture(5, 3, QImage::Format_Grayscale8);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 40 + y, x * 40 + y, x * 40 + y));
    return picture;
}

// Saved bytes of one object named "Damaged" that holds a picture stored as `png` (a PNG file's
// bytes), as `placement` says: "an image" (its source and the picture it shows, one picture),
// "the picture an edited image shows" (its source whole), "a member of a group", or a member
// "early in a large group" or "late in a large group" (of 6,000 drawings, read side by side).
QByteArray objectWithPicture(const QString &placement, const QByteArray &png)
{
    MV_PlotObject *object = nullptr;
    if (placement == QLatin1String("an image")) {
        object = new MV_ImageItem(greyPicture(), "Damaged", QTransform());
    } else if (placement == QLatin1String("the picture an edited image shows")) {
        auto *image = new MV_ImageItem(testPicture(), "Damaged", QTransform());
        image->currentImage = greyPicture();
        image->showImage(image->currentImage);
        object = image;
    } else {
        QList<MV_PlotObject *> members =
            placement.endsWith(QLatin1String("in a large group"))
                ? smallDrawings(QStringLiteral("M"), 6000)
                : QList<MV_PlotObject *>{new MV_DrawingItem(rectPath(0, 0, 2, 2), "Member", QTransform())};
        auto *image = new MV_ImageItem(greyPicture(), "Damaged member", QTransform());
        if (placement == QLatin1String("a member early in a large group"))
            members.prepend(image);
        else
            members << image;
        object = new MV_GroupItem(members, "Damaged", QTransform());
    }
    Document doc;
    doc.scene->appendPlotObjects({object});
    return picturetest::withPictureStoredAs(writeDocument(doc.scene.get()), greyPicture(), png);
}

// The damaged picture of picturetest::damagedStoredPictures named `name`.
picturetest::DamagedPicture damagedPicture(const QString &name)
{
    for (const picturetest::DamagedPicture &each : picturetest::damagedStoredPictures())
        if (each.name == name)
            return each;
    return {};
}

// Whether the object and everything in it belong to the GUI thread.
bool inGuiThread(const MV_PlotObject *object)
{
    if (object->thread() != QCoreApplication::instance()->thread())
        return false;
    if (object->type() == ItemType::Group) {
        for (const MV_PlotObject *member : static_cast<const MV_GroupItem *>(object)->allChildren) {
            if (!inGuiThread(member))
                return false;
        }
    }
    return true;
}

} // namespace

class TestDocumentLoader : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QString();
        return path;
    }

    // A document of `count` small drawings side by side, saved.
    QString manySmallDrawings(int count)
    {
        Document doc;
        QList<MV_PlotObject *> objects;
        for (int i = 0; i < count; ++i)
            objects << new MV_DrawingItem(rectPath(0, 0, 2, 2), QStringLiteral("P%1").arg(i),
                                          QTransform::fromTranslate((i % 200) * 3.0, (i / 200) * 3.0));
        doc.scene->appendPlotObjects(objects);
        return writeFile(QStringLiteral("many%1.vtd").arg(count), writeDocument(doc.scene.get()));
    }

    // Saves `objects` (a file large enough to be read in parts) and opens it in the background
    // into `opened`: it comes back as reading the file in order gives it.
    void opensAsReadInOrder(const QList<MV_PlotObject *> &objects, const QString &fileName, Document &opened)
    {
        Document original;
        original.scene->appendPlotObjects(objects);
        const QByteArray bytes = writeDocument(original.scene.get());
        QVERIFY(bytes.size() > 1024 * 1024);
        Document viaStream;
        {
            QDataStream in(bytes);
            in.setVersion(QDataStream::Qt_5_6);
            in >> viaStream.scene.get();
            QCOMPARE(in.status(), QDataStream::Ok);
        }
        const QStringList expected = describeRows(viaStream);
        QCOMPARE(expected.size(), describeRows(original).size());
        QCOMPARE(openInBackground(writeFile(fileName, bytes), opened), DocumentLoader::Complete);
        QCOMPARE(describeRows(opened), expected);
    }

private slots:
    void initTestCase() { modeltest::quietDebugOutput(); }

    // Every kind of object comes back from its file as it was saved, through the stream
    // reader and through the background reader alike: each property, the order of the rows
    // and the stacking, hidden and locked states; nothing to undo. Its record is walked over
    // (as a large file's are, to read it in parts) to where it ends.
    void everyKindComesBackAsSaved_data()
    {
        QTest::addColumn<QString>("kind");
        for (const QString &kind : objectKinds())
            QTest::newRow(qPrintable(kind)) << kind;
    }
    void everyKindComesBackAsSaved()
    {
        QFETCH(QString, kind);
        Document original;
        // Each kind between two plain drawings, to see its place kept.
        original.scene->addPlotObject(new MV_DrawingItem(rectPath(0, 0, 1, 1), "Before", QTransform()));
        original.scene->addPlotObject(makeObject(kind));
        original.scene->addPlotObject(new MV_DrawingItem(rectPath(0, 0, 1, 1), "After", QTransform::fromTranslate(5, 5)));
        const QStringList expected = describeRows(original);
        const QByteArray bytes = writeDocument(original.scene.get());

        // Walked without making anything, the records end where each was written to end.
        QList<qint64> writtenEnds, walkedEnds;
        {
            QByteArray each;
            QDataStream out(&each, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_5_6);
            for (MV_PlotObject *object : original.rowObjects()) {
                writeItemRecord(out, object);
                writtenEnds << each.size();
            }
            QDataStream in(bytes);
            in.setVersion(QDataStream::Qt_5_6);
            QVERIFY(walkDocumentRecords(in, [&](qint64 end) {
                walkedEnds << end;
                return true;
            }));
        }
        QCOMPARE(walkedEnds, writtenEnds);

        Document viaStream;
        {
            QDataStream in(bytes);
            in.setVersion(QDataStream::Qt_5_6);
            in >> viaStream.scene.get();
            QCOMPARE(in.status(), QDataStream::Ok);
        }
        QCOMPARE(describeRows(viaStream), expected);

        Document inBackground;
        QCOMPARE(openInBackground(writeFile("kind.vtd", bytes), inBackground), DocumentLoader::Complete);
        QCOMPARE(describeRows(inBackground), expected);
        QCOMPARE(inBackground.scene->undoStack->count(), 0);
        QVERIFY(inBackground.scene->undoStack->isClean());
        // What can be selected is selected, and the scene's summary says so.
        for (MV_PlotObject *object : inBackground.rowObjects())
            QCOMPARE(object->isSelected(), object->isVisible() && bool(object->flags() & QGraphicsItem::ItemIsSelectable));
        QCOMPARE(inBackground.scene->selectionList.size(), inBackground.scene->selectedItems().size());
        QCOMPARE(inBackground.scene->selectionProperties.selectedCount, inBackground.scene->selectionList.size());
    }

    // A large file is read by several threads, a part each: every kind of object, wherever it
    // falls among the parts, comes back as reading the file in order gives it, in its place.
    void aLargeFileReadInPartsComesBackAsReadInOrder()
    {
        Document inBackground;
        opensAsReadInOrder(drawingsAmongEveryKind(QStringLiteral("P"), 8000, 797, 0), QStringLiteral("parts.vtd"),
                           inBackground);
    }

    // The members of a large group are read side by side, a run each: every kind of member,
    // wherever it falls among the runs, comes back as reading the file in order gives it, in
    // its place, and in the GUI thread.
    void aLargeGroupReadSideBySideComesBackAsReadInOrder()
    {
        QList<MV_PlotObject *> members = drawingsAmongEveryKind(QStringLiteral("M"), 9000, 1531, 7);
        // Runs of drawings alone, and runs with a text, a picture or a group among them.
        members << makeObject(QStringLiteral("formatted text")) << makeObject(QStringLiteral("group of every kind, nested"));
        auto *group = new MV_GroupItem(members, QStringLiteral("Large"), QTransform::fromTranslate(4, 5));
        Document inBackground;
        opensAsReadInOrder({makeObject(QStringLiteral("image")), group, makeObject(QStringLiteral("formatted text"))},
                           QStringLiteral("large-group.vtd"), inBackground);
        if (QTest::currentTestFailed())
            return;
        for (const MV_PlotObject *row : inBackground.rowObjects())
            QVERIFY2(inGuiThread(row), qPrintable(row->name));
    }

    // An opened document's index is as deep as a new scene's, or deeper for a file large
    // enough for Qt to choose so: a shallower one would hold more objects in each cell.
    void anOpenedDocumentsIndexIsNeverShallowerThanANewScenes_data()
    {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("depth");
        QTest::newRow("about 10 MB") << 500000 << int(MV_QGraphicsScene::IndexDepth);
        QTest::newRow("about 34 MB") << 1700000 << 17;
    }
    void anOpenedDocumentsIndexIsNeverShallowerThanANewScenes()
    {
        QFETCH(int, points);
        QFETCH(int, depth);
        // One drawing of many points makes the file as large as that many small drawings.
        QPainterPath path;
        path.moveTo(0, 0);
        for (int i = 1; i < points; ++i)
            path.lineTo(i % 1000, i / 1000 * 0.01);
        Document original;
        original.scene->appendPlotObjects({new MV_DrawingItem(path, QStringLiteral("long"), QTransform())});
        const QString file = writeFile("long.vtd", writeDocument(original.scene.get()));
        Document opened;
        QCOMPARE(opened.scene->bspTreeDepth(), int(MV_QGraphicsScene::IndexDepth));
        QCOMPARE(openInBackground(file, opened), DocumentLoader::Complete);
        QCOMPARE(opened.scene->bspTreeDepth(), depth);
    }

    // Damage anywhere in a large file ends the reading where reading it in order ends: the
    // objects before it come, those after it do not, whichever part they were read in. Where
    // the damage is a picture that cannot be read whole, the reading says what is wrong with
    // it, whichever part met a damaged picture first.
    void damageInALargeFileEndsWhereReadingInOrderEnds_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("pictureDamage");
        const QByteArray first = smallDrawingsBytes(QStringLiteral("A"), 3000);
        const QByteArray second = smallDrawingsBytes(QStringLiteral("B"), 3000);
        const QByteArray whole = first + second;
        const QByteArray unknownId = QByteArray::fromHex("0000abcd");
        const QString none;
        QTest::newRow("cut short early") << whole.left(first.size() / 3 + 7) << none;
        QTest::newRow("cut short in the last part") << whole.left(whole.size() - 301) << none;
        QTest::newRow("a record cut short half-way") << first + second.left(second.size() / 2 + 3) + first << none;
        QTest::newRow("three unknown ids passed over") << first + unknownId.repeated(3) + second << none;
        QTest::newRow("five unknown ids in a row") << first + unknownId.repeated(5) + second << none;
        QByteArray hugeCount = whole;
        // The element count of a drawing's path (five elements, a move-to first) in the middle
        // of the file, made far too large.
        const int pathAt = hugeCount.indexOf(QByteArray::fromHex("0000000500000000"), first.size() / 2);
        QVERIFY(pathAt > 0 && pathAt < first.size());
        hugeCount.replace(pathAt, 4, QByteArray::fromHex("7fffffff"));
        QTest::newRow("a path count far too large") << hugeCount << none;
        QTest::newRow("stray bytes at the end") << whole + QByteArray::fromHex("0001") << none;
        // The members of a large group are read side by side.
        QByteArray group = largeGroupBytes(QStringLiteral("G"), 6000);
        QTest::newRow("a large group cut short") << first + group.left(group.size() * 3 / 4) + second << none;
        const int memberPathAt = group.indexOf(QByteArray::fromHex("0000000500000000"), group.size() * 2 / 3);
        QVERIFY(memberPathAt > 0);
        group.replace(memberPathAt, 4, QByteArray::fromHex("7fffffff"));
        QTest::newRow("a path count far too large late in a large group") << first + group + second << none;
        const QByteArray sound = largeGroupBytes(QStringLiteral("H"), 5000);
        QTest::newRow("large groups one after the other, first in the file") << sound + sound + second + sound << none;
        // A part holds 1,024 objects, fewer where they pass a mebibyte, and a large group is a
        // part of its own: below, a damaged picture comes last in a part of 600 texts, slow to
        // read (3,072 drawings fill the parts before), and another early in the large group
        // right after it, met first.
        const picturetest::DamagedPicture cut = damagedPicture(QStringLiteral("PNG, rows cut at their half"));
        const picturetest::DamagedPicture broken = damagedPicture(QStringLiteral("PNG, damaged compressed data"));
        const QByteArray cutImage = objectWithPicture(QStringLiteral("an image"), cut.bytes);
        const QByteArray brokenImage = objectWithPicture(QStringLiteral("an image"), broken.bytes);
        QVERIFY(!cutImage.isEmpty() && !brokenImage.isEmpty());
        const QByteArray slowPart = smallDrawingsBytes(QStringLiteral("C"), 3072)
                                    + textsBytes(QStringLiteral("T"), 600) + cutImage;
        QTest::newRow("a damaged picture") << first + cutImage + second << cut.fault;
        QTest::newRow("two damaged pictures, the later one met first")
            << slowPart + objectWithPicture(QStringLiteral("a member early in a large group"), broken.bytes) + second
            << cut.fault;
        QTest::newRow("a damaged picture stored again, met first there")
            << slowPart + objectWithPicture(QStringLiteral("a member early in a large group"), cut.bytes) + second
            << cut.fault;
        QTest::newRow("a path count far too large before a damaged picture") << hugeCount + brokenImage + second
                                                                             << none;
        QTest::newRow("a damaged picture late in a large group")
            << first + objectWithPicture(QStringLiteral("a member late in a large group"), broken.bytes) + second
            << broken.fault;
    }
    void damageInALargeFileEndsWhereReadingInOrderEnds()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, pictureDamage);
        bool sound = true;
        QString damageInOrder;
        const QStringList expected = namesReadInOrder(bytes, sound, &damageInOrder);
        QVERIFY(expected.size() > 900);
        QCOMPARE(damageInOrder, pictureDamage);
        Document doc;
        QString damage;
        const DocumentLoader::Outcome outcome =
            openInBackground(writeFile("damaged-large.vtd", bytes), doc, nullptr, &damage);
        QCOMPARE(outcome, sound ? DocumentLoader::Complete : DocumentLoader::Damaged);
        QCOMPARE(rowNames(doc), expected);
        QCOMPARE(damage, pictureDamage);
    }

    // A document with every kind at once, opened in the background and saved again, gives the
    // very bytes it was read from.
    void savingWhatWasOpenedGivesTheSameFile()
    {
        Document original;
        for (const QString &kind : objectKinds())
            original.scene->addPlotObject(makeObject(kind));
        const QByteArray bytes = writeDocument(original.scene.get());
        Document opened;
        QCOMPARE(openInBackground(writeFile("all.vtd", bytes), opened), DocumentLoader::Complete);
        QCOMPARE(writeDocument(opened.scene.get()).toHex(), bytes.toHex());
    }

    // A group stored with a transform of its own: its members keep their places, the group
    // itself comes back untransformed (its members' records hold their scene transforms).
    void transformedGroupKeepsItsMembersInPlace()
    {
        Document original;
        auto *member = new MV_DrawingItem(rectPath(0, 0, 4, 2), "M", QTransform::fromTranslate(3, 1));
        auto *group = new MV_GroupItem({member}, "G", QTransform());
        group->setTransform(QTransform().translate(10, 20).rotate(45));
        original.scene->addPlotObject(group);
        const QTransform placed = member->sceneTransform();
        Document opened;
        QCOMPARE(openInBackground(writeFile("group.vtd", writeDocument(original.scene.get())), opened),
                 DocumentLoader::Complete);
        auto *read = static_cast<MV_GroupItem *>(opened.rowObjects().value(0));
        QVERIFY(read);
        QCOMPARE(read->transform(), QTransform());
        QCOMPARE(read->allChildren.value(0)->sceneTransform(), placed);
    }

    // The objects reach the scene a slice at a time: the event loop turns while the document
    // is partly there, and the rows and the stacking follow the file all the same.
    void largeDocumentArrivesWhileTheEventLoopTurns()
    {
        const int total = 20000;
        const QString path = manySmallDrawings(total);
        Document doc;
        int partlyThere = 0;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            const int rows = doc.tree->topLevelItemCount();
            if (rows > 0 && rows < total)
                ++partlyThere;
        });
        watch.start(1);
        QCOMPARE(openInBackground(path, doc), DocumentLoader::Complete);
        watch.stop();
        QVERIFY(partlyThere > 0);
        const QList<MV_PlotObject *> rows = doc.rowObjects();
        QCOMPARE(rows.size(), total);
        for (int i : {0, 1, total / 2, total - 1}) {
            QCOMPARE(rows.at(i)->name, QStringLiteral("P%1").arg(i));
            QCOMPARE(rows.at(i)->zValue(), qreal(i));
        }
        QCOMPARE(doc.scene->selectionList.size(), total);
        QCOMPARE(doc.tree->selectedItems().size(), total);
    }

    // A large group joins the scene a slice at a time: the event loop turns while some of
    // its members are child items and some are not yet; meanwhile its row is hidden and
    // nothing saved after it is in the scene. It ends as the stream reader leaves it. Cut
    // short, the group keeps its members, shows its row, and the teardown frees them all.
    void largeGroupJoinsASliceAtATime()
    {
        const int members = 100000;
        Document original;
        original.scene->addPlotObject(new MV_DrawingItem(rectPath(0, 0, 1, 1), "Before", QTransform()));
        QList<MV_PlotObject *> drawings;
        for (int i = 0; i < members; ++i)
            drawings << new MV_DrawingItem(rectPath(0, 0, 2, 2), QStringLiteral("M%1").arg(i),
                                           QTransform::fromTranslate((i % 200) * 3.0, (i / 200) * 3.0));
        original.scene->addPlotObject(new MV_GroupItem(drawings, "Large", QTransform()));
        original.scene->addPlotObject(new MV_DrawingItem(rectPath(0, 0, 1, 1), "After", QTransform::fromTranslate(5, 5)));
        const QByteArray bytes = writeDocument(original.scene.get());
        const QString path = writeFile("largegroup.vtd", bytes);
        auto stacking = [](const Document &d) {
            QList<qreal> z;
            for (MV_PlotObject *row : d.rowObjects()) {
                z << row->zValue();
                if (row->type() == ItemType::Group)
                    for (QGraphicsItem *member : row->childItems())
                        z << member->zValue();
            }
            return z;
        };

        Document doc;
        auto loader = std::make_unique<DocumentLoader>(doc.scene.get(), path);
        QSignalSpy finished(loader.get(), &DocumentLoader::finished);
        int partlyJoined = 0;
        bool soundMeanwhile = true;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            const QList<MV_PlotObject *> rows = doc.rowObjects();
            auto *group = rows.size() >= 2 ? static_cast<MV_GroupItem *>(rows.at(1)) : nullptr;
            if (!group || !group->hasUnattachedChildren())
                return;
            ++partlyJoined;
            soundMeanwhile = soundMeanwhile && rows.size() == 2 && group->treeItem->isHidden() &&
                             group->childItems().size() + group->unattachedChildren() == members;
        });
        watch.start(1);
        QVERIFY(finished.wait(60000));
        watch.stop();
        QVERIFY(partlyJoined > 0);
        QVERIFY(soundMeanwhile);
        // Every property, place and order as saved, and the stacking the stream reader gives.
        QCOMPARE(writeDocument(doc.scene.get()).toHex(), bytes.toHex());
        Document viaStream;
        {
            QDataStream in(bytes);
            in.setVersion(QDataStream::Qt_5_6);
            in >> viaStream.scene.get();
        }
        QCOMPARE(stacking(doc), stacking(viaStream));
        auto *group = static_cast<MV_GroupItem *>(doc.rowObjects().at(1));
        QVERIFY(!group->treeItem->isHidden());
        QCOMPARE(doc.scene->undoStack->count(), 0);
        QVERIFY(group->isSelected());

        // Cut short while the members join.
        Document cut;
        loader = std::make_unique<DocumentLoader>(cut.scene.get(), path);
        QElapsedTimer waited;
        waited.start();
        MV_GroupItem *joining = nullptr;
        while (!joining && waited.elapsed() < 20000) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            const QList<MV_PlotObject *> rows = cut.rowObjects();
            if (rows.size() == 2 && static_cast<MV_GroupItem *>(rows.at(1))->childItems().size() > 0)
                joining = static_cast<MV_GroupItem *>(rows.at(1));
        }
        QVERIFY(joining && joining->hasUnattachedChildren());
        QPointer<MV_PlotObject> lastMember = joining->allChildren.last();
        loader.reset();
        QVERIFY(!joining->treeItem->isHidden());
        QCOMPARE(joining->allChildren.size(), members);
        QPointer<SceneTeardown> teardown = new SceneTeardown(cut.scene.release(), cut.tree.release());
        QTRY_VERIFY_WITH_TIMEOUT(!teardown, 20000);
        QVERIFY(!lastMember);
    }

    // Reading a document stops where it would pass the memory budget, wherever it takes the
    // memory: a count its data declares (a path's elements, a name's and a text's length, a
    // picture's size) or its objects one by one, read in order, in parts or as a large group's
    // members side by side. The document is refused with the not-enough-memory message, whether
    // the budget said no or the allocation failed where it asked (in whichever reading thread);
    // with the memory it needs the same file opens whole.
    void readingStopsWhereItWouldPassTheMemoryBudget_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("left");
        QTest::addColumn<bool>("allocationFails");
        const qint64 mb = qint64(1) << 20;
        const QList<QPair<const char *, qint64>> kinds{{"a path of many elements", 8 * mb},
                                                       {"a long name", 8 * mb},
                                                       {"a long text", 8 * mb},
                                                       {"a large picture", 8 * mb},
                                                       {"many drawings read in order", 0},
                                                       {"many drawings read in parts", 0},
                                                       {"a large group's members read side by side", 0}};
        for (const auto &kind : kinds) {
            QTest::newRow(kind.first) << QString::fromLatin1(kind.first) << kind.second << false;
            QTest::newRow(qPrintable(QStringLiteral("%1, the allocation fails").arg(QLatin1String(kind.first))))
                << QString::fromLatin1(kind.first) << kind.second << true;
        }
    }
    void readingStopsWhereItWouldPassTheMemoryBudget()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, left);
        QFETCH(bool, allocationFails);
        QList<MV_PlotObject *> objects;
        if (kind == QLatin1String("a path of many elements")) {
            QPainterPath path;
            for (int i = 0; i < 200000; ++i)
                path.lineTo(i % 1000, i / 1000);
            objects << new MV_DrawingItem(path, QStringLiteral("Long"), QTransform());
        } else if (kind == QLatin1String("a long name")) {
            objects << new MV_DrawingItem(rectPath(0, 0, 2, 2), QString(3000000, QLatin1Char('n')), QTransform());
        } else if (kind == QLatin1String("a long text")) {
            // Lines, each a paragraph of its own in the HTML stored (about 2.6 million characters).
            objects << new MV_TextItem(QStringLiteral("text\n").repeated(20000), QStringLiteral("Text"), QTransform());
        } else if (kind == QLatin1String("a large picture")) {
            QImage picture(2500, 2500, QImage::Format_Grayscale8);
            picture.fill(128);
            objects << new MV_ImageItem(picture, QStringLiteral("Picture"), QTransform());
        } else if (kind == QLatin1String("many drawings read in order")) {
            objects = smallDrawings(QStringLiteral("P"), 1000);
        } else if (kind == QLatin1String("many drawings read in parts")) {
            objects = smallDrawings(QStringLiteral("P"), 5000);
        } else {
            objects << new MV_GroupItem(smallDrawings(QStringLiteral("M"), 6000), QStringLiteral("Large"), QTransform());
        }
        QByteArray bytes;
        {
            Document original;
            original.scene->appendPlotObjects(objects);
            bytes = writeDocument(original.scene.get());
        }
        const QString path = writeFile(QStringLiteral("memory.vtd"), bytes);
        {
            Document refused;
            const platform::MemoryBudgetForTests small(left);
            std::unique_ptr<ReadingMemory::AllocationFailsForTests> fails;
            if (allocationFails)
                fails.reset(new ReadingMemory::AllocationFailsForTests);
            DocumentLoader loader(refused.scene.get(), path);
            QSignalSpy finished(&loader, &DocumentLoader::finished);
            QVERIFY(finished.wait(20000));
            QCOMPARE(loader.outcome(), DocumentLoader::Refused);
            QCOMPARE(loader.errorString(), QStringLiteral("The document \"memory.vtd\" could not be opened: it needs "
                                                          "more memory than the program allows itself. Nothing was opened."));
        }
        Document opened;
        QCOMPARE(openInBackground(path, opened), DocumentLoader::Complete);
        QCOMPARE(opened.rowObjects().size(), objects.size());
    }

    // Stopping half-way (the tab closed while opening): what is in the scene stays whole, with
    // its rows; nothing more arrives; what was read and not added is freed with the loader.
    void stoppingHalfWayLeavesASoundScene()
    {
        const int total = 20000;
        const QString path = manySmallDrawings(total);
        Document doc;
        auto loader = std::make_unique<DocumentLoader>(doc.scene.get(), path);
        QElapsedTimer waited;
        waited.start();
        while (doc.tree->topLevelItemCount() == 0 && waited.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QVERIFY(!loader->isFinished());
        loader.reset();
        const int rows = doc.tree->topLevelItemCount();
        QVERIFY(rows < total);
        QTest::qWait(100);
        QCOMPARE(doc.tree->topLevelItemCount(), rows);
        int inScene = 0;
        for (QGraphicsItem *item : doc.scene->items()) {
            if (item->type() == ItemType::Drawing) {
                ++inScene;
                QCOMPARE(static_cast<MV_PlotObject *>(item)->treeItem->treeWidget(), doc.tree.get());
            }
        }
        QCOMPARE(inScene, rows);
        QCOMPARE(doc.scene->selectionList.size(), doc.scene->selectedItems().size());
    }

    // A damaged record ends the reading: the records before it are opened, nothing of it or
    // after it. A picture that cannot be read whole is such damage, wherever a record stores
    // it, and the reading says what is wrong with it.
    void damagedEmptyAndMissingFiles_data()
    {
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("objects");
        QTest::addColumn<QString>("pictureDamage");
        Document one;
        one.scene->addPlotObject(new MV_DrawingItem(rectPath(0, 0, 5, 5), "Good", QTransform()));
        const QByteArray good = writeDocument(one.scene.get());
        const QString none;
        QTest::newRow("empty file") << QByteArray() << int(DocumentLoader::Complete) << 0 << none;
        QTest::newRow("whole words, no record") << QByteArray("twelve bytes") << int(DocumentLoader::Complete) << 0
                                                << none;
        QTest::newRow("one good record") << good << int(DocumentLoader::Complete) << 1 << none;
        QTest::newRow("a record cut short after a good one")
            << good + good.left(good.size() / 2) << int(DocumentLoader::Damaged) << 1 << none;
        QTest::newRow("two stray bytes after a good record")
            << good + QByteArray::fromHex("0001") << int(DocumentLoader::Damaged) << 1 << none;
        const picturetest::DamagedPicture cut = damagedPicture(QStringLiteral("PNG, rows cut at their half"));
        const picturetest::DamagedPicture broken = damagedPicture(QStringLiteral("PNG, damaged compressed data"));
        QTest::newRow("a damaged picture, an image's source and the picture it shows, after a good record")
            << good + objectWithPicture(QStringLiteral("an image"), cut.bytes) + good << int(DocumentLoader::Damaged)
            << 1 << cut.fault;
        QTest::newRow("a damaged picture an edited image shows, after a good record")
            << good + objectWithPicture(QStringLiteral("the picture an edited image shows"), broken.bytes) + good
            << int(DocumentLoader::Damaged) << 1 << broken.fault;
        QTest::newRow("a damaged picture in a group, after a good record")
            << good + objectWithPicture(QStringLiteral("a member of a group"), cut.bytes) + good
            << int(DocumentLoader::Damaged) << 1 << cut.fault;
        QTest::newRow("a damaged picture in the first record")
            << objectWithPicture(QStringLiteral("an image"), broken.bytes) + good << int(DocumentLoader::Damaged) << 0
            << broken.fault;
    }
    void damagedEmptyAndMissingFiles()
    {
        QFETCH(QByteArray, tail);
        QFETCH(int, outcome);
        QFETCH(int, objects);
        QFETCH(QString, pictureDamage);
        Document doc;
        bool empty = false;
        QString damage;
        QCOMPARE(int(openInBackground(writeFile("damaged.vtd", tail), doc, &empty, &damage)), outcome);
        QCOMPARE(doc.tree->topLevelItemCount(), objects);
        QCOMPARE(empty, tail.isEmpty());
        QCOMPARE(doc.scene->undoStack->count(), 0);
        QCOMPARE(damage, pictureDamage);
    }

    void missingFileCannotBeOpened()
    {
        Document doc;
        DocumentLoader loader(doc.scene.get(), dir.filePath("nowhere.vtd"));
        QSignalSpy finished(&loader, &DocumentLoader::finished);
        QVERIFY(finished.wait(20000));
        QCOMPARE(loader.outcome(), DocumentLoader::CannotOpen);
        QVERIFY(!loader.errorString().isEmpty());
        QCOMPARE(doc.tree->topLevelItemCount(), 0);
    }

    // The selection of everything read, made a part at a time with one rebuild, is the
    // selection that selecting all at once makes: list, summary, frame, rows and base
    // transforms; also with a selection made before, and with a rebuild between the parts.
    void selectionInPartsMatchesSelectingAtOnce_data()
    {
        QTest::addColumn<bool>("selectedBefore");
        QTest::addColumn<bool>("rebuildBetween");
        QTest::newRow("nothing selected before") << false << false;
        QTest::newRow("some selected before") << true << false;
        QTest::newRow("a rebuild between the parts") << true << true;
    }
    void selectionInPartsMatchesSelectingAtOnce()
    {
        QFETCH(bool, selectedBefore);
        QFETCH(bool, rebuildBetween);
        auto build = [](Document &doc) {
            QList<MV_PlotObject *> objects;
            for (const QString &kind : objectKinds())
                objects << makeObject(kind);
            for (int i = 0; i < 30; ++i) {
                auto *d = new MV_DrawingItem(rectPath(0, 0, 2, 2), QStringLiteral("D%1").arg(i),
                                             QTransform::fromTranslate(i * 4, 100));
                d->setPlotMode(1 + i % 3);
                if (i % 7 == 0)
                    d->plotProperties = woodRecord();
                objects << d;
            }
            doc.scene->appendPlotObjects(objects);
            return objects;
        };
        auto state = [](Document &doc) {
            QStringList names, rows;
            for (QGraphicsItem *item : doc.scene->selectionList)
                names << static_cast<MV_PlotObject *>(item)->name
                      + QStringLiteral(" base %1").arg(static_cast<MV_PlotObject *>(item)->baseTransform().dx());
            for (QTreeWidgetItem *row : doc.tree->selectedItems())
                rows << static_cast<MV_TreeItem *>(row)->plotObject->name;
            names.sort();
            rows.sort();
            const SelectionProperties &s = doc.scene->selectionProperties;
            return QStringList{names.join(QLatin1Char(';')), rows.join(QLatin1Char(';')),
                               QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                                   .arg(s.selectedCount)
                                   .arg(s.imageCount)
                                   .arg(s.drawingOrGroupCount)
                                   .arg(s.textCount)
                                   .arg(s.commonPlotMode)
                                   .arg(s.infillCount)
                                   .arg(s.outlineCount),
                               QStringLiteral("frame %1 %2 %3 %4")
                                   .arg(doc.scene->selectionBox->sceneBoundingRect().x())
                                   .arg(doc.scene->selectionBox->sceneBoundingRect().y())
                                   .arg(doc.scene->selectionBox->sceneBoundingRect().width())
                                   .arg(doc.scene->selectionBox->sceneBoundingRect().height())};
        };

        Document atOnce, inParts;
        const QList<MV_PlotObject *> a = build(atOnce);
        const QList<MV_PlotObject *> b = build(inParts);
        if (selectedBefore) {
            atOnce.scene->selectItems({a.at(0), a.at(5)});
            inParts.scene->selectItems({b.at(0), b.at(5)});
        }
        atOnce.scene->selectItems(a);

        MV_QGraphicsScene::BulkSelection selection(inParts.scene.get());
        selection.select(b.mid(0, 12));
        if (rebuildBetween)
            inParts.scene->updateSelectedItems();
        selection.select(b.mid(12, 9));
        selection.select(b.mid(21));
        selection.commit();

        QCOMPARE(state(inParts), state(atOnce));
        QCOMPARE(*inParts.scene->selectionProperties.mergedProperties, *atOnce.scene->selectionProperties.mergedProperties);
        QCOMPARE(inParts.scene->selectionList.size(), inParts.scene->selectedItems().size());
    }

    // A closed document is freed a slice at a time: its objects, group members, the objects
    // only its history holds and its rows all go, and meanwhile it tells nobody anything.
    void teardownFreesEverythingQuietly()
    {
        auto doc = std::make_unique<Document>();
        QList<QPointer<MV_PlotObject>> all;
        for (const QString &kind : objectKinds()) {
            MV_PlotObject *object = makeObject(kind);
            doc->scene->addPlotObject(object);
            all << object;
            if (kind.startsWith(QLatin1String("group")))
                for (MV_PlotObject *member : static_cast<MV_GroupItem *>(object)->allChildren)
                    all << member;
        }
        // Enough for several turns.
        QList<MV_PlotObject *> many;
        for (int i = 0; i < 50000; ++i)
            many << new MV_DrawingItem(rectPath(0, 0, 1, 1), "m", QTransform::fromTranslate(i % 200, i / 200));
        doc->scene->appendPlotObjects(many);
        for (MV_PlotObject *object : many)
            all << object;
        // A group whose members are not its child items yet (an import adds those a slice at a time).
        QList<MV_PlotObject *> waiting;
        for (int i = 0; i < 3; ++i)
            waiting << new MV_DrawingItem(rectPath(0, 0, 1, 1), "w", QTransform::fromTranslate(i, 0));
        auto *later = new MV_GroupItem(waiting, "Later", QTransform(), nullptr, MV_GroupItem::AttachLater);
        QVERIFY(later->hasUnattachedChildren());
        doc->scene->addPlotObject(later);
        all << later;
        for (MV_PlotObject *member : waiting)
            all << member;
        // Deleted, so held by the history alone.
        auto *deleted = new MV_DrawingItem(rectPath(0, 0, 3, 3), "Deleted", QTransform());
        doc->scene->addPlotObject(deleted);
        all << deleted;
        doc->scene->deleteItem(deleted);
        doc->scene->selectItems(many);

        QSignalSpy said(doc->scene.get(), &MV_QGraphicsScene::selectionPropertiesChanged);
        QPointer<QWidget> tree = doc->tree.get();
        QPointer<MV_QGraphicsScene> scene = doc->scene.get();
        QPointer<SceneTeardown> teardown = new SceneTeardown(doc->scene.release(), doc->tree.release());
        int partlyFreed = 0;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            const int left = int(std::count_if(all.cbegin(), all.cend(), [](const QPointer<MV_PlotObject> &o) { return o; }));
            if (left > 0 && left < all.size())
                ++partlyFreed;
        });
        watch.start(1);
        QTRY_VERIFY_WITH_TIMEOUT(!teardown, 20000);
        watch.stop();
        QVERIFY(partlyFreed > 0);
        QVERIFY(!scene && !tree);
        for (const QPointer<MV_PlotObject> &object : all)
            QVERIFY(!object);
        QCOMPARE(said.count(), 0);
    }

    // Cut short (the program ends), the teardown frees the rest at once.
    void teardownCutShortFreesTheRest()
    {
        auto doc = std::make_unique<Document>();
        auto *group = makeObject("group of every kind, nested");
        doc->scene->addPlotObject(group);
        QPointer<MV_PlotObject> member = static_cast<MV_GroupItem *>(group)->allChildren.first();
        QPointer<MV_QGraphicsScene> scene = doc->scene.get();
        delete new SceneTeardown(doc->scene.release(), doc->tree.release());
        QVERIFY(!scene);
        QVERIFY(!member);
    }
};

VT_REGISTER_TEST(TestDocumentLoader);
#include "tst_documentloader.moc"
