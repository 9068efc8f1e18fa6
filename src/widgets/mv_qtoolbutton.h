#pragma once
#include <QColor>
#include <QIcon>
#include <QSize>
#include <QToolButton>

class QAction;
class QActionEvent;

// Tool button with normal, hover, checked and checked-hover icons and a drop shadow that glows
// on hover and while checked. The icon, blur and colour members are public for the theme code.
class MV_QToolButton : public QToolButton
{
    Q_OBJECT
public:
    MV_QToolButton(const QString &toolTip, const QString &objectName, const QString &iconPath,
                   const QSize &fixedSize, const QSize &iconSize, QWidget *parent, bool shadow,
                   bool enabled, const QString &hoverIconPath = QString(),
                   const QString &checkedIconPath = QString(),
                   const QString &checkedHoverIconPath = QString());
    ~MV_QToolButton() override;

    // Hide QToolButton's non-virtual methods of the same name; use through MV_QToolButton pointers.
    void setCheckable(bool checkable);
    // Binds the button to an action but keeps the button's own icon and text.
    void setDefaultAction(QAction *action);

    void setShadowColors(const QColor &normal, const QColor &hover);
    void applyNormalShadow(int blurRadius);
    void setNormalIcon(const QString &path);

    QIcon *normalIcon = nullptr;
    QIcon *hoverIcon = nullptr;
    QIcon *checkedIcon = nullptr;
    QIcon *checkedHoverIcon = nullptr;
    bool shadowEnabled = false;
    int normalBlurRadius = 1;
    int hoverBlurRadius = 4;
    QColor normalShadowColor;
    QColor hoverShadowColor;

public slots:
    void toggleFunc(bool checked);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void actionEvent(QActionEvent *event) override;

private:
    void connectToggle(bool on);
    // The text the button had when it was bound to its action.
    QString ownText;
};
