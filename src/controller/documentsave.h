#pragma once
// Writing a document to its file while the window goes on painting. The objects' records are
// copied in the GUI thread, a slice per turn of the event loop (copyItemRecord: values only),
// and a worker writes the copies through a QSaveFile, checks the stream, flushes and syncs it;
// the old file stays until the new one is complete. The copy starts over when the document
// changes before it is complete, so the file holds the document as it was at one moment.
//
// Meanwhile the window takes no input, so the user cannot change the document, close a tab or
// save again: clicks, keys, shortcuts and the wheel do nothing. A close of the window is put
// off until the save has ended (unless the window is closing already and this save is part of
// it). A save that takes over a second shows a wait box until it ends.
#include <QString>

class MV_QGraphicsScene;
class QWidget;

namespace documentsave {

enum Outcome {
    Saved,
    CannotOpen, // the file could not be opened for writing
    NotWritten, // writing it failed; the old file is as it was
    Dropped,    // the document was closed before its records were copied: nothing written
};

struct Result
{
    Outcome outcome = Dropped;
    // Why it failed (the file's error string), for CannotOpen and NotWritten.
    QString error;
    // The document changed after its records were copied: the file holds it as it was before.
    bool changedMeanwhile = false;
};

// Saves the scene's document at `path` as described above, turning the event loop until done.
// `window`: the main window (parent of the wait box; its close is put off when `putOffClose`).
// `documentName` names the document in the wait box.
Result save(MV_QGraphicsScene *scene, const QString &path, QWidget *window, const QString &documentName,
            bool putOffClose);

// Whether a save is under way.
bool saving();

// For tests: called in the worker before it opens the file (null: nothing, the default).
using WorkerHook = void (*)();
void setWorkerHook(WorkerHook hook);

// The wait box's title; it shows this long after the save began.
extern const char *const WaitBoxTitle;
constexpr int WaitBoxAfterMilliseconds = 1000;

} // namespace documentsave
