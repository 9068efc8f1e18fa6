/*
 * Buttons that change icon and shadow as the pointer enters and leaves, and a checkable kind with
 * a second pair of icons. The mvwidgets helpers work directly on the icon members, which each
 * button owns. The checkable kind exchanges its slots on every toggled(bool), so normalIcon is the
 * picture for the current state and the enter and leave handlers need not ask for it.
 */
#include "widgets/mv_qpushbutton.h"

#include "widgets/mv_widgetsupport.h"

MV_QPushButton::MV_QPushButton(const QString &toolTip, const QString &objectName,
                               const QString &iconPath, const QSize &fixedSize,
                               const QSize &iconSize, QWidget *parent, bool shadow, bool enabled,
                               const QString &hoverIconPath)
    : QPushButton(parent)
{
    mvwidgets::initButton(this, toolTip, objectName, iconPath, fixedSize, iconSize, shadow, enabled,
                          hoverIconPath);
}

MV_QPushButton::~MV_QPushButton()
{
    // setIcon took a copy of the QIcon, so the button's picture does not depend on these objects.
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
    mvwidgets::showHoverLook(this);
}

void MV_QPushButton::leaveEvent(QEvent *event)
{
    QPushButton::leaveEvent(event);
    // The resting shadow returns even on a checked MV_ToggleButton, unlike on MV_QToolButton.
    mvwidgets::showRestingLook(this, true);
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
    // The checked icons and this connection must be in place before setChecked: with true it emits
    // toggled, and that first swap brings the checked picture into normalIcon. With false nothing
    // is emitted and the slots stay as loaded.
    connect(this, SIGNAL(toggled(bool)), this, SLOT(toggleFunc(bool)));
    setChecked(checked);
}

MV_ToggleButton::~MV_ToggleButton()
{
    // Swapping only exchanges pointers, so the four icons still sit in four slots: two are freed
    // here, two by the base destructor.
    delete checkedIcon;
    delete checkedHoverIcon;
}

void MV_ToggleButton::setStateIcons(const QString &uncheckedPath, const QString &checkedPath)
{
    // While the button is checked the two slots hold each other's picture: toggleFunc swapped them.
    const bool checked = isChecked();
    delete normalIcon;
    delete checkedIcon;
    // For a checked button given A and B, normalIcon loads B and checkedIcon A; unchecking swaps
    // them and shows A.
    normalIcon = mvwidgets::iconFromPath(checked ? checkedPath : uncheckedPath);
    checkedIcon = mvwidgets::iconFromPath(checked ? uncheckedPath : checkedPath);
    if (normalIcon)
        setIcon(*normalIcon);
}

// The argument is not used: each call flips the slots, so they match the state only while this
// runs exactly once per change.
void MV_ToggleButton::toggleFunc(bool /*checked*/)
{
    mvwidgets::swapAndShow(this, normalIcon, checkedIcon);
    // When both hover icons exist this call has the last word, and the hover picture shows until
    // the pointer leaves.
    mvwidgets::swapAndShow(this, hoverIcon, checkedHoverIcon);
}
