#pragma once
// The close button of a tab, on whichever side the style puts it: closing a tab the way the user does.
#include <QAbstractButton>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

inline QAbstractButton *tabCloseButton(QTabWidget *tabs, int index)
{
    QTabBar *bar = tabs->tabBar();
    const auto side = QTabBar::ButtonPosition(bar->style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, bar));
    return qobject_cast<QAbstractButton *>(bar->tabButton(index, side));
}
