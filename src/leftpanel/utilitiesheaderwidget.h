#pragma once
#include <QWidget>

// The utilities page of the left panel (patterns, fly cut, update check, firmware file).
class UtilitiesHeaderWidget : public QWidget
{
    Q_OBJECT
public:
    explicit UtilitiesHeaderWidget(QWidget *parent = nullptr);
};
