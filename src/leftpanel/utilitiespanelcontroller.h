#pragma once
#include <QObject>

// Controller of the utilities page of the left panel.
class UtilitiesPanelController : public QObject
{
    Q_OBJECT
public:
    explicit UtilitiesPanelController(QObject *parent = nullptr);
};
