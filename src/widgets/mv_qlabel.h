/*
 * Declares a QLabel subclass that keeps QLabel's behaviour as it is.
 */
#pragma once
#include <QLabel>

class MV_QLabel : public QLabel
{
    Q_OBJECT
public:
    explicit MV_QLabel(QWidget *parent = nullptr);
};
