#include "widgets/mv_qpushbutton.h"

#include "widgets/dropshadow.h"
#include "widgets/mv_widgetsupport.h"

MV_QPushButton::MV_QPushButton(const QString &toolTip, const QString &objectName,
                               const QString &iconPath, const QSize &fixedSize,
                               const QSize &iconSize, QWidget *parent, bool shadow, bool enabled,
                               const QString &hoverIconPath)
    : QPushButton(parent)
{
    normalIcon = mvwidgets::iconFromPath(iconPath);
    hoverIcon = mvwidgets::iconFromPath(hoverIconPath);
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

MV_QPushButton::~MV_QPushButton()
{
    delete normalIcon;
    delete hoverIcon;
}

void MV_QPushButton::setNormalIcon(const QString &path)
{
    mvwidgets::replaceNormalIcon(this, normalIcon, path);
}

void MV_QPushButton::mousePressEvent(QMouseEvent *event)
{
    QPushButton::mousePressEvent(event);
}

void MV_QPushButton::mouseReleaseEvent(QMouseEvent *event)
{
    QPushButton::mouseReleaseEvent(event);
}

void MV_QPushButton::mouseMoveEvent(QMouseEvent *event)
{
    QPushButton::mouseMoveEvent(event);
}

void MV_QPushButton::enterEvent(QEvent *event)
{
    QPushButton::enterEvent(event);
    if (hoverIcon)
        setIcon(*hoverIcon);
    if (shadowEnabled)
        applyDropShadow(this, hoverBlurRadius, hoverShadowColor, QPoint(0, 0));
}

void MV_QPushButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    if (normalIcon)
        setIcon(*normalIcon);
    if (shadowEnabled)
        applyDropShadow(this, normalBlurRadius, normalShadowColor, QPoint(0, 0));
}

MV_ToggleButton::MV_ToggleButton(const QString &toolTip, const QString &objectName,
                                 const QString &iconPath, const QString &checkedIconPath,
                                 const QSize &fixedSize, const QSize &iconSize, QWidget *parent,
                                 bool checked, bool shadow, bool enabled,
                                 const QString &hoverIconPath, const QString &checkedHoverIconPath)
    : MV_QPushButton(toolTip, objectName, iconPath, fixedSize, iconSize, parent, shadow, enabled,
                     hoverIconPath)
{
    checkedIcon = mvwidgets::iconFromPath(checkedIconPath);
    checkedHoverIcon = mvwidgets::iconFromPath(checkedHoverIconPath);
    setCheckable(true);
    setEnabled(enabled);
    connect(this, SIGNAL(toggled(bool)), this, SLOT(toggleFunc(bool)));
    setChecked(checked);
}

MV_ToggleButton::~MV_ToggleButton()
{
    delete checkedIcon;
    delete checkedHoverIcon;
}

void MV_ToggleButton::toggleFunc(bool /*checked*/)
{
    mvwidgets::swapAndShow(this, normalIcon, checkedIcon);
    mvwidgets::swapAndShow(this, hoverIcon, checkedHoverIcon);
}
