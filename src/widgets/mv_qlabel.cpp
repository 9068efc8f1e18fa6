/*
 * Passes the parent on to QLabel and adds nothing else.
 */
#include "widgets/mv_qlabel.h"

MV_QLabel::MV_QLabel(QWidget *parent)
    : QLabel(parent)
{
}
