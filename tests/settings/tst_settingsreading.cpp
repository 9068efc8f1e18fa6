// Laser settings and machine configurations read from files, written here with their record
// layouts directly: whatever lies outside its range is brought into it as the file is read, the
// user is told once per file which settings of which objects changed, and a run then sends only
// values the machine takes. The files themselves are not changed.
#include "app/mainmenu.h"
#include "leftpanel/leftpanel.h"
#include "leftpanel/leftpanelcontroller.h"
#include "leftpanel/libraryheaderwidget.h"
#include "leftpanel/librarypanelcontroller.h"
#include "libraryfill.h"
#include "model/laserranges.h"
#include "promptrecorder.h"
#include "settings/configrecords.h"
#include "settingsfixture.h"
#include "streamdecoder.h"
#include "testregistry.h"
#include "widgets/mv_qaction.h"

#include <QCheckBox>
#include <QDataStream>
#include <QSignalSpy>
#include <QTreeWidget>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

// A laser settings record as files hold it: name, the ten infill and the seven outline values.
void writeRecord(QDataStream &out, const QString &name, bool outOfRange)
{
    out << name;
    if (outOfRange) {
        out << 0.0 << -5.0 << 500.0 << qint32(99999) << qint32(1000000000) << qint32(100000) << qint32(7)
            << qint32(9) << 1e11 << qint32(-1);
        out << 1e11 << NaN << 500.0 << Inf << qint32(0) << qint32(1000000) << -1.0;
    } else {
        out << 250.0 << 300.0 << 40.0 << qint32(20000) << qint32(10) << qint32(254) << qint32(2) << qint32(2)
            << 0.2 << qint32(2) << 40.0 << 300.0 << 60.0 << 20.0 << qint32(20000) << qint32(2) << 0.0;
    }
}

// A filled and outlined 20 x 10 mm rectangle as an item record: type id, header, drawing payload.
void writeRectangle(QDataStream &out, const QString &name, double x, bool outOfRange)
{
    out << qint32(65542) << name << QTransform() << qint8(3);
    writeRecord(out, QStringLiteral("Custom"), outOfRange);
    QPainterPath path;
    path.addRect(x, 10, 20, 10);
    out << true << true << QStringList() << QList<double>() << QStringList() << QList<QPointF>() << path << quint8(0)
        << quint8(0);
}

void writeFile(const QString &path, const std::function<void(QDataStream &)> &write)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_5_6);
    write(out);
}

// What every out-of-range record above becomes.
PlotProperties broughtIntoRange(const QString &name)
{
    PlotProperties p;
    p.name = name;
    p.infill = {1, 1, 100, 25000, 100, 1000, 2, 5, 3, 0};
    p.outline = {500, 300, 100, 100, 2000, 100, 0};
    return p;
}

// The settings named in the message for the out-of-range record.
const QStringList changedSettings{
    "Engraving Speed 0 is now 1",           "Infill Travel Speed -5 is now 1", "Laser Power 500 is now 100",
    "Infill Frequency 99999 is now 25000",  "Pulse Per Pixel 1000000000 is now 100",
    "ScanLines/inch 100000 is now 1000",    "End To End 7 is now 2",           "Draw Pattern 9 is now 5",
    "Reverse Offset 1e+11 is now 3",        "Band Selection -1 is now 0",      "Cutting Speed 1e+11 is now 500",
    "Outline Travel Speed nan is now 300",  "Laser Power (Max) 500 is now 100", "Laser Power (Min) inf is now 100",
    "Outline Frequency 0 is now 2000",      "No. of Passes 1000000 is now 100", "Z Distance -1 is now 0"};

} // namespace

class TestSettingsReading : public QObject
{
    Q_OBJECT
    std::unique_ptr<SettingsFixture> app;

    LibraryHeaderWidget *library() const { return app->window->centralWidget->leftPanel->stackedWidget->libraryPage; }
    LibraryPanelController *libraryController() const
    {
        return app->window->controller->leftPanelController->libraryPanelController;
    }

    // The messages that said which settings were brought into range.
    static QList<Prompt::Message> rangeMessages(const PromptRecorder &prompts)
    {
        QList<Prompt::Message> found;
        for (const Prompt::Message &message : prompts.messages)
            if (message.title == QLatin1String("Settings brought into range"))
                found << message;
        return found;
    }

    // Runs the current document; the blocks of the stream handed to the machine link.
    QList<streamdecoder::Block> run()
    {
        QSignalSpy sent(app->central(), &CentralWindowController::runProcessSignal);
        app->central()->initiateRunProcess();
        if (!sent.wait(30000) && sent.isEmpty())
            return {};
        const QString stream = sent.first().first().toString();
        if (stream.contains(QLatin1String("nan")) || stream.contains(QLatin1String("inf")))
            return {};
        const streamdecoder::Result decoded = streamdecoder::decode(stream);
        return decoded.ok ? decoded.blocks : QList<streamdecoder::Block>();
    }

    // A run of the objects whose records are `record` sends exactly its values.
    static void checkBlocks(const QList<streamdecoder::Block> &blocks, const PlotProperties &record, int objects)
    {
        QCOMPARE(blocks.size(), objects * (1 + record.outline.NoOfPass));
        for (const streamdecoder::Block &block : blocks) {
            if (block.kind == streamdecoder::Block::Fill) {
                QCOMPARE(block.fill.engravingSpeed, record.infill.EngravingSpeed);
                QCOMPARE(block.fill.travelSpeed, record.infill.TravelSpeed);
                QCOMPARE(block.fill.maxPower, record.infill.MaxLaserPower);
                QCOMPARE(block.fill.pulsePerPixel, quint64(record.infill.PulsePerPixel));
                QCOMPARE(block.fill.revOffset, record.infill.RevOffset);
                QCOMPARE(block.fill.bandSelection, quint64(record.infill.BandSelection));
                QCOMPARE(block.fill.drawPattern, quint64(record.infill.DrawPatternIndex % 3));
                QVERIFY(!block.fill.rows.isEmpty());
                for (const streamdecoder::Row &row : block.fill.rows)
                    QCOMPARE(double(row.speed), record.infill.EngravingSpeed);
            } else {
                QCOMPARE(block.outline.cuttingSpeed, record.outline.CuttingSpeed);
                QCOMPARE(block.outline.travelSpeed, record.outline.TravelSpeed);
                QCOMPARE(block.outline.maxPower, record.outline.MaxLaserPower);
                QCOMPARE(block.outline.minPower, record.outline.MinLaserPower);
            }
        }
    }

private slots:
    void init() { app.reset(new SettingsFixture); }
    void cleanup() { app.reset(); }

    void outOfRangeValuesAreBroughtIntoRangeWhenRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("document") << "document";
        QTest::newRow("preset") << "preset";
        QTest::newRow("default preset") << "default preset";
        QTest::newRow("library item") << "library item";
    }
    void outOfRangeValuesAreBroughtIntoRangeWhenRead()
    {
        QFETCH(QString, kind);
        PromptRecorder prompts;
        QString file;
        QString what;
        PlotProperties expected;
        int objects = 1;
        if (kind == "document") {
            file = app->dir() + "/plate.vtd";
            writeFile(file, [](QDataStream &out) {
                writeRectangle(out, QStringLiteral("Plate"), 10, true);
                writeRectangle(out, QStringLiteral("Clean"), 40, false);
            });
            prompts.fileAnswers << QStringList{file};
            app->central()->openDocumentFile();
            QTRY_VERIFY_WITH_TIMEOUT(!app->central()->isOpening(), 30000);
            what = QStringLiteral("the document \"plate.vtd\"");
            expected = broughtIntoRange(QStringLiteral("Custom"));
            // Only the object out of range is named; the other keeps its values.
            const QList<QGraphicsItem *> items = app->scene()->items();
            for (QGraphicsItem *item : items) {
                auto *object = dynamic_cast<MV_DrawingItem *>(item);
                if (object && object->name == QLatin1String("Clean")) {
                    QCOMPARE(object->plotProperties->infill.EngravingSpeed, 250.0);
                    object->setVisible(false);  // the run below is of the other one
                }
            }
        } else if (kind == "preset" || kind == "default preset") {
            const QString name = kind == "preset" ? QStringLiteral("Hot") : QStringLiteral("Default");
            file = app->presetPath(name);
            writeFile(file, [](QDataStream &out) { writeRecord(out, QStringLiteral("Anything"), true); });
            app->restart();
            QTRY_VERIFY(!rangeMessages(prompts).isEmpty());
            what = QStringLiteral("the preset \"%1\"").arg(name);
            expected = broughtIntoRange(name);
            QCOMPARE(*app->presetsRow()->presetNamed(name), expected);
            MV_DrawingItem *rect = app->addRect(QRectF(10, 10, 20, 10));
            rect->setPlotMode(PlotFillAndOutline);
            if (kind == "preset") {
                app->select({rect});
                app->presetCombo()->setCurrentIndex(app->presetCombo()->findText(name));
                emit app->presetCombo()->activated(app->presetCombo()->currentIndex());
            }
            QCOMPARE(*rect->plotProperties, expected);
        } else {
            file = QDir(app->dir()).filePath("savedLibraryProperties/hot item.vtl");
            writeFile(file, [](QDataStream &out) { writeRectangle(out, QStringLiteral("Hot Item"), 10, true); });
            app->window->centralWidget->leftPanel->headerWidget->libraryTabBtn->click();
            QCheckBox *vectorBox = library()->vectorCheckBox;
            QTest::mouseClick(vectorBox, Qt::LeftButton, {}, QPoint(5, vectorBox->height() / 2));
            library()->customTitleGB->hideBtn->setChecked(true);
            QVERIFY(libraryfill::waitForLists(libraryController()));
            QTreeWidget *tree = library()->customTreeWidget;
            const QList<QTreeWidgetItem *> rows = tree->findItems(QStringLiteral("hot item"), Qt::MatchStartsWith);
            QCOMPARE(rows.size(), 1);
            QSignalSpy inserted(libraryController(), &LibraryPanelController::insertionFinished);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(rows.first()).center());
            QVERIFY(inserted.count() > 0 || inserted.wait(30000));
            what = QStringLiteral("the library item \"hot item.vtl\"");
            expected = broughtIntoRange(QStringLiteral("Custom"));
        }

        // Told once, naming the object (for files of objects) and every setting changed.
        const QList<Prompt::Message> told = rangeMessages(prompts);
        QCOMPARE(told.size(), 1);
        const QString text = told.first().text;
        QVERIFY2(text.contains(what), qPrintable(text));
        if (kind == "document" || kind == "library item") {
            const QString object = kind == "document" ? QStringLiteral("Plate") : QStringLiteral("Hot Item");
            QVERIFY2(text.contains(QStringLiteral("\"%1\": ").arg(object)), qPrintable(text));
            QVERIFY2(!text.contains(QStringLiteral("Clean")), qPrintable(text));
        }
        for (const QString &setting : changedSettings)
            QVERIFY2(text.contains(setting), qPrintable(setting + " not in:\n" + text));

        // The run sends the values brought into range; the file is as it was written.
        const QByteArray before = SettingsFixture::fileBytes(file);
        checkBlocks(run(), expected, objects);
        QCOMPARE(SettingsFixture::fileBytes(file), before);
    }

    // A configuration file read at start: its numbers brought into range (a cap stored as zero
    // or less as no number, to the built-in one), told once, and its speeds bound the laser
    // settings from then on: a new object starts within them.
    void configurationRecordsAreBroughtIntoRange()
    {
        PromptRecorder prompts;
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << ConfigProperties{QStringLiteral("Vantrel Pro"), 5000, NaN, 200, -7, 50};
        QFile file(configfiles::configFilePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        app->restart();
        QTRY_COMPARE(rangeMessages(prompts).size(), 1);
        const QString text = rangeMessages(prompts).first().text;
        for (const char *setting :
             {"the machine configuration \"configProperties.txt\"", "Machine Speed 5000 is now 1000",
              "Laser Power nan is now 130", "Cutting Speed -7 is now 500", "Reverse Offset 50 is now 3"})
            QVERIFY2(text.contains(QLatin1String(setting)), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("Engraving Speed")), qPrintable(text));
        const laserranges::Limits limits = laserranges::currentLimits();
        QCOMPARE(limits.machineSpeed, 1000.0);
        QCOMPARE(limits.engravingSpeed, 200.0);
        QCOMPARE(limits.cuttingSpeed, 500.0);

        // A new object starts from the default record (engraving 500) within the caps, and runs.
        MV_DrawingItem *rect = app->addRect(QRectF(10, 10, 20, 10), QStringLiteral("Plate"));
        rect->setPlotMode(PlotFillAndOutline);
        QCOMPARE(rect->plotProperties->infill.EngravingSpeed, 200.0);
        QCOMPARE(defaultPlotProperties->infill.EngravingSpeed, 500.0);
        PlotProperties expected = *defaultPlotProperties;
        expected.infill.EngravingSpeed = 200;
        checkBlocks(run(), expected, 1);
        QVERIFY(std::none_of(prompts.messages.cbegin(), prompts.messages.cend(), [](const Prompt::Message &m) {
            return m.title == QLatin1String("Settings out of range");
        }));

        // Opening the page reads the file again: nothing new to tell.
        app->menu()->settingsMenu->configPanelAction->trigger();
        QTest::qWait(50);
        QCOMPARE(rangeMessages(prompts).size(), 1);
    }
};

VT_REGISTER_TEST(TestSettingsReading);
#include "tst_settingsreading.moc"
