#include "widgets/sheetrestyle.h"

#include "platform/qtprivate.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QStyle>
#include <QWidget>

namespace {

// The widgets of `widget`, `widget` first, each before its own (the order Qt restyles them in).
void inTreeOrder(QWidget *widget, QVector<QWidget *> &into)
{
    into << widget;
    for (QObject *child : widget->children())
        if (child->isWidgetType())
            inTreeOrder(static_cast<QWidget *>(child), into);
}

void restyled(QWidget *widget)
{
    // As a new sheet restyles it: the polish finds its rules anew.
    widget->style()->polish(widget);
    QEvent changed(QEvent::StyleChange);
    QCoreApplication::sendEvent(widget, &changed);
}

} // namespace

SheetRestyle::SheetRestyle()
{
    qApp->installEventFilter(this);
}

SheetRestyle::~SheetRestyle()
{
    qApp->removeEventFilter(this);
}

void SheetRestyle::setSheet(QWidget *widget, const QString &sheet)
{
    if (sheet.isEmpty() || widget->styleSheet().isEmpty()) {
        // Without a sheet before (or after) Qt changes the widgets' style itself.
        widget->setStyleSheet(sheet);
        return;
    }
    platform::replaceStyleSheetText(widget, sheet);
    // Qt reads a sheet once and keeps what it read with the rules it found for the widget; the
    // widget's next polish forgets both. A style hint has the rules found, so that the polish
    // finds them to forget.
    widget->style()->styleHint(QStyle::SH_EtchDisabledText, nullptr, widget);
    m_waiting.remove(widget);
    restyled(widget);

    QVector<QWidget *> within;
    inTreeOrder(widget, within);
    // A shown widget's parent is shown: parents come before their children.
    for (int i = 1; i < within.size(); ++i) {
        QWidget *w = within.at(i);
        if (w->isVisible()) {
            m_waiting.remove(w);
            restyled(w);
        } else if (!m_waiting.contains(w)) {
            m_waiting.insert(w);
            m_order << w;
        }
    }
}

bool SheetRestyle::restyle(const QDeadlineTimer &deadline)
{
    while (m_next < m_order.size()) {
        restyleOne(m_order.at(m_next++));
        if (deadline.hasExpired())
            break;
    }
    return m_next == m_order.size();
}

void SheetRestyle::restyleOne(QWidget *widget)
{
    if (widget && m_waiting.remove(widget))
        restyled(widget);
}

void SheetRestyle::restyleWithin(QWidget *widget)
{
    restyleOne(widget);
    for (QObject *child : widget->children())
        if (child->isWidgetType())
            restyleWithin(static_cast<QWidget *>(child));
}

bool SheetRestyle::eventFilter(QObject *watched, QEvent *event)
{
    // A widget is shown after what is in it: restyled from the outermost one that waits, each
    // before its own.
    if (event->type() == QEvent::Show && watched->isWidgetType() && m_waiting.contains(static_cast<QWidget *>(watched))) {
        auto *outermost = static_cast<QWidget *>(watched);
        while (outermost->parentWidget() && m_waiting.contains(outermost->parentWidget()))
            outermost = outermost->parentWidget();
        restyleWithin(outermost);
    }
    return false;
}
