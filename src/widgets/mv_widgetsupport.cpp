/*
 * Holds the steps the buttons and the check box share: applying settings, and loading, swapping or
 * replacing icons. Icon pointers come in by reference, so the helpers change the owning button's
 * members directly, and null stands for no icon.
 */
#include "widgets/mv_widgetsupport.h"

#include <QAbstractButton>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <utility>

namespace mvwidgets {

QColor defaultShadowColor()
{
    return QColor(63, 63, 63, 180);
}

bool isGivenSize(const QSize &size)
{
    return size.width() > 0 && size.height() > 0;
}

// The caller owns the result. It is not null for a path that leads to no picture; the icon is then
// merely empty.
QIcon *iconFromPath(const QString &path)
{
    return path.isEmpty() ? nullptr : new QIcon(path);
}

void applyCommonSettings(QWidget *widget, const QString &toolTip, const QString &objectName,
                         const QSize &fixedSize)
{
    if (!toolTip.isEmpty()) {
        widget->setToolTip(toolTip);
        widget->setStatusTip(toolTip);
    }
    if (!objectName.isEmpty())
        widget->setObjectName(objectName);
    if (isGivenSize(fixedSize))
        widget->setFixedSize(fixedSize);
}

void swapAndShow(QAbstractButton *button, QIcon *&shown, QIcon *&other)
{
    // A button given no checked icon thus keeps its normal one in both states.
    if (!shown || !other)
        return;
    std::swap(shown, other);
    button->setIcon(*shown);
}

void replaceNormalIcon(QAbstractButton *button, QIcon *&normalIcon, const QString &path)
{
    // The replaced icon is released here: nothing else holds it.
    delete normalIcon;
    normalIcon = nullptr;
    if (path.isEmpty())
        return;
    normalIcon = new QIcon(path);
    // Disabled, the picture fades: the style's own grey version of a grey picture looked enabled.
    const QSize size = button->iconSize();
    // The pixmap can be smaller than the size asked for, so the canvas takes its real size.
    QPixmap faded(normalIcon->pixmap(size).size());
    faded.fill(Qt::transparent);
    QPainter painter(&faded);
    painter.setOpacity(0.35);
    painter.drawPixmap(0, 0, normalIcon->pixmap(size));
    // Painting has to end before the pixmap is handed to the icon.
    painter.end();
    normalIcon->addPixmap(faded, QIcon::Disabled);
    button->setIcon(*normalIcon);
}

} // namespace mvwidgets
