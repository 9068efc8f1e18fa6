// The theme word, its file and the application of the light and dark themes to the window.
#include "app/mainwindowcontroller.h"

#include "app/maincentralwidget.h"
#include "app/mainmenu.h"
#include "app/mainwindow.h"
#include "canvas/centralwindow.h"
#include "canvas/graphics_selectionutilitieswidget.h"
#include "canvas/mv_qgraphicsview.h"
#include "canvas/mv_selectionpropertywidget.h"
#include "controller/centralwindowcontroller.h"
#include "leftpanel/graphicstreewidget.h"
#include "leftpanel/leftpanel.h"
#include "leftpanel/libraryheaderwidget.h"
#include "leftpanel/utilitiesheaderwidget.h"
#include "machinepanel/graphics_machinerunwidget.h"
#include "machinepanel/graphics_pathplanningwidget.h"
#include "machinepanel/machinewidget.h"
#include "model/document.h"
#include "model/mv_plotobject.h"
#include "model/mv_qgraphicsscene.h"
#include "model/documentloader.h"
#include "model/mv_groupitem.h"
#include "model/plotmoderestyle.h"
#include "model/themeitemcolor.h"
#include "platform/savefile.h"
#include "platform/workingdir.h"
#include "tools/toppanel.h"
#include "widgets/bannerwidget.h"
#include "widgets/dropshadow.h"
#include "widgets/mv_qcheckbox.h"
#include "widgets/mv_qlabel.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/mv_qtoolbutton.h"
#include "widgets/sheetrestyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QTimer>
#include <QComboBox>
#include <QDebug>
#include <QFile>
#include <QLabel>
#include <QRadioButton>
#include <QSaveFile>
#include <QTextStream>
#include <QTreeWidget>
#include <QUndoView>

#include <iterator>
#include <memory>

namespace {
// Reading and writing both take the path from here, so the two cannot drift apart.
QString themeFilePath()
{
    return platform::settingsFilePath("theme_selection.txt");
}
} // namespace

// Loads the stored word and announces it. When the file cannot be opened, as before the first
// save, the word already held stays and no signal goes out. The word is not checked here: anything
// read is stored, and namesTheme later turns away what is not a theme.
void MainWindowController::readThemeSelection()
{
    QFile file(themeFilePath());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return;
    QTextStream in(&file);
    // The stream operator skips leading blanks and stops at the next one, so a file holding
    // "Black" followed by a line break still gives exactly "Black", which the exact comparisons in
    // namesTheme need.
    QString word;
    in >> word;
    file.close();
    qDebug() << "Read theme selection: " << word;
    themeSelection = word;
    // Sent after every successful read, also when the word is the same as before, so receivers
    // must cope with being told the current theme again.
    emit mainThemeStateChanged(word);
}

// Stores the word and then reads it back through readThemeSelection, so the signal
// mainThemeStateChanged follows from a save as well as from a plain read.
void MainWindowController::saveThemeSelection(QString theme)
{
    // QSaveFile writes to a temporary file and replaces the real one only on commit, so a write
    // that fails halfway leaves the former word in place.
    QSaveFile file(themeFilePath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        QTextStream out(&file);
        out << theme;
        // The text stream buffers its output, so a write error would not show in status() until
        // the buffer has gone to the file. Flushing first makes the check below mean something.
        out.flush();
        if (out.status() == QTextStream::Ok)
            platform::commitCompletely(file);
        else
            file.cancelWriting();
    }
    // Runs whatever became of the write, so themeSelection and the signal carry the word that is
    // on disk.
    readThemeSelection();
}

// Sets only the shared colour and restyles nothing. Drawings take it up when their group's plot
// mode is set again, which is why takeTheme calls this before any pass begins. The comparison is
// exact: "white" in small letters leaves the colour as it was.
void MainWindowController::setThemeColor(const QString &theme)
{
    qDebug() << "setThemeColor::Theme" << theme;
    if (theme == QLatin1String("White"))
        themeItemColor = QColor(255, 255, 255);
    else if (theme == QLatin1String("Black"))
        themeItemColor = QColor(13, 12, 12);
}

// ---- applying a theme -------------------------------------------------------------------------

namespace {

// One sheet per theme.
struct Sheet {
    // Points at a string literal, which lives as long as the program, so a Sheet owns nothing and
    // can be copied freely.
    const char *light;
    const char *dark;
    // Builds a fresh QString on each call, which lets callers join several sheets with +. The text
    // is read as Latin-1, so the literals should keep to plain ASCII.
    QString in(bool lightTheme) const { return QLatin1String(lightTheme ? light : dark); }
};

// Scroll bars of the panels and lists. It is joined to other sheets rather than set alone, because
// setting a sheet on a widget replaces the one it had. The handle rests at alpha 25 of 255, about
// a tenth opaque, and rises to 100, about two fifths, under the pointer.
const Sheet kPanelScrollBar = {
    "QScrollBar{background:transparent;}QScrollBar:hover{background:#F0F1F2;}"
    "QScrollBar:vertical{width:10px;}"
    "QScrollBar::handle{background:rgba(1,50,67,25);}"
    "QScrollBar::handle:hover{background:rgba(1,50,67,100);border:1px solid rgba(1, 50, 67,255);}"
    "QScrollBar::handle:vertical{min-height:20px;border-radius:5px;}"
    "QScrollBar::add-line,QScrollBar::sub-line{background:#F0F1F2;}"
    "QScrollBar::add-page,QScrollBar::sub-page,QScrollBar::up-arrow,QScrollBar::down-arrow{background:none;}",
    "QScrollBar{background:transparent;}QScrollBar:hover{background:#282B2E;}"
    "QScrollBar:vertical{width:10px;}"
    "QScrollBar::handle{background:rgba(143,143,143,25);}"
    "QScrollBar::handle:hover{background:rgba(143,143,143,100);border:1px solid rgba(143,143,143,255);}"
    "QScrollBar::handle:vertical{min-height:20px;border-radius:5px;}"
    "QScrollBar::add-line,QScrollBar::sub-line{background:#282B2E;}"
    "QScrollBar::add-page,QScrollBar::sub-page,QScrollBar::up-arrow,QScrollBar::down-arrow{background:none;}"};

// Scroll bars of the canvases, set by themeView. Unlike the panel version it sizes the horizontal
// bar too, and its handles never shrink below 100 pixels, against 20 in the panels, so they can
// still be caught on a very large scene.
const Sheet kViewScrollBar = {
    "QScrollBar{background:transparent;}QScrollBar:hover{background:#F0F1F2;}"
    "QScrollBar:vertical{width:10px;}QScrollBar:horizontal{height:10px;}"
    "QScrollBar::handle{background:rgba(1,50,67,25);}"
    "QScrollBar::handle:hover{background:rgba(1,50,67,100);border:1px solid rgba(1, 50, 67,255);}"
    "QScrollBar::handle:vertical{min-height:100px;border-radius:5px;}"
    "QScrollBar::handle:horizontal{min-width:100px;border-radius:5px;}"
    "QScrollBar::add-line,QScrollBar::sub-line{background:#F0F1F2;}"
    "QScrollBar::sub-line:horizontal{width:29px;}QScrollBar::sub-line:vertical{height:20px;}"
    "QScrollBar::add-page,QScrollBar::sub-page{background:none;}",
    "QScrollBar{background:#282B2E;}QScrollBar:hover{background:#151A1C;}"
    "QScrollBar:vertical{width:10px;}QScrollBar:horizontal{height:10px;}"
    "QScrollBar::handle{background:rgba(78,78,78,25);}"
    "QScrollBar::handle:hover{background:rgba(78,78,78,100);border:1px solid rgba(78, 78, 78,255);}"
    "QScrollBar::handle:vertical{min-height:100px;border-radius:5px;}"
    "QScrollBar::handle:horizontal{min-width:100px;border-radius:5px;}"
    "QScrollBar::add-line,QScrollBar::sub-line{background:#151A1C;}"
    "QScrollBar::sub-line:horizontal{width:29px;}QScrollBar::sub-line:vertical{height:20px;}"
    "QScrollBar::add-page,QScrollBar::sub-page{background:none;}"};

// The closed field looks the same in both themes, dark text on white with the same arrow picture;
// only the list that drops down changes its colours. A change to the field therefore has to be
// made in both halves.
const Sheet kCombo = {
    "QComboBox{color:#121212;background:#ffffff;border-radius:5px;padding-left:6px;padding-right:6px;}"
    "QComboBox::down-arrow{image:url(:/topPanel_dark/dropdownArrow.svg);width:10px;height:10px;}"
    "QComboBox QAbstractItemView{background:#f2f2f2;color:#47516A;selection-background-color:#6AD2F2;"
    "selection-color:#121212;}QComboBox QAbstractItemView::item{height:20px;}"
    "QComboBox QLabel{background:transparent;color:rgb(248,248,248);font:normal bold 8pt 'Arial';}",
    "QComboBox{color:#121212;background:#ffffff;border-radius:5px;padding-left:6px;padding-right:6px;}"
    "QComboBox::down-arrow{image:url(:/topPanel_dark/dropdownArrow.svg);width:10px;height:10px;}"
    "QComboBox QAbstractItemView{background:#151A1C;color:rgba(232, 232, 232, 255);"
    "selection-background-color:#E4D7C3;selection-color:#121212;}"
    "QComboBox QAbstractItemView::item{height:20px;}"
    "QComboBox QLabel{background:transparent;color:rgb(248,248,248);font:normal bold 8pt 'Arial';}"};

// An entry that cannot be chosen is drawn grey.
const Sheet kMenu = {
    "QMenu { background-color: white; color: black; }QMenu::item:selected { background-color: #6AD2F2; "
    "color: black; }QMenu::item:disabled { color: #A0A0A0; }",
    "QMenu { background-color: black; color: white; }QMenu::item:selected { background-color: #EEB359; "
    "color: black; }QMenu::item:disabled { color: #707070; }"};

// The text colours are equal in both themes; what changes is the folder the indicator pictures
// come from.
const Sheet kRadio = {
    "QRadioButton{color:#A0A0A0;background:transparent;}QRadioButton:hover{color:#6AD2F2;}"
    "QRadioButton::indicator:unchecked{image:url(:/topPanel_light/imageSourceRadioBtn_UncheckedIcon.png);}"
    "QRadioButton::indicator:checked{image:url(:/topPanel_light/imageSourceRadioBtn_CheckedIcon.png);}",
    "QRadioButton{color:#A0A0A0;background:transparent;}QRadioButton:hover{color:#6AD2F2;}"
    "QRadioButton::indicator:unchecked{image:url(:/topPanel_dark/imageSourceRadioBtn_UncheckedIcon.png);}"
    "QRadioButton::indicator:checked{image:url(:/topPanel_dark/imageSourceRadioBtn_CheckedIcon.png);}"};

// The first rule, without a border, is what a disabled field shows. The :enabled rule is more
// specific, so it wins for a field that can be edited and adds the border and the stronger text
// colour.
const Sheet kNumericField = {
    "QLineEdit{background: #ffffff;border:none;border-radius:4px;color:#666666;font:normal bold 12pt "
    "'Arial';text-align:center; }QLineEdit:enabled{border:1px solid #99D8FF; color:#121212;}",
    "QLineEdit{background: #2A2A2A;border:none;border-radius:4px;color:#666666;font:normal bold 12pt "
    "'Arial';text-align:center; }QLineEdit:enabled{border:1px solid #9A661D; color:#F2F2F2;}"};

// The checked state is carried by the indicator pictures more than by the text. In the dark theme
// the hover colour equals the resting one, #525252, so only the light theme darkens the text under
// the pointer.
const Sheet kPictureCheckBox = {
    "QCheckBox{color:#525252;background:transparent;}QCheckBox:hover{color:#121212;}"
    "QCheckBox:checked{color:#47516A;}"
    "QCheckBox::indicator:unchecked{image:url(:/leftPanel_light/uncheckedIcon.svg);}"
    "QCheckBox::indicator:checked{image:url(:/leftPanel_light/checkedIcon.svg);}",
    "QCheckBox{color:#525252;background:transparent;}QCheckBox:hover{color:#525252;}"
    "QCheckBox:checked{color:#6D6D6D;}"
    "QCheckBox::indicator:unchecked{image:url(:/leftPanel_dark/uncheckedIcon.svg);}"
    "QCheckBox::indicator:checked{image:url(:/leftPanel_dark/checkedIcon.svg);}"};

// The edit fields are the same in both themes; the buttons and labels differ. The qproperty- entry
// sets the field's own alignment property from the sheet, so the alignment seen on screen may not
// come from the code that creates the field.
const Sheet kPatternInputs = {
    "QLineEdit{border:1.5px solid gray;background:#F2F2F2;border-radius:6px;color:rgba(0, 0, 0, 0.8);"
    "font:10pt 'Montserrat';qproperty-alignment:AlignRight;padding:5px;}QGroupBox{background:transparent;}"
    "QToolButton{min-width:30px;min-height:20px;background:#FFFFFF;border:0.5px solid #E6FFF8;"
    "border-radius:8px;color:#425CA0;}QToolButton:hover{background:#59B8EE;color:#121212;}"
    "QLabel{background:transparent;color:#121212;font:normal bold 11px 'Montserrat';}",
    "QLineEdit{border:1.5px solid gray;background:#F2F2F2;border-radius:6px;color:rgba(0, 0, 0, 0.8);"
    "font:10pt 'Montserrat';qproperty-alignment:AlignRight;padding:5px;}QGroupBox{background:transparent;}"
    "QToolButton{min-width:30px;min-height:20px;background:#C5C5C5;border:0.5px solid #E6FFF8;"
    "border-radius:8px;color:#000000;}QToolButton:hover{background:#FFD596;color:#000000;}"
    "QLabel{background:transparent;color:#D9D9D9;font:normal bold 11px 'Montserrat';}"};

// Hover and selection share one look, and the branch rule removes the expand arrows that the style
// would draw beside a row.
const Sheet kTree = {
    "QTreeWidget{background:transparent;color:black;}QTreeWidget::item{height:30px;}"
    "QTreeWidget::item:selected,QTreeWidget::item:hover{background:#99D8FF;color:black;}"
    "QTreeWidget::branch{image:none;}",
    "QTreeWidget{background:transparent;color:white;}QTreeWidget::item{height:30px;}"
    "QTreeWidget::item:selected,QTreeWidget::item:hover{background:#616161;color:#f2f2f2;}"
    "QTreeWidget::branch{image:none;}"};

const Sheet kLibrarySection = {
    "QGroupBox{background:#99D8FF;height:20px;border-radius:0px;}QGroupBox:hover{background:#D9D9D9;}"
    "QLabel{background:transparent;color:#121212;font:normal bold 11pt 'Arial';}"
    "QPushButton{background:transparent;border:none;}QPushButton:checked{background:#CBEBFF;}",
    "QGroupBox{background:#4F4F4F;height:20px;border-radius:0px;}QGroupBox:hover{background:#D9D9D9;}"
    "QLabel{background:transparent;color:#ffffff;font:normal bold 11pt 'Arial';}"
    "QPushButton{background:transparent;border:none;}QPushButton:checked{background:#F0F1F2;}"};

// The :on state is the checked one, so these rules suit checkable buttons. Besides the tabs of the
// left panel they style the pattern buttons of the utilities page and are part of the dither box's
// sheet.
const Sheet kTabButton = {
    "QPushButton{background: #CDD1D1; border-radius: 8px; color: #767676;text-align:center; "
    "padding:3px;padding-top:1px;font-size: 9pt;}QPushButton:on{background: #ffffff; color:#425CA0; "
    "font:normal bold 9pt;}",
    "QPushButton{background: #454748; border-radius: 8px; color: #f2f2f2;text-align:center; "
    "padding:3px;padding-top:1px;font-size: 9pt;}QPushButton:on{background: #ffffff; color:#47516A; "
    "font:normal bold 9pt;}"};

// The sub-page is the stretch before the handle and the add-page the stretch after it. Gradient
// coordinates run from 0 to 1 over that stretch, so the full range of colours shows at any slider
// position.
const Sheet kSlider = {
    "QSlider::groove:horizontal{background:#C4C4C4;height:10px;border-radius:4px;}"
    "QSlider::sub-page:horizontal{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #A3F9FF,"
    "stop:1 #245D9F);border-radius:4px;}QSlider::add-page:horizontal{background:rgba(0, 0, 50, 20);"
    "border-radius:4px;}QSlider::handle:horizontal{background:#59B8EE;width:10px;height:10px;"
    "border-radius:4px;}",
    "QSlider::groove:horizontal{background:#C4C4C4;height:10px;border-radius:4px;}"
    "QSlider::sub-page:horizontal{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #FFE0A3,"
    "stop:1 #9F6C24);border-radius:4px;}QSlider::add-page:horizontal{background:rgba(0, 0, 50, 20);"
    "border-radius:4px;}QSlider::handle:horizontal{background:#EEB359;width:10px;height:10px;"
    "border-radius:4px;}"};

// Both kinds of button share the background and the checked frame, but only push buttons get a
// hover frame. It is joined into the sheet of the jog and state button boxes in machinePanel.
const Sheet kMachineButtons = {
    "QToolButton,QPushButton{background:#ffffff;border-radius:4px;}"
    "QToolButton:checked,QPushButton:checked{border:1px solid qlineargradient(x1:0,y1:0,x2:1,y2:0,"
    "stop:0 #91F3E1,stop:1 #4483CC);}QPushButton{border:none;}QPushButton:hover{border:1px solid #75DFFE;}",
    "QToolButton,QPushButton{background:#121212;border-radius:4px;}"
    "QToolButton:checked,QPushButton:checked{border:1px solid qlineargradient(x1:0,y1:0,x2:1,y2:0,"
    "stop:0 #FFE0A3,stop:1 #9F6C24);}QPushButton{border:none;}QPushButton:hover{border:1px solid #75DFFE;}"};

// Shared by both themes: alpha 80 of 255 gives a shadow a little under a third opaque. The themes
// differ only in the hover colour passed along with it.
const QColor kRestingShadow(63, 63, 63, 80);

// Each pictured button by object name with its picture file.
struct Picture {
    // Compared exactly with the widget's or action's object name. A name that matches nothing is
    // passed over silently, so renaming an object without changing its row leaves it with its
    // former picture.
    const char *name;
    // Usually a bare file name, to which ThemePass adds the theme's folder. The table in
    // tabsAndToggles is the exception and holds full resource paths.
    const char *file;
};

// One table serves both themes because the light and dark folders use the same file names. A new
// row therefore needs a picture of that name in both folders.
const Picture kMainToolPictures[] = {
    {"newPlotBtn", "newPlotIcon.png"},       {"openVtdBtn", "openIcon.png"},
    {"addImagesBtn", "addImagesIcon.png"},   {"addSVGBtn", "addSVGIcon.png"},
    {"addDXFBtn", "addDXFIcon.png"},         {"drawLineBtn", "drawLineIcon.png"},
    {"drawRectBtn", "drawRectIcon.png"},     {"drawEllipseBtn", "drawEllipseIcon.png"},
    {"drawPolygonBtn", "drawPolygonIcon.png"}, {"drawPenBtn", "drawPenIcon.png"},
    {"addTextBtn", "drawTextIcon.png"},      {"addConfigBtn", "configIcon.png"},
    {"addSortBtn", "addSortIcon.png"}};

// The restore picture appears here and in the vector table, so replacing that file changes both
// buttons.
const Picture kImageToolPictures[] = {
    {"imageAdjustmentsBtn", "imageAdjustmentsIcon.png"}, {"imageInvertBtn", "imageInvertIcon.png"},
    {"imageTrimBtn", "imageTrimIcon.png"},               {"imageCropBtn", "imageCropIcon.png"},
    {"imageEraseBtn", "imageEraseIcon.png"},             {"imageDitheringBtn", "imageDitherIcon.png"},
    {"imageVectorBtn", "imageVectorIcon.png"},           {"imageRestoreBtn", "restoreIcon.png"}};

// The sort button takes the same file as addSortBtn in the main tools; the object names must still
// differ, since lookup is by name over the whole window.
const Picture kVectorToolPictures[] = {
    {"vectorFillStrokeBtn", "vectorFillStrokeIcon.png"}, {"vectorUniteBtn", "vectorUniteIcon.png"},
    {"vectorSubtractBtn", "vectorSubtractIcon.png"},     {"vectorIntersectBtn", "vectorIntersectIcon.png"},
    {"vectorExcludeBtn", "vectorExcludeIcon.png"},       {"vectorBoundaryBtn", "vectorBoundaryIcon.png"},
    {"vectorSimplifyBtn", "vectorSimplifyIcon.png"},     {"vectorOffsetBtn", "vectorOffsetIcon.png"},
    {"vectorNestingBtn", "vectorNestingIcon.png"},       {"vectorRestoreBtn", "restoreIcon.png"},
    {"vectorSortBtn", "addSortIcon.png"}};

// Menu actions that show the picture of the tool button of the same tool.
const Picture kActionPictures[] = {
    {"drawLineAction", "drawLineIcon.png"},
    {"drawRectAction", "drawRectIcon.png"},
    {"drawEllipseAction", "drawEllipseIcon.png"},
    {"drawPolygonAction", "drawPolygonIcon.png"},
    {"drawPenAction", "drawPenIcon.png"},
    {"addTextAction", "drawTextIcon.png"},
    {"configPanelAction", "configIcon.png"},
    {"advanceConfigPanelAction", "advanceIcon.png"},
    {"imageAdjustmentsAction", "imageAdjustmentsIcon.png"},
    {"imageInvertAction", "imageInvertIcon.png"},
    {"imageTrimAction", "imageTrimIcon.png"},
    {"imageCropAction", "imageCropIcon.png"},
    {"imageEraseAction", "imageEraseIcon.png"},
    {"imageDitheringAction", "imageDitherIcon.png"},
    {"imageTraceAction", "imageVectorIcon.png"},
    {"imageRestoreAction", "restoreIcon.png"},
    {"sketchFillAndStrokeAction", "vectorFillStrokeIcon.png"},
    {"vectorUniteAction", "vectorUniteIcon.png"},
    {"vectorSubtractAction", "vectorSubtractIcon.png"},
    {"vectorIntersectAction", "vectorIntersectIcon.png"},
    {"vectorExcludeAction", "vectorExcludeIcon.png"},
    {"vectorBoundaryAction", "vectorBoundaryIcon.png"},
    {"vectorSimplifyAction", "vectorSimplifyIcon.png"},
    {"vectorOffsetAction", "vectorOffsetIcon.png"},
    {"vectorNestingAction", "vectorNestingIcon.png"},
    {"vectorRestoreAction", "restoreIcon.png"}};

// The small format buttons of the text tools; each theme gives them the picture drawn for its
// button colour (the dark set's light strokes would vanish on the light theme's white buttons).
const Picture kTextFormatPictures[] = {
    {"boldBtn", "textBoldIcon.png"},
    {"italicBtn", "textItalicIcon.png"},
    {"underlineBtn", "textUnderlineIcon.png"},
    {"strikeOutBtn", "textStrikeoutIcon.png"},
    {"overlineBtn", "textOverlineIcon.png"},
    {"superScriptBtn", "textSuperscriptIcon.png"},
    {"subScriptBtn", "textSubscriptIcon.png"},
    {"mixedCaseBtn", "textMixedCaseIcon.png"},
    {"allUpperCaseBtn", "textAllUpperCaseIcon.png"},
    {"allLowerCaseBtn", "textAllLowerCaseIcon.png"},
    {"smallCapsBtn", "textSmallCapsIcon.png"},
    {"capitalizeEachWordBtn", "textCapitalizeEachWordIcon.png"},
    {"leftAlignBtn", "textLeftAlignIcon.png"},
    {"centerAlignBtn", "textCenterAlignIcon.png"},
    {"rightAlignBtn", "textRightAlignIcon.png"},
    {"justifyAlignBtn", "textJustifyAlignIcon.png"}};

// Looked up in the graphicsWidgets folders, not the topPanel ones. The minus and plus buttons are
// given the left and right arrows, which fit the X axis only; machinePanel puts that right
// afterwards with showAxisArrows.
const Picture kMachinePictures[] = {
    {"serialConnectBtn", "machineConnectIcon.png"},
    {"serialRefreshBtn", "machineRefreshIcon.png"},
    {"serialDeviceManagerBtn", "machineDeviceManagerIcon.png"},
    {"serialDisconnectBtn", "machineDisconnectIcon.png"},
    {"setSpeedBtn", "machineKeypadSpeedIcon.png"},
    {"xBtn", "machineXBtnIcon.png"},
    {"yBtn", "machineYBtnIcon.png"},
    {"zBtn", "machineZBtnIcon.png"},
    {"minusBtn", "machineLeftIcon.png"},
    {"home", "machineHomeIcon.png"},
    {"plusBtn", "machineRightIcon.png"},
    {"oneBtn", "machine1mmIcon.png"},
    {"tenBtn", "machine10mmIcon.png"},
    {"hunBtn", "machine100mmIcon.png"}};

const Picture kViewUtilityPictures[] = {{"zoomToFitBtn", "zoomAllIcon.png"},
                                        {"zoomToSelectionBtn", "zoomSelectionIcon.png"},
                                        {"zoomToAreaBtn", "zoomWindowIcon.png"}};

// The widgets a theme reaches, found by object name or class name under a few roots.
class ThemePass
{
public:
    // Takes the window from the controller once, at construction. The lookups named and ofClass
    // accept a null window, but the part methods use it and its central widget directly, so a
    // caller must have checked both, as takeTheme does.
    ThemePass(MainWindowController *controller, bool light)
        : c(controller), light(light), window(controller->mainWindow)
    {
    }

    // Needed for the shadow and switch colours, which live in the controller. Those methods read
    // the controller's themeSelection and not the flag below, so the word has to be set before a
    // pass starts and has to name the same theme as the flag.
    MainWindowController *c;
    // Fixed for the life of the pass: true picks the light half of each Sheet and the light
    // picture folders.
    bool light;
    MainWindow *window;
    // Where set, sheets restyle the hidden widgets within later (a theme applied over turns).
    SheetRestyle *restyle = nullptr;

    // Every sheet set through this helper can be spread over turns. Code that calls setStyleSheet
    // directly, such as styleButtonShadow and themeView, takes effect at once even while a theme
    // is applied in turns.
    void sheet(QWidget *widget, const QString &text) const
    {
        // Without a SheetRestyle the sheet goes straight to Qt, which restyles the widget and
        // everything below it before returning. That is the path of the whole pass and of a new
        // document.
        if (restyle)
            restyle->setSheet(widget, text);
        else
            widget->setStyleSheet(text);
    }

    // Joins kind and theme into a resource folder: "topPanel" in the light theme gives
    // ":/topPanel_light/". The closing slash matters, as the helpers below simply append the file
    // name.
    QString folder(const char *kind) const
    {
        return QStringLiteral(":/%1_%2/").arg(QLatin1String(kind), light ? QLatin1String("light")
                                                                           : QLatin1String("dark"));
    }
    // For example "openIcon.png" in the dark theme becomes ":/topPanel_dark/openIcon.png". This
    // helper and the next two share one signature, so pictured can take any of them as its path
    // argument.
    QString top(const char *file) const { return folder("topPanel") + QLatin1String(file); }
    QString left(const char *file) const { return folder("leftPanel") + QLatin1String(file); }
    QString canvas(const char *file) const { return folder("graphicsWidgets") + QLatin1String(file); }

    // Searches the whole tree below the window and returns every match, as a name need not be
    // unique. Only objects of type T are returned, so one name can be looked up as a tool button
    // and then again as a push button.
    template <typename T = QWidget>
    QList<T *> named(const char *name) const
    {
        return window ? window->findChildren<T *>(QLatin1String(name)) : QList<T *>();
    }
    // Finds widgets by class name given as text. The test is inherits, so a widget of a derived
    // class is found too. Each call walks all widgets of the window, which makes it dearer than a
    // lookup through a known pointer.
    QList<QWidget *> ofClass(const char *className) const
    {
        QList<QWidget *> found;
        if (!window)
            return found;
        const QList<QWidget *> all = window->findChildren<QWidget *>();
        for (QWidget *w : all)
            if (w->inherits(className))
                found << w;
        return found;
    }
    // The text replaces any sheet the widget had, so it has to hold everything the widget needs;
    // two calls for one class do not add up.
    void sheetOfClass(const char *className, const QString &text) const
    {
        for (QWidget *w : ofClass(className))
            sheet(w, text);
    }
    void sheetOfNamed(const char *name, const QString &text) const
    {
        for (QWidget *w : named(name))
            sheet(w, text);
    }
    // Normal picture (and, for tool buttons, the tool-button shadow) of each named button.
    void pictured(const Picture *begin, const Picture *end, QString (ThemePass::*path)(const char *) const,
                  bool shadow) const
    {
        // For each row both button types are tried, because a table may mix them. Only tool
        // buttons get a shadow, as setButtonShadow takes no other kind.
        for (const Picture *p = begin; p != end; ++p) {
            // The path argument is a pointer to one of the folder helpers: with top and
            // "configIcon.png" in the light theme the result is ":/topPanel_light/configIcon.png".
            // It is worked out once per row and used for every button of that name.
            const QString file = (this->*path)(p->file);
            for (MV_QToolButton *b : named<MV_QToolButton>(p->name)) {
                b->setNormalIcon(file);
                if (shadow)
                    c->setButtonShadow(b);
            }
            for (MV_QPushButton *b : named<MV_QPushButton>(p->name))
                b->setNormalIcon(file);
        }
    }
    void textButtons(const char *name) const
    {
        for (MV_QToolButton *b : named<MV_QToolButton>(name))
            c->setTextButtonShadow(b);
    }
    void switches(const char *name) const
    {
        for (MV_QCheckBox *b : named<MV_QCheckBox>(name))
            c->setCheckBoxColor(b);
    }

    void themeRows(TreeItemDelegate *rows) const;
    void topPanel() const;
    // Its three parts: the bar, its banner and main tools; the tool pages; the boxes over them.
    void topPanelBar() const;
    void topPanelTools() const;
    void topPanelBoxes() const;
    void leftPanel() const;
    void canvasOverlays() const;
    void machinePanel() const;
    void settingsPanel() const;
    void tabsAndToggles() const;
    void windowAndDocuments() const;
    // The window's own sheet, which is for every widget in it.
    void windowSheet() const;
    // The window's menu and the path planning box, and each document's own widgets and
    // canvas, but for the groups' drawings; the documents' top-level groups, in order.
    QList<MV_GroupItem *> menuAndDocumentsLook() const;
    // One document's own widgets and canvas: history, layers rows, scene colours, view; and
    // its groups' drawings.
    void document(Document *document) const;
    // The same but for the groups' drawings; the top-level groups, in the rows' order.
    QList<MV_GroupItem *> documentLook(Document *document) const;
};

// Runs the three parts in the order in which ThemeTurns runs them as separate steps. A part added
// here has to be added to the table there as well, or a theme chosen from the menu would miss it.
void ThemePass::topPanel() const
{
    topPanelBar();
    topPanelTools();
    topPanelBoxes();
}

void ThemePass::topPanelBar() const
{
    TopPanel *panel = window->centralWidget->topPanel;
    // A declaration without a selector applies to the panel and to all widgets below it, which is
    // why so many sheets in this pass state a transparent or other background of their own.
    sheet(panel, light ? "background: #F7F9FA" : "background: #3E3E3E;");
    if (BannerWidget *banner = panel->bannerWidget) {
        if (MV_QToolButton *menuBtn = banner->mainMenuBtn) {
            menuBtn->setNormalIcon(top("menuNormalIcon.png"));
            // The hover picture shows only once the pointer enters the button.
            delete menuBtn->hoverIcon;
            // The button holds its hover picture by raw pointer, and the former one has just been
            // deleted. A new one must be assigned at once, or the button would be left pointing at
            // freed memory.
            menuBtn->hoverIcon = new QIcon(top("menuHoverIcon.png"));
            c->setButtonShadow(menuBtn);
        }
        if (banner->logoLabel)
            banner->logoLabel->setPixmap(QPixmap(light ? ":/VanTrel_icon_L.png" : ":/VanTrel_icon.png"));
    }
    // The last argument asks for the shadow, which also sets the button's own sheet; the picture
    // is set first for each button.
    pictured(std::begin(kMainToolPictures), std::end(kMainToolPictures), &ThemePass::top, true);
}

void ThemePass::topPanelTools() const
{
    TopPanel *panel = window->centralWidget->topPanel;
    // Bound to an action, a button takes its checkability from the action.
    for (const char *name : {"newPlotBtn", "openVtdBtn"})
        for (MV_QToolButton *b : named<MV_QToolButton>(name))
            if (!b->defaultAction())
                b->setCheckable(true);
    // The menu's actions are gathered once and then compared by object name for each row. With no
    // menu the list stays empty and the loop below has nothing to do.
    QList<QAction *> actions;
    if (MainMenu *menu = window->mainMenu)
        actions = menu->findChildren<QAction *>();
    for (const Picture &p : kActionPictures)
        for (QAction *action : qAsConst(actions))
            if (action->objectName() == QLatin1String(p.name))
                action->setIcon(QIcon(top(p.file)));
    pictured(std::begin(kImageToolPictures), std::end(kImageToolPictures), &ThemePass::top, true);
    pictured(std::begin(kVectorToolPictures), std::end(kVectorToolPictures), &ThemePass::top, true);

    // A radio's text doubles a shown ampersand.
    const QStringList radioTexts = {"Fill", "Outline", "Fill && Outline", "Keep Source", "Hide Source",
                                    "Delete Source"};
    // These radio buttons are recognised by the text they show, so changing or translating a
    // caption without changing the list takes the button out of the theme. The entry "Fill &&
    // Outline" is the text that appears on screen with a single ampersand.
    for (QRadioButton *radio : panel->findChildren<QRadioButton *>())
        if (radioTexts.contains(radio->text()))
            sheet(radio, kRadio.in(light));

    // The text tools' fields sit on the bar itself: no drop-down frame, and in the light theme a
    // thin border that sets the white field off the light bar. Their narrow drop-down and
    // padding leave the small size and spacing fields room for a whole number such as "12.5".
    for (QWidget *frame : ofClass("TextToolsTopFrame"))
        for (QComboBox *combo : frame->findChildren<QComboBox *>())
            sheet(combo, kCombo.in(light) + kPanelScrollBar.in(light)
                         + (light ? "QComboBox{border:1px solid #C9CED6;}" : "")
                         + "QComboBox{padding-left:2px;padding-right:0px;}"
                           "QComboBox::drop-down{border:none;background:transparent;width:12px;}");
    // No shadow is asked for here because textButtons, called next for the same names, gives these
    // small buttons their own sheet and a shadow that shows only under the pointer.
    pictured(std::begin(kTextFormatPictures), std::end(kTextFormatPictures), &ThemePass::top, false);
    for (const Picture &p : kTextFormatPictures)
        textButtons(p.name);
    const Picture textPictures[] = {{"textToImageBtn", "textToImageIcon.png"},
                                    {"textToVectorBtn", "textToVectorIcon.png"}};
    pictured(std::begin(textPictures), std::end(textPictures), &ThemePass::top, true);
}

void ThemePass::topPanelBoxes() const
{
    for (QWidget *box : ofClass("ImageDitherGroupBox")) {
        // One string holds the rules for every kind of child in the box, since a second
        // setStyleSheet would discard the first. The box's own colours come last, so they win over
        // an equally specific rule from the shared sheets.
        sheet(box, kCombo.in(light) + kNumericField.in(light) + kTabButton.in(light) + kSlider.in(light)
                   + (light ? "QGroupBox {background: #C9D7D9; border: 1px solid rgba(0, 0, 0, 0); "
                              "border-radius: 6px; margin-left: 5px; margin-right: 5px;}QLabel{"
                              "background:transparent;color:rgb(18,18,18);font-family:'Arial'; "
                              "font-size : 11px}"
                            : "QGroupBox {background: #6D6D6D; border: 1px solid rgba(0, 0, 0, 0); "
                              "border-radius: 6px; margin-left: 5px; margin-right: 5px;}QLabel{"
                              "background:transparent;color:#f2f2f2;font-family:'Arial'; "
                              "font-size : 11px}"));
        // The search starts at the box and not at the window, because okBtn and cancelBtn exist in
        // the nesting box as well. The buttons then get a sheet of their own, which wins over the
        // box's rules.
        for (const char *name : {"resizeBtn", "previewBtn", "okBtn", "cancelBtn"})
            for (MV_QToolButton *b : box->findChildren<MV_QToolButton *>(QLatin1String(name)))
                c->setTextButtonShadow(b);
    }
    for (QWidget *box : ofClass("VectorNestingGroupBox")) {
        sheet(box, kNumericField.in(light)
                   + (light ? "QLabel{background:transparent;color:rgb(18,18,18);font-family:'Arial'; "
                              "font-size : 11px}QToolButton{background:#ffffff; border-radius:4px;"
                              "border:1px solid qlineargradient(x1 : 0, y1 : 0, x2 : 1, y2 : 0, stop : "
                              "0 #91F3E1, stop : 1 #4483CC);}QToolButton:hover{border: 2px solid "
                              "#00C5A2;}"
                            : "QGroupBox {background: #6D6D6D; border: 1px solid rgba(0, 0, 0, 0); "
                              "border-radius: 6px; margin-left: 5px; margin-right: 5px;}QLabel{"
                              "background:transparent;color:#1C1C1C; font: normal bold 12px "
                              "'Montserrat';}"));
        for (const char *name : {"okBtn", "cancelBtn"})
            for (MV_QToolButton *b : box->findChildren<MV_QToolButton *>(QLatin1String(name)))
                c->setTextButtonShadow(b);
    }
    // Shared by the plain configuration boxes and the advanced configuration area, and placed at
    // the end of both sheets so that its label and box rules have the last word.
    const QString configLast =
        light ? "QLabel{background: transparent; color:rgb(18,18,18); font: normal bold 11pt 'Montserrat';}"
                "QGroupBox { background: #E5F3FC; border: 1px solid rgba(0, 0, 0, 0); border-radius: 6px;"
                "margin-left: 5px;margin-right: 5px;}"
              : "QLabel {  background: transparent;   color: #1C1C1C; font: normal bold 11pt 'Montserrat';}"
                "QGroupBox { background: #6D6D6D; border: 1px solid rgba(0, 0, 0, 0); border-radius: 6px;"
                "margin-left: 5px;margin-right: 5px;}";
    sheetOfClass("ConfigGroupBox", kCombo.in(light) + kNumericField.in(light) + configLast);
    // The advanced configuration window may be a window of its own.
    QList<QWidget *> areas = ofClass("AdvanceConfigScrollArea");
    // ofClass sees only what has the main window as an ancestor, so an area with no such parent is
    // looked for among the top-level widgets. The contains test keeps an area found both ways, a
    // window of its own that is still owned by the main window, from being styled twice.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->inherits("AdvanceConfigScrollArea") && !areas.contains(w))
            areas << w;
    for (QWidget *area : qAsConst(areas))
        sheet(area, kPanelScrollBar.in(light) + kCombo.in(light) + kNumericField.in(light) + configLast);
}

void ThemePass::leftPanel() const
{
    LeftPanel *panel = window->centralWidget->leftPanel;
    // As with the top panel, the bare declaration colours everything below it until a widget's own
    // sheet says otherwise.
    sheet(panel, light ? "background: #F0F1F2" : "background: #151A1C");
    for (const char *name : {"layersTabBtn", "historyTabBtn", "libraryTabBtn"})
        sheetOfNamed(name, kTabButton.in(light));
    sheetOfNamed("utilitiesTabBtn", light ? kTabButton.in(light) : kCombo.in(light) + kTabButton.in(light));

    // The page is null when either the stacked widget or the page itself does not exist; the tab
    // buttons above are themed in any case, and so is the rest of the panel below.
    if (UtilitiesHeaderWidget *utilities = panel->stackedWidget ? panel->stackedWidget->utilitiesPage : nullptr) {
        const QString labels = light ? QStringLiteral("color:#121212;") : QStringLiteral("color:#f2f2f2;");
        // The label rule is assembled from three pieces: the opening brace stands in the second
        // literal, the colour comes from labels and the closing brace ends the last literal.
        // Moving or dropping one piece breaks the whole sheet, not just the label.
        sheet(utilities, kPanelScrollBar.in(light) + kCombo.in(light)
                         + "QGroupBox{background:transparent;border:0px solid transparent;"
                           "border-radius:6px;margin-left:5px;margin-right:5px;}"
                           "QLabel{background:transparent;"
                         + labels + "font:normal bold 8pt 'Arial';}");
        // The canvas overlay has buttons of the same names: only the page's switch is meant.
        sheet(utilities->linearPatternBtn, kTabButton.in(light));
        sheet(utilities->circularPatternBtn, kTabButton.in(light));
        sheet(utilities->currentPositionLabel, "QLabel{background:transparent;" + labels
                                               + "font:normal bold 8pt 'Arial';}");
        // The update window is a window of its own: it needs the theme's background under its texts.
        sheet(utilities->checkUpdateGB,
            QStringLiteral("CheckUpdateGB{background:%1;border:none;}").arg(light ? "#F0F1F2" : "#151A1C"));
    }
    // The pattern boxes are found by class anywhere in the window, so a box of the same class
    // outside the left panel is themed here too. The switches inside them are coloured separately
    // just below, since they take brushes and not a sheet.
    sheetOfClass("LinearGroupBox", kCombo.in(light) + kPatternInputs.in(light));
    sheetOfClass("CircularGroupBox", kCombo.in(light) + kPatternInputs.in(light));
    for (QWidget *box : ofClass("LinearGroupBox") + ofClass("CircularGroupBox"))
        for (MV_QCheckBox *s : box->findChildren<MV_QCheckBox *>())
            c->setCheckBoxColor(s);

    if (LibraryHeaderWidget *library = panel->stackedWidget ? panel->stackedWidget->libraryPage : nullptr) {
        sheet(library, kPanelScrollBar.in(light)
                       + "background-color: transparent; color: #121212; border: 0px solid transparent;");
        // The three lists are cast to their common base so that the braced list has one element
        // type.
        for (QTreeWidget *list : {static_cast<QTreeWidget *>(library->defaultTreeWidget),
                                  static_cast<QTreeWidget *>(library->customTreeWidget),
                                  static_cast<QTreeWidget *>(library->mobileTreeWidget)})
            sheet(list, kTree.in(light));
        for (ImageTitleGB *bar : {library->defaultTitleGB, library->customTitleGB, library->mobileTitleGB})
            sheet(bar, kLibrarySection.in(light));
        sheet(library->vectorCheckBox, kPictureCheckBox.in(light));
        sheet(library->imageCheckBox, kPictureCheckBox.in(light));
        const QString barButton = light ? "QToolButton {background: #99D8FF ; border: none}"
                                        : "QToolButton {background: #4F4F4F ; border: none}";
        // Pairs each title bar button with its picture: the custom section offers adding and
        // deleting, the other two share the download picture. Every title bar and button named
        // here must exist, as none is checked.
        const std::pair<MV_QToolButton *, const char *> pictured[] = {
            {library->customTitleGB->libraryBtn, "addToLib.svg"},
            {library->defaultTitleGB->libraryBtn, "downloadIcon.svg"},
            {library->customTitleGB->deleteBtn, "deleteIcon.svg"},
            {library->mobileTitleGB->libraryBtn, "downloadIcon.svg"}};
        for (const auto &button : pictured) {
            button.first->setNormalIcon(left(button.second));
            sheet(button.first, barButton);
        }
    }
}

// Each overlay is tested for null by itself, so one that does not exist leaves the others still
// themed. Only the central window that holds them is taken for granted.
void ThemePass::canvasOverlays() const
{
    CentralWindow *tabs = window->centralWidget->centralWindow;
    if (Graphics_ViewUtilitiesWidget *utilities = tabs->viewUtilitiesWidget) {
        if (utilities->showAllBtn) {
            // Both pictures come from the theme's folder, or the state not shown now would keep
            // the other theme's picture, which is barely visible on this background.
            utilities->showAllBtn->setStateIcons(canvas("showViewOptionsIcon.png"),
                                                 canvas("hideViewOptionsIcon.png"));
            // As with the menu button, the hover picture is owned through a raw pointer: the old
            // one goes first and the next line must replace it.
            delete utilities->showAllBtn->hoverIcon;
            utilities->showAllBtn->hoverIcon = new QIcon(canvas("hideViewOptionsIcon.png"));
        }
        pictured(std::begin(kViewUtilityPictures), std::end(kViewUtilityPictures), &ThemePass::canvas, false);
        sheet(utilities,
            light ? "QGroupBox{background:rgba(240,241,242,0.65);border-radius:2px;}"
                    "QToolButton,QPushButton{background:white;border:none;}"
                    "QToolButton:hover,QPushButton:hover{border:1px solid rgb(0, 200, 239);}"
                  : "QGroupBox{background:#151A1C;border-radius:5px;border:2px solid qlineargradient(x1:0,y1:0,"
                    "x2:0,y2:1,stop:0 rgb(154, 102, 29),stop:0.5 rgb(255, 226, 185),stop:1 rgb(238, 207, 161));}"
                    "QToolButton,QPushButton{background:transparent;border:none;}"
                    "QToolButton:hover,QPushButton:hover{border:1px solid rgb(252, 229, 204);background:black;}");
    }
    // These buttons are reached through the widget and not by name, because the utilities page has
    // pattern buttons with the same object names and a different look.
    if (Graphics_SelectionUtilitiesWidget *selection = tabs->selectionUtilitiesWidget) {
        const QString buttons =
            light ? "QPushButton{background:white;border:1px solid transparent;border-radius:4px;}"
                    "QPushButton:hover,QPushButton:checked{border:1px solid rgb(0, 200, 239);}"
                  : "QPushButton{background:#151A1C;border:1px solid transparent;border-radius:4px;}"
                    "QPushButton:hover,QPushButton:checked{border:1px solid rgb(252, 229, 204);}";
        for (QPushButton *b : {selection->linearPatternBtn, selection->circularPatternBtn, selection->distributeBtn})
            sheet(b, buttons);
    }
    // The widget's class name as selector keeps the frame and its background on the box itself; a
    // bare declaration would repeat the border around every child.
    const QString runBox =
        light ? "Graphics_MachineRunWidget{background:white;border:1px solid qlineargradient(x1:0,y1:0,x2:1,y2:0,"
                "stop:0 #91F3E1,stop:1 #4483CC);border-radius:4px;margin-bottom:10px;}"
                "QToolButton{background:white;border:none;}"
              : "Graphics_MachineRunWidget{background: #1c1c1c;border:none; border-image:url(:/graphicsWidgets_dark/"
                "runFrameBorder.png) ; border-radius:4px;margin-bottom:10px;}QToolButton{background: #1c1c1c; "
                "border: none; border-radius: 6px}";
    if (QWidget *run = tabs->machineRunWidget) {
        sheet(run, runBox);
        const Picture runPictures[] = {{"boxBtn", "machineFrameIcon.png"},
                                       {"runBtn", "machineRunIcon.png"},
                                       {"sendToHW", "machineSendHWIcon.png"}};
        for (const Picture &p : runPictures)
            for (MV_QToolButton *b : run->findChildren<MV_QToolButton *>(QLatin1String(p.name))) {
                // Setting the shadow on the next line also gives the button its own sheet, so for
                // these three the tool button rule in runBox is overridden.
                b->setNormalIcon(canvas(p.file));
                c->setButtonShadow(b);
            }
    }
    if (ProgressBarWidget *progress = tabs->progressBarWidget)
        sheet(progress,
            light ? "ProgressBarWidget{background:white;border:1px solid qlineargradient(x1:0,y1:0,x2:1,y2:0,"
                    "stop:0 #91F3E1,stop:1 #4483CC);border-radius:4px;margin-bottom:10px;}"
                    "QLabel{color:black;font:normal bold 10pt 'Arial';background:transparent;}"
                  : "ProgressBarWidget{background: #1c1c1c;border:none; border-image:url(:/graphicsWidgets_dark/"
                    "progressBarBorder.png) ; border-radius:4px;margin-bottom:10px;}"
                    "QLabel{color:#f2f2f2;font-family:'Arial';font-size:11px;background:transparent;}");
    const QString toggle =
        light ? "QToolButton{background:#f4f4f4;color:#121212;font-size:8pt;border-radius:8px;}"
                "QToolButton:checked{background:#EAF2FF;color:#47516A;font-family:'Arial';font-weight:600;"
                "padding-left:5px;padding-right:5px;}"
              : "QToolButton{background:#454748;color:#F2F2F2;font-size:8pt;border-radius:8px;}"
                "QToolButton:checked{background:#FFFFFF;color:#47516A;}";
    if (Graphics_SettingsAndMachineWidget *sm = tabs->settingsAndMachineWidget) {
        // The two buttons may be of different classes, so they are cast to QWidget to share one
        // list; either may be missing without affecting the other.
        for (QWidget *b : {static_cast<QWidget *>(sm->settingsBtn), static_cast<QWidget *>(sm->machineBtn)})
            if (b)
                sheet(b, toggle);
        if (light)
            sheet(sm, kPanelScrollBar.in(light) + kCombo.in(light)
                      + "QGroupBox{background:rgba(255,255,255,100); border:0px solid black;"
                        "border-radius:10px;}");
    }
}

// Most boxes are found by class name, because the panel's parts are spread over several nested
// boxes. The rules of an outer box also reach the inner ones, so an inner box that should look
// different needs a sheet of its own.
void ThemePass::machinePanel() const
{
    const QString labels = light ? "color:rgb(18,18,18);" : "color:#f2f2f2;";
    sheetOfClass("MachineWidget", light ? "QGroupBox{background:#E5F3FC; border:0px solid black;border-radius:10px;}"
                                        : "QGroupBox{background:#6D6D6D; color: #ffffff;border:0px solid black;"
                                          "border-radius:10px;}");
    sheetOfClass("MachineConnectGroupBox",
                 kCombo.in(light)
                     + (light ? "QToolButton{background: #f2f2f2;border:0px solid #9A661D; border-radius: 8px; }"
                                "QGroupBox{background :#E5F3FC; border:none; border-radius: 10px}QLabel{"
                                "background:transparent;color:rgb(18,18,18);font-family:'Arial'; font-size : 11px}"
                              : "QToolButton{background: #121212;border:0px solid #9A661D; border-radius: 8px; }"
                                "QGroupBox{background :#6D6D6D; border:none; border-radius: 10px}"));
    // The selector names the class itself, so the coloured background does not spread to the group
    // boxes inside, which set theirs to transparent in jogBox and controlBox.
    sheetOfClass("MachineControlGroupBox",
                 light ? "MachineControlGroupBox{background: #E5F3FC;border:none;border-radius:10px;}"
                       : "MachineControlGroupBox{background: #6D6D6D;border:none;border-radius:10px;}");
    // Eight hex digits start with the alpha: #60ffffff is white at 0x60, or 96 of 255, so a little
    // over a third opaque and the panel shows through. The dark half does the same with a grey.
    sheetOfClass("MachineDisconnectGroupBox",
                 light ? "QGroupBox{background:#60ffffff;border:1px solid white;border-radius:6px;margin-left:5px;"
                         "margin-right:5px;}QLabel{background:transparent;color:rgb(18,18,18);font-family:'Arial';"
                         "font-size:11px;}QToolButton,QPushButton{background:white;border-radius:4px;border:1px solid "
                         "qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #91F3E1,stop:1 #4483CC);}"
                         "QToolButton:checked,QPushButton:checked{border:2px solid #BE1126;}"
                       : "QGroupBox{background:#60B9B9B9;border:1px solid white;border-radius:6px;margin-left:5px;"
                         "margin-right:5px;}QLabel{background:transparent;color:rgb(18,18,18);font-family:'Arial';"
                         "font-size:11px;}QToolButton,QPushButton{background:#4E4E4E;border-radius:4px;border:1px "
                         "solid qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #FFE0A3,stop:1 #9F6C24);}"
                         "QToolButton:checked,QPushButton:checked{border:2px solid #9A661D;}");
    // Used twice, for the motor boxes and for the state button box further down, so a change here
    // shows in both.
    const QString jogBox = kMachineButtons.in(light) + kCombo.in(light) + kNumericField.in(light)
                           + "QGroupBox{background:transparent;border:0px solid rgb(160,160,160);border-radius:6px;"
                             "margin-left:5px;margin-right:5px;}QLabel{background:transparent;"
                           + labels + "font-family:'Arial'; font-size : 11px}";
    // Must come before the loop below. It gives the minus and plus buttons the X arrows whatever
    // axis is chosen, and only the later showAxisArrows call sets the right ones again; in the
    // reverse order the buttons would show X arrows while Y or Z is selected.
    pictured(std::begin(kMachinePictures), std::end(kMachinePictures), &ThemePass::canvas, false);
    for (QWidget *w : ofClass("MotorControlGroupBox")) {
        sheet(w, jogBox);
        // ofClass returns plain widgets, so the cast is needed to reach the arrow pictures; it
        // gives null instead of a wrong pointer should the type not fit.
        if (auto *jog = qobject_cast<MotorControlGroupBox *>(w)) {
            // Holds the addresses of the box's icon pointers, not the icons, so that the loop can
            // replace what the members point to.
            const QPair<QIcon **, const char *> arrows[] = {{&jog->leftIcon, "machineLeftIcon.png"},
                                                            {&jog->rightIcon, "machineRightIcon.png"},
                                                            {&jog->upIcon, "machineUpIcon.png"},
                                                            {&jog->downIcon, "machineDownIcon.png"}};
            for (const auto &arrow : arrows) {
                // The box's arrow pictures are raw pointers, so the former icon is deleted and a
                // new one stored in the same step. All four are replaced before showAxisArrows is
                // called.
                delete *arrow.first;
                *arrow.first = new QIcon(canvas(arrow.second));
            }
            // The move buttons were just given the X arrows; they follow the axis still chosen.
            jog->showAxisArrows();
        }
    }
    // The laser and rotary boxes share this sheet. As in the utilities page, the label rule is
    // opened in one literal and closed in the last, with the theme's text colour in between.
    const QString controlBox = kNumericField.in(light)
                               + "QGroupBox{background:transparent;border:0px solid rgb(160,160,160);"
                                 "border-radius:6px;margin-left:5px;margin-right:5px;}QLabel{background:transparent;"
                               + (light ? QString("color:#121212;") : QString("color:#f2f2f2;"))
                               + "font:normal bold 8pt 'Arial';}";
    sheetOfClass("LaserControlGroupBox", controlBox);
    sheetOfClass("RotaryGroupBox", controlBox);
    sheetOfNamed("laserSlider", kSlider.in(light));
    sheetOfClass("StateButtonGB", jogBox);
    // The picture table above was applied without shadows, because most machine buttons take their
    // look from the box. These four connection buttons are the ones that also get the shadow and
    // the sheet that comes with it.
    for (const char *name : {"serialConnectBtn", "serialRefreshBtn", "serialDeviceManagerBtn", "serialDisconnectBtn"})
        for (MV_QToolButton *b : named<MV_QToolButton>(name))
            c->setButtonShadow(b);
    const Picture statePictures[] = {{"bulbBtn", "machineBulbBtnIcon.png"},
                                     {"compressorBtn", "machineCompressorBtnIcon.png"},
                                     {"exhaustBtn", "machineExhaustBtnIcon.png"},
                                     {"zAxisBtn", "machineZaxisBtnIcon.png"}};
    // These four pictures exist only in the light folder; the dark theme shows them too, so each
    // button keeps a picture of its own device.
    for (const Picture &p : statePictures)
        for (MV_QPushButton *b : named<MV_QPushButton>(p.name))
            b->setNormalIcon(QStringLiteral(":/graphicsWidgets_light/") + QLatin1String(p.file));
    // The switches are painted from brushes that setCheckBoxColor stores in them, so no sheet is
    // set here.
    switches("rotarySwitchCB");
    switches("laserSwitchCB");
}

void ThemePass::settingsPanel() const
{
    // The preset buttons' pictures are drawn for the theme's button colour; the dark set's pale
    // strokes would look disabled on the light theme's white buttons.
    const Picture presetPictures[] = {{"savePlotPropertiesBtn", "propertiesSaveIcon.png"},
                                      {"deletePlotPropertiesBtn", "propertiesDeleteIcon.png"}};
    // Without a shadow these buttons get no sheet of their own and keep the look that the sheets
    // around them give.
    pictured(std::begin(presetPictures), std::end(presetPictures), &ThemePass::canvas, false);
    sheetOfClass("SettingsScrollArea",
                 kPanelScrollBar.in(light) + kCombo.in(light)
                     + (light ? "QGroupBox{background:#E5F3FC; border:0px solid black;border-radius:10px;}QLabel{"
                                "background:transparent;color:rgb(18,18,18);font-family:'Arial'; font-size : 11px}"
                              : "QGroupBox{background:#6D6D6D; color:#ffffff; border:0px solid black;"
                                "border-radius:10px;}"));
    for (QWidget *row : ofClass("PropertiesFileGroupBox")) {
        sheet(row, kCombo.in(light) + (light ? "background:#E5F3FC;height:20px;border-radius:5px;"
                                             : "background:#6D6D6D;height:20px;border-radius:5px;"));
        if (light)
            for (QLabel *label : row->findChildren<QLabel *>())
                sheet(label, "QLabel{background:transparent;color:rgb(18,18,18);font-family:'Arial'; "
                             "font-size : 11px}");
    }
    // The QString wrapper is required: the conditional yields a plain character pointer, and two
    // of those cannot be joined with +.
    sheetOfClass("TitleGroupBox",
                 QString(light ? "QGroupBox{background:#E5F3FC;height:20px;border-radius:5px;}"
                               : "QGroupBox{background:#6D6D6D;height:20px;border-radius:5px;}")
                     + "QLabel{background:transparent;color:rgb(0,0,0);font:normal bold 10pt 'Arial';}"
                       "QPushButton{background: transparent;border:none; }QPushButton:on{background:#F0F1F2; }");
}

void ThemePass::tabsAndToggles() const
{
    CentralWindow *tabs = window->centralWidget->centralWindow;
    const QString toggle =
        light ? "QToolButton{background:#5C717C;color:white;border-radius:8px;}"
                "QToolButton:checked{background:#EAF2FF;color:#47516A;font:normal 8pt 'Arial';font-weight:600;}"
              : "QToolButton{background:#454748;color:white;border-radius:8px;}"
                "QToolButton:checked{background:#FFFFFF;color:#454748;}";
    // The light and dark files differ in name as well as in folder, so the full path is chosen
    // here and pictured, which only swaps the folder, is not used.
    const Picture toggles[] = {{"prepareBtn", light ? ":/graphicsWidgets_light/previewIcon_hover.svg"
                                                    : ":/graphicsWidgets_dark/previewIcon.svg"},
                               {"wifiBtn", light ? ":/graphicsWidgets_light/wifiIcon_hover.svg"
                                                 : ":/graphicsWidgets_dark/wifiIcon.svg"}};
    for (const Picture &p : toggles)
        for (MV_QToolButton *b : named<MV_QToolButton>(p.name)) {
            sheet(b, toggle);
            b->setNormalIcon(QLatin1String(p.file));
            // Only the shadow colours are changed; the blur radii keep whatever values the button
            // has, unlike in styleButtonShadow, which sets both.
            b->setShadowColors(kRestingShadow, light ? QColor(71, 6, 255, 100) : QColor(250, 190, 100, 240));
        }
    // The dark half comes from CentralWindow, so a change to the dark tabs belongs there and a
    // change to the light ones belongs here.
    sheet(tabs,
        light ? "QTabWidget::pane{background: rgb(236,240,241); margin: 0px; padding: 0px;}"
                "QTabBar::tab{margin: 0px; color: rgba(51,52,91,255); background: rgb(223, 223, 223); "
                "min-width: 120px; min-height: 20px;}"
                "QTabBar::tab:selected{background: rgba(194, 199, 203,255); border: 1px solid rgba(1, 50, 67,10);}"
                "QTabBar::tab:!selected{background: rgba(194, 199, 203,100); color: rgba(51,52,91,100);}"
                "QTabBar::tab:pressed{color: rgb(39, 153, 33); background: rgb(82, 71, 193);}"
                "QTabBar::tab:hover{background: grey;}"
                "QTabBar::close-button{max-width: 20px; max-height: 20px; border-radius: 8px; "
                "background: rgba(0, 0, 20,20); "
                // A styled close button shows no cross of its own; Qt's dark one suits the light tabs.
                "image: url(:/qt-project.org/styles/commonstyle/images/closedock-16.png);}"
                "QTabBar::close-button:hover{background: rgb(254, 77, 98);}"
              : CentralWindow::darkTabStyleSheet());
    if (tabs->addDocBtn)
        sheet(tabs->addDocBtn,
            light ? "QToolButton{margin:0; min-width:30px; min-height:20px;background-color:#F0F1F2;border:0px "
                    "solid #F0F1F2;}QToolButton:hover{background:grey;}"
                  : "QToolButton{margin:0; min-width:30px; min-height:20px;background-color:#151A1C;border:0px "
                    "solid #E6FFF8;}QToolButton:hover{background:grey;}");
    if (tabs->selectionPropertyWidget)
        tabs->selectionPropertyWidget->applyTheme(light ? "White" : "Black");
}

void ThemePass::themeRows(TreeItemDelegate *rows) const
{
    // The word is derived from the pass's own flag and not from the controller, as in the other
    // places where a widget is told its theme by name.
    rows->applyTheme(light ? QStringLiteral("White") : QStringLiteral("Black"));
}

// Canvas colours of one view: rulers, background and scroll bars.
void themeView(MV_QGraphicsView *view, const QString &theme, bool light)
{
    // Takes the word as well as the flag because the rulers are told their theme by name, while
    // the brush and the sheet are picked by the flag. It serves the documents' views and the path
    // planning preview alike.
    view->setRulerTheme(theme);
    // The dark value 40, 43, 46 is #282B2E, the same colour kViewScrollBar gives the resting
    // scroll bar, so the bar merges with the canvas until the pointer is over it. Change the two
    // together.
    view->setBackgroundBrush(QBrush(light ? QColor(Qt::white) : QColor(40, 43, 46)));
    view->setStyleSheet(kViewScrollBar.in(light));
}

// The whole look in one go. The groups come last because setting their plot mode makes the
// drawings take up colours, and by then the shared item colour and each scene's theme are already
// the new ones.
void ThemePass::windowAndDocuments() const
{
    windowSheet();
    const QList<MV_GroupItem *> groups = menuAndDocumentsLook();
    // Groups restyle their children, so holes take the new item colour.
    for (MV_GroupItem *group : groups)
        group->setPlotMode(group->plotMode);
}

// With no selector the rule reaches every widget in the window that has nothing more specific,
// which is what makes this one sheet so costly to apply. In the dark theme it also turns the
// default text white.
void ThemePass::windowSheet() const
{
    sheet(window, light ? "background: #ffffff" : "background: transparent; color:#ffffff");
}

// Does everything except the drawings of the groups and returns those groups instead. That lets
// the caller choose: windowAndDocuments restyles them at once, ThemeTurns hands them to a
// PlotModeRestyle that works in slices.
QList<MV_GroupItem *> ThemePass::menuAndDocumentsLook() const
{
    const QString theme = light ? QStringLiteral("White") : QStringLiteral("Black");
    if (Graphics_PathPlanningWidget *planning = window->centralWidget->centralWindow->pathPlanningWidget) {
        sheet(planning, light ? "Graphics_PathPlanningWidget{background:#1c1c1c;}QLabel{background:"
                                "transparent;color: #000000;font-family:'Arial'; font-size : 11px}"
                              : "Graphics_PathPlanningWidget{background:#1c1c1c;}");
        if (PreviewGroupBox *preview = planning->previewGroupBox) {
            sheet(preview, light ? "QGroupBox {    background-color: #E5F3FC;    border: 0px solid "
                                   "transparent;}"
                                 : "QGroupBox {    background-color: #2B2B2B;    border: 0px solid "
                                   "transparent;}");
            // The preview is a canvas view like a document's, so it gets the same rulers,
            // background and scroll bars.
            if (preview->previewView)
                themeView(preview->previewView, theme, light);
        }
    }
    if (window->mainMenu)
        sheet(window->mainMenu, kMenu.in(light));

    QList<MV_GroupItem *> groups;
    CentralWindowController *documents = c->centralWindowController;
    // Without a document controller there are no groups to report; the preview and the menu have
    // been themed by now.
    if (!documents)
        return groups;
    // The list may hold null entries, which are skipped. Groups are collected document by
    // document, in the order of the list.
    for (Document *each : qAsConst(documents->documents)) {
        if (each)
            groups += documentLook(each);
    }
    return groups;
}

// Used for a single new document, where the groups' drawings are restyled at once and not spread
// over turns.
void ThemePass::document(Document *document) const
{
    // The mode passed in is the group's current one, so nothing changes in how it is plotted; the
    // call is made for the restyling that setPlotMode does on the group's children.
    for (MV_GroupItem *group : documentLook(document))
        group->setPlotMode(group->plotMode);
}

// Themes the scene's widgets, the scene and the view. A document without a scene still gets its
// view themed and yields an empty list; one without a view still yields its groups.
QList<MV_GroupItem *> ThemePass::documentLook(Document *document) const
{
    const QString theme = light ? QStringLiteral("White") : QStringLiteral("Black");
    QList<MV_GroupItem *> groups;
    if (MV_QGraphicsScene *scene = document->scene) {
        if (scene->historyView)
            sheet(scene->historyView,
                light ? "QUndoView { margin: 5 5 5 10; color: #121212;}QUndoView::item:selected "
                        "{background-color: #99D8FF;color: #121212;}"
                      : "QUndoView { margin: 5 5 5 10; color: #f2f2f2;}QUndoView::item:selected "
                        "{background-color: #E4D7C3;color: #121212;}");
        // Comes before the groups are returned, so by the time a caller restyles their drawings
        // the scene already has the new theme.
        scene->setTheme(theme);
        if (GraphicsTreeWidget *tree = scene->layersTree) {
            if (TreeItemDelegate *rows = tree->delegate)
                themeRows(rows);
            if (light)
                qDebug() << "graphicsItemTreeWidget->topLevelItemCounts" << tree->topLevelItemCount();
            // Only top-level rows are looked at. A group inside another group is not listed, as
            // its parent passes the restyling on to its children.
            for (int row = 0; row < tree->topLevelItemCount(); ++row) {
                if (light)
                    qDebug() << "graphicsItemTreeWidget->topLevelItemCounts" << row;
                // The static cast relies on every top-level row of the layers tree being an
                // MV_TreeItem; adding a row of another kind would make the read of plotObject
                // below invalid.
                auto *item = static_cast<MV_TreeItem *>(tree->topLevelItem(row));
                MV_PlotObject *object = item ? item->plotObject : nullptr;
                // The type is tested before the cast, so only objects that report themselves as
                // groups are treated as such. Rows without an object and plain drawings are left
                // out.
                if (object && object->type() == ItemType::Group)
                    groups << static_cast<MV_GroupItem *>(object);
            }
            // The tree does not notice that its delegate now paints with other colours, so the
            // visible rows have to be asked to repaint.
            tree->viewport()->update();
        }
    }
    if (document->view)
        themeView(document->view, theme, light);
    return groups;
}

} // namespace

namespace {

// Whether the word names one of the two themes; `light` tells which.
bool namesTheme(const QString &word, bool &light)
{
    // The flag is written in every case, so it means something only when the function returns
    // true. "Black" gives light false and returns true; any other word, "black" included, also
    // gives light false but returns false.
    light = word == QLatin1String("White");
    return light || word == QLatin1String("Black");
}

// Sheet, blur radii and shadow colours of a button, the shadow redrawn after each change.
void styleButtonShadow(MV_QToolButton *button, const QString &sheet, int normalBlur, int hoverBlur,
                       const QColor &hoverColor)
{
    // Set directly and not through ThemePass::sheet, because the controller's methods call this
    // for single buttons outside any pass too. It replaces the button's former sheet.
    button->setStyleSheet(sheet);
    // The radii are stored before the shadow is redrawn, so that both the call below and
    // setShadowColors work with the new values. A radius of 0 at rest means the shadow has no
    // spread until the pointer enters.
    button->normalBlurRadius = normalBlur;
    button->hoverBlurRadius = hoverBlur;
    if (button->shadowEnabled)
        applyDropShadow(button, button->normalBlurRadius, button->normalShadowColor, QPoint(0, 0));
    button->setShadowColors(kRestingShadow, hoverColor);
}

} // namespace

// The theme a theme action chose, a part per turn of the event loop: in the action's own turn
// the window's menu and each document's own widgets and canvas; then a turn each for the
// window's theme on the widgets that show, the top panel's three parts, the left panel, the
// canvas overlays, the machine panel, the settings panel and the tabs and toggles; then the
// window's hidden widgets (most of them) a slice per turn; then the documents' groups give their
// drawings the new look a slice per turn (a new hole colour reaches hundreds of thousands of
// drawings). Each part is due a moment after the
// one before has ended (not after it began), so what else is due by then (a timer, the
// repaint) comes before it. What the window shows once they are done is what the whole pass in
// one turn gives.
class ThemeTurns : public QObject
{
public:
    // Does the first part itself, so the menu and the documents have changed by the time
    // themeChosen returns. Being a child of the controller, the object goes with it if the program
    // ends while turns are still due.
    ThemeTurns(MainWindowController *controller, bool light) : QObject(controller), m_pass(controller, light)
    {
        // Must be set before the pass is first used on the next line; a sheet set without it would
        // restyle the hidden widgets at once, which is the cost the turns are there to spread.
        m_pass.restyle = &m_sheets;
        // Running the look returns the groups, which go straight into the object that will restyle
        // their drawings. That work begins only in the last phase of step.
        m_restyle = std::make_unique<PlotModeRestyle>(m_pass.menuAndDocumentsLook());
        // A single shot, because step starts the timer again itself when its part is done. A
        // repeating timer would count the time the part took and could be due again at once.
        m_turns.setSingleShot(true);
        m_turns.setInterval(1);
        connect(&m_turns, &QTimer::timeout, this, &ThemeTurns::step);
        m_turns.start();
    }

private:
    // One turn of the work, in three phases: the fixed parts, one per call; then the hidden
    // widgets; then the groups' drawings. The last two are called again and again, a slice at a
    // time, until they report that they have finished.
    void step()
    {
        using Part = void (ThemePass::*)() const;
        // Holds the parts that themeSelectionChanged runs in one go, less the menu and document
        // look that the constructor has already done. The order is the order on screen: the
        // window's own sheet first, then the panels.
        static constexpr Part parts[] = {&ThemePass::windowSheet,    &ThemePass::topPanelBar,
                                         &ThemePass::topPanelTools,  &ThemePass::topPanelBoxes,
                                         &ThemePass::leftPanel,      &ThemePass::canvasOverlays,
                                         &ThemePass::machinePanel,   &ThemePass::settingsPanel,
                                         &ThemePass::tabsAndToggles};
        // A fresh time limit for each turn. Only the two sliced phases look at it; a fixed part
        // runs to its end however long it takes.
        const QDeadlineTimer slice(DocumentSliceMilliseconds);
        // With nine entries m_next runs from 0 to 8 here, one part per turn. At 9 the test fails
        // for good and the later phases take over.
        if (m_next < int(std::size(parts))) {
            (m_pass.*parts[m_next++])();
        } else if (!m_hiddenRestyled) {
            // Starts only after all fixed parts have handed their sheets to m_sheets, so that it
            // knows all the hidden widgets that are still to be restyled. The result is kept, as
            // true moves the next turn on to the drawings.
            m_hiddenRestyled = m_sheets.restyle(slice);
        } else if (m_restyle->restyle(slice)) {
            // The object is inside a slot called by its own timer, so it must not delete itself
            // directly. Returning without restarting the timer ends the turns, and once the object
            // is gone the controller's QPointer turns null and themeBeingApplied gives false.
            deleteLater();
            return;
        }
        // The next part is due from now, not from when this one began.
        m_turns.start();
    }

    // Collects the sheets set through m_pass, which holds a plain pointer to it. Declared before
    // m_pass, it is also destroyed after it.
    SheetRestyle m_sheets;
    ThemePass m_pass;
    // Held by pointer because it can be created only in the constructor's body, once m_pass has
    // been told about m_sheets and has returned the groups.
    std::unique_ptr<PlotModeRestyle> m_restyle;
    // Turns true once and stays so; it keeps the hidden widgets from being gone through again
    // while the drawings are restyled.
    bool m_hiddenRestyled = false;
    QTimer m_turns;
    // Index of the next fixed part, moved on before that part has run.
    int m_next = 0;
};

// Shared start of both ways of applying a theme. Even when it returns false it has had an effect:
// a theme still being applied is stopped and the word is stored. The caller must then leave the
// widgets alone.
bool MainWindowController::takeTheme(const QString &theme, bool &light)
{
    // One chosen before, still being applied, gives way.
    delete m_themeTurns;
    // Stored before any widget is touched, because setButtonShadow, setTextButtonShadow and
    // setCheckBoxColor take the theme from this member and would otherwise paint the former one.
    themeSelection = theme;
    if (!namesTheme(theme, light))
        return false;
    // Set even when there is no window yet, so drawings made before the window is complete already
    // get the right colour.
    setThemeColor(theme);
    // The passes use the window and its central widget without checking, so this result is what
    // keeps them from running too early.
    return mainWindow && mainWindow->centralWidget;
}

// Returns after the first part, with the rest still to come. Choosing another theme meanwhile
// deletes the running ThemeTurns in takeTheme and starts a new one, so two never work on the
// window at the same time.
void MainWindowController::themeChosen(const QString &theme)
{
    qDebug() << "MainWindowController::themeChosen ->" << theme;
    bool light = false;
    if (!takeTheme(theme, light))
        return;
    m_themeTurns = new ThemeTurns(this, light);
    // Recorded although turns are still due. A document added meanwhile then gets only its own
    // part; otherwise applyThemeToNewDocument would call themeSelectionChanged, which drops the
    // turns and does the whole pass at once.
    appliedTheme = theme;
}

// Returns only when the whole window wears the theme, and ends any theme still being applied in
// turns.
void MainWindowController::themeSelectionChanged(QString theme)
{
    qDebug() << "MainWindowController::ThemeChanged ->" << theme;
    // The whole pass now.
    bool light = false;
    if (!takeTheme(theme, light))
        return;
    // Its restyle pointer stays null, so every sheet is applied in full as it is set, hidden
    // widgets included.
    const ThemePass pass(this, light);
    pass.topPanel();
    pass.leftPanel();
    pass.canvasOverlays();
    pass.machinePanel();
    pass.settingsPanel();
    pass.tabsAndToggles();
    // The window's own sheet goes on last here but first in ThemeTurns. The result is the same,
    // because a widget's own sheet wins over one inherited from the window regardless of which was
    // set first.
    pass.windowAndDocuments();
    appliedTheme = theme;
}

// The first document finds appliedTheme still different from the word "White" and so brings on the
// whole pass. When a second one comes, the two words are equal and only that document's widgets
// and canvas are styled.
void MainWindowController::applyThemeToNewDocument(Document *document)
{
    bool light = false;
    if (!namesTheme(themeSelection, light))
        return;
    // Once the window wears the theme, a new document needs only its own part of it.
    if (appliedTheme != themeSelection || !mainWindow || !mainWindow->centralWidget) {
        // The whole pass also covers the documents in the central controller's list. While the
        // window or its central widget does not exist, it stores the word and colour only and
        // appliedTheme stays as it was, so the next new document tries again.
        themeSelectionChanged(themeSelection);
        return;
    }
    // A short-lived pass without a SheetRestyle, so the document is fully styled when this
    // returns, before it is first shown with the wrong colours.
    ThemePass(this, light).document(document);
}

void MainWindowController::setButtonShadow(MV_QToolButton *button)
{
    bool light = false;
    if (!button || !namesTheme(themeSelection, light))
        return;
    // The shadow spreads 5 at rest and grows under the pointer to 15 in the light theme or 20 in
    // the dark one. The menu-indicator rule hides the small arrow Qt draws on a tool button that
    // has a menu.
    styleButtonShadow(button,
                      light ? "QToolButton{background: #FFFFFF; border-radius: 8px; } "
                              "QToolButton::menu-indicator{image:none;}"
                            : "QToolButton{background: #121212; border-radius: 8px; } "
                              "QToolButton::menu-indicator{image:none;}",
                      5, light ? 15 : 20, light ? QColor(0, 255, 128, 240) : QColor(250, 190, 100, 240));
}

// For the small buttons: works like setButtonShadow, but with a fixed 16 by 16 pixel content size
// in the sheet and a blur of 0 at rest and 8 under the pointer.
void MainWindowController::setTextButtonShadow(MV_QToolButton *button)
{
    bool light = false;
    if (!button || !namesTheme(themeSelection, light))
        return;
    styleButtonShadow(button,
                      light ? "QToolButton{background: #FFFFFF; width:16px; height:16px; border-radius: 5px; }"
                              "QToolButton:hover, QToolButton:checked{background: #FFFFFF; }"
                            : "QToolButton{background: #121212; width:16px; height:16px; border-radius: 5px; }"
                              "QToolButton:hover, QToolButton:checked{background: #1c1c1c; }",
                      0, 8, light ? QColor(71, 6, 255, 100) : QColor(250, 190, 100, 240));
}

// The switch paints itself from brushes, so the theme is given to it as gradients and not as a
// sheet. As with the button shadows, a null pointer or a word that names no theme leaves
// everything as it was.
void MainWindowController::setCheckBoxColor(MV_QCheckBox *button)
{
    bool light = false;
    if (!button || !namesTheme(themeSelection, light))
        return;
    // The gradient points are in the coordinates the switch paints in, not relative to its size.
    // The grey runs from x 0 to 30, and beyond the end the last colour simply continues.
    QLinearGradient unchecked(0, 0, 30, 0);
    unchecked.setColorAt(0, QColor("#757575"));
    unchecked.setColorAt(1, QColor("#d9d9d9"));
    // The coloured track runs over 45 units, half as long again as the grey one, so the change
    // between its two colours is spread more widely.
    QLinearGradient checked(0, 0, 45, 0);
    checked.setColorAt(0, QColor(light ? "#2af598" : "#FFE0A3"));
    checked.setColorAt(1, QColor(light ? "#009efd" : "#9F6C24"));
    // Centred at 10, 10 with radius 15: the knob has its full colour in the middle and fades
    // towards the edge, where alpha 100 of 255 leaves it about two fifths opaque.
    QRadialGradient knob(10, 10, 15);
    const QColor knobColor = light ? QColor(1, 50, 87) : QColor(238, 179, 89);
    QColor knobEdge = knobColor;
    knobEdge.setAlpha(100);
    knob.setColorAt(0, knobColor);
    knob.setColorAt(1, knobEdge);
    button->uncheckedTrackBrush = QBrush(unchecked);
    button->checkedTrackBrush = QBrush(checked);
    button->checkedKnobBrush = QBrush(knob);
    // Switched off, the knob takes the plain colour without the fade, so the two states differ in
    // the knob as well as in the track.
    button->uncheckedKnobBrush = QBrush(knobColor);
    if (!light)
        button->spareBrush = QBrush(QColor(236, 240, 241, 0));
    // The brushes are plain members, and assigning them does not make the widget repaint, so it
    // has to be asked.
    button->update();
}
