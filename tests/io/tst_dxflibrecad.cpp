// Every DXF drawing of Debian's librecad-data imports without crash or hang and
// without non-finite points. The files are fetched by scripts/install-deps into
// a cache outside the repository; the test is skipped without them. It writes the
// imported bounding boxes to librecad-bboxes.tsv in the test output folder, which
// tests/data/dxf/compare_librecad.py compares with ezdxf's by hand.
#include "io/dxfreader.h"
#include "testregistry.h"
#include "tst_dxfsupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLoggingCategory>
#include <QTest>
#include <QTextStream>


namespace {

QString librecadDataDir()
{
    QStringList roots;
    const QByteArray env = qgetenv("VANTREL_TESTDATA_DIR");
    if (!env.isEmpty())
        roots << QString::fromLocal8Bit(env);
    roots << QDir::homePath() + "/.cache/vantrel-testdata" << "/var/cache/vantrel-testdata";
    for (const QString &r : roots) {
        const QString dir = r + "/librecad-data";
        if (QFile::exists(dir + "/.complete"))
            return dir;
    }
    return {};
}

} // namespace

class TestDxfLibrecadData : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // the reader logs every entity; thousands of files would drown the output
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\ndefault.warning=false"));
    }
    void cleanupTestCase() { QLoggingCategory::setFilterRules(QString()); }

    void everyDrawingImports()
    {
        const QString dir = librecadDataDir();
        if (dir.isEmpty())
            QSKIP("librecad-data is not in the test data cache (run scripts/install-deps)");
        QStringList files;
        QDirIterator it(dir, {"*.dxf", "*.DXF"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        files.sort();
        QVERIFY(files.size() > 1000);

        QDir().mkpath(vt::testOutputDir());
        QFile out(vt::testOutputDir() + "/librecad-bboxes.tsv");
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Text));
        QTextStream ts(&out);
        ts.setRealNumberPrecision(10);
        int withGeometry = 0, notToEnd = 0;
        for (const QString &f : qAsConst(files)) {
            const DxfImportResult r = MV_DXF_Reader::readFile(f);
            QRectF box;
            for (const auto &b : r.blocks) {
                for (const QPainterPath &p : b.paths) {
                    QVERIFY2(dxftest::allFinite(p), qPrintable(f));
                    box |= p.boundingRect();
                }
            }
            withGeometry += box.isNull() ? 0 : 1;
            notToEnd += r.ok ? 0 : 1;
            ts << QDir(dir).relativeFilePath(f) << '\t' << (r.ok ? 1 : 0) << '\t' << box.left() << '\t' << box.top()
               << '\t' << box.width() << '\t' << box.height() << '\n';
        }
        qInfo("%d drawings, %d with geometry, %d not read to their end", int(files.size()), withGeometry, notToEnd);
    }
};

VT_REGISTER_TEST(TestDxfLibrecadData);
#include "tst_dxflibrecad.moc"
