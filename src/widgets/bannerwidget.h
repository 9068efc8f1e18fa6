#pragma once
#include <QString>
#include <QWidget>

class MV_QLabel;
class MV_QToolButton;

// Left end of the top panel: the main-menu button and the product logo.
class BannerWidget : public QWidget
{
    Q_OBJECT
public:
    explicit BannerWidget(QWidget *parent = nullptr);

    MV_QToolButton *mainMenuBtn = nullptr;
    MV_QLabel *logoLabel = nullptr;
    QString normalIconPath = QStringLiteral(":topPanel_dark/menuNormalIcon.png");
    QString hoverIconPath = QStringLiteral(":topPanel_dark/menuHoverIcon.png");
};
