#pragma once
// Small helpers shared by the constructors of the MV_ widget family.
#include "widgets/dropshadow.h"

#include <QColor>
#include <QIcon>
#include <QPoint>
#include <QSize>
#include <QString>

class QAbstractButton;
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

// Construction shared by the push and tool buttons (same members, same defaults): icons from
// their paths, the given settings, the resting shadow, enabled state, translucent background.
template <typename Button>
void initButton(Button *button, const QString &toolTip, const QString &objectName,
                const QString &iconPath, const QSize &fixedSize, const QSize &iconSize, bool shadow,
                bool enabled, const QString &hoverIconPath)
{
    button->normalIcon = iconFromPath(iconPath);
    button->hoverIcon = iconFromPath(hoverIconPath);
    applyCommonSettings(button, toolTip, objectName, fixedSize);
    if (isGivenSize(iconSize))
        button->setIconSize(iconSize);
    if (button->normalIcon)
        button->setIcon(*button->normalIcon);
    button->shadowEnabled = shadow;
    button->normalBlurRadius = 1;
    button->hoverBlurRadius = 4;
    button->normalShadowColor = defaultShadowColor();
    button->hoverShadowColor = defaultShadowColor();
    if (shadow)
        applyDropShadow(button, 1, defaultShadowColor(), QPoint(0, 0));
    button->setEnabled(enabled);
    button->setAttribute(Qt::WA_TranslucentBackground);
}

// The pointer entered: hover icon and hover glow.
template <typename Button>
void showHoverLook(Button *button)
{
    // A disabled button does not answer the pointer, so it must not glow as if it would.
    if (!button->isEnabled())
        return;
    if (button->hoverIcon)
        button->setIcon(*button->hoverIcon);
    if (button->shadowEnabled)
        applyDropShadow(button, button->hoverBlurRadius, button->hoverShadowColor, QPoint(0, 0));
}

// The pointer left: normal icon, and the resting shadow unless the caller keeps the glow.
template <typename Button>
void showRestingLook(Button *button, bool restShadow)
{
    if (button->normalIcon)
        button->setIcon(*button->normalIcon);
    if (button->shadowEnabled && restShadow)
        applyDropShadow(button, button->normalBlurRadius, button->normalShadowColor, QPoint(0, 0));
}

} // namespace mvwidgets
