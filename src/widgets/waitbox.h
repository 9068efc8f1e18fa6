#pragma once
// The program's wait and progress boxes. open() makes one and shows it; close() hides it and
// frees it with deleteLater, so that an event of it still to be delivered (its activation, a key
// pressed in it) never reaches a freed box. A wait box stays on top of no other window, and while
// the program asks a question or shows a message (see Prompt) every wait box is hidden; those
// still open come back once it is answered.
#include <QMessageBox>
#include <QList>
#include <QString>

namespace WaitBox {

// A box with that title, text and buttons, a window of its own over `parent`, shown (or, while
// a question is up, shown once it is answered). A modal one takes the window's input meanwhile.
QMessageBox *open(QWidget *parent, const QString &title, const QString &text,
                  QMessageBox::StandardButtons buttons = QMessageBox::NoButton, bool modal = false);

// Hides the box and frees it once its events have been delivered; null does nothing.
void close(QMessageBox *box);

// The wait boxes open and shown now.
QList<QMessageBox *> shown();

// While one lives, the wait boxes are hidden; they come back when the last one goes.
class Aside
{
public:
    Aside();
    ~Aside();
    Aside(const Aside &) = delete;
    Aside &operator=(const Aside &) = delete;
};

} // namespace WaitBox
