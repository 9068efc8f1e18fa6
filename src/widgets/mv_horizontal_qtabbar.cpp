/*
 * Gives each tab the size passed to the constructor and paints the bar by hand: the style draws a
 * tab's shape, then its text goes on top in one fixed colour. The text places itself by tabRect,
 * which follows from that size.
 */
#include "widgets/mv_horizontal_qtabbar.h"

#include <QStyleOptionTab>
#include <QStylePainter>

MV_Horizontal_QTabBar::MV_Horizontal_QTabBar(const QSize &size, QWidget *parent)
    : QTabBar(parent)
    , tabSize(size)
{
}

QSize MV_Horizontal_QTabBar::tabSizeHint(int /*index*/) const
{
    return tabSize;
}

void MV_Horizontal_QTabBar::paintEvent(QPaintEvent * /*event*/)
{
    QStylePainter painter(this);
    QStyleOptionTab option;
    for (int i = 0; i < count(); ++i) {
        initStyleOption(&option, i);
        painter.drawControl(QStyle::CE_TabBarTabShape, option);
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QColor(51, 52, 91));
        QRect textRect = tabRect(i);
        // Only the right edge moves, so the right-aligned text ends 10 pixels short of the tab's
        // edge: a tab 100 wide leaves 90.
        textRect.setRight(textRect.right() - 10);
        painter.drawText(textRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                         tabText(i));
        painter.restore();
    }
}
