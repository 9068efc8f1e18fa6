#pragma once
// Style sheets given to widgets that hold many others, and those widgets styled again for them
// the way Qt restyles them when a sheet is set: each widget, parent before children, polished
// again by its style and then told that its style changed. Qt restyles every widget within in
// the one call that sets the sheet, also the many that are hidden (pages behind the shown one,
// closed drop-down lists): a sheet on the window restyles each of its thousand widgets. Here the
// widget given the sheet and those of it that show are restyled at once, the hidden ones a slice
// at a time after (each once, however many sheets above it changed), and a hidden one that is
// shown meanwhile is restyled, with what is in it, before it is painted.
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QVector>

class QDeadlineTimer;
class QWidget;

class SheetRestyle : public QObject
{
public:
    // In the GUI thread.
    SheetRestyle();
    ~SheetRestyle() override;

    // Gives `widget` the style `sheet`: it and its widgets that show are restyled now, its
    // hidden ones by restyle().
    void setSheet(QWidget *widget, const QString &sheet);

    // Restyles hidden widgets until `deadline` has passed; true once none is left. A widget freed
    // meanwhile is left out.
    bool restyle(const QDeadlineTimer &deadline);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Restyles `widget` if it waits.
    void restyleOne(QWidget *widget);
    // The widgets of `widget` that wait, `widget` first.
    void restyleWithin(QWidget *widget);

    // The hidden widgets in the order they wait, each after its parent.
    QVector<QPointer<QWidget>> m_order;
    int m_next = 0;
    QSet<const QWidget *> m_waiting;
};
