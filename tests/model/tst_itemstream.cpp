/*
 * Checks the binary document format from both sides: what the writer produces is compared with
 * bytes put together by hand, and what the reader makes of good, damaged and older records is
 * compared with the items expected. A document is a plain run of records, each a 32-bit type id, a
 * header common to the item types and then data of its own type; a group's data is a child count
 * followed by whole child records. Streams are set to the Qt_5_6 encoding on both sides, as the
 * layout of Qt's own types depends on it.
 */
#include "modelfixture.h"
#include "testregistry.h"
#include "textspacing.h"

#include "model/itemstream.h"
#include "model/metatypes.h"
#include "model/mv_graphicsshapeitems.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_textitem.h"

#include <QBuffer>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QUndoStack>
#include <QtMath>
#include <memory>

using namespace modeltest;

namespace {

// Reads the bytes into an existing scene and returns the stream's status. The scene keeps whatever
// was read before an error, which damagedFiles() relies on.
QDataStream::Status readDocument(const QByteArray &bytes, MV_QGraphicsScene *scene)
{
    // QBuffer takes a pointer to a byte array it may change, so it gets a copy of the constant
    // input.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    in.setVersion(QDataStream::Qt_5_6);
    in >> scene;
    return in.status();
}

// The record fields written one by one, independently of the writer under test.
struct Composer
{
    // Borrowed from the caller, who sets its version and writes the type id before, and the data
    // of the type after, each call of header().
    QDataStream &s;

    // Writes the part that the item types share, field by field in stored order. Any change to the
    // order or width of a field in the real writer shows up as a difference in bytes.
    void header(const QString &name, const QTransform &t, qint8 mode, const PlotProperties &p, bool visible,
                bool selectable)
    {
        s << name;
        // The nine matrix elements go row by row as doubles, 72 bytes in all.
        for (double v : {t.m11(), t.m12(), t.m13(), t.m21(), t.m22(), t.m23(), t.m31(), t.m32(), t.m33()})
            s << v;
        s << mode << p.name;
        // The values are written in the types of the struct's fields, so changing the type of such
        // a field changes the file format too.
        s << p.infill.EngravingSpeed << p.infill.TravelSpeed << p.infill.MaxLaserPower << p.infill.Frequency
          << p.infill.PulsePerPixel << p.infill.DPI << p.infill.EndToEnd << p.infill.DrawPatternIndex
          << p.infill.RevOffset << p.infill.BandSelection;
        s << p.outline.CuttingSpeed << p.outline.TravelSpeed << p.outline.MaxLaserPower << p.outline.MinLaserPower
          << p.outline.Frequency << p.outline.NoOfPass << p.outline.ZDistance;
        // Visible and selectable take one byte each.
        s << qint8(visible) << qint8(selectable);
        // Four empty lists still write their counts, 16 bytes together, and the data of the item's
        // type follows right after them.
        s << quint32(0) << qint32(0) << quint32(0) << qint32(0); // no run data
    }
};

// A scene with one item of each stored kind and both flags in use. The pointers refer to items
// placed in doc and are valid only as long as it is.
struct SmallDocument
{
    Document doc;
    MV_DrawingItem *drawing = nullptr;
    MV_GroupItem *group = nullptr;
    MV_TextItem *text = nullptr;
    MV_ImageItem *image = nullptr;
    MV_DrawingItem *hidden = nullptr;
    MV_DrawingItem *locked = nullptr;

    SmallDocument()
    {
        drawing = new MV_DrawingItem(rectPath(0, 0, 20, 10), "Plate", QTransform::fromTranslate(5, 5));
        drawing->shapeKind = MV_DrawingItem::RectangleShape;
        drawing->setPlotMode(PlotOutline);
        text = new MV_TextItem("Hi", "Label", QTransform::fromTranslate(40, 40));
        group = new MV_GroupItem({text}, "Group", QTransform());
        // Set after the group was made, so the text moves with it. Records hold scene transforms,
        // so the label's record must contain this shift and rotation too.
        group->setTransform(QTransform().translate(10, 0).rotate(90));
        QImage picture(3, 2, QImage::Format_RGB32);
        picture.fill(QColor(10, 200, 30));
        image = new MV_ImageItem(picture, "Photo", QTransform::fromScale(0.5, 0.5));
        hidden = new MV_DrawingItem(rectPath(0, 0, 5, 5), "Hidden", QTransform());
        locked = new MV_DrawingItem(rectPath(0, 0, 5, 5), "Locked", QTransform::fromTranslate(100, 0));
        // The order of adding is the order of rows and of records, which the tests below count on.
        for (MV_PlotObject *o : QList<MV_PlotObject *>{drawing, group, image, hidden, locked})
            doc.scene->addPlotObject(o);
        // These two items exercise the header's flag bytes: one is invisible, the other cannot be
        // selected.
        hidden->setVisible(false);
        locked->setFlag(QGraphicsItem::ItemIsSelectable, false);
    }
};

} // namespace

class TestItemStream : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { quietDebugOutput(); }

    void writerMatchesTheRecordLayout()
    {
        SmallDocument small;
        const QByteArray written = writeDocument(small.doc.scene.get());

        QByteArray expected;
        QDataStream s(&expected, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_5_6);
        // Composer and the direct writes below share one stream, so their order in the code is the
        // order of the bytes.
        Composer c{s};
        const PlotProperties def = *defaultPlotProperties;
        s << qint32(65542);
        c.header("Plate", small.drawing->sceneTransform(), 2, def, true, true);
        // After its path a drawing stores the hole mark and the shape kind, one byte each; 3 is
        // the rectangle kind.
        s << small.drawing->path() << qint8(0) << qint8(3);
        s << qint32(65544);
        c.header("Group", small.group->sceneTransform(), 1, def, true, true);
        // The child count comes first, then the child with its own type id and full header.
        s << qint32(1) << qint32(65543);
        // Not selectable, since the group took that flag from its child.
        c.header("Label", small.text->sceneTransform(), 1, def, true, false);
        // A text stores its document as HTML. Plain toHtml() matches here because the label has no
        // letter spacing.
        s << small.text->textItem->document()->toHtml();
        s << qint32(65541);
        c.header("Photo", small.image->sceneTransform(), 1, def, true, true);
        // An image stores both pictures, the source and the grey copy made from it.
        s << small.image->sourceImage << small.image->currentImage;
        s << qint32(65542);
        c.header("Hidden", QTransform(), 1, def, false, true);
        s << small.hidden->path() << qint8(0) << qint8(small.hidden->shapeKind);
        s << qint32(65542);
        c.header("Locked", small.locked->sceneTransform(), 1, def, true, false);
        s << small.locked->path() << qint8(0) << qint8(small.locked->shapeKind);

        // The lengths are compared first: a missing or extra field shows as a plain number before
        // the long hex strings are set against each other.
        QCOMPARE(written.size(), expected.size());
        QCOMPARE(written.toHex(), expected.toHex());
    }

    // The counterpart of the byte comparison: writes the small document, reads it into an empty
    // one and compares the items row by row.
    void roundTripGivesTheSameScene()
    {
        SmallDocument small;
        const QByteArray bytes = writeDocument(small.doc.scene.get());
        Document copy;
        QCOMPARE(readDocument(bytes, copy.scene.get()), QDataStream::Ok);

        const QList<MV_PlotObject *> rows = copy.rowObjects();
        QCOMPARE(rows.size(), 5);
        QStringList names;
        for (int i = 0; i < rows.size(); ++i) {
            names << rows.at(i)->name;
            // Z values are not part of the record; the reader gives them out by row, starting at
            // 0.
            QCOMPARE(rows.at(i)->zValue(), qreal(i));
        }
        QCOMPARE(names, QStringList({"Plate", "Group", "Photo", "Hidden", "Locked"}));
        // The document is as it was saved: nothing to undo, nothing to save.
        QCOMPARE(copy.scene->undoStack->count(), 0);
        QVERIFY(copy.scene->undoStack->isClean());

        auto *plate = static_cast<MV_DrawingItem *>(rows.at(0));
        QCOMPARE(plate->sceneTransform(), small.drawing->sceneTransform());
        QCOMPARE(plate->plotMode, int(PlotOutline));
        QCOMPARE(plate->shapeKind, int(MV_DrawingItem::RectangleShape));
        QCOMPARE(plate->path(), small.drawing->path());

        auto *group = static_cast<MV_GroupItem *>(rows.at(1));
        // The group comes back with an identity transform although it was saved with a shift and a
        // rotation. Its children carry the full scene transform instead, so the label still lands
        // where it was.
        QCOMPARE(group->transform(), QTransform());
        QCOMPARE(group->allChildren.size(), 1);
        MV_PlotObject *label = group->allChildren.first();
        QCOMPARE(label->sceneTransform(), small.text->sceneTransform());
        QVERIFY(!(label->flags() & QGraphicsItem::ItemIsSelectable));
        QCOMPARE(static_cast<MV_TextItem *>(label)->textItem->toPlainText(), QStringLiteral("Hi"));

        auto *photo = static_cast<MV_ImageItem *>(rows.at(2));
        // The source picture may come back in another pixel format with the same colours, so both
        // sides are brought to one format first.
        QCOMPARE(photo->sourceImage.convertToFormat(QImage::Format_RGB32), small.image->sourceImage.convertToFormat(QImage::Format_RGB32));
        QCOMPARE(photo->currentImage, small.image->currentImage);
        QCOMPARE(photo->sceneTransform(), small.image->sceneTransform());

        QVERIFY(!rows.at(3)->isVisible());
        // The flag stored as 0 for the locked item is still off after reading.
        QVERIFY(!(rows.at(4)->flags() & QGraphicsItem::ItemIsSelectable));
        // Everything read is selected; the locked object cannot be.
        QVERIFY(rows.at(0)->isSelected() && rows.at(2)->isSelected());
    }

    void holesAndSharedRecords()
    {
        Document doc;
        auto preset = PlotPropertiesPtr::create();
        preset->name = QStringLiteral("Wood");
        preset->outline.NoOfPass = 3;
        // The last argument marks the drawing as a hole, which is read back below.
        auto *a = new MV_DrawingItem(rectPath(0, 0, 5, 5), "A", QTransform(), 1);
        auto *b = new MV_DrawingItem(rectPath(0, 0, 5, 5), "B", QTransform());
        a->shapeKind = 3;
        // Both drawings point to the same properties object. The record stores the values and not
        // the sharing.
        a->plotProperties = b->plotProperties = preset;
        doc.scene->addPlotObject(a);
        doc.scene->addPlotObject(b);
        Document copy;
        QCOMPARE(readDocument(writeDocument(doc.scene.get()), copy.scene.get()), QDataStream::Ok);
        const QList<MV_PlotObject *> rows = copy.rowObjects();
        QCOMPARE(static_cast<MV_DrawingItem *>(rows.at(0))->isHole, 1);
        QCOMPARE(static_cast<MV_DrawingItem *>(rows.at(0))->shapeKind, 3);
        // Each drawing gets an object of its own with equal values, so after loading, changing the
        // settings of one leaves the other alone.
        QVERIFY(rows.at(0)->plotProperties != rows.at(1)->plotProperties);
        QCOMPARE(*rows.at(0)->plotProperties, *preset);
        QCOMPARE(*rows.at(1)->plotProperties, *preset);
        // Nor may a drawing that was read point to the shared default object, or a change to it
        // would reach the items that use the defaults.
        QVERIFY(rows.at(0)->plotProperties != defaultPlotProperties);
    }

    void runDataIsKept()
    {
        Document doc;
        auto *a = new MV_DrawingItem(rectPath(0, 0, 5, 5), "A", QTransform());
        // Fills the four lists that the other records leave empty, with different contents and
        // lengths, so that swapped lists would be noticed.
        a->infillCommands = QStringList{"I1e", "Q"};
        a->infillProgressMarks = {0.5, 1.0};
        a->outlineCommands = QStringList{"O2e"};
        a->outlinePoints = {QPointF(1, 2), QPointF(3, 4)};
        doc.scene->addPlotObject(a);
        Document copy;
        readDocument(writeDocument(doc.scene.get()), copy.scene.get());
        // value(0) gives a null pointer when no row was read, so a failed read ends at the check
        // below instead of on a bad index.
        MV_PlotObject *b = copy.rowObjects().value(0);
        QVERIFY(b);
        QCOMPARE(b->infillCommands, a->infillCommands);
        QCOMPARE(b->infillProgressMarks, a->infillProgressMarks);
        QCOMPARE(b->outlineCommands, a->outlineCommands);
        QCOMPARE(b->outlinePoints, a->outlinePoints);
    }

    void curvedPathsWithSeveralSubpathsRead()
    {
        // The path checks must let through what the writer stores: curves, several
        // subpaths, a closed subpath followed by an open one, the winding fill rule.
        QPainterPath path;
        path.addEllipse(QRectF(0, 0, 10, 6));
        path.addRect(20, 0, 5, 5);
        // A move-to after the closed rectangle starts an open subpath, which then ends in a curve.
        path.moveTo(30, 0);
        path.cubicTo(31, 2, 33, 2, 34, 0);
        path.setFillRule(Qt::WindingFill);
        Document doc;
        auto *curve = new MV_DrawingItem(path, "Curve", QTransform());
        // The curve is stored as a group's child, so its path is read as part of a nested record.
        doc.scene->addPlotObject(new MV_GroupItem({curve}, "G", QTransform()));
        Document copy;
        QCOMPARE(readDocument(writeDocument(doc.scene.get()), copy.scene.get()), QDataStream::Ok);
        auto *group = static_cast<MV_GroupItem *>(copy.rowObjects().value(0));
        QVERIFY(group);
        QCOMPARE(group->allChildren.size(), 1);
        QCOMPARE(group->allChildren.first()->path(), path);
        QCOMPARE(group->allChildren.first()->path().fillRule(), Qt::WindingFill);
    }

    // A drawing record holds a path and a shape kind, as every version has written it. A shape
    // that a drawing tool made comes back as that tool's object, its parameters found from the
    // path, so the shape controls edit it as when it was drawn; any other path of the kind, or a
    // path of no tool's kind, stays a plain drawing. Alone or in a group alike.
    void drawnShapesComeBackAsTheirToolsShapes_data()
    {
        // The kind is the number stored in the record: 1 line, 2 circle or ellipse, 3 rectangle, 4
        // polygon, 0 none. The parameters are listed in the order in which the test collects them.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QPainterPath>("path");
        QTest::addColumn<QString>("tool");  // "" for a plain drawing
        QTest::addColumn<QList<double>>("parameters");
        using P = QList<double>;
        QPainterPath line(QPointF(10, 20));
        line.lineTo(40, 60);
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(10, 10, 40, 30), 5, 5, Qt::AbsoluteSize);
        QPainterPath flat;  // a radius beyond half the height: the corners are as high as half
        // The radius asked for is 6, but half the height of 8 is only 4. The path keeps no trace
        // of the 6 vertically, so the radii found are 6 and 4.
        flat.addRoundedRect(QRectF(10, 10, 40, 8), 6, 6, Qt::AbsoluteSize);
        QPainterPath turned;  // a hexagon whose first corner is not right of its centre
        QPolygonF corners;
        // Seven points for six corners: the last one, a full turn further, closes the outline. The
        // first lies at 180/7, about 25.7 degrees.
        for (int i = 0; i <= 6; ++i)
            corners << QPointF(50 + 20 * qCos(M_PI / 7 + M_PI * i / 3), 40 + 20 * qSin(M_PI / 7 + M_PI * i / 3));
        turned.addPolygon(corners);
        QPainterPath backwards;  // the rectangle's corners the other way round
        // Same corners as rectPath(10, 10, 40, 30), but going down first.
        backwards.addPolygon(QPolygonF({{10, 10}, {10, 40}, {50, 40}, {50, 10}, {10, 10}}));
        const QPainterPath hexagon = MV_GraphicsPolygonItem::regularPolygonPath(QPointF(50, 40), 20, 6);
        QTest::newRow("line") << 1 << line << "line" << P{10, 20, 40, 60};
        QTest::newRow("rectangle") << 3 << rectPath(10, 10, 40, 30) << "rectangle" << P{10, 10, 40, 30, 0, 0};
        QTest::newRow("rounded rectangle") << 3 << rounded << "rectangle" << P{10, 10, 40, 30, 5, 5};
        QTest::newRow("radius beyond half a side") << 3 << flat << "rectangle" << P{10, 10, 40, 8, 6, 4};
        QTest::newRow("circle") << 2 << MV_GraphicsCircleItem::ellipsePath(QPointF(30, 30), 15, 15) << "circle"
                                << P{30, 30, 15, 15};
        QTest::newRow("ellipse") << 2 << MV_GraphicsCircleItem::ellipsePath(QPointF(30, 30), 15, 8) << "circle"
                                 << P{30, 30, 15, 8};
        QTest::newRow("hexagon") << 4 << hexagon << "polygon" << P{50, 40, 20, 6};
        QTest::newRow("triangle") << 4 << MV_GraphicsPolygonItem::regularPolygonPath(QPointF(5, 6), 7, 3)
                                  << "polygon" << P{5, 6, 7, 3};
        QTest::newRow("decagon") << 4 << MV_GraphicsPolygonItem::regularPolygonPath(QPointF(5, 6), 7, 10)
                                 << "polygon" << P{5, 6, 7, 10};
        // From here on the stored kind does not fit the path. The drawing must stay plain, yet
        // keep its path and its kind number.
        QTest::newRow("polygon kind, turned hexagon") << 4 << turned << "" << P{};
        QTest::newRow("rectangle kind, corners the other way") << 3 << backwards << "" << P{};
        QTest::newRow("circle kind, a rectangle") << 2 << rectPath(10, 10, 40, 30) << "" << P{};
        QTest::newRow("no kind, a hexagon") << 0 << hexagon << "" << P{};
    }
    void drawnShapesComeBackAsTheirToolsShapes()
    {
        QFETCH(int, kind);
        QFETCH(QPainterPath, path);
        QFETCH(QString, tool);
        QFETCH(QList<double>, parameters);
        // The same record is tried as a top-level item and as the only child of a group.
        for (const bool inGroup : {false, true}) {
            QByteArray bytes;
            QDataStream s(&bytes, QIODevice::WriteOnly);
            s.setVersion(QDataStream::Qt_5_6);
            Composer c{s};
            // A shift with a rotation, to show that the parameters are found in the drawing's own
            // coordinates and do not depend on where it lies.
            const QTransform place = QTransform::fromTranslate(7, 3).rotate(20);
            if (inGroup) {
                s << qint32(65544);
                // The group's transform is the identity because that is what a group has after
                // reading; any other would not be written back the same.
                c.header("Group", QTransform(), 2, *defaultPlotProperties, true, true);
                s << qint32(1);
            }
            s << qint32(65542);
            // A group's child is never selectable. The record has to say so from the start, or the
            // bytes written at the end would differ.
            c.header("Shape", place, 2, *defaultPlotProperties, true, !inGroup);
            s << path << qint8(0) << qint8(kind);

            Document doc;
            QCOMPARE(readDocument(bytes, doc.scene.get()), QDataStream::Ok);
            MV_PlotObject *top = doc.rowObjects().value(0);
            QVERIFY(top);
            MV_PlotObject *object = inGroup ? static_cast<MV_GroupItem *>(top)->allChildren.value(0) : top;
            // The tools' classes report the same type as a plain drawing, so telling them apart
            // takes the dynamic casts below.
            QVERIFY(object && object->type() == ItemType::Drawing);
            auto *drawing = static_cast<MV_DrawingItem *>(object);
            QCOMPARE(drawing->path(), path);
            QCOMPARE(drawing->shapeKind, kind);
            QCOMPARE(drawing->name, QStringLiteral("Shape"));
            QCOMPARE(drawing->sceneTransform(), place);
            QCOMPARE(drawing->plotMode, int(PlotOutline));
            auto *asLine = dynamic_cast<MV_GraphicsLineItem *>(drawing);
            auto *asRect = dynamic_cast<MV_GraphicsRectItem *>(drawing);
            auto *asCircle = dynamic_cast<MV_GraphicsCircleItem *>(drawing);
            auto *asPolygon = dynamic_cast<MV_GraphicsPolygonItem *>(drawing);
            QCOMPARE(QString(asLine ? "line" : asRect ? "rectangle" : asCircle ? "circle" : asPolygon ? "polygon" : ""),
                     tool);
            // Stays empty for a plain drawing, which matches the empty parameter list of those
            // rows.
            QList<double> found;
            if (asLine)
                found = {asLine->line.x1(), asLine->line.y1(), asLine->endPoint.x(), asLine->endPoint.y()};
            if (asRect)
                found = {asRect->rect.x(), asRect->rect.y(), asRect->rect.width(), asRect->rect.height(),
                         asRect->xRadius, asRect->yRadius};
            if (asCircle)
                found = {asCircle->center.x(), asCircle->center.y(), asCircle->xRadius, asCircle->yRadius};
            if (asPolygon)
                found = {asPolygon->center.x(), asPolygon->center.y(), asPolygon->radius, double(asPolygon->sideCount)};
            // Equal sizes are checked first, as the loop indexes both lists.
            QCOMPARE(found.size(), parameters.size());
            // The parameters are worked out again from path coordinates, so tiny rounding
            // differences are allowed.
            for (int i = 0; i < found.size(); ++i)
                QVERIFY2(qAbs(found.at(i) - parameters.at(i)) < 1e-9,
                         qPrintable(QString("parameter %1: %2, expected %3").arg(i).arg(found.at(i)).arg(parameters.at(i))));
            // Written again as it was read.
            QCOMPARE(writeDocument(doc.scene.get()).toHex(), bytes.toHex());
        }
    }

    // Inputs that hold no item at all. A few unknown ids are passed over without an error, but a
    // long run of them or an incomplete id is reported as corrupt.
    void emptyAndUnknownInputs_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("status");
        QTest::newRow("empty file") << QByteArray() << int(QDataStream::Ok);
        // An unknown id takes up just its own 4 bytes, as the reader cannot know how much data
        // would belong to it.
        QTest::newRow("one unknown id") << QByteArray::fromHex("00000007") << int(QDataStream::Ok);
        QTest::newRow("two unknown ids") << QByteArray::fromHex("0000000700010001") << int(QDataStream::Ok);
        // Two bytes cannot fill a 32-bit id.
        QTest::newRow("two stray bytes") << QByteArray::fromHex("0001") << int(QDataStream::ReadCorruptData);
        // Zeros, say: no document, and the reader gives up after a few ids instead of at the end.
        QTest::newRow("a run of unknown ids") << QByteArray(64, '\0') << int(QDataStream::ReadCorruptData);
    }
    void emptyAndUnknownInputs()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, status);
        Document doc;
        QCOMPARE(int(readDocument(bytes, doc.scene.get())), status);
        // Whatever the status, neither a row nor an undo step may appear.
        QCOMPARE(doc.tree->topLevelItemCount(), 0);
        QCOMPARE(doc.scene->undoStack->count(), 0);
    }

    // Builds the broken endings: good records cut short, then records put together by hand with
    // one wrong value each. The test must get a corrupt status for every one of them.
    void damagedFiles_data()
    {
        QTest::addColumn<QByteArray>("tail");

        SmallDocument small;
        // Each damaged tail follows one good record, which must survive.
        const QList<MV_PlotObject *> objects{small.drawing, small.group, small.image, small.hidden};
        // Runs parallel to the list above; the names only label the rows.
        const char *kinds[] = {"drawing", "group with text", "image", "hidden drawing"};
        for (int k = 0; k < objects.size(); ++k) {
            QByteArray record;
            QDataStream s(&record, QIODevice::WriteOnly);
            s.setVersion(QDataStream::Qt_5_6);
            writeItemRecord(s, objects.at(k));
            // The cuts fall inside the type id (3 bytes), right after it (4), within the item's
            // name (10 = id, length and one character), halfway, and 20 bytes before the end.
            for (int cut : {3, 4, 10, record.size() / 2, record.size() - 20})
                QTest::newRow(qPrintable(QStringLiteral("%1 truncated at %2").arg(kinds[k]).arg(cut)))
                    << record.left(cut);
        }

        // Builds a group that announces one child and then ends after the child's type id.
        auto groupWithChildType = [](qint32 childType) {
            QByteArray record;
            QDataStream s(&record, QIODevice::WriteOnly);
            s.setVersion(QDataStream::Qt_5_6);
            MV_GroupItem empty({}, "G", QTransform());
            // Streaming through the base class pointer writes only the common header. The type id
            // and the child count must therefore be written by hand, which lets the count disagree
            // with the empty group.
            s << qint32(65544) << static_cast<MV_PlotObject *>(&empty) << qint32(1) << childType;
            return record;
        };
        // At the top level a single unknown id is passed over; inside a group it is an error,
        // since the announced child cannot be supplied.
        QTest::newRow("unknown child id") << groupWithChildType(99);
        QTest::newRow("a run of unknown ids") << QByteArray(64, '\0');

        {
            QByteArray record;
            QDataStream s(&record, QIODevice::WriteOnly);
            s.setVersion(QDataStream::Qt_5_6);
            MV_GroupItem empty({}, "G", QTransform());
            // Announces 2147483647 children and supplies none. The reader has to end with an error
            // and must not trust the count.
            s << qint32(65544) << static_cast<MV_PlotObject *>(&empty) << qint32(0x7fffffff);
            QTest::newRow("huge child count") << record;
        }
        {
            // A header whose command list claims four billion entries.
            QByteArray record;
            QDataStream s(&record, QIODevice::WriteOnly);
            s.setVersion(QDataStream::Qt_5_6);
            // The header again, this time through the stream operators of the whole values, up to
            // the count of the first command list.
            s << qint32(65542) << QStringLiteral("X") << QTransform() << qint8(1) << *defaultPlotProperties
              << true << true << quint32(0xfffffff0);
            QTest::newRow("huge string list") << record;
        }
        {
            QByteArray record;
            QDataStream s(&record, QIODevice::WriteOnly);
            s.setVersion(QDataStream::Qt_5_6);
            MV_DrawingItem plain(rectPath(0, 0, 1, 1), "P", QTransform());
            // A path element takes 20 bytes, a 32-bit type and two doubles, so this count claims 2
            // GB that are not there.
            s << qint32(65542) << static_cast<MV_PlotObject *>(&plain) << qint32(100000000);
            QTest::newRow("huge path") << record;
        }
        {
            // Paths Qt's reader takes as they are, which later path operations index
            // with: a subpath start past the last element, and a first element that is
            // not a move-to.
            const struct {
                const char *name;
                // The element types used here are QPainterPath's own: 0 is a move-to and 1 a
                // line-to.
                int firstType;
                // The index of the element at which the last subpath starts. With five elements
                // only 0 to 4 can be right.
                qint32 subpathStart;
            } paths[] = {{"path subpath start past the end", 0, 0x7ffffff0},
                         {"path subpath start below zero", 0, -5},
                         {"path starting with a line", 1, 0},
                         // refused before Qt's reader keeps 7 as an element type (undefined)
                         {"path element of type 7", 7, 0}};
            for (const auto &bad : paths) {
                QByteArray record;
                QDataStream s(&record, QIODevice::WriteOnly);
                s.setVersion(QDataStream::Qt_5_6);
                MV_GroupItem empty({}, "G", QTransform());
                MV_DrawingItem plain(rectPath(0, 0, 1, 1), "P", QTransform());
                // The drawing lies inside a group, so its refusal has to take the group with it:
                // no row may be left of either.
                s << qint32(65544) << static_cast<MV_PlotObject *>(&empty) << qint32(1) << qint32(65542)
                  << static_cast<MV_PlotObject *>(&plain);
                // A closed unit square. Apart from the first type and the subpath start, the path
                // is well formed, so the refusal can only come from the value under test.
                const QPointF corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}};
                s << qint32(5);
                for (int i = 0; i < 5; ++i)
                    s << qint32(i == 0 ? bad.firstType : 1) << corners[i].x() << corners[i].y();
                // The fill rule and the two bytes for hole and kind complete the record, so that
                // it does not fail for being too short.
                s << bad.subpathStart << qint32(Qt::OddEvenFill) << qint8(0) << qint8(0);
                QTest::newRow(bad.name) << record;
            }
        }
        {
            // Groups nested one level deeper than accepted.
            QByteArray record;
            QDataStream s(&record, QIODevice::WriteOnly);
            s.setVersion(QDataStream::Qt_5_6);
            MV_GroupItem empty({}, "G", QTransform());
            // Each pass writes a group that announces one child, which is the next group written.
            // The one after the loop announces none, so the depth is the only thing wrong with the
            // record.
            for (int level = 0; level <= MaxRecordGroupDepth; ++level)
                s << qint32(65544) << static_cast<MV_PlotObject *>(&empty) << qint32(1);
            s << qint32(65544) << static_cast<MV_PlotObject *>(&empty) << qint32(0);
            QTest::newRow("deep nesting") << record;
        }
    }
    void damagedFiles()
    {
        QFETCH(QByteArray, tail);
        Document single;
        single.scene->addPlotObject(new MV_DrawingItem(rectPath(0, 0, 5, 5), "Good", QTransform()));
        // The document is a bare run of records without a file header or an end mark, so a tail
        // can simply be appended.
        const QByteArray bytes = writeDocument(single.scene.get()) + tail;

        Document doc;
        QCOMPARE(readDocument(bytes, doc.scene.get()), QDataStream::ReadCorruptData);
        const QList<MV_PlotObject *> rows = doc.rowObjects();
        // Only the good record leaves a row; of the damaged one not even a partly read item may
        // remain.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first()->name, QStringLiteral("Good"));
        QCOMPARE(doc.scene->undoStack->count(), 0);
    }

    // The counterpart of the "deep nesting" row: a depth that is still allowed must not be
    // refused.
    void nestingUpToTheLimitReads()
    {
        QByteArray record;
        QDataStream s(&record, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_5_6);
        MV_GroupItem empty({}, "G", QTransform());
        // MaxRecordGroupDepth - 1 groups with one child each, and the empty one below them, make
        // exactly MaxRecordGroupDepth groups.
        for (int level = 1; level < MaxRecordGroupDepth; ++level)
            s << qint32(65544) << static_cast<MV_PlotObject *>(&empty) << qint32(1);
        s << qint32(65544) << static_cast<MV_PlotObject *>(&empty) << qint32(0);
        Document doc;
        QCOMPARE(readDocument(record, doc.scene.get()), QDataStream::Ok);
        // The groups lie inside one another, so only the outermost is a top-level row.
        QCOMPARE(doc.tree->topLevelItemCount(), 1);
    }

    // A text keeps its letter spacing through the document file, of either kind and with other
    // formats around it: "Hello" bold, "World" with word spacing, the spacing on "lo Wo" across
    // both. The record holds it as CSS in the HTML, which Qt's own reader takes back, so every
    // reader of the record (document, library, copies) gets it.
    void letterSpacingIsKept_data()
    {
        // The type is a QFont::SpacingType held as a number: the value is a percentage for one
        // kind and pixels for the other.
        QTest::addColumn<int>("type");
        QTest::addColumn<qreal>("value");
        QTest::newRow("the first entry of the combo: 0 per cent") << int(QFont::PercentageSpacing) << 0.0;
        QTest::newRow("200 per cent") << int(QFont::PercentageSpacing) << 200.0;
        QTest::newRow("the last entry of the combo: 1700 per cent") << int(QFont::PercentageSpacing) << 1700.0;
        QTest::newRow("150 per cent") << int(QFont::PercentageSpacing) << 150.0;
        QTest::newRow("2.5 px") << int(QFont::AbsoluteSpacing) << 2.5;
        QTest::newRow("-1 px") << int(QFont::AbsoluteSpacing) << -1.0;
    }
    void letterSpacingIsKept()
    {
        QFETCH(int, type);
        QFETCH(qreal, value);
        Document doc;
        auto *text = new MV_TextItem("Hello World", "Label", QTransform::fromTranslate(40, 40));
        QTextDocument *written = text->textItem->document();
        QTextCursor cursor(written);
        // Setting the position first without and then with KeepAnchor selects the characters
        // between, here 0 to 5, "Hello".
        cursor.setPosition(0);
        cursor.setPosition(5, QTextCursor::KeepAnchor);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        // Merging changes only the properties that are set in the given format, so the formats
        // applied one after another add up.
        cursor.mergeCharFormat(bold);
        cursor.setPosition(6);
        cursor.setPosition(11, QTextCursor::KeepAnchor);
        QTextCharFormat word;
        word.setFontWordSpacing(3);
        cursor.mergeCharFormat(word);
        // The range 3 to 8 crosses both formats and splits the text into five runs: "Hel" bold,
        // "lo" bold with letter spacing, the blank with letter spacing only, "Wo" with both
        // spacings, and "rld" with word spacing only.
        textspacing::setLetterSpacing(written, 3, 8, QFont::SpacingType(type), value);
        doc.scene->addPlotObject(text);

        Document copy;
        QCOMPARE(readDocument(writeDocument(doc.scene.get()), copy.scene.get()), QDataStream::Ok);
        QCOMPARE(copy.rowObjects().size(), 1);
        const QTextDocument *read = static_cast<MV_TextItem *>(copy.rowObjects().first())->textItem->document();
        QCOMPARE(read->toPlainText(), written->toPlainText());
        const QStringList expected = textspacing::characterFormats(written);
        // Entry 4 is the "o" of "Hello", inside the range. Without this check two lists that both
        // lack the spacing would compare equal.
        QVERIFY(expected.at(4).contains(QLatin1String("letter ")) && !expected.at(4).contains(QLatin1String("none")));
        QCOMPARE(textspacing::characterFormats(read), expected);
    }

    // A text record written before letter spacing was kept (HTML as QTextDocument::toHtml wrote
    // it, which leaves the spacing out) reads as it always did: the same text and formats, no
    // letter spacing.
    void textWrittenBeforeReadsAsBefore()
    {
        const QString html = QStringLiteral(
            "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">\n"
            "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">\n"
            "p, li { white-space: pre-wrap; }\n"
            "</style></head><body style=\" font-family:'DejaVu LGC Sans'; font-size:12pt; font-weight:400; "
            "font-style:normal;\">\n"
            "<p style=\" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; -qt-block-indent:0; "
            "text-indent:0px;\"><span style=\" font-weight:600;\">Hello</span> <span style=\" "
            "word-spacing:3px;\">World</span></p></body></html>");
        QByteArray record;
        QDataStream s(&record, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_5_6);
        s << qint32(65543);
        // Writes the header into the same stream, between the type id and the HTML.
        Composer{s}.header("Old", QTransform::fromTranslate(3, 4), 1, *defaultPlotProperties, true, true);
        s << html;

        Document doc;
        QCOMPARE(readDocument(record, doc.scene.get()), QDataStream::Ok);
        QCOMPARE(doc.rowObjects().size(), 1);
        const QTextDocument *read = static_cast<MV_TextItem *>(doc.rowObjects().first())->textItem->document();
        // The reference: what Qt itself makes of the same HTML, without the document reader.
        QTextDocument before;
        before.setHtml(html);
        const QStringList formats = textspacing::characterFormats(read);
        QCOMPARE(formats, textspacing::characterFormats(&before));
        QVERIFY(formats.first().startsWith(QLatin1String("H: letter none, word 0, weight ")));
        // The last word of an entry is the weight. Entry 0 is the bold "H" and entry 5 the plain
        // blank, and only the fact that the two differ is checked, not the numbers.
        QVERIFY(formats.first().section(' ', -1) != formats.at(5).section(' ', -1)); // bold, then not
        // Word spacing was part of the older HTML and has to survive on the last word.
        QVERIFY(formats.last().startsWith(QLatin1String("d: letter none, word 3, weight ")));
        QCOMPARE(read->toPlainText(), QStringLiteral("Hello World"));
    }
};
// Registered like the item tests, with the generated moc code included after it.
VT_REGISTER_TEST(TestItemStream);
#include "tst_itemstream.moc"
