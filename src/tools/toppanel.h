#pragma once
#include <QFrame>
#include <QStackedWidget>

#include "tools/vectortoolstopframe.h"

class AdvanceConfigScrollArea;
class BannerWidget;
class MV_QComboBox;
class MV_QLabel;
class QButtonGroup;
class QRadioButton;
class ConfigGroupBox;
class MV_QToolButton;
class WindowButtonsWidget;

// Page 0 of the tool stack: documents, imports, drawing tools and the configuration page.
class MainToolsTopFrame : public QFrame
{
    Q_OBJECT
public:
    explicit MainToolsTopFrame(QWidget *parent = nullptr);
    void buildUi();
    void createAdvanceConfigWindow();

    MV_QToolButton *newPlotBtn = nullptr;
    MV_QToolButton *openVtdBtn = nullptr;
    MV_QToolButton *addImagesBtn = nullptr;
    MV_QToolButton *addSVGBtn = nullptr;
    MV_QToolButton *addDXFBtn = nullptr;
    MV_QToolButton *drawLineBtn = nullptr;
    MV_QToolButton *drawRectBtn = nullptr;
    MV_QToolButton *drawEllipseBtn = nullptr;
    MV_QToolButton *drawPolygonBtn = nullptr;
    MV_QToolButton *drawPenBtn = nullptr;
    MV_QToolButton *addTextBtn = nullptr;
    MV_QToolButton *addConfigBtn = nullptr;
    MV_QToolButton *addSortBtn = nullptr;
    ConfigGroupBox *configGroupBox = nullptr;
    AdvanceConfigScrollArea *advanceConfigScrollArea = nullptr;
};

// Page 1: the image tools.
class ImageToolsTopFrame : public QFrame
{
    Q_OBJECT
public:
    explicit ImageToolsTopFrame(QWidget *parent = nullptr);
};

// Page 3: the text tools.
class TextToolsTopFrame : public QFrame
{
    Q_OBJECT
public:
    explicit TextToolsTopFrame(QWidget *parent = nullptr);
};

// The four tool frames, one visible at a time; the selection chooses the page.
class StackedToolsWidget : public QStackedWidget
{
    Q_OBJECT
public:
    explicit StackedToolsWidget(QWidget *parent = nullptr);

    MainToolsTopFrame *mainToolsTopFrame = nullptr;
    ImageToolsTopFrame *imageToolsTopFrame = nullptr;
    VectorToolsTopFrame *vectorToolsTopFrame = nullptr;
    TextToolsTopFrame *textToolsTopFrame = nullptr;
};

// The bar across the top of the main window: banner with the main-menu button, tool stack, and
// the hidden window buttons.
class TopPanel : public QFrame
{
    Q_OBJECT
public:
    explicit TopPanel(QWidget *parent = nullptr);
    void buildUi();

    BannerWidget *bannerWidget = nullptr;
    StackedToolsWidget *stackedToolsWidget = nullptr;
    WindowButtonsWidget *windowButtonsWidget = nullptr;
};
