#include "leftpanel/utilitiesheaderwidget.h"

UtilitiesHeaderWidget::UtilitiesHeaderWidget(QWidget *parent)
    : QWidget(parent)
{
}
