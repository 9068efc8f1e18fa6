#pragma once
#include <QColor>
#include <QIcon>
#include <QPushButton>
#include <QSize>

// Push button with icon swap and drop shadow on hover. The icon, blur and colour members are
// public: panel builders and the theme code set them and then re-apply the shadow.
class MV_QPushButton : public QPushButton
{
    Q_OBJECT
public:
    MV_QPushButton(const QString &toolTip, const QString &objectName, const QString &iconPath,
                   const QSize &fixedSize, const QSize &iconSize, QWidget *parent, bool shadow,
                   bool enabled, const QString &hoverIconPath);
    ~MV_QPushButton() override;

    // A non-empty path makes and shows a new normal icon; an empty one only forgets it.
    void setNormalIcon(const QString &path);

    QIcon *normalIcon = nullptr;
    QIcon *hoverIcon = nullptr;
    bool shadowEnabled = false;
    int normalBlurRadius = 1;
    int hoverBlurRadius = 4;
    QColor normalShadowColor;
    QColor hoverShadowColor;

signals:
    void updateParent();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
};

// Checkable push button that swaps to its checked icons while checked.
class MV_ToggleButton : public MV_QPushButton
{
    Q_OBJECT
public:
    MV_ToggleButton(const QString &toolTip, const QString &objectName, const QString &iconPath,
                    const QString &checkedIconPath, const QSize &fixedSize, const QSize &iconSize,
                    QWidget *parent, bool checked, bool shadow, bool enabled,
                    const QString &hoverIconPath, const QString &checkedHoverIconPath);
    ~MV_ToggleButton() override;

    QIcon *checkedIcon = nullptr;
    QIcon *checkedHoverIcon = nullptr;

    // New unchecked and checked pictures (the theme's folder), each put where the current
    // state expects it, and the one of the current state shown.
    void setStateIcons(const QString &uncheckedPath, const QString &checkedPath);

public slots:
    void toggleFunc(bool checked);
};
