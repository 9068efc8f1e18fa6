/*
 * Checks how SVG length units, the size of a root element and transform lists are turned into
 * millimetres and point mappings. Each function ending in _data fills a table, and Qt Test runs
 * the function of the same name without that ending once per row. Root attributes go through a
 * real XML reader before parseSvgSize sees them, while units and transform lists are passed as
 * plain strings. The slots share no state, so they do not depend on the order they run in.
 */
#include "io/svglengths.h"
#include "testregistry.h"

#include <QTest>
#include <QXmlStreamReader>

namespace {

// Wraps bare attribute text in a one-element document. The reader has attributes only while it
// stands on a start element, hence the step to it first. The list is returned by value and
// outlives the reader. A percent sign in a row, as in 100%, survives because arg() does not scan
// the text it inserts.
QXmlStreamAttributes svgAttributes(const QString &attributeText)
{
    QXmlStreamReader reader(QStringLiteral("<svg %1/>").arg(attributeText));
    reader.readNextStartElement();
    return reader.attributes();
}

} // namespace

class TestSvgLengths : public QObject
{
    Q_OBJECT
private slots:
    // Each row converts 2 units. QCOMPARE allows doubles a relative error of about 1e-12, so the
    // factors are pinned to their rounded digits: px must be 0.264583, giving 0.529166, and 25.4 /
    // 96 would fail. A missing or unknown unit, or one in capitals, counts as millimetres.
    void lengthToMm_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<double>("mm");
        QTest::newRow("mm") << "mm" << 2.0;
        QTest::newRow("cm") << "cm" << 20.0;
        QTest::newRow("in") << "in" << 50.8;
        QTest::newRow("pt") << "pt" << 0.705556;
        QTest::newRow("pc") << "pc" << 8.46666;
        QTest::newRow("px") << "px" << 0.529166;
        QTest::newRow("none") << "" << 2.0;
        QTest::newRow("unknown") << "em" << 2.0;
        QTest::newRow("case-sensitive") << "MM" << 2.0;
        QTest::newRow("CM case-sensitive") << "CM" << 2.0;
    }
    void lengthToMm()
    {
        QFETCH(QString, unit);
        QFETCH(double, mm);
        QCOMPARE(svgLengthToMm(2.0, unit), mm);
    }

    // With neither width nor height usable, the size is the viewBox times 0.22: 1000 by 500 gives
    // 220 by 110. With no viewBox either, the size stays 0 and the unit is mm.
    void documentSize_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<double>("viewBoxWidth");
        QTest::addColumn<double>("viewBoxHeight");
        QTest::addColumn<QString>("unit");

        QTest::newRow("A4 in mm") << R"(width="210mm" height="297mm" viewBox="0 0 210 297")"
                                  << 210.0 << 297.0 << 210.0 << 297.0 << "mm";
        QTest::newRow("viewBox only") << R"(viewBox="0 0 1000 500")" << 220.0 << 110.0 << 1000.0 << 500.0 << "mm";
        QTest::newRow("inches") << R"(width="4in")" << 101.6 << 0.0 << 0.0 << 0.0 << "in";
        QTest::newRow("no unit") << R"(width="100" height="50.5")" << 100.0 << 50.5 << 0.0 << 0.0 << "mm";
        QTest::newRow("percent") << R"(width="100%" height="100%")" << 0.0 << 0.0 << 0.0 << 0.0 << "mm";
        QTest::newRow("percent with viewBox") << R"(width="100%" height="100%" viewBox="0 0 480 360")"
                                              << 105.6 << 79.2 << 480.0 << 360.0 << "mm";
        // One unit serves both sides and the height's takes precedence, so the width is read as
        // 100 px: 100 * 0.264583 = 26.4583.
        QTest::newRow("height unit wins") << R"(width="100mm" height="50px")"
                                          << 26.4583 << 13.22915 << 0.0 << 0.0 << "px";
        QTest::newRow("signed counts as missing") << R"(width="-10" height="+5")" << 0.0 << 0.0 << 0.0 << 0.0 << "mm";
        QTest::newRow("space counts as missing") << R"(width="10 mm")" << 0.0 << 0.0 << 0.0 << 0.0 << "mm";
        // The viewBox numbers must be separated by single spaces. A trailing space, a doubled
        // space or commas leave both its sizes at 0.
        QTest::newRow("viewBox trailing space") << R"(width="10" height="20" viewBox="0 0 100 200 ")"
                                                << 10.0 << 20.0 << 0.0 << 0.0 << "mm";
        QTest::newRow("viewBox two spaces") << R"(width="10" height="20" viewBox="0 0  100 200")"
                                            << 10.0 << 20.0 << 0.0 << 0.0 << "mm";
        QTest::newRow("viewBox commas") << R"(width="10" height="20" viewBox="0,0,100,200")"
                                        << 10.0 << 20.0 << 0.0 << 0.0 << "mm";
        QTest::newRow("viewBox origin ignored") << R"(width="10pt" height="20pt" viewBox="100 100 10 20")"
                                                << 3.52778 << 7.05556 << 10.0 << 20.0 << "pt";
        // The bad width becomes 0 on its own and the height is still used: 20 * 0.22 = 4.4.
        QTest::newRow("viewBox not a number") << R"(viewBox="0 0 abc 20")" << 0.0 << 4.4 << 0.0 << 20.0 << "mm";
    }
    void documentSize()
    {
        QFETCH(QString, attributes);
        const SvgSize size = parseSvgSize(svgAttributes(attributes));
        QTEST(size.width, "width");
        QTEST(size.height, "height");
        QTEST(size.viewBoxWidth, "viewBoxWidth");
        QTEST(size.viewBoxHeight, "viewBoxHeight");
        QTEST(size.unit, "unit");
    }

    void transformList_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QPointF>("in");
        QTest::addColumn<QPointF>("out");
        QTest::newRow("empty") << "" << QPointF(3, 4) << QPointF(3, 4);
        QTest::newRow("translate one") << "translate(10)" << QPointF(1, 1) << QPointF(11, 1);
        QTest::newRow("translate two") << "translate(10, -5)" << QPointF(1, 1) << QPointF(11, -4);
        QTest::newRow("scale one") << "scale(2)" << QPointF(1, 3) << QPointF(2, 6);
        QTest::newRow("scale two") << "scale(2 3)" << QPointF(1, 1) << QPointF(2, 3);
        QTest::newRow("rotate") << "rotate(90)" << QPointF(1, 0) << QPointF(0, 1);
        QTest::newRow("rotate about point") << "rotate(90, 10, 10)" << QPointF(20, 10) << QPointF(10, 20);
        QTest::newRow("skewX") << "skewX(45)" << QPointF(0, 1) << QPointF(1, 1);
        QTest::newRow("skewY") << "skewY(45)" << QPointF(1, 0) << QPointF(1, 1);
        // The numbers fill the matrix by columns: x = 1 * 1 + 3 * 1 + 5 = 9 and y = 2 * 1 + 4 * 1
        // + 6 = 12.
        QTest::newRow("matrix") << "matrix(1 2 3 4 5 6)" << QPointF(1, 1) << QPointF(9, 12);
        QTest::newRow("matrix missing numbers") << "matrix(1 0 0 1)" << QPointF(2, 3) << QPointF(2, 3);
        // The rightmost function acts first: (1, 1) is scaled to (2, 2), then moved to (7, 7).
        QTest::newRow("list order") << "matrix(1,0,0,1,5,5) scale(2)" << QPointF(1, 1) << QPointF(7, 7);
        QTest::newRow("rotate then move") << "translate(10,20) rotate(90)" << QPointF(1, 0) << QPointF(10, 21);
        QTest::newRow("comma between functions") << "scale(2),translate(1,1)" << QPointF(0, 0) << QPointF(2, 2);
        QTest::newRow("space before parenthesis") << "translate (10,10)" << QPointF(1, 1) << QPointF(1, 1);
        QTest::newRow("empty parentheses") << "translate() scale(3)" << QPointF(1, 1) << QPointF(3, 3);
        QTest::newRow("unknown function") << "frob(3) translate(1 1)" << QPointF(0, 0) << QPointF(1, 1);
        QTest::newRow("upper case name") << "TRANSLATE(1 2)" << QPointF(0, 0) << QPointF(1, 2);
        // Text that is no number is dropped, not counted as 0, so 4 becomes the x shift.
        QTest::newRow("non-number text skipped, as in path data") << "translate(a, 4)" << QPointF(0, 0) << QPointF(4, 0);
        QTest::newRow("a sign starts a number") << "scale(1-1)" << QPointF(2, 3) << QPointF(2, -3);
        // Reads as 10, -2.5 and .5, since a second decimal point starts a new number; the third is
        // surplus.
        QTest::newRow("signs and exponents") << "translate(1e1-2.5.5)" << QPointF(0, 0) << QPointF(10, -2.5);
        QTest::newRow("surplus arguments") << "translate(1 2 3)" << QPointF(0, 0) << QPointF(1, 2);
    }
    void transformList()
    {
        QFETCH(QString, text);
        QFETCH(QPointF, in);
        QFETCH(QPointF, out);
        const QPointF actual = parseSvgTransform(text).map(in);
        // Rotations and skews go through trigonometric functions, so the result is compared within
        // a small absolute tolerance.
        QVERIFY2(qAbs(actual.x() - out.x()) < 1e-9 && qAbs(actual.y() - out.y()) < 1e-9,
                 qPrintable(QStringLiteral("(%1, %2)").arg(actual.x()).arg(actual.y())));
    }
};
VT_REGISTER_TEST(TestSvgLengths);
#include "tst_svglengths.moc"
