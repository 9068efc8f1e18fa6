#include "leftpanel/libraryheaderwidget.h"

LibraryHeaderWidget::LibraryHeaderWidget(QWidget *parent)
    : QWidget(parent)
{
}
