/*
 * Runs the start-up splash from a repeating timer. Each tick recolours the glow, advances the
 * shared tickCount to match the elapsed time, changes the status text at fixed counts and finally
 * swaps the splash for the main window. The clock and the window factory are replaceable statics:
 * set the clock before constructing a splash, since the constructor takes its start time from it,
 * and the factory before the last tick.
 */
#include "app/splashscreen.h"

#include "app/mainwindow.h"
#include "widgets/mv_qlabel.h"

#include <QElapsedTimer>
#include <QGraphicsDropShadowEffect>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>

// Nothing here resets the counter. A splash created after another has finished starts at 201,
// moves to 202 on its first tick and opens the window at once, unless the caller sets it back to
// 0.
int SplashScreen::tickCount = 0;

// The factory must not be empty when the last tick calls it: unlike clock(), this accessor does
// not refill it, and calling an empty std::function throws.
SplashScreen::MainWindowFactory &SplashScreen::mainWindowFactory()
{
    static MainWindowFactory factory = [] { return static_cast<QWidget *>(new MainWindow()); };
    return factory;
}

void SplashScreen::setMainWindowFactory(MainWindowFactory factory)
{
    mainWindowFactory() = std::move(factory);
}

SplashScreen::Clock &SplashScreen::clock()
{
    static Clock current;
    // Refilling on access is what lets setClock() accept an empty function: the next read finds it
    // empty and puts the default back.
    if (!current) {
        current = [] {
            static QElapsedTimer steady;
            // Starts on the first read, so the values count from then; only differences between
            // two reads matter here.
            if (!steady.isValid())
                steady.start();
            return steady.elapsed();
        };
    }
    return current;
}

void SplashScreen::setClock(Clock clock)
{
    // The qualified name is needed because the parameter hides the member function.
    SplashScreen::clock() = std::move(clock);
}

namespace {
// Ticks that change the status text; a late tick never jumps over one.
constexpr int TextTicks[] = {25, 50, 90};

bool isTransparent(const QPixmap &picture)
{
    // A null pixmap has no alpha channel and counts as transparent; any other picture without one
    // is opaque.
    if (!picture.hasAlphaChannel())
        return picture.isNull();
    // Fixes the layout at 32 bits per pixel, so that each scan line can be read as QRgb values.
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) != 0)
                return false;
        }
    }
    return true;
}

// The splash's glow: a drop shadow whose colour changes on every tick. The shadow of a picture
// with nothing in it is empty, so while the frame paints nothing (as it does, being transparent)
// the glow is neither blurred nor drawn, which keeps each tick's repaint cheap; anything the
// frame does paint gets the plain drop shadow.
class GlowEffect : public QGraphicsDropShadowEffect
{
public:
    using QGraphicsDropShadowEffect::QGraphicsDropShadowEffect;

protected:
    void draw(QPainter *painter) override
    {
        QPoint offset;
        // Returning here skips the source as well as its shadow, which loses nothing because every
        // pixel has alpha 0.
        if (isTransparent(sourcePixmap(Qt::DeviceCoordinates, &offset, NoPad)))
            return;
        QGraphicsDropShadowEffect::draw(painter);
    }
};
} // namespace

// Moves at least one tick forward, catches up with the due count if late, and halts at the nearest
// text tick ahead. From 10 with 40 due, next goes from 11 to 40 and is cut back to 25; from 90
// with 300 due, it is capped at 201.
int SplashScreen::nextTick(int current, qint64 due)
{
    int next = current + 1;
    if (due > next && next < LastTick)
        next = int(qMin<qint64>(due, LastTick));
    for (const int stop : TextTicks) {
        if (current < stop && next > stop)
            next = stop;
    }
    return next;
}

SplashScreen::SplashScreen()
    : QFrame(nullptr)
{
    // Read before buildUi(), so time spent loading pictures counts towards the ticks due.
    startedAt = clock()();
    buildUi();
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setFrameShape(QFrame::NoFrame);
    connect(&timer, SIGNAL(timeout()), this, SLOT(updateProgressBar()));
    timer.start(TickInterval);
}

void SplashScreen::buildUi()
{
    backgroundLabel = new QLabel(this);
    backgroundLabel->setPixmap(QPixmap(":splashScreen_dark/splashBG.png"));

    logoLabel = new QLabel(this);
    const QPixmap logo(":splashScreen_dark/logoVersionIcon.png");
    logoLabel->setPixmap(logo);

    statusLabel = new MV_QLabel(this);
    statusLabel->setText("Loading...");
    statusLabel->setFixedWidth(100);
    statusLabel->setAlignment(Qt::AlignCenter);

    progressBar = new QProgressBar(this);
    progressBar->setFixedSize(320, 14);
    progressBar->hide();

    makerLogoLabel = new QLabel(this);
    const QPixmap makerLogo(":splashScreen_dark/fromMorvikIcon.png");
    makerLogoLabel->setPixmap(makerLogo);
    makerLogoLabel->hide();

    // Created last, so it lies above the labels. They are its siblings, not its children, which is
    // why the frame itself has nothing to paint.
    splashFrame = new QFrame(this);
    splashFrame->setObjectName("splashFrame");
    splashFrame->setStyleSheet("QFrame#splashFrame{background: transparent;border:0px solid white;"
                               "border-radius:20px;margin:20px 20px 20px 20px;}");
    splashFrame->setFixedSize(629, 460);
    // The drop shadow of the widget family, drawn only when the frame holds something to cast it.
    auto *glow = new GlowEffect(splashFrame);
    glow->setBlurRadius(30);
    glow->setColor(QColor(0, 24, 250));
    glow->setOffset(0, 0);
    splashFrame->setGraphicsEffect(glow);

    backgroundLabel->setGeometry(20, 120, 540, 320);
    logoLabel->setGeometry(80, 221, logo.width(), logo.height());
    statusLabel->setGeometry(127, 323, 100, 20);
    makerLogoLabel->setGeometry(228, 384, makerLogo.width(), makerLogo.height());

    setStyleSheet(QStringLiteral(
                      "QProgressBar{background:#EBEBEB; text-align:center;color:#ECECEC;"
                      "border-style:none;border-radius:4px; }QProgressBar::chunk{border-radius:4px; "
                      "background-color:qlineargradient(x1: 0, y1: 0,x2: 1, y2: 0,stop: 0 #6AD2F2, "
                      "stop: 1  #A3FFB7); }")
                  + QStringLiteral("QLabel{color:#ffffff;font: normal normal 10px  'Arial'}"));
}

void SplashScreen::updateProgressBar()
{
    const int c = tickCount;
    // The hue reaches 0.7 at count 100 and would pass 1.0 from count 143, beyond the range
    // fromHsvF accepts, hence the clamp.
    double hue = double(c) / 100.0 * 0.7;
    if (hue > 1.0)
        hue = 1.0;
    if (!(hue > 0.0))
        hue = 0.0;
    const float narrowed = float(hue);
    if (auto *effect = qobject_cast<QGraphicsDropShadowEffect *>(splashFrame->graphicsEffect()))
        effect->setColor(QColor::fromHsvF(narrowed, 1, 1, 1));

    // The bar keeps its default range of 0 to 100, and QProgressBar ignores values outside it, so
    // later counts leave it unchanged.
    progressBar->setValue(c);
    // Whole intervals since the start: 203 ms gives 40 ticks due.
    tickCount = nextTick(c, (clock()() - startedAt) / TickInterval);

    const int n = tickCount;
    // Exact comparison works because nextTick() does not step over 25, 50 or 90.
    if (n == 25) {
        statusLabel->setText("Preparing data...");
    } else if (n == 50) {
        statusLabel->setText("Loading widgets...");
    } else if (n == 90) {
        statusLabel->setText("Ready...");
    } else if (n >= LastTick) {
        // Stopped before the window is built, so that a further tick cannot build a second one
        // should events be processed meanwhile.
        timer.stop();
        QWidget *window = mainWindowFactory()();
        // Shown before the splash closes, since by default Qt quits when the last visible window
        // closes.
        window->show();
        close();
    }
}
