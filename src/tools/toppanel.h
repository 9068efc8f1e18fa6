#pragma once
#include "tools/imagetoolstopframe.h"
#include "tools/vectortoolstopframe.h"

#include <QFrame>
#include <QStackedWidget>

class AdvanceConfigScrollArea;
class BannerWidget;
class MV_QComboBox;
class MV_QLabel;
class QAbstractButton;
class QButtonGroup;
class QFontComboBox;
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

// Page 3: the text tools: font, size, character styles, capitalization, spacing, paragraph
// alignment, and the conversions to an image and to an outline.
class TextToolsTopFrame : public QFrame
{
    Q_OBJECT
public:
    explicit TextToolsTopFrame(QWidget *parent = nullptr);
    void buildUi();

    QFontComboBox *fontCombo = nullptr;
    MV_QComboBox *fontSizeCombo = nullptr;
    MV_QToolButton *boldBtn = nullptr;
    MV_QToolButton *italicBtn = nullptr;
    MV_QToolButton *underlineBtn = nullptr;
    MV_QToolButton *strikeOutBtn = nullptr;
    MV_QToolButton *overlineBtn = nullptr;
    MV_QToolButton *superScriptBtn = nullptr;
    MV_QToolButton *subScriptBtn = nullptr;
    MV_QToolButton *mixedCaseBtn = nullptr;
    MV_QToolButton *allUpperCaseBtn = nullptr;
    MV_QToolButton *allLowerCaseBtn = nullptr;
    MV_QToolButton *smallCapsBtn = nullptr;
    MV_QToolButton *capitalizeEachWordBtn = nullptr;
    MV_QComboBox *letterSpacingCombo = nullptr;
    MV_QComboBox *wordSpacingCombo = nullptr;
    MV_QToolButton *leftAlignBtn = nullptr;
    MV_QToolButton *centerAlignBtn = nullptr;
    MV_QToolButton *rightAlignBtn = nullptr;
    MV_QToolButton *justifyAlignBtn = nullptr;
    // Exclusive; ids 1 to 5: all upper case, all lower case, small caps, capitalized, mixed case.
    QButtonGroup *caseButtonGroup = nullptr;
    // Exclusive.
    QButtonGroup *alignButtonGroup = nullptr;
    MV_QToolButton *textToImageBtn = nullptr;
    MV_QToolButton *textToVectorBtn = nullptr;
};

// The four tool frames, one visible at a time; the selection chooses the page.
class StackedToolsWidget : public QStackedWidget
{
    Q_OBJECT
public:
    explicit StackedToolsWidget(QWidget *parent = nullptr);

    // In the exclusive group, a click on the button that was checked when it was pressed (kept in
    // `remembered`) unchecks it.
    static void uncheckOnSecondClick(QButtonGroup *group, QAbstractButton **remembered);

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
