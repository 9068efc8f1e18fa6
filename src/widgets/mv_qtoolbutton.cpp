/*
 * A tool button that owns four icons and swaps them between slots on toggled, with hover and
 * resting looks from the shared helpers. The swap is connected when the button becomes checkable,
 * through setCheckable or a checkable default action, and it sets the shadow as well. Once an
 * action is bound, actionEvent puts the button's own icon and text back after each change of that
 * action.
 */
#include "widgets/mv_qtoolbutton.h"

#include "widgets/dropshadow.h"
#include "widgets/mv_widgetsupport.h"

#include <QAction>
#include <QActionEvent>

MV_QToolButton::MV_QToolButton(const QString &toolTip, const QString &objectName,
                               const QString &iconPath, const QSize &fixedSize,
                               const QSize &iconSize, QWidget *parent, bool shadow, bool enabled,
                               const QString &hoverIconPath, const QString &checkedIconPath,
                               const QString &checkedHoverIconPath)
    : QToolButton(parent)
{
    mvwidgets::initButton(this, toolTip, objectName, iconPath, fixedSize, iconSize, shadow, enabled,
                          hoverIconPath);
    // Without a path these stay null, and swapAndShow then leaves the slots alone.
    checkedIcon = mvwidgets::iconFromPath(checkedIconPath);
    checkedHoverIcon = mvwidgets::iconFromPath(checkedHoverIconPath);
}

MV_QToolButton::~MV_QToolButton()
{
    delete normalIcon;
    delete hoverIcon;
    delete checkedIcon;
    delete checkedHoverIcon;
}

void MV_QToolButton::connectToggle(bool on)
{
    // UniqueConnection keeps repeated calls, such as setCheckable followed by setDefaultAction, to
    // one connection; with two, each toggle would swap the icons twice and end where it began.
    if (on)
        connect(this, SIGNAL(toggled(bool)), this, SLOT(toggleFunc(bool)), Qt::UniqueConnection);
    else
        disconnect(this, SIGNAL(toggled(bool)), this, SLOT(toggleFunc(bool)));
}

void MV_QToolButton::setCheckable(bool checkable)
{
    QToolButton::setCheckable(checkable);
    connectToggle(checkable);
}

void MV_QToolButton::setDefaultAction(QAction *action)
{
    // Must be read before the base call, which overwrites the button's text with the action's.
    ownText = text();
    QToolButton::setDefaultAction(action);
    if (normalIcon)
        setIcon(*normalIcon);
    if (!ownText.isEmpty())
        setText(ownText);
    // The base class uses its own setCheckable, not the one here, so the connection has to be made
    // separately. A null action removes it.
    connectToggle(action && action->isCheckable());
}

void MV_QToolButton::actionEvent(QActionEvent *event)
{
    QToolButton::actionEvent(event);
    // On every change of the bound action QToolButton takes the action's picture and text
    // again; the button keeps its own.
    if (event->type() == QEvent::ActionChanged && event->action() == defaultAction()) {
        // If the change was the action being checked, the base call has already toggled the button
        // and swapped the slots, so normalIcon is the checked picture by now.
        if (normalIcon)
            setIcon(*normalIcon);
        if (!ownText.isEmpty())
            setText(ownText);
    }
}

void MV_QToolButton::setShadowColors(const QColor &normal, const QColor &hover)
{
    normalShadowColor = normal;
    hoverShadowColor = hover;
    // Without a shadow the colours are only stored.
    if (shadowEnabled)
        applyDropShadow(this, normalBlurRadius, normalShadowColor, QPoint(0, 0));
}

// Draws the shadow whether or not shadowEnabled is set, and leaves normalBlurRadius as it was, so
// a later return to the resting shadow uses the stored radius again.
void MV_QToolButton::applyNormalShadow(int blurRadius)
{
    applyDropShadow(this, blurRadius, normalShadowColor, QPoint(0, 0));
}

void MV_QToolButton::setNormalIcon(const QString &path)
{
    mvwidgets::replaceNormalIcon(this, normalIcon, path);
}

void MV_QToolButton::toggleFunc(bool checked)
{
    mvwidgets::swapAndShow(this, normalIcon, checkedIcon);
    mvwidgets::swapAndShow(this, hoverIcon, checkedHoverIcon);
    // Past this point the glow follows the checked state, also when code rather than the pointer
    // toggled the button.
    if (!shadowEnabled)
        return;
    if (checked)
        applyDropShadow(this, hoverBlurRadius, hoverShadowColor, QPoint(0, 0));
    else
        applyDropShadow(this, normalBlurRadius, normalShadowColor, QPoint(0, 0));
}

void MV_QToolButton::mousePressEvent(QMouseEvent *event)
{
    QToolButton::mousePressEvent(event);
}

void MV_QToolButton::mouseReleaseEvent(QMouseEvent *event)
{
    QToolButton::mouseReleaseEvent(event);
}

void MV_QToolButton::mouseMoveEvent(QMouseEvent *event)
{
    QToolButton::mouseMoveEvent(event);
}

void MV_QToolButton::enterEvent(QEvent *event)
{
    QToolButton::enterEvent(event);
    mvwidgets::showHoverLook(this);
}

void MV_QToolButton::leaveEvent(QEvent *event)
{
    QToolButton::leaveEvent(event);
    // A checked tool button keeps its glow after the pointer leaves.
    mvwidgets::showRestingLook(this, !isChecked());
}
