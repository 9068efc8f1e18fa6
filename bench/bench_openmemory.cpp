// What opening a document takes, beside what File > Open expects it to take before it reads it:
// for each kind of document (paths, small drawings, curves, pictures, texts, groups, and pasted
// copies of a drawing), the program's own document writer saves one, and a process of its own
// opens it through File > Open in the shown main window, as the program runs (its heap on large
// pages where the system gives them). Each row gives the file's size, what the open expects from
// what the file's records hold ("estimate"), what the size alone said before (7 bytes for each
// of the file's), and the peak of the resident memory from the action until every object is in
// and selected and the view fitted (the peak less what the process held before the action);
// then the estimate over the peak; and how long the look at the file (which walks the records to
// find the estimate, in a worker before the open) takes beside the whole open, from the action
// until all is in (timed in the child with the peak, so on a loaded machine). VT_BENCH_OPEN_CASES=<name,...> runs some of them (the names
// before the colons); VT_BENCH_OPEN_COUNTS=1 also prints what each file's records hold.
// VT_BENCH_OPEN_CAP=<bytes> caps the child's address space from its start, as `prlimit --as`
// does: each row then also says whether the open asked "Open it all the same?" (answered Yes)
// and the most address space the child held. VT_BENCH_OPEN_KEEP=<folder> keeps each document
// there, named after its case.
#include "app/mainwindow.h"
#include "controller/centralwindowcontroller.h"
#include "model/document.h"
#include "model/documentloader.h"
#include "model/itemfactory.h"
#include "model/itemstream.h"
#include "model/mv_drawingitem.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_qgraphicsscene.h"
#include "model/mv_textitem.h"
#include "canvas/mv_qgraphicsview.h"
#include "peakmemory.h"
#include "platform/largepages.h"
#include "promptrecorder.h"
#include "userwait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <QDir>

#include <cstdio>
#include <functional>
#include <sys/resource.h>

namespace {

// A path of `elements` elements: a closed zigzag of lines, or of curves.
QPainterPath zigzag(double x, double y, int elements, bool curves)
{
    QPainterPath path(QPointF(x, y));
    if (curves) {
        for (int i = 0; i + 3 < elements; i += 3)
            path.cubicTo(x + i * 0.01 + 0.003, y + 1, x + i * 0.01 + 0.006, y - 1, x + i * 0.01 + 0.01, y);
    } else {
        for (int i = 1; i < elements; ++i)
            path.lineTo(x + i * 0.01, y + (i % 2) * 0.5);
    }
    path.closeSubpath();
    return path;
}

QList<MV_PlotObject *> drawings(int count, int elements, bool curves)
{
    QList<MV_PlotObject *> objects;
    for (int i = 0; i < count; ++i)
        objects << new MV_DrawingItem(zigzag((i % 100) * 5.0, (i / 100) * 2.0, elements, curves),
                                      QStringLiteral("Path %1").arg(i), QTransform());
    return objects;
}

QList<MV_PlotObject *> groups(int count, int members, int elements)
{
    QList<MV_PlotObject *> objects;
    for (int g = 0; g < count; ++g) {
        QList<QPainterPath> paths;
        for (int i = 0; i < members; ++i)
            paths << zigzag((i % 100) * 5.0, (i / 100) * 2.0 + g, elements, false);
        MV_GroupItem *group = createGroupFromPaths(paths, QStringLiteral("SVG Item: %1 Paths").arg(members), {});
        group->setPlotMode(2);
        objects << group;
    }
    return objects;
}

// Noisy grey pictures, each its own.
QList<MV_PlotObject *> pictures(int count, int side)
{
    QList<MV_PlotObject *> objects;
    QRandomGenerator random(7);
    for (int p = 0; p < count; ++p) {
        QImage picture(side, side, QImage::Format_Grayscale8);
        for (int y = 0; y < side; ++y) {
            uchar *row = picture.scanLine(y);
            for (int x = 0; x < side; ++x)
                row[x] = uchar((x * 3 + y * 5 + p * 11) % 256 ^ (random.generate() & 7));
        }
        objects << new MV_ImageItem(picture, QStringLiteral("picture %1").arg(p),
                                    QTransform::fromScale(0.1, 0.1).translate(p * side, 0));
    }
    return objects;
}

QList<MV_PlotObject *> texts(int count, int words)
{
    QList<MV_PlotObject *> objects;
    QString words20;
    for (int w = 0; w < words; ++w)
        words20 += QStringLiteral("word%1 ").arg(w % 97);
    MV_QGraphicsScene scratch(QRectF(-10000, -10000, 20000, 20000));
    for (int t = 0; t < count; ++t) {
        MV_TextItem *text = scratch.addTextItem(words20, QStringLiteral("Text %1").arg(t),
                                                QTransform::fromTranslate((t % 20) * 50.0, (t / 20) * 30.0));
        scratch.removeItem(text);
        objects << text;
    }
    return objects;
}

struct Case {
    const char *name;
    std::function<QList<MV_PlotObject *>()> objects;
    // Pasted copies of the objects, each as its own record (sharing their data once read).
    int copies = 1;
};

QList<Case> cases()
{
    return {
        {"paths: 15,000 of 300 elements", [] { return drawings(15000, 300, false); }},
        {"small drawings: 150,000 of 9", [] { return userwait::smallObjects(0, 150000); }},
        {"curves: 20,000 of 151 elements", [] { return drawings(20000, 151, true); }},
        {"pasted: 2 x 12,000 of 300", [] { return drawings(12000, 300, false); }, 2},
        {"long paths: 12,000 of 400 elements", [] { return drawings(12000, 400, false); }},
        {"long pasted: 2 x 12,000 of 400", [] { return drawings(12000, 400, false); }, 2},
        {"pictures: 12 of 2,000 x 2,000", [] { return pictures(12, 2000); }},
        {"texts: 2,000 of 100 words", [] { return texts(2000, 100); }},
        {"long texts: 200 of 1,000 words", [] { return texts(200, 1000); }},
        {"short texts: 5,000 of 10 words", [] { return texts(5000, 10); }},
        {"groups: 20 of 5,000 of 40", [] { return groups(20, 5000, 40); }},
        {"group: 1 of 150,000 of 9", [] { return userwait::smallObjects(1, 150000); }},
    };
}

// In the process of its own: opens `file` through File > Open and prints the estimate and the
// peak, in MB.
int openOne(const QString &file, int argc, char **argv)
{
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\ndefault.warning=false"));
    userwait::ShownWindow shown;
    CentralWindowController *central = shown.central();
    QElapsedTimer look;
    look.start();
    const DocumentFileCheck check = checkDocumentFile(file);
    const double lookMs = look.nsecsElapsed() / 1e6;
    const int objects = int(check.counts.topLevel);
    userwait::settle(1000);
    libtest::resetPeakMemory();
    const qint64 startKb = libtest::statusKb("VmRSS");
    // Under a cap, the question is answered Yes.
    shown.prompts().answers << QMessageBox::Yes;
    shown.openThroughMenu(file);
    const QString name = QFileInfo(file).fileName();
    QElapsedTimer clock;
    clock.start();
    auto opened = [&] {
        Document *document = central->currentDocument;
        return document && document->filePath == file && !document->loader
            && storedObjects(document->scene).size() == objects && !document->view->sceneRepaintsHeld();
    };
    // A message other than the question (a refusal), or the question.
    auto shownOne = [&](bool question) {
        for (const Prompt::Message &message : shown.prompts().messages) {
            if ((message.icon == QMessageBox::Question) == question)
                return true;
        }
        return false;
    };
    auto told = [&] { return shownOne(false); };
    while (!opened() && !told() && clock.elapsed() < 600000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const double openMs = clock.nsecsElapsed() / 1e6;
    userwait::settle(1000);
    const double peakMb = (libtest::statusKb("VmHWM") - startKb) / 1024.0;
    std::printf("%.1f %.1f %d %.0f %.0f %d %.0f\n", check.memoryNeeded / 1048576.0, peakMb, opened() ? 1 : 0, lookMs,
                openMs, shownOne(true) ? 1 : 0,
                libtest::statusKb("VmPeak") / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const QString one = qEnvironmentVariable("VT_BENCH_OPEN_FILE");
    const qint64 cap = qEnvironmentVariable("VT_BENCH_OPEN_CAP").toLongLong();
    if (!one.isEmpty() && cap > 0) {
        rlimit limit{};
        getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = rlim_t(cap);
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            return 1;
    }
    if (!one.isEmpty())
        return openOne(one, argc, argv);
    platform::restartWithLargeHeapPages(argv);
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\ndefault.warning=false"));
    const QStringList only = qEnvironmentVariable("VT_BENCH_OPEN_CASES").split(',', Qt::SkipEmptyParts);
    QTemporaryDir dir;
    const QString keep = qEnvironmentVariable("VT_BENCH_OPEN_KEEP");
    const bool capped = !qEnvironmentVariable("VT_BENCH_OPEN_CAP").isEmpty();
    std::printf("Opening documents: File > Open's estimate against the peak of reading\n");
    if (capped)
        std::printf("The address space capped at %s bytes\n", qPrintable(qEnvironmentVariable("VT_BENCH_OPEN_CAP")));
    std::printf("%-36s %9s %10s %10s %10s %9s %15s%s\n", "document", "file", "estimate", "size x 7", "peak", "est/peak",
                "look / open", capped ? "  asked  address space" : "");
    for (const Case &c : cases()) {
        if (!only.isEmpty() && !only.contains(QString::fromLatin1(c.name).section(':', 0, 0)))
            continue;
        QList<MV_PlotObject *> objects = c.objects();
        for (int copy = 1; copy < c.copies; ++copy) {
            const int count = objects.size() / copy;
            for (int i = 0; i < count; ++i)
                objects << clonePlotObject(objects.at(i));
        }
        const QString named = QString::fromLatin1(c.name).section(':', 0, 0).replace(' ', '-') + QStringLiteral(".vtd");
        const QString file = userwait::documentFile(
            keep.isEmpty() ? dir.filePath(QStringLiteral("case.vtd")) : QDir(keep).filePath(named), objects);
        const qint64 bytes = QFileInfo(file).size();
        if (qEnvironmentVariableIsSet("VT_BENCH_OPEN_COUNTS")) {
            const RecordCounts k = checkDocumentFile(file).counts;
            std::printf("  top %lld drawings %lld elements %lld members %lld groups %lld texts %lld textBytes %lld images %lld header %lld\n",
                        k.topLevel, k.drawings, k.pathElements, k.groupMembers, k.groups, k.texts, k.textBytes, k.images, k.headerBytes);
        }
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VT_BENCH_OPEN_FILE"), file);
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QStringLiteral("/proc/self/exe"), QStringList());
        child.waitForFinished(-1);
        const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split('\n').last().split(' ');
        const double estimateMb = figures.value(0).toDouble(), peakMb = figures.value(1).toDouble();
        std::printf("%-36s %6.1f MB %7.1f MB %7.1f MB %7.1f MB %8.2fx %6.0f / %5.0f ms", c.name, bytes / 1048576.0,
                    estimateMb, documentMemoryNeeded(bytes) / 1048576.0, peakMb, peakMb > 0 ? estimateMb / peakMb : 0.0,
                    figures.value(3).toDouble(), figures.value(4).toDouble());
        if (capped)
            std::printf("  %5s  %7.0f MB", figures.value(5) == "1" ? "yes" : "no", figures.value(6).toDouble());
        std::printf("%s\n", figures.value(2) == "1" ? "" : " (not opened)");
        std::fflush(stdout);
    }
    return 0;
}
