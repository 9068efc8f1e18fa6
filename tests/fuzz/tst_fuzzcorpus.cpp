// The seed corpora of the fuzz targets and the inputs of past fuzzing findings, read by
// the same entries the targets use. Under make asan this keeps every finding away:
// each once crashed, hung or was undefined behaviour.
#include "fuzzentries.h"
#include "testregistry.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestFuzzCorpus : public QObject {
    Q_OBJECT
private slots:
    void inputsReadWithinBounds_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("file");
        const QDir fuzz(QStringLiteral(VT_TEST_DATA_DIR "/../../fuzz"));
        for (const QString &target : fuzzentry::targetNames()) {
            for (const char *kind : {"corpus", "regressions"}) {
                const QDir dir(fuzz.filePath(QStringLiteral("%1/%2").arg(QLatin1String(kind), target)));
                for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
                    QTest::newRow(qPrintable(QStringLiteral("%1/%2/%3").arg(QLatin1String(kind), target, name)))
                        << target << dir.filePath(name);
            }
        }
    }
    void inputsReadWithinBounds()
    {
        QFETCH(QString, target);
        QFETCH(QString, file);
        const fuzzentry::Entry entry = fuzzentry::entryOf(target);
        QVERIFY(entry);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        entry(f.readAll());
    }
};

VT_REGISTER_TEST(TestFuzzCorpus);
#include "tst_fuzzcorpus.moc"
