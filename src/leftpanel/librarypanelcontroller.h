#pragma once
#include <QObject>

// Controller of the library page of the left panel.
class LibraryPanelController : public QObject
{
    Q_OBJECT
public:
    explicit LibraryPanelController(QObject *parent = nullptr);
};
