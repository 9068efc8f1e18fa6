#pragma once
#include <QAction>
#include <QIcon>

// A menu action whose constructor takes all its settings; empty ones are skipped.
class MV_QAction : public QAction
{
    Q_OBJECT
public:
    MV_QAction(const QString &text, const QString &toolTip, const QString &objectName,
               const QString &shortcut, QObject *parent, const QIcon &icon, bool checkable);
};
