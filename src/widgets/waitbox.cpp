#include "widgets/waitbox.h"

#include <QPointer>

namespace WaitBox {

namespace {
// The boxes open() made that close() has not closed yet.
QList<QPointer<QMessageBox>> &openBoxes()
{
    static QList<QPointer<QMessageBox>> boxes;
    return boxes;
}
int asideDepth = 0;
} // namespace

QMessageBox *open(QWidget *parent, const QString &title, const QString &text, QMessageBox::StandardButtons buttons,
                  bool modal)
{
    auto *box = new QMessageBox(QMessageBox::Information, title, text, buttons, parent, Qt::Dialog);
    box->setModal(modal);
    // One that waits beside the window leaves the focus where it is: typing goes on there.
    if (!modal)
        box->setAttribute(Qt::WA_ShowWithoutActivating);
    openBoxes().removeAll(nullptr);
    openBoxes().append(box);
    if (asideDepth == 0)
        box->show();
    return box;
}

void close(QMessageBox *box)
{
    if (!box)
        return;
    openBoxes().removeAll(box);
    box->hide();
    box->deleteLater();
}

QList<QMessageBox *> shown()
{
    QList<QMessageBox *> boxes;
    for (const QPointer<QMessageBox> &box : qAsConst(openBoxes())) {
        if (box && box->isVisible())
            boxes << box.data();
    }
    return boxes;
}

Aside::Aside()
{
    if (asideDepth++ > 0)
        return;
    for (const QPointer<QMessageBox> &box : qAsConst(openBoxes())) {
        if (box)
            box->hide();
    }
}

Aside::~Aside()
{
    if (--asideDepth > 0)
        return;
    for (const QPointer<QMessageBox> &box : qAsConst(openBoxes())) {
        if (box)
            box->show();
    }
}

} // namespace WaitBox
