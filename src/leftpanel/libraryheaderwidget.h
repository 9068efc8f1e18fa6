#pragma once
#include <QWidget>

// The library page of the left panel (default, custom and mobile item lists).
class LibraryHeaderWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LibraryHeaderWidget(QWidget *parent = nullptr);
};
