// Image > Dither Image on a selection of many drawings, as the user has it in the shown main
// window: the time from the action until the selection is rendered and the dither window shows
// it (the picture it is then scaled to kept small: 10 DPI), the window's longest stall meanwhile
// and how far the resident memory grew at its peak;
// beside it, in the same run, the old road: every selected object painted at once in the
// window's thread (a group of drawings as one path), which held the window all along.
#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "controller/centralwindowcontroller.h"
#include "model/mv_plotobject.h"
#include "model/mv_qgraphicsscene.h"
#include "peakmemory.h"
#include "platform/largepages.h"
#include "promptrecorder.h"
#include "tools/imagedithercontroller.h"
#include "tools/imagemenu.h"
#include "tools/imagetoolstopframe.h"
#include "tools/toppanelcontroller.h"
#include "userwait.h"
#include "widgets/mv_qaction.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cstdio>

namespace {

// The old road: each selected object painted into its picture at once.
double paintAtOnce(const QList<QGraphicsItem *> &selected)
{
    QElapsedTimer clock;
    clock.start();
    for (QGraphicsItem *item : selected) {
        const QRectF r = static_cast<MV_PlotObject *>(item)->visibleBoundingRect();
        QImage picture(QSize(qRound(r.width()), qRound(r.height())), QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.translate(-r.x(), -r.y());
        painter.setRenderHint(QPainter::Antialiasing, true);
        QStyleOptionGraphicsItem option;
        ImageDitherPanelController::renderItemTree(&painter, &option, item);
    }
    return clock.nsecsElapsed() / 1e6;
}

void run(int groups, int perGroup)
{
    userwait::ShownWindow shown;
    CentralWindowController *central = shown.central();
    MV_QGraphicsScene *scene = central->currentScene;
    const QList<MV_PlotObject *> objects = userwait::smallObjects(groups, perGroup);
    scene->appendPlotObjects(objects);
    scene->selectItems(objects);
    userwait::settle(1000);
    ImageDitherPanelController *dither =
        shown.window()->controller->topPanelController->imageDitherPanelController;
    QAction *action = shown.window()->mainMenu->imageMenu->imageDitheringAction;
    // The rendering is what is measured: the picture it is scaled to afterwards kept small.
    dither->imageToolsTopFrame->imageDitherGroupBox->dpiLE->setText(QStringLiteral("10"));

    libtest::resetPeakMemory();
    qint64 startKb = libtest::statusKb("VmRSS");
    const double oldMs = paintAtOnce(scene->selectionList);
    const double oldMb = (libtest::statusKb("VmHWM") - startKb) / 1024.0;
    userwait::settle(1000);

    libtest::resetPeakMemory();
    startKb = libtest::statusKb("VmRSS");
    const userwait::Wait wait = userwait::measure([&] { action->trigger(); },
                                                  [&] { return action->isChecked() && !dither->isBusy(); },
                                                  [&] { return shown.currentCanvas(); });
    const double newMb = (libtest::statusKb("VmHWM") - startKb) / 1024.0;
    std::printf("Dither Image of %d groups of %d drawings (%d selected objects):\n", groups, perGroup, groups);
    std::printf("  rendered off the window's turns  %s, memory +%.1f MB%s\n", qPrintable(wait.text()), newMb,
                dither->sourceImage.isNull() ? " (no picture)" : "");
    std::printf("  painted at once (old road)       %.1f ms, all of it a stall, memory +%.1f MB\n", oldMs, oldMb);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    platform::restartWithLargeHeapPages(argv);
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\ndefault.warning=false"));
    run(10, 15000);
    run(1, 150000);
    return 0;
}
