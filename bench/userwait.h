#pragma once
// What a user waits for: from one of the window's own actions (a menu action, a shortcut, a
// tab's close button, a wheel notch) until its result is in place and a correct frame of the
// canvas shows it; how long the window stood still meanwhile, and what the GUI thread spent.
//
//     userwait::Wait w = userwait::measure(
//         [&] { window.openThroughMenu(file); },                 // the action, started at once
//         [&] { return opened(); },                              // its result is in place
//         [&] { return window.currentCanvas(); });               // the canvas that shows it
//
// The result is "in place" when `ready` says so: a cheap look at the scene (everything in it,
// selected where it should be, the view fitted), asked at every tick and at every paint.
//
// A correct frame is a paint of the canvas (the viewport of the document's view) that
//  - began with `ready` already true: what the canvas draws is the scene as it is when its paint
//    begins, so that paint drew the result; a paint that began before it drew something older;
//  - ended with no picture of a large group or of the scene being made for a view
//    (grouppicture's viewPicturesInFlight() is 0; a group's thumbnails in the making, which
//    show in the layers tree, are no part of the frame): a paint that finds its picture made for another scale or for older
//    drawings lays that one, stretched, and asks for a new one, so a frame after which a picture
//    is in the making showed a stale one. The next paint, once the new picture is there, counts.
// The frame ends when the window's repaint that drew it has returned (for an OpenGL canvas also
// composed into the window, and finished by the renderer: glFinish), which is when the measure
// ends. When the last step of the result changes nothing the canvas shows (a group's members
// becoming its child items after it was drawn whole, a zoom to what is shown already), no paint
// follows it: then, once `ready` holds and two ticks have passed without a paint, the last frame
// (or the one shown before the action: measures start from a settled canvas) stands for it if it
// was correct, and the wait ends where `ready` was first seen, or that frame ended if later.
// When `canvas` gives null (no document left to show), `ready` alone ends the wait.
//
// Stalls: a 10 ms timer ticks in the GUI thread; it can only tick between turns of the event
// loop, so the longest gap between two ticks is the longest turn (plus at most one interval).
// The GUI thread's CPU time (its own CPU clock) is read at every tick: the CPU of the longest
// gap is what that turn cost the thread itself, apart from waiting for a loaded machine.
//
// VT_BENCH_TURNS=<ms> in the environment tells on standard error of every turn of the GUI
// thread longer than that, with the events delivered in it that took 3 ms or more (receiver,
// its parent, the event's type): where a long stall comes from.
//
// Canvases: runOnEachCanvas() runs the whole benchmark twice, with the default canvas (OpenGL,
// drawn in software under Xvfb) and with raster (QT_XCB_GL_INTEGRATION=none); canvasName()
// says which one this run has.
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class CentralWindowController;
class MainWindow;
class MV_PlotObject;
class MV_QGraphicsView;
class PromptRecorder;
class QWidget;

namespace userwait {

struct Wait {
    double wallMs = 0;           // from the action to the end of the first correct frame
    double readyMs = 0;          // from the action until `ready` was first seen true
    double longestStallMs = 0;   // the longest gap between ticks, the last turn included
    double longestTurnCpuMs = 0; // GUI thread CPU time within that gap
    double totalCpuMs = 0;       // GUI thread CPU time from the action to the end of the frame
    int frames = 0;              // paints of the canvas meanwhile, the correct one included
    bool timedOut = false;       // no correct frame within the time allowed

    // "1234.5 ms (longest stall 56.7 ms, GUI CPU 50.1 ms in it, 812.3 ms in all)"
    QString text() const;
};

// Starts `action` and turns the event loop until `ready` holds and a correct frame of
// `canvas()` has been painted (see above), or `timeoutMs` has passed.
Wait measure(const std::function<void()> &action, const std::function<bool()> &ready,
             const std::function<QWidget *()> &canvas, int timeoutMs = 600000);

// Each field the median of the runs (the middle one; the upper of two).
Wait median(const QList<Wait> &runs);

// Turns the event loop until every canvas in `window` is shown (an OpenGL canvas shows a few
// turns after its view), for at most 5 s.
void settleCanvases(QWidget *window);
// Turns the event loop for `ms` milliseconds, and on until no picture is being made: what one
// measure left behind (a freed document, pictures) does not land in the next.
void settle(int ms = 300);

// Runs the program once per canvas, each time anew with the same arguments: first with the
// default canvas, then raster. Call first in main(), before the application object is made;
// returns the exit code to end with, or -1 in the run that is to measure. A run already given
// a canvas (VT_BENCH_CANVAS=default or raster in its environment) measures only that one.
// Each run lays its heap on large pages as the program does (see platform/largepages.h); so
// do the peers that run in the same process.
int runOnEachCanvas(int argc, char **argv);
// "default canvas" or "raster", as this run measures (what the views really got is checked by
// canvasOf).
QString canvasName();
// "OpenGL" or "raster": the viewport `view` has.
QString canvasOf(const MV_QGraphicsView *view);

// The main window as the user has it, shown, in a working folder of its own (the settings
// files are read from there), with its canvases shown; every box and file dialog is answered
// by `prompts` (give file names to fileAnswers before an action asks for one).
class ShownWindow
{
public:
    ShownWindow();
    ~ShownWindow();
    MainWindow *window() const { return m_window.get(); }
    CentralWindowController *central() const;
    PromptRecorder &prompts() const { return *m_prompts; }
    // The viewport of the current document's view (null without a document).
    QWidget *currentCanvas() const;
    // A file in a folder that lives as long as the window.
    QString workFile(const QString &name) const { return m_dir.filePath(name); }

    // Through the window's own actions: File > Open answering the dialog with `path`; the
    // close button of the tab that shows `view`.
    void openThroughMenu(const QString &path);
    void closeTabOf(MV_QGraphicsView *view);

private:
    QTemporaryDir m_dir;
    QString m_oldDir;
    std::unique_ptr<PromptRecorder> m_prompts;
    std::unique_ptr<MainWindow> m_window;
};

// Small closed paths (lines and a curve), in `groups` groups of `perGroup` (the groups lie over
// each other, a millimetre apart), or as many drawings without groups when `groups` is 0 (on a
// grid of 450 columns).
QList<MV_PlotObject *> smallObjects(int groups, int perGroup);
// `objects` saved at `path` by the program's own document writer (they are freed); `path`.
QString documentFile(const QString &path, const QList<MV_PlotObject *> &objects);

} // namespace userwait
