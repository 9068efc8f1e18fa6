#include "widgets/mv_qtoolbutton.h"

#include "widgets/dropshadow.h"
#include "widgets/mv_widgetsupport.h"

#include <QAction>

MV_QToolButton::MV_QToolButton(const QString &toolTip, const QString &objectName,
                               const QString &iconPath, const QSize &fixedSize,
                               const QSize &iconSize, QWidget *parent, bool shadow, bool enabled,
                               const QString &hoverIconPath, const QString &checkedIconPath,
                               const QString &checkedHoverIconPath)
    : QToolButton(parent)
{
    normalIcon = mvwidgets::iconFromPath(iconPath);
    hoverIcon = mvwidgets::iconFromPath(hoverIconPath);
    checkedIcon = mvwidgets::iconFromPath(checkedIconPath);
    checkedHoverIcon = mvwidgets::iconFromPath(checkedHoverIconPath);
    mvwidgets::applyCommonSettings(this, toolTip, objectName, fixedSize);
    if (mvwidgets::isGivenSize(iconSize))
        setIconSize(iconSize);
    if (normalIcon)
        setIcon(*normalIcon);
    shadowEnabled = shadow;
    normalBlurRadius = 1;
    hoverBlurRadius = 4;
    normalShadowColor = mvwidgets::defaultShadowColor();
    hoverShadowColor = mvwidgets::defaultShadowColor();
    if (shadow)
        applyDropShadow(this, 1, mvwidgets::defaultShadowColor(), QPoint(0, 0));
    setEnabled(enabled);
    setAttribute(Qt::WA_TranslucentBackground);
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
    const QString ownText = text();
    QToolButton::setDefaultAction(action);
    if (normalIcon)
        setIcon(*normalIcon);
    if (!ownText.isEmpty())
        setText(ownText);
    connectToggle(action && action->isCheckable());
}

void MV_QToolButton::setShadowColors(const QColor &normal, const QColor &hover)
{
    normalShadowColor = normal;
    hoverShadowColor = hover;
    if (shadowEnabled)
        applyDropShadow(this, normalBlurRadius, normalShadowColor, QPoint(0, 0));
}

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
    if (hoverIcon)
        setIcon(*hoverIcon);
    if (shadowEnabled)
        applyDropShadow(this, hoverBlurRadius, hoverShadowColor, QPoint(0, 0));
}

void MV_QToolButton::leaveEvent(QEvent *event)
{
    QToolButton::leaveEvent(event);
    if (normalIcon)
        setIcon(*normalIcon);
    if (shadowEnabled && !isChecked())
        applyDropShadow(this, normalBlurRadius, normalShadowColor, QPoint(0, 0));
}
