// The text tools page of the top panel.
#include "tools/toppanel.h"

#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qtoolbutton.h"

#include <QButtonGroup>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The font size, letter spacing and word spacing combos are all filled from this list. The size is
// taken from an entry's text, but the two spacings from its position, so inserting or reordering
// entries changes what a spacing entry applies: "12" stands at index 10 and gives a letter spacing
// of 1000 and a word spacing of 10.
const QString kNumberItems = QStringLiteral("1,2,3,4,5,6,7,8,9,10,12,14,16,18,20,25,50,100");

const char *const kComboStyle =
    "QComboBox { color: #121212; background: #ffffff; border-radius: 5px; padding-left: 2px; "
    "padding-right: 0px; }"
    "QComboBox::down-arrow { image: url(:/topPanel_dark/dropdownArrow.svg); width: 10px; height: 10px; }"
    "QComboBox::drop-down { border: none; width: 12px; }"
    "QComboBox QAbstractItemView { background: #151A1C; color: rgba(232, 232, 232, 255); "
    "selection-background-color: #E4D7C3; selection-color: #121212; }"
    "QComboBox QScrollBar:vertical { width: 10px; background: transparent; }"
    "QComboBox QScrollBar::handle:vertical { min-height: 20px; border-radius: 5px; "
    "background: rgba(143, 143, 143, 100); }";

// Hovered and checked share one fill, so a button that is on keeps the look it has under the
// mouse.
const char *const kSmallButtonStyle =
    "QToolButton{background: #ECECEC; width:16px; height:16px; border-radius: 5px; }"
    "QToolButton:hover, QToolButton:checked{background: #FFFFFF; }";

const char *const kLargeButtonStyle = "QToolButton{background: #FFFFFF; border-radius: 8px; }";

} // namespace

// Creates the page's widgets, groups and styles them, then lays them out. The widgets are children
// of the frame and are freed with it. Nothing is connected here:
// TextPanelController::connectWidgets() dereferences these fields, so this has to run first, and
// only once, since a widget takes just one top-level layout.
void TextToolsTopFrame::buildUi()
{
    // Every button is made checkable because the controller follows the style and alignment
    // buttons through toggled(bool), which a plain button would not emit on a click. The icon is a
    // bare file name within the resource folder.
    auto button = [this](const QString &tip, const QString &name, const QString &icon, const QSize &size,
                         int normalBlur, int hoverBlur) {
        auto *b = new MV_QToolButton(tip, name, ":topPanel_dark/" + icon, size, size, this, true, true);
        b->setCheckable(true);
        b->normalBlurRadius = normalBlur;
        b->hoverBlurRadius = hoverBlur;
        b->setShadowColors(QColor(63, 63, 63, 80), QColor(250, 190, 100, 240));
        b->applyNormalShadow(normalBlur);
        return b;
    };
    const QSize small(20, 20);
    auto smallButton = [&button, &small](const QString &tip, const QString &name, const QString &icon) {
        return button(tip, name, icon, small, 0, 8);
    };
    auto combo = [this](const QString &tip, const QString &name, const QSize &size) {
        auto *c = new MV_QComboBox(tip, name, kNumberItems.split(','), this, 100, 500, 0, 0, true, true, nullptr);
        c->setFixedSize(size);
        return c;
    };

    fontCombo = new QFontComboBox(this);
    fontCombo->setFixedSize(124, 20);
    // Wide enough to show a size such as "12.5" or "100" whole.
    fontSizeCombo = combo("Font Size", "fontSizeCombo", QSize(50, 20));
    boldBtn = smallButton("Bold", "boldBtn", "textBoldIcon.png");
    // A shortcut acts as a click on the button, so it flips the checked state and reaches the
    // controller through the same toggled signal.
    boldBtn->setShortcut(QKeySequence("Ctrl+B"));
    italicBtn = smallButton("Italic", "italicBtn", "textItalicIcon.png");
    italicBtn->setShortcut(QKeySequence("Ctrl+I"));
    underlineBtn = smallButton("Underline", "underlineBtn", "textUnderlineIcon.png");
    underlineBtn->setShortcut(QKeySequence("Ctrl+U"));
    strikeOutBtn = smallButton("Strikeout", "strikeOutBtn", "textStrikeoutIcon.png");
    overlineBtn = smallButton("Overline", "overlineBtn", "textOverlineIcon.png");
    // Superscript and subscript stay out of any exclusive group, so that both can be off, which is
    // normal text. Both write the same vertical alignment property.
    superScriptBtn = smallButton("Superscript", "superScriptBtn", "textSuperscriptIcon.png");
    subScriptBtn = smallButton("Subscript", "subScriptBtn", "textSubscriptIcon.png");
    allUpperCaseBtn = smallButton("All Upppercase", "allUpperCaseBtn", "textAllUpperCaseIcon.png");
    allLowerCaseBtn = smallButton("All Lowercase", "allLowerCaseBtn", "textAllLowerCaseIcon.png");
    smallCapsBtn = smallButton("Small Caps", "smallCapsBtn", "textSmallCapsIcon.png");
    capitalizeEachWordBtn = smallButton("Capitalize Each Word", "capitalizeEachWordBtn",
                                        "textCapitalizeEachWordIcon.png");
    mixedCaseBtn = smallButton("Mixedcase", "mixedCaseBtn", "textMixedCaseIcon.png");
    letterSpacingCombo = combo("Letter Spacing", "letterSpacingCombo", QSize(50, 20));
    wordSpacingCombo = combo("Word Spacing", "wordSpacingCombo", QSize(50, 20));
    leftAlignBtn = smallButton("Align Left", "leftAlignBtn", "textLeftAlignIcon.png");
    centerAlignBtn = smallButton("Align Center", "centerAlignBtn", "textCenterAlignIcon.png");
    rightAlignBtn = smallButton("Align Right", "rightAlignBtn", "textRightAlignIcon.png");
    justifyAlignBtn = smallButton("Justify", "justifyAlignBtn", "textJustifyAlignIcon.png");
    // The controller listens to clicked() on the two conversion buttons, so each click starts a
    // conversion, whichever way it leaves the checked state.
    textToImageBtn = button("Create an image from selected text", "textToImageBtn", "textToImageIcon.png",
                            QSize(56, 48), 5, 20);
    textToVectorBtn = button("Create an outline from selected text", "textToVectorBtn",
                             "textToVectorIcon.png", QSize(56, 48), 5, 20);

    caseButtonGroup = new QButtonGroup(this);
    int caseId = 1;
    // The ids 1 to 5 follow this order and must match mapButtonIndexToCapitalization(): 1 is all
    // uppercase, 4 capitalizes each word, and 5, mixed case, falls to its default branch.
    for (MV_QToolButton *b : {allUpperCaseBtn, allLowerCaseBtn, smallCapsBtn, capitalizeEachWordBtn, mixedCaseBtn})
        caseButtonGroup->addButton(b, caseId++);
    // A button group is exclusive by default: checking one alignment unchecks the previous one.
    // The controller's alignment slots ignore the unchecking, so one change sends one block
    // format. No ids are needed, as each button has its own slot.
    alignButtonGroup = new QButtonGroup(this);
    const QList<MV_QToolButton *> alignButtons{leftAlignBtn, centerAlignBtn, rightAlignBtn, justifyAlignBtn};
    for (MV_QToolButton *b : alignButtons)
        alignButtonGroup->addButton(b);

    // The list's type is spelled out because the font combo and the number combos are different
    // classes, from which no common element type could be deduced.
    for (QComboBox *c : std::initializer_list<QComboBox *>{fontCombo, fontSizeCombo, letterSpacingCombo,
                                                           wordSpacingCombo})
        c->setStyleSheet(kComboStyle);
    // This list and the next serve both the styling and the rows below, so their order is also the
    // order of the buttons on the page.
    const QList<MV_QToolButton *> styleButtons{boldBtn,     italicBtn,      underlineBtn, strikeOutBtn,
                                               overlineBtn, superScriptBtn, subScriptBtn};
    const QList<MV_QToolButton *> caseButtons{allUpperCaseBtn, allLowerCaseBtn, smallCapsBtn,
                                              capitalizeEachWordBtn, mixedCaseBtn};
    for (MV_QToolButton *b : styleButtons + caseButtons + alignButtons)
        b->setStyleSheet(kSmallButtonStyle);
    textToImageBtn->setStyleSheet(kLargeButtonStyle);
    textToVectorBtn->setStyleSheet(kLargeButtonStyle);

    // The row's layout starts without a parent; addLayout() later hands it to the enclosing
    // layout, which then owns it.
    auto row = [](int spacing, const QList<QWidget *> &widgets) {
        auto *layout = new QHBoxLayout;
        layout->setSpacing(spacing);
        for (QWidget *w : widgets)
            layout->addWidget(w);
        return layout;
    };
    auto column = [](QLayout *top, QLayout *bottom) {
        auto *layout = new QVBoxLayout;
        layout->setSpacing(4);
        layout->addLayout(top);
        layout->addLayout(bottom);
        return layout;
    };
    // A list of button pointers does not convert to a list of QWidget pointers, even though each
    // pointer does, so they are copied one by one for row().
    auto widgets = [](const QList<MV_QToolButton *> &buttons) {
        QList<QWidget *> list;
        for (MV_QToolButton *b : buttons)
            list << b;
        return list;
    };

    // Constructed on the frame, this becomes its layout. Items appear left to right in the order
    // added: font over style buttons, case buttons, spacings over alignment, then the two
    // conversions.
    auto *layout = new QHBoxLayout(this);
    layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addSpacing(30);
    layout->addLayout(column(row(4, {fontCombo, fontSizeCombo}), row(5, widgets(styleButtons))));
    layout->addSpacing(50);
    layout->addLayout(row(5, widgets(caseButtons)));
    layout->addSpacing(50);
    layout->addLayout(column(row(4, {letterSpacingCombo, wordSpacingCombo}), row(5, widgets(alignButtons))));
    layout->addSpacing(50);
    layout->addWidget(textToImageBtn);
    layout->addWidget(textToVectorBtn);
    layout->addSpacing(50);
}
