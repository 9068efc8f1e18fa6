// A path mapped where it lies gives, point for point, what Qt's mapping gives, and leaves
// every path that shared its points as it was.
#include "io/pathmapping.h"
#include "testregistry.h"

#include <QTest>

class TestPathMapping : public QObject
{
    Q_OBJECT
private slots:
    void sameAsQtsMapping_data()
    {
        QTest::addColumn<QTransform>("transform");
        QTest::newRow("identity") << QTransform();
        QTest::newRow("translation") << QTransform::fromTranslate(3.25, -7.5);
        QTest::newRow("scale, y flipped") << QTransform(0.0254, 0, 0, -0.0254, -1.5, 300.125);
        QTest::newRow("rotation") << QTransform().translate(10, 20).rotate(33.3).translate(-4, 1);
        QTest::newRow("shear") << QTransform().shear(0.3, -0.2).scale(2, 3);
        QTest::newRow("projection") << QTransform(1, 0, 0.001, 0, 1, 0.002, 5, 6, 1);
    }
    void sameAsQtsMapping()
    {
        QFETCH(QTransform, transform);
        QPainterPath path(QPointF(1.1, 2.2));
        path.lineTo(40.5, -3);
        path.cubicTo(50, 10, 60.25, 20, 70, 5);
        path.closeSubpath();
        path.moveTo(-8, -9);
        path.quadTo(0, 30, 12.75, 1);
        const QPainterPath original = path;
        const QPainterPath expected = transform.map(path);
        QPainterPath shared = path;
        path.boundingRect(); // kept in its data: it must not outlive the points it was of
        mapPathInPlace(path, transform);
        QCOMPARE(path.elementCount(), expected.elementCount());
        for (int i = 0; i < expected.elementCount(); ++i) {
            const QPainterPath::Element a = path.elementAt(i), b = expected.elementAt(i);
            QVERIFY2(a.type == b.type && a.x == b.x && a.y == b.y, qPrintable(QString::number(i)));
        }
        QCOMPARE(path.fillRule(), expected.fillRule());
        QCOMPARE(path.boundingRect(), expected.boundingRect());
        // the copies that shared its points keep them
        QCOMPARE(shared, original);
        mapPathInPlace(shared, transform);
        QCOMPARE(shared, path);
    }
};

VT_REGISTER_TEST(TestPathMapping);
#include "tst_pathmapping.moc"
