/*
 * Sets up a QAction in its constructor, with the tool tip serving as status tip too.
 */
#include "widgets/mv_qaction.h"

#include <QKeySequence>

MV_QAction::MV_QAction(const QString &text, const QString &toolTip, const QString &objectName,
                       const QString &shortcut, QObject *parent, const QIcon &icon, bool checkable)
    : QAction(text, parent)
{
    if (!toolTip.isEmpty()) {
        setToolTip(toolTip);
        setStatusTip(toolTip);
    }
    if (!objectName.isEmpty())
        setObjectName(objectName);
    // NativeText parses the string in the spelling the platform shows to its users, not in Qt's
    // portable form.
    if (!shortcut.isEmpty())
        setShortcut(QKeySequence(shortcut, QKeySequence::NativeText));
    if (!icon.isNull()) {
        setIcon(icon);
        setIconVisibleInMenu(true);
    }
    setCheckable(checkable);
}
