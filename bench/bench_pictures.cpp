// Pictures coming in through the window's own actions, each case in a process of its own whose
// address space is capped (VT_BENCH_PICTURE_CAP_GB, 12 GB by default), so that a picture that
// fills memory ends that process, not the machine:
//  - Add Images of a 10,000 x 10,000 grey photograph (100 megapixels, an honest PNG): the time
//    from the action to the first correct frame of the canvas showing it, the longest stall of
//    the window meanwhile (goal: at most 100 ms), and the peak resident memory of the whole
//    process (goal: under 1.5 GB);
//  - small files that declare pictures over the size limits, through Add Images (PNG one-bit,
//    grey and RGB, JPEG, run-length BMP, GIF), File > Open (a document whose image holds the
//    one-bit PNG as both its pictures) and a click on a Mobile library item holding the same:
//    the time until it is refused (or in, where nothing refuses it), the longest stall and how
//    far the resident memory grew;
//  - small files with a length that passes their end (a PNG chunk declaring 2^31 - 1 bytes, an
//    icon file's entry declaring 2 GB), through Add Images: the same figures;
//  - the Default library list opened with four items, each a 5,000 x 5,000 grey photograph (25
//    megapixels) as the program stores one: from the click that opens the section until all
//    four rows are in and the list has painted them, and the longest stall meanwhile.
// The canvas is the default one: under Xvfb, OpenGL is drawn in software, and the canvas is
// drawn by the raster engine either way. VT_BENCH_PICTURE_CASES=<name,...> runs some cases.
#include "app/mainwindow.h"
#include "app/maincentralwidget.h"
#include "app/mainmenu.h"
#include "app/mainwindowcontroller.h"
#include "controller/centralwindowcontroller.h"
#include "damagedpictures.h"
#include "declaredpictures.h"
#include "libraryfixtures.h"
#include "peakmemory.h"
#include "leftpanel/leftpanel.h"
#include "leftpanel/leftpanelcontroller.h"
#include "leftpanel/libraryheaderwidget.h"
#include "model/document.h"
#include "model/documentloader.h"
#include "model/mv_imageitem.h"
#include "model/mv_qgraphicsscene.h"
#include "platform/largepages.h"
#include "promptrecorder.h"
#include "userwait.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qpushbutton.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

using picturetest::Kind;

namespace {

double statusMb(const char *field)
{
    return libtest::statusKb(field) / 1024.0;
}

struct Case {
    QString name;
    QString way; // "add", "open", "library" or "list"
    Kind kind;
    QSize size;
    // The file as it is, where given (a file named `fileName`), not a picture of `kind` declaring `size`.
    QByteArray bytes = QByteArray();
    QString fileName = QString();
};

QList<Case> cases()
{
    QList<Case> all{
        {"honest 100 MP grey", "add", Kind::PngGrey, QSize(10000, 10000)},
        {"add PNG one-bit 40000x40000", "add", Kind::PngOneBit, QSize(40000, 40000)},
        {"add PNG grey 30000x30000", "add", Kind::PngGrey, QSize(30000, 30000)},
        {"add PNG RGB 20000x20000", "add", Kind::PngRgb, QSize(20000, 20000)},
        {"add JPEG 40000x40000", "add", Kind::Jpeg, QSize(40000, 40000)},
        {"add BMP run-length 16000x16000", "add", Kind::BmpRle, QSize(16000, 16000)},
        {"add GIF 16000x16000", "add", Kind::Gif, QSize(16000, 16000)},
        {"open document of PNG one-bit 40000x40000", "open", Kind::PngOneBit, QSize(40000, 40000)},
        {"library item of PNG one-bit 40000x40000", "library", Kind::PngOneBit, QSize(40000, 40000)},
        {"Default list of four 25 MP photographs", "list", Kind::PngGrey, QSize(5000, 5000)},
    };
    // Small files with a length passing their end (a PNG chunk of 2^31 - 1 bytes, an icon entry
    // of 2 GB), refused from their fixed parts.
    for (const picturetest::DamagedPicture &damaged : picturetest::lengthsPastTheEnd())
        all.append({"add " + QString(damaged.name).replace(QLatin1String(", "), QLatin1String(": ")), "add", Kind::PngGrey,
                    QSize(), damaged.bytes, damaged.fileName});
    return all;
}

// A grey photograph-like picture: soft waves with grain, saved as PNG the way a drawing
// program saves one.
bool writeHonestPicture(const QString &path, const QSize &size)
{
    QImage picture(size, QImage::Format_Grayscale8);
    std::mt19937 random(7);
    for (int y = 0; y < size.height(); ++y) {
        uchar *row = picture.scanLine(y);
        for (int x = 0; x < size.width(); ++x) {
            const double wave = 127.5 + 60 * std::sin(x / 97.0) * std::cos(y / 131.0) + 50 * std::sin((x + y) / 413.0);
            row[x] = uchar(qBound(0.0, wave + int(random() % 9) - 4, 255.0));
        }
    }
    QImageWriter writer(path, "png");
    return writer.write(picture);
}

struct Outcome {
    userwait::Wait wait;
    double grownMb = 0;
    double peakMb = 0;
    QString result;
};

int imagesIn(MV_QGraphicsScene *scene)
{
    int count = 0;
    if (!scene)
        return 0;
    for (QGraphicsItem *item : scene->items())
        if (!item->parentItem() && item->type() == ItemType::Image)
            ++count;
    return count;
}

Outcome runCase(const Case &c, const QString &file)
{
    userwait::ShownWindow shown;
    MainWindow *window = shown.window();
    CentralWindowController *central = shown.central();
    PromptRecorder &prompts = shown.prompts();
    QString path = file;
    std::function<void()> action;
    std::function<bool()> landed;
    // The widget whose frame shows the result: the canvas, or the library list.
    QWidget *listView = nullptr;
    if (c.way == QLatin1String("add")) {
        action = [&] {
            prompts.fileAnswers << QStringList{path};
            window->mainMenu->addImageAction->trigger();
        };
        landed = [&] {
            MV_QGraphicsScene *scene = central->currentScene;
            return imagesIn(scene) > 0 && !scene->selectedItems().isEmpty();
        };
    } else if (c.way == QLatin1String("open")) {
        action = [&] { shown.openThroughMenu(path); };
        landed = [&] {
            for (Document *document : central->documents)
                if (document->filePath == path && !document->loader && imagesIn(document->scene) > 0
                    && document == central->currentDocument)
                    return true;
            return false;
        };
    } else if (c.way == QLatin1String("list")) {
        // Four items of the Default library, the item type Image chosen, the section closed.
        QDir(QDir::currentPath()).mkpath(QStringLiteral("savedLibraryProperties"));
        for (int i = 0; i < 4; ++i)
            QFile::copy(file, QDir::current().filePath(QStringLiteral("savedLibraryProperties/photo%1.vtdl").arg(i)));
        LibraryHeaderWidget *page = window->centralWidget->leftPanel->stackedWidget->libraryPage;
        window->centralWidget->leftPanel->headerWidget->libraryTabBtn->click();
        QTest::mouseClick(page->imageCheckBox, Qt::LeftButton, {}, QPoint(5, page->imageCheckBox->height() / 2));
        userwait::settle();
        QTreeWidget *tree = page->defaultTreeWidget;
        action = [page] { page->defaultTitleGB->hideBtn->click(); };
        landed = [tree] { return tree->topLevelItemCount() == 4; };
        listView = tree->viewport();
    } else {
        // A Mobile library item: the list names its files without reading them.
        QDir(QDir::currentPath()).mkpath(QStringLiteral("savedMobileProperties"));
        path = QDir::current().filePath(QStringLiteral("savedMobileProperties/big.vtml"));
        QFile::copy(file, path);
        LibraryHeaderWidget *page = window->centralWidget->leftPanel->stackedWidget->libraryPage;
        window->centralWidget->leftPanel->headerWidget->libraryTabBtn->click();
        QTest::mouseClick(page->imageCheckBox, Qt::LeftButton, {}, QPoint(5, page->imageCheckBox->height() / 2));
        page->mobileTitleGB->hideBtn->setChecked(true);
        userwait::settle();
        QTreeWidget *tree = page->mobileTreeWidget;
        action = [tree] {
            if (QTreeWidgetItem *row = tree->topLevelItemCount() > 0 ? tree->topLevelItem(0) : nullptr)
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(row).center());
        };
        landed = [&] { return imagesIn(central->currentScene) > 0; };
    }
    const int messagesBefore = prompts.messages.size();
    auto refused = [&] { return prompts.messages.size() > messagesBefore; };
    userwait::settle();
    libtest::resetPeakMemory();
    const double start = statusMb("VmRSS");
    Outcome outcome;
    outcome.wait = userwait::measure(action, [&] { return landed() || refused(); },
                                     [&] { return listView ? listView : shown.currentCanvas(); });
    outcome.peakMb = statusMb("VmHWM");
    outcome.grownMb = outcome.peakMb - start;
    if (refused())
        outcome.result = QStringLiteral("refused: \"%1\"").arg(prompts.messages.at(messagesBefore).text);
    else if (landed())
        outcome.result = QStringLiteral("in");
    else
        outcome.result = QStringLiteral("nothing");
    return outcome;
}

int runOneCase(const QString &name, const QString &file, int argc, char **argv)
{
    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false\nqt.*=false"));
    for (const Case &c : cases()) {
        if (c.name != name)
            continue;
        const Outcome o = runCase(c, file);
        std::printf("%-44s %-8s %9.1f ms to the frame, longest stall %7.1f ms, memory +%7.1f MB (process peak "
                    "%7.1f MB): %s\n",
                    qPrintable(c.name), qPrintable(c.way), o.wait.wallMs, o.wait.longestStallMs, o.grownMb,
                    o.peakMb, qPrintable(o.result));
        std::fflush(stdout);
        return 0;
    }
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    const QString one = qEnvironmentVariable("VT_BENCH_PICTURE_CASE");
    if (!one.isEmpty())
        return runOneCase(one, qEnvironmentVariable("VT_BENCH_PICTURE_FILE"), argc, argv);
    platform::restartWithLargeHeapPages(argv);

    // The document and library files are written by the program's own record writer.
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QStringList only = qEnvironmentVariable("VT_BENCH_PICTURE_CASES").split(',', Qt::SkipEmptyParts);
    const double capGb = qEnvironmentVariableIsSet("VT_BENCH_PICTURE_CAP_GB")
                             ? qEnvironmentVariable("VT_BENCH_PICTURE_CAP_GB").toDouble()
                             : 12;
    std::printf("Each case in a process of its own, its address space capped at %.0f GB\n", capGb);
    std::fflush(stdout);
    int status = 0;
    int index = 0;
    for (const Case &c : cases()) {
        ++index;
        if (!only.isEmpty() && !only.contains(c.name))
            continue;
        // The files of the case, made here.
        QString file = dir.filePath(QStringLiteral("case%1.%2").arg(index).arg(picturetest::suffix(c.kind)));
        if (c.way == QLatin1String("list")) {
            // The photograph as a Default library item: an image object's record.
            const QString png = dir.filePath(QStringLiteral("case%1.png").arg(index));
            if (!writeHonestPicture(png, c.size))
                return 1;
            QFile read(png);
            if (!read.open(QIODevice::ReadOnly))
                return 1;
            file = dir.filePath(QStringLiteral("case%1.vtdl").arg(index));
            libtest::writeFile(file, picturetest::libraryItemOfPicture(read.readAll(), QStringLiteral("photo")));
            QFile::remove(png);
        } else if (!c.bytes.isEmpty()) {
            file = dir.filePath(QStringLiteral("case%1-%2").arg(index).arg(c.fileName));
            libtest::writeFile(file, c.bytes);
        } else if (c.name.startsWith(QLatin1String("honest"))) {
            QElapsedTimer made;
            made.start();
            if (!writeHonestPicture(file, c.size))
                return 1;
            std::printf("(the photograph: %lld bytes, made in %lld ms)\n", QFileInfo(file).size(), made.elapsed());
        } else {
            const QByteArray picture = picturetest::declaredPicture(c.kind, c.size);
            if (c.way == QLatin1String("add")) {
                libtest::writeFile(file, picture);
            } else if (c.way == QLatin1String("open")) {
                file = dir.filePath(QStringLiteral("case%1.vtd").arg(index));
                libtest::writeFile(file, picturetest::documentOfPictures({picture}, {QStringLiteral("big")}));
            } else {
                file = dir.filePath(QStringLiteral("case%1.vtml").arg(index));
                libtest::writeFile(file, picturetest::libraryItemOfPicture(picture, QStringLiteral("big")));
            }
        }
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            const rlim_t cap = rlim_t(capGb * 1024 * 1024 * 1024);
            const rlimit limit{cap, cap};
            setrlimit(RLIMIT_AS, &limit);
            setenv("VT_BENCH_PICTURE_CASE", qPrintable(c.name), 1);
            setenv("VT_BENCH_PICTURE_FILE", qPrintable(file), 1);
            execv("/proc/self/exe", argv);
            _exit(127);
        }
        int childStatus = 1;
        QElapsedTimer clock;
        clock.start();
        if (child < 0 || waitpid(child, &childStatus, 0) < 0)
            return 1;
        if (!WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0) {
            std::printf("%-44s ended after %.1f s without a result (%s %d): the cap was reached\n", qPrintable(c.name),
                        clock.elapsed() / 1e3, WIFSIGNALED(childStatus) ? "signal" : "exit code",
                        WIFSIGNALED(childStatus) ? WTERMSIG(childStatus) : WEXITSTATUS(childStatus));
            std::fflush(stdout);
        }
        QFile::remove(file);
    }
    return status;
}
