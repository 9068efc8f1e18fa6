// Fixtures written by ezdxf (tests/data/dxf/make_fixtures.py): the imported
// geometry matches ezdxf's own flattening, stored next to each fixture.
#include "io/dxfreader.h"
#include "testregistry.h"

#include <QFile>
#include <QLineF>
#include <QTest>

namespace {

using Polyline = QVector<QPointF>;

// The reference holds one "x y" pair per line, with blank lines between polylines. A missing file
// gives an empty list, which the caller rejects before comparing.
QList<Polyline> readReference(const QString &fileName)
{
    QList<Polyline> out;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return out;
    Polyline current;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (line.isEmpty()) {
            // Several blank lines in a row, or one at the top, add no empty polyline.
            if (!current.isEmpty())
                out.append(current);
            current.clear();
            continue;
        }
        const QList<QByteArray> xy = line.split(' ');
        current.append(QPointF(xy.value(0).toDouble(), xy.value(1).toDouble()));
    }
    // The last polyline may end with the file instead of a blank line.
    if (!current.isEmpty())
        out.append(current);
    return out;
}

// Our paths as polylines; cubic curves in fine steps so that the curve itself is compared.
QList<Polyline> flatten(const QList<QPainterPath> &paths)
{
    QList<Polyline> out;
    for (const QPainterPath &p : paths) {
        Polyline current;
        for (int i = 0; i < p.elementCount(); ++i) {
            const QPainterPath::Element e = p.elementAt(i);
            if (e.type == QPainterPath::MoveToElement) {
                // A lone point has no segment to measure against, so a move that is followed by
                // nothing is dropped.
                if (current.size() > 1)
                    out.append(current);
                current = {QPointF(e)};
            } else if (e.type == QPainterPath::LineToElement) {
                current.append(e);
            } else if (e.type == QPainterPath::CurveToElement && i + 2 < p.elementCount()) {
                // Qt stores a cubic as three elements: the first control point, typed CurveTo,
                // then the second control point and the end. The start is the point reached so
                // far.
                const QPointF p0 = current.isEmpty() ? QPointF() : current.last();
                const QPointF c1 = e, c2 = p.elementAt(i + 1), p3 = p.elementAt(i + 2);
                // Starts at 1 because the point for t = 0 is already in the list; k = 200 gives t
                // = 1 and so the curve's end point.
                for (int k = 1; k <= 200; ++k) {
                    const double t = k / 200.0, u = 1 - t;
                    current.append(u * u * u * p0 + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * p3);
                }
                // Steps over the two data elements just used; the loop's own increment then moves
                // on to the next real element.
                i += 2;
            }
        }
        if (current.size() > 1)
            out.append(current);
    }
    return out;
}

double distanceToSegment(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF d = b - a;
    const double len2 = QPointF::dotProduct(d, d);
    // A segment of zero length would divide by zero, so it is treated as the point a.
    double t = len2 > 0 ? QPointF::dotProduct(p - a, d) / len2 : 0.0;
    // Keeps the foot of the perpendicular on the segment. For a = (0, 0), b = (10, 0) and p = (13,
    // 4), t falls from 1.3 to 1 and the distance is 5, to the end point, not 4 to the endless
    // line.
    t = std::clamp(t, 0.0, 1.0);
    return QLineF(p, a + t * d).length();
}

// Largest distance from a point of `from` to the nearest segment of `to`.
double oneSidedDistance(const QList<Polyline> &from, const QList<Polyline> &to, QPointF *worst)
{
    // With nothing in `from` the result stays 0, which looks like a perfect match, so callers must
    // rule out empty lists first. With nothing in `to` it is the largest double. Every point is
    // tried against every segment, so the time grows with the product of both sizes.
    double result = 0.0;
    for (const Polyline &poly : from) {
        for (const QPointF &p : poly) {
            double best = std::numeric_limits<double>::max();
            for (const Polyline &q : to) {
                for (int i = 1; i < q.size(); ++i)
                    best = std::min(best, distanceToSegment(p, q[i - 1], q[i]));
            }
            // `worst` is written only when the distance grows, so it keeps its old value if all
            // points lie exactly on `to`.
            if (best > result) {
                result = best;
                *worst = p;
            }
        }
    }
    return result;
}

} // namespace

class TestDxfFixtures : public QObject {
    Q_OBJECT
private slots:
    void matchesEzdxfFlattening_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *n : {"lines", "arcs", "ellipses", "lwpolylines", "polylines", "splines", "blocks", "solids",
                              "mirrored"})
            QTest::newRow(n) << QString::fromLatin1(n);
    }
    void matchesEzdxfFlattening()
    {
        QFETCH(QString, name);
        const QString base = vt::testDataDir() + "/dxf/" + name;
        const DxfImportResult result = MV_DXF_Reader::readFile(base + ".dxf");
        QVERIFY2(result.ok, qPrintable(result.error));
        // The division into blocks is dropped here, as the reference knows only polylines.
        QList<QPainterPath> paths;
        for (const auto &b : result.blocks)
            paths += b.paths;
        const QList<Polyline> ours = flatten(paths);
        const QList<Polyline> reference = readReference(base + ".ref");
        // Both lists must hold something, or the distance from the empty one would be 0 and pass.
        QVERIFY(!reference.isEmpty());
        QVERIFY(!ours.isEmpty());
        QPointF worst;
        // Measures from the reference to ours, which shows geometry we lost. Extra geometry of
        // ours would go unnoticed in this direction.
        const double missing = oneSidedDistance(reference, ours, &worst);
        QVERIFY2(missing < 0.01, qPrintable(QString("ezdxf point (%1, %2) is %3 mm from our geometry")
                                                .arg(worst.x()).arg(worst.y()).arg(missing)));
        // The opposite direction finds shapes that ezdxf does not have. Reusing `worst` is fine,
        // since a distance above the tolerance has always set it anew.
        const double extra = oneSidedDistance(ours, reference, &worst);
        QVERIFY2(extra < 0.01, qPrintable(QString("our point (%1, %2) is %3 mm from ezdxf's geometry")
                                              .arg(worst.x()).arg(worst.y()).arg(extra)));
    }

    void textFixtureGivesUprightGlyphs()
    {
        const DxfImportResult result = MV_DXF_Reader::readFile(vt::testDataDir() + "/dxf/texts.dxf");
        QVERIFY(result.ok);
        QRectF all;
        for (const auto &b : result.blocks)
            for (const QPainterPath &p : b.paths)
                all |= p.boundingRect();
        // TEXT "AB" of height 10 standing on y = 0 and a two-line MTEXT of height 5 whose
        // top is at y = 40: 40 mm from the MTEXT's top to the TEXT's baseline
        QVERIFY2(std::abs(all.height() - 40) < 0.5, qPrintable(QString::number(all.height())));
        // The height alone could be met by outlines collapsed into a narrow column, so the width
        // must show that the letters run along the line.
        QVERIFY(all.width() > 10);
    }
};

VT_REGISTER_TEST(TestDxfFixtures);
#include "tst_dxffixtures.moc"
