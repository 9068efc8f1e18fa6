/*
 * Draws a check box as a switch with its own brushes in place of the style's indicator. The
 * constructor builds one knob and track pair for unchecked and one shared by the other two states.
 * onStateChanged points knobBrush and trackBrush at the right pair, and paintEvent calls it before
 * drawing, so the picture follows checkState() whoever changed it.
 */
#include "widgets/mv_qcheckbox.h"

#include "widgets/mv_widgetsupport.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace {
QColor namedColor(const char *name)
{
    QColor color;
    color.setNamedColor(QLatin1String(name));
    return color;
}
} // namespace

MV_QCheckBox::MV_QCheckBox(const QString &toolTip, const QString &objectName,
                           const QSize &fixedSize, QWidget *parent, int checkState, bool enabled)
    : QCheckBox(parent)
{
    mvwidgets::applyCommonSettings(this, toolTip, objectName, fixedSize);
    setTristate(true);
    setChecked(checkState != 0);
    setEnabled(enabled);

    // The gradient spans a fixed 30 pixels from the left, whatever the widget's width; beyond that
    // the end colour continues.
    QLinearGradient greyTrack(0, 0, 30, 0);
    greyTrack.setColorAt(0, namedColor("#757575"));
    greyTrack.setColorAt(1, namedColor("#d9d9d9"));
    QLinearGradient amberTrack(0, 0, 45, 0);
    amberTrack.setColorAt(0, namedColor("#FFE0A3"));
    amberTrack.setColorAt(1, namedColor("#9F6C24"));
    // QColor's name parser knows no rgb()/rgba() forms and would turn these stops black.
    QRadialGradient glowKnob(10, 10, 15);
    glowKnob.setColorAt(0, QColor(238, 179, 89));
    glowKnob.setColorAt(1, QColor(238, 179, 89, 100));

    spareBrush = QBrush(QColor(236, 240, 241, 0));
    uncheckedKnobBrush = QBrush(QColor(238, 179, 89));
    uncheckedTrackBrush = QBrush(greyTrack);
    checkedKnobBrush = QBrush(glowKnob);
    checkedTrackBrush = QBrush(amberTrack);

    onStateChanged(checkState);
    // setChecked above knows only on and off, so the full state is set here: 1 becomes partially
    // checked, and 5 is clamped to 2, checked.
    setCheckState(Qt::CheckState(qBound(0, checkState, 2)));
    onStateChanged(checkState);
}

void MV_QCheckBox::onStateChanged(int state)
{
    if (state != 0) {
        knobBrush = &checkedKnobBrush;
        trackBrush = &checkedTrackBrush;
    } else {
        knobBrush = &uncheckedKnobBrush;
        trackBrush = &uncheckedTrackBrush;
    }
}

void MV_QCheckBox::mousePressEvent(QMouseEvent * /*event*/)
{
    // Acts on the press of any mouse button and bypasses the base class, so the mouse causes
    // toggled() but not clicked(). toggle() knows only on and off: a partially checked box becomes
    // unchecked, and no press leads to the partial state.
    toggle();
}

void MV_QCheckBox::paintEvent(QPaintEvent * /*event*/)
{
    const int state = int(checkState());
    onStateChanged(state);
    const int w = width();
    const int h = height();

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(*trackBrush);
    painter.drawRoundedRect(QRect(0, 0, w, h), h / 2, h / 2, Qt::AbsoluteSize);

    painter.setBrush(*knobBrush);
    // Moving the painter instead of the rectangle carries the knob's radial gradient along with
    // it. In a 40 by 20 widget the 14-pixel knob starts at x 3, 13 or 23; its right margin equals
    // the left one only when the width is twice the height.
    if (state == Qt::PartiallyChecked)
        painter.translate(0.25 * w, 0);
    else if (state == Qt::Checked)
        painter.translate(0.5 * w, 0);
    painter.drawEllipse(QRect(3, 3, h - 6, h - 6));
}
