#pragma once
// The library page of the left panel: the Vector and Image switch over three
// collapsible item lists (Default, Custom and Mobile, the last with a search field).
#include <QGroupBox>
#include <QTreeWidget>
#include <QWidget>

class MV_QLabel;
class MV_QToolButton;
class MV_ToggleButton;
class QButtonGroup;
class QCheckBox;
class QLineEdit;

// The title bar of one library section.
class ImageTitleGB : public QGroupBox
{
    Q_OBJECT
public:
    ImageTitleGB(const QString &title, bool deleteVisible, QWidget *parent = nullptr);
    ~ImageTitleGB() override;

    MV_QLabel *titleLabel = nullptr;
    // "Download Library" in the Default and Mobile bars, "Add to Library" in the Custom bar.
    MV_QToolButton *libraryBtn = nullptr;
    MV_QToolButton *deleteBtn = nullptr;
    // Checked while the section's list is shown.
    MV_ToggleButton *hideBtn = nullptr;

private:
    void buildUi(const QString &title, bool deleteVisible);
};

// A row keeps the path of its library file in column 0 under `pathRole`.
class DefaultTreeWidget : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;
    ~DefaultTreeWidget() override;

    int pathRole = Qt::UserRole + 1;
};

class CustomTreeWidget : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;
    ~CustomTreeWidget() override;

    int pathRole = Qt::UserRole + 1;

    // Appends a top-level row with the text, the icon and the file path.
    void addRow(const QString &text, const QPixmap &icon, const QString &path);
};

class MobileTreeWidget : public QTreeWidget
{
public:
    using QTreeWidget::QTreeWidget;
    ~MobileTreeWidget() override;

    int pathRole = Qt::UserRole + 1;

    void addRow(const QString &text, const QPixmap &icon, const QString &path);
};

class LibraryHeaderWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LibraryHeaderWidget(QWidget *parent = nullptr);
    ~LibraryHeaderWidget() override;

    QCheckBox *vectorCheckBox = nullptr;
    QCheckBox *imageCheckBox = nullptr;
    QLineEdit *searchEdit = nullptr;
    ImageTitleGB *defaultTitleGB = nullptr;
    ImageTitleGB *customTitleGB = nullptr;
    ImageTitleGB *mobileTitleGB = nullptr;
    DefaultTreeWidget *defaultTreeWidget = nullptr;
    CustomTreeWidget *customTreeWidget = nullptr;
    MobileTreeWidget *mobileTreeWidget = nullptr;
    // Exclusive: "Vector" has id 1, "Image" id 2 (the item type codes of the lists).
    QButtonGroup *itemTypeGroup = nullptr;

public slots:
    // Shows each list exactly while its bar's hide button is checked.
    void toggleImgTreeWidgetVisibility();

private:
    void buildUi();
};
