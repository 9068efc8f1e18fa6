#pragma once
// Small helpers shared by the constructors of the MV_ widget family.
#include <QColor>
#include <QSize>
#include <QString>

class QAbstractButton;
class QIcon;
class QWidget;

namespace mvwidgets {

// rgba(63, 63, 63, 180): the resting and hover shadow colour of every button.
QColor defaultShadowColor();
// A size is given when both its sides are greater than 0.
bool isGivenSize(const QSize &size);
// A new icon for a non-empty path, null otherwise.
QIcon *iconFromPath(const QString &path);
// Tool tip (also status tip), object name and fixed size, each only when given.
void applyCommonSettings(QWidget *widget, const QString &toolTip, const QString &objectName,
                         const QSize &fixedSize);
// Exchanges the two icons when both exist and shows the new first one.
void swapAndShow(QAbstractButton *button, QIcon *&shown, QIcon *&other);
// Replaces the normal icon from a path (shown at once); an empty path only forgets it.
void replaceNormalIcon(QAbstractButton *button, QIcon *&normalIcon, const QString &path);

} // namespace mvwidgets
