#pragma once
#include <QComboBox>
#include <QStringList>

class QValidator;

// Combo box built from all its settings; limits of 0 and an index of 0 are not applied.
class MV_QComboBox : public QComboBox
{
    Q_OBJECT
public:
    MV_QComboBox(const QString &toolTip, const QString &objectName, const QStringList &items,
                 QWidget *parent, int minimumWidth, int maximumWidth, int fixedHeight,
                 int currentIndex, bool editable, bool enabled, QValidator *validator);
};
