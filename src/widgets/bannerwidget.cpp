/*
 * Only passes the parent on; the button and label stay null.
 */
#include "widgets/bannerwidget.h"

BannerWidget::BannerWidget(QWidget *parent)
    : QWidget(parent)
{
}
