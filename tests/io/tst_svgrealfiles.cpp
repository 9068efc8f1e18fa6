#include "io/plainxmlreader.h"
#include "io/svgparser.h"
#include "tst_svgsupport.h"
#include "testregistry.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QTest>
#include <QXmlStreamReader>

#include <cmath>

namespace {

bool allFinite(const QPainterPath &path)
{
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (!std::isfinite(e.x) || !std::isfinite(e.y))
            return false;
    }
    return true;
}

QStringList svgFilesBelow(const QString &dir)
{
    QStringList files;
    QDirIterator it(dir, {QStringLiteral("*.svg")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    files.sort();
    return files;
}

// A file read as a stream that cannot go back: the SVG reader reads it with
// QXmlStreamReader alone.
class OnePassFile : public QFile
{
public:
    using QFile::QFile;
    bool isSequential() const override { return true; }
};

// Whether the plain reader reads the whole file without leaving it to QXmlStreamReader.
bool plainlyRead(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QXmlStreamNamespaceDeclarations undeclared;
    for (const char *prefix : {"dc", "cc", "rdf", "svg", "sodipodi", "inkscape", "coreldraw", "xlink", "i"})
        undeclared.append(QXmlStreamNamespaceDeclaration(QString::fromLatin1(prefix), QStringLiteral("urn:") + prefix));
    PlainXmlReader reader(file, undeclared);
    while (!reader.atEnd())
        reader.readNext();
    return !reader.gaveUp();
}

} // namespace

// Every SVG of a folder of real files (the librsvg test suite with its crash
// fixtures, and the icon theme of the machine) imports without crash or hang, to the
// same paths or the same failure as with QXmlStreamReader reading all of it.
class TestSvgRealFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        svgtest::quietDebugOutput(true);
    }
    void cleanupTestCase()
    {
        svgtest::quietDebugOutput(false);
    }

    void folders_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("librsvg tests") << svgtest::rsvgFixturesDir();
        QTest::newRow("Adwaita icons") << QStringLiteral("/usr/share/icons/Adwaita");
    }
    void folders()
    {
        QFETCH(QString, folder);
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            QSKIP("Test files not installed; run scripts/install-deps");
        const QStringList files = svgFilesBelow(folder);
        QVERIFY(!files.isEmpty());

        int imported = 0, plainly = 0;
        QStringList failed;
        QElapsedTimer timer;
        timer.start();
        for (const QString &file : files) {
            QString error;
            const QList<QPainterPath> paths = SVGParser::parseSvgFile(file, error);
            {
                OnePassFile onePass(file);
                if (onePass.open(QIODevice::ReadOnly | QIODevice::Text)) {
                    QString streamError;
                    const QList<QPainterPath> streamPaths = SVGParser::parseSvgDevice(onePass, streamError);
                    QCOMPARE(error, streamError);
                    QVERIFY2(paths == streamPaths, qPrintable(file));
                }
            }
            plainly += plainlyRead(file);
            if (!error.isEmpty()) {
                QVERIFY2(error.startsWith(QLatin1String("SVG Parse Error:: ")), qPrintable(file + ": " + error));
                QVERIFY2(paths.isEmpty(), qPrintable(file));
                failed << QDir(folder).relativeFilePath(file) + ": " + error;
                continue;
            }
            for (const QPainterPath &p : paths)
                QVERIFY2(allFinite(p), qPrintable(file));
            ++imported;
        }
        qInfo().noquote() << files.size() << "files," << imported << "imported," << failed.size()
                          << "refused with a parse error," << plainly << "read by the plain reader,"
                          << timer.elapsed() << "ms";
        for (const QString &f : failed)
            qInfo().noquote() << "  refused:" << f;
        // The quick reader is the one that reads real files, all but a few.
        QVERIFY2(plainly * 10 >= imported * 9, qPrintable(QString::number(plainly)));
    }

    // Files that are not well-formed XML end with the reader's failure message,
    // the same text a plain XML reader gives for them.
    void malformedFilesFail_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"crash/785276-empty.svg", "crash/785276-short-file.svg",
                                 "crash/463-characters-outside-first-element.svg", "reftests/gzip-compressed.svg"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void malformedFilesFail()
    {
        QFETCH(QString, name);
        const QString dir = svgtest::rsvgFixturesDir();
        if (dir.isEmpty())
            QSKIP("Test files not installed; run scripts/install-deps");
        QFile file(dir + '/' + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QXmlStreamReader plain(&file);
        while (!plain.atEnd())
            plain.readNext();
        QVERIFY(plain.hasError());

        QString error;
        QVERIFY(SVGParser::parseSvgFile(file.fileName(), error).isEmpty());
        QCOMPARE(error, QStringLiteral("SVG Parse Error:: ") + plain.errorString());
    }
};
VT_REGISTER_TEST(TestSvgRealFiles);
#include "tst_svgrealfiles.moc"
