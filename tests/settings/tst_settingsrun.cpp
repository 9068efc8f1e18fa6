// Settings typed into the panel reach the machine: the job stream of a run carries them, also
// after the document was saved and opened again.
#include "promptrecorder.h"
#include "settingsfixture.h"
#include "streamdecoder.h"
#include "testregistry.h"
#include "widgets/mv_qcheckbox.h"

#include <QSignalSpy>
#include <QTest>

namespace {

struct RunBlocks {
    streamdecoder::FillBlock fill;
    streamdecoder::OutlineBlock outline;
    int fills = 0;
    int outlines = 0;
};

} // namespace

class TestSettingsReachMachine : public QObject
{
    Q_OBJECT
    std::unique_ptr<SettingsFixture> app;

    // Runs the current document and decodes the stream it hands to the machine link.
    RunBlocks runBlocks()
    {
        RunBlocks blocks;
        PromptRecorder prompts;  // no machine is connected: the link says so
        QSignalSpy sent(app->central(), &CentralWindowController::runProcessSignal);
        app->central()->initiateRunProcess();
        if (!sent.wait(30000) && sent.isEmpty())
            return blocks;
        const streamdecoder::Result stream = streamdecoder::decode(sent.first().first().toString());
        if (!stream.ok)
            return blocks;
        for (const streamdecoder::Block &block : stream.blocks) {
            if (block.kind == streamdecoder::Block::Fill) {
                blocks.fill = block.fill;
                ++blocks.fills;
            } else {
                blocks.outline = block.outline;
                ++blocks.outlines;
            }
        }
        return blocks;
    }

    static void checkBlocks(const RunBlocks &blocks)
    {
        QCOMPARE(blocks.fills, 1);
        QCOMPARE(blocks.outlines, 1);
        QVERIFY(!blocks.fill.image);
        QCOMPARE(blocks.fill.engravingSpeed, 250.0);
        QCOMPARE(blocks.fill.travelSpeed, 150.0);
        QCOMPARE(blocks.fill.maxPower, 60.0);
        QCOMPARE(blocks.fill.pulsePerPixel, quint64(5));
        QCOMPARE(blocks.fill.bandSelection, quint64(0));
        QCOMPARE(blocks.fill.drawPattern, quint64(1));  // "BU-Backward"
        QCOMPARE(blocks.fill.revOffset, 0.2);
        QCOMPARE(blocks.outline.cuttingSpeed, 40.0);
        QCOMPARE(blocks.outline.travelSpeed, 200.0);
        QCOMPARE(blocks.outline.maxPower, 80.0);
        QCOMPARE(blocks.outline.minPower, 30.0);
    }

private slots:
    void init() { app.reset(new SettingsFixture); }
    void cleanup() { app.reset(); }

    void fillAndOutlineCarryTheirOwnSettings()
    {
        MV_DrawingItem *engraved = app->addRect(QRectF(10, 10, 20, 10), "engraved");
        MV_DrawingItem *cut = app->addRect(QRectF(50, 10, 20, 20), "cut");
        cut->setPlotMode(PlotOutline);

        app->select({engraved});
        SettingsFixture::enter(app->infill()->engravingSpeedCombo, "250");
        SettingsFixture::enter(app->infill()->travelSpeedCombo, "150");
        SettingsFixture::enter(app->infill()->maxLaserPowerCombo, "60");
        SettingsFixture::enter(app->infill()->pulsePerPixelCombo, "5");
        app->infill()->patternCombo->setCurrentIndex(4);
        SettingsFixture::enter(app->infill()->revOffsetCombo, "0.2");
        app->infill()->bandSelectionCheckBox->setCheckState(Qt::Unchecked);

        app->select({cut});
        QCOMPARE(app->outline()->cuttingSpeedCombo->currentText(), QStringLiteral("30"));
        SettingsFixture::enter(app->outline()->cuttingSpeedCombo, "40");
        SettingsFixture::enter(app->outline()->travelSpeedCombo, "200");
        SettingsFixture::enter(app->outline()->maxLaserPowerCombo, "80");
        SettingsFixture::enter(app->outline()->minLaserPowerCombo, "30");
        QCOMPARE(*defaultPlotProperties, app->builtInValues);

        checkBlocks(runBlocks());

        // Saved, closed and opened again: the same settings, the same blocks.
        PromptRecorder prompts;
        const QString path = app->dir() + "/plate.vtd";
        prompts.fileAnswers << QStringList{path};
        app->central()->saveAsCurrentDocumentToFile();
        QVERIFY(QFile::exists(path));
        emit app->tabs()->tabCloseRequested(app->tabs()->currentIndex());
        // Closing asks nothing: the document is saved. (Saving turns the event loop, in which the
        // run above may tell that no machine is connected.)
        for (const Prompt::Message &message : qAsConst(prompts.messages))
            QVERIFY2(message.title != QLatin1String("Close Document"), qPrintable(message.text));
        prompts.fileAnswers << QStringList{path};
        app->central()->openDocumentFile();
        QTRY_VERIFY(!app->central()->isOpening());
        QCOMPARE(app->central()->currentDocument->fileName, QStringLiteral("plate.vtd"));
        checkBlocks(runBlocks());
    }
};

VT_REGISTER_TEST(TestSettingsReachMachine);
#include "tst_settingsrun.moc"
