#include "app/appfonts.h"
#include "app/splashscreen.h"
#include "testregistry.h"
#include "widgets/dropshadow.h"
#include "widgets/mv_qlabel.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QProgressBar>
#include <QTest>

namespace {
QColor glowOf(SplashScreen &splash)
{
    return qobject_cast<QGraphicsDropShadowEffect *>(splash.splashFrame->graphicsEffect())->color();
}

void tick(SplashScreen &splash)
{
    QVERIFY(QMetaObject::invokeMethod(&splash, "updateProgressBar"));
}
} // namespace

class TestSplash : public QObject
{
    Q_OBJECT
    int windowsBuilt = 0;

private slots:
    void initTestCase()
    {
        initApplicationResources();
        SplashScreen::setMainWindowFactory([this] {
            ++windowsBuilt;
            auto *w = new QWidget;
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->setObjectName("stand-in main window");
            return w;
        });
    }

    void cleanupTestCase()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == "stand-in main window")
                w->close();
    }

    void buildsItsChildren()
    {
        SplashScreen splash;
        QVERIFY(splash.timer.isActive());
        QCOMPARE(splash.timer.interval(), 5);
        QVERIFY(!splash.isVisible()); // the constructor does not show it
        QVERIFY(splash.windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(splash.testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(splash.statusLabel->text(), QString("Loading..."));
        QCOMPARE(splash.statusLabel->geometry(), QRect(127, 323, 100, 20));
        QCOMPARE(splash.backgroundLabel->geometry(), QRect(20, 120, 540, 320));
        QVERIFY(!splash.backgroundLabel->pixmap(Qt::ReturnByValue).isNull());
        const QSize logo = splash.logoLabel->pixmap(Qt::ReturnByValue).size();
        QVERIFY(!logo.isEmpty());
        QCOMPARE(splash.logoLabel->geometry(), QRect(QPoint(80, 221), logo));
        QVERIFY(splash.progressBar->isHidden());
        QVERIFY(splash.makerLogoLabel->isHidden());
        QCOMPARE(splash.splashFrame->objectName(), QString("splashFrame"));
        QCOMPARE(splash.splashFrame->size(), QSize(629, 460));
        auto *glow = qobject_cast<QGraphicsDropShadowEffect *>(splash.splashFrame->graphicsEffect());
        QVERIFY(glow);
        QCOMPARE(glow->blurRadius(), 30.0);
        QCOMPARE(glow->color(), QColor(0, 24, 250));
        QVERIFY(splash.styleSheet().endsWith("QLabel{color:#ffffff;font: normal normal 10px  'Arial'}"));
        splash.show();
        QCOMPARE(splash.size(), QSize(629, 460)); // the frame's extent
        splash.timer.stop();
    }

    // Drives all 201 ticks by hand, each on time, and checks each one against the table of texts
    // and glows.
    void tickTable()
    {
        SplashScreen::setClock([] { return qint64(0); });
        SplashScreen splash;
        splash.timer.stop();
        splash.show();
        SplashScreen::tickCount = 0;
        windowsBuilt = 0;

        struct Expect {
            int after; // counter value after the tick
            const char *text;
        };
        const Expect texts[] = {{1, "Loading..."},          {24, "Loading..."},
                                {25, "Preparing data..."},  {49, "Preparing data..."},
                                {50, "Loading widgets..."}, {89, "Loading widgets..."},
                                {90, "Ready..."},           {200, "Ready..."}};
        int next = 0;
        for (int c = 0; c < 200; ++c) {
            tick(splash);
            QCOMPARE(SplashScreen::tickCount, c + 1);
            const QColor glow = glowOf(splash);
            if (c == 0)
                QCOMPARE(glow.hsvHueF(), 0.0); // pure red replaces the builder's blue
            if (c == 100)
                QVERIFY(qAbs(glow.hsvHueF() - 0.7) < 1e-3);
            if (c >= 143)
                QCOMPARE(glow, QColor::fromHsvF(1.0, 1, 1, 1));
            QCOMPARE(glow.saturationF(), 1.0);
            if (next < int(std::size(texts)) && texts[next].after == c + 1) {
                QCOMPARE(splash.statusLabel->text(), QString(texts[next].text));
                ++next;
            }
            QCOMPARE(windowsBuilt, 0);
        }
        QCOMPARE(next, int(std::size(texts)));
        QCOMPARE(splash.progressBar->value(), 100); // values above the range are ignored
        QVERIFY(splash.isVisible());

        tick(splash); // the 201st tick: 200 -> 201
        QCOMPARE(SplashScreen::tickCount, 201);
        QCOMPARE(windowsBuilt, 1);
        QVERIFY(!splash.timer.isActive());
        QVERIFY(!splash.isVisible());
        QVERIFY(splash.progressBar->isHidden());
        SplashScreen::setClock(nullptr);
    }

    // Ticks that come late, as when each repaint of the glow takes longer than the 5 ms interval:
    // each advances the counter by the ticks that have fallen due, but stops at every tick that
    // changes the text, so the texts still come one after the other, and the main window is built
    // once, on the last tick, about a second after the splash started.
    void lateTicksCatchUp()
    {
        qint64 now = 1000;
        SplashScreen::setClock([&now] { return now; });
        SplashScreen::tickCount = 0;
        windowsBuilt = 0;
        SplashScreen splash;
        splash.timer.stop();
        splash.show();

        struct Step {
            qint64 at;  // ms after the splash started
            int counter;
            const char *text;
            int windows;
        };
        const Step steps[] = {
            {3, 1, "Loading...", 0},            // early: one tick all the same
            {40, 8, "Loading...", 0},
            {300, 25, "Preparing data...", 0},  // 60 due: stops at the first new text
            {305, 50, "Loading widgets...", 0}, // 61 due: stops at the second
            {310, 62, "Loading widgets...", 0},
            {311, 63, "Loading widgets...", 0},
            {800, 90, "Ready...", 0},
            {812, 162, "Ready...", 0},
            {1004, 200, "Ready...", 0},
            {1100, 201, "Ready...", 1},         // the last tick builds the main window
        };
        for (const Step &step : steps) {
            const int before = SplashScreen::tickCount;
            now = 1000 + step.at;
            tick(splash);
            QCOMPARE(SplashScreen::tickCount, step.counter);
            QCOMPARE(splash.statusLabel->text(), QString(step.text));
            QCOMPARE(windowsBuilt, step.windows);
            // The glow follows the counter as it stood when the tick began.
            const double hue = qBound(0.0, before / 100.0 * 0.7, 1.0);
            QCOMPARE(glowOf(splash), QColor::fromHsvF(float(hue), 1, 1, 1));
        }
        QVERIFY(!splash.timer.isActive());
        QVERIFY(!splash.isVisible());
        SplashScreen::setClock(nullptr);
    }

    // The glow skips the blur while the frame paints nothing; the splash must look exactly as it
    // does with the plain drop shadow of the widget family, whether the frame is transparent, as
    // built, or paints something of its own.
    void glowLooksLikeThePlainShadow_data()
    {
        QTest::addColumn<QString>("frameSheet");
        QTest::newRow("transparent frame, as built") << QString();
        QTest::newRow("frame with a background")
            << "QFrame#splashFrame{background: #80ffffff; border-radius:20px; margin:20px;}";
    }
    void glowLooksLikeThePlainShadow()
    {
        QFETCH(QString, frameSheet);
        SplashScreen splash;
        splash.timer.stop();
        if (!frameSheet.isEmpty())
            splash.splashFrame->setStyleSheet(frameSheet);
        splash.show();
        QVERIFY(QTest::qWaitForWindowExposed(&splash));
        const QColor colour = QColor::fromHsvF(0.35f, 1, 1, 1);
        auto *glow = qobject_cast<QGraphicsDropShadowEffect *>(splash.splashFrame->graphicsEffect());
        QVERIFY(glow);
        glow->setColor(colour);
        const QImage withGlow = splash.grab().toImage();
        applyDropShadow(splash.splashFrame, 30, colour, QPoint(0, 0));
        const QImage withPlainShadow = splash.grab().toImage();
        QCOMPARE(withGlow, withPlainShadow);
        if (!frameSheet.isEmpty()) {
            // The shadow itself shows beside the frame's margin.
            QVERIFY(qAlpha(withGlow.pixel(withGlow.width() - 12, withGlow.height() / 2)) > 0);
        }
    }

    void timerRunsTheTicks()
    {
        SplashScreen::tickCount = 195;
        windowsBuilt = 0;
        SplashScreen splash;
        splash.show();
        QTRY_COMPARE_WITH_TIMEOUT(windowsBuilt, 1, 5000);
        QVERIFY(!splash.timer.isActive());
        QTest::qWait(30);
        QCOMPARE(windowsBuilt, 1);
    }
};

VT_REGISTER_TEST(TestSplash);
#include "tst_splash.moc"
