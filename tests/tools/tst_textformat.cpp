// The text page's widgets format the selected text objects: the text selected inside an object
// or its whole text, one undo step per change, nothing without selected text.
#include "toolsfixture.h"
#include "../canvas/canvasevents.h"
#include "app/maincentralwidget.h"
#include "app/mainwindow.h"
#include "app/mainmenu.h"
#include "canvas/centralwindow.h"
#include "canvas/mv_selectionbox.h"
#include "canvas/mv_selectionpropertywidget.h"
#include "model/mv_groupitem.h"
#include "model/mv_textitem.h"
#include "promptrecorder.h"
#include "testregistry.h"
#include "textspacing.h"
#include "tools/toolpanelcontrollers.h"
#include "tools/toppanel.h"
#include "tools/toppanelcontroller.h"
#include "widgets/mv_qaction.h"
#include "canvas/mv_qgraphicsview.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qtoolbutton.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFontComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUndoStack>

namespace {

// One entry for each way a test can drive the text page. The data tables carry these values and
// apply() turns each into a click, a combo choice or a typed size, so a new entry needs a case
// there and a row in the tables that should cover it.
enum class Change {
    Bold,
    Italic,
    Underline,
    StrikeOut,
    Overline,
    SuperScript,
    SubScript,
    Family,
    Size,
    AllUppercase,
    SmallCaps,
    MixedCase,
    LetterSpacingSecond,
    LetterSpacingLast,
    WordSpacingLast,
    AlignCenter,
    AlignRight,
    AlignJustify,
};

// The value of a character property on every character of the document; an invalid variant when
// the characters differ.
QVariant commonCharProperty(QTextDocument *document, int property)
{
    // An invalid variant has two meanings here: the characters differ, or none of them has the
    // property set. An empty document gives it too, because its character count is 1 and the loop
    // does not run.
    QVariant common;
    // charFormat() describes the character before the cursor, so position 1 reads the first
    // character. characterCount() includes the closing paragraph separator: "abc" counts 4 and
    // positions 1 to 3 are read.
    for (int position = 1; position <= document->characterCount() - 1; ++position) {
        QTextCursor cursor(document);
        cursor.setPosition(position);
        const QVariant value = cursor.charFormat().property(property);
        // The first position has nothing to be compared with. Without the position check, a
        // property set on the first character would differ from the still invalid `common` and the
        // function would give up at once.
        if (position > 1 && value != common)
            return QVariant();
        common = value;
    }
    return common;
}

// The paragraph counterpart of commonCharProperty(), for alignment: the value that every block
// shares, or an invalid variant when two blocks differ or none has the property set.
QVariant commonBlockProperty(QTextDocument *document, int property)
{
    QVariant common;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        const QVariant value = block.blockFormat().property(property);
        // Only the first block is exempt from the comparison, since `common` holds no value before
        // it. Each later block is compared with the one before, which is enough to find any
        // difference.
        if (block != document->begin() && value != common)
            return QVariant();
        common = value;
    }
    return common;
}

// The point size of the character at `position`: its own, else the document's.
double pointSizeAt(QTextDocument *document, int position)
{
    QTextCursor cursor(document);
    // One past the character, because charFormat() looks back from the cursor. `position` itself
    // counts from 0, so 0 reads the first character and the last valid value is characterCount() -
    // 2.
    cursor.setPosition(position + 1);
    const QTextCharFormat format = cursor.charFormat();
    // A character without a size of its own is drawn in the document's default font. Its
    // fontPointSize() would read 0, so the property is tested for first.
    return format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize()
                                                          : document->defaultFont().pointSizeF();
}

// One size per character, at the same index as the character in the text, without the closing
// separator: "Hello Laser" gives 11 entries. Tests compare whole lists to see which part of a text
// changed.
QList<double> pointSizes(QTextDocument *document)
{
    QList<double> sizes;
    for (int i = 0; i < document->characterCount() - 1; ++i)
        sizes << pointSizeAt(document, i);
    return sizes;
}

// Looks at the character's own format only and wants exactly QFont::Bold. A character with no
// weight set counts as not bold, whatever the document's default font is.
bool isBold(QTextDocument *document, int position)
{
    QTextCursor cursor(document);
    cursor.setPosition(position + 1);
    return cursor.charFormat().fontWeight() == QFont::Bold;
}

} // namespace

// Lets QTest keep a Change in its data tables, which store values as QVariant. It has to stand
// outside the unnamed namespace, and before the first addColumn<Change>() and QFETCH.
Q_DECLARE_METATYPE(Change)

class TestTextFormat : public QObject
{
    Q_OBJECT
    std::unique_ptr<ToolsFixture> app;

    // Asks the fixture on each call instead of keeping a pointer, because some tests open another
    // document or close and reopen one, and must then work on the scene that is current.
    MV_QGraphicsScene *scene() const { return app->scene(); }
    TextToolsTopFrame *frame() const { return app->textTools(); }
    // Places the text at x 10 and y 10 + `y`. Tests with several texts pass offsets such as 40 and
    // 80 to set them below one another.
    MV_TextItem *addText(const QString &text, double y = 0)
    {
        return scene()->addTextItem(text, QStringLiteral("Text"), QTransform::fromTranslate(10, 10 + y));
    }
    // Performs a change through the widget itself, so the signal connections behind it are tested
    // along with the formatting. It works on whatever is selected at the time, so the caller
    // selects first.
    void apply(Change change)
    {
        TextToolsTopFrame *f = frame();
        switch (change) {
        case Change::Bold: f->boldBtn->click(); break;
        case Change::Italic: f->italicBtn->click(); break;
        case Change::Underline: f->underlineBtn->click(); break;
        case Change::StrikeOut: f->strikeOutBtn->click(); break;
        case Change::Overline: f->overlineBtn->click(); break;
        case Change::SuperScript: f->superScriptBtn->click(); break;
        case Change::SubScript: f->subScriptBtn->click(); break;
        case Change::Family:
            // Sends the combo's own activated signal by name, with the family as its argument, as
            // if the user had picked it. The family shown in the combo is not changed by this
            // call.
            QMetaObject::invokeMethod(f->fontCombo, "activated", Q_ARG(QString, QStringLiteral("DejaVu Serif")));
            break;
        case Change::Size: typeSize(QStringLiteral("12.5")); break;
        case Change::AllUppercase: f->allUpperCaseBtn->click(); break;
        case Change::SmallCaps: f->smallCapsBtn->click(); break;
        case Change::MixedCase: f->mixedCaseBtn->click(); break;
        // The spacing combos are driven by index, not by the text of an entry. setCurrentIndex()
        // signals only when the index really changes, so choosing the entry that is already
        // current would apply nothing.
        case Change::LetterSpacingSecond: f->letterSpacingCombo->setCurrentIndex(1); break;
        case Change::LetterSpacingLast: f->letterSpacingCombo->setCurrentIndex(17); break;
        case Change::WordSpacingLast: f->wordSpacingCombo->setCurrentIndex(17); break;
        case Change::AlignCenter: f->centerAlignBtn->click(); break;
        case Change::AlignRight: f->rightAlignBtn->click(); break;
        case Change::AlignJustify: f->justifyAlignBtn->click(); break;
        }
    }

    // A size typed over the size field's text, key by key, and ended with `finish`.
    void typeSize(const QString &size, Qt::Key finish = Qt::Key_Return)
    {
        QLineEdit *field = frame()->fontSizeCombo->lineEdit();
        // Everything is selected first so that the first key replaces the old number instead of
        // being added to it.
        field->selectAll();
        QTest::keyClicks(field, size);
        QTest::keyClick(field, finish);
    }
    // The shown window with `text` on the canvas, clicked; with its first `part` characters
    // selected inside it from the keyboard after a double click, or none.
    MV_TextItem *showClickedText(const QString &text, int part)
    {
        // Focus and real mouse input need a window on the screen. Returns null when the window is
        // not exposed or when the click does not select exactly the new text, so callers verify
        // the result before using it. They also hide the window again at their end.
        app->window->show();
        if (!QTest::qWaitForWindowExposed(app->window.get()))
            return nullptr;
        QApplication::setActiveWindow(app->window.get());
        MV_TextItem *item = addText(text);
        MV_QGraphicsView *view = app->central()->currentView;
        // Off the selection box's centre handle.
        const QRectF bounds = item->sceneBoundingRect();
        // A quarter of the width from the left and half the height: still on the text, but away
        // from the middle, where the box's handle would take the click.
        const QPoint at = view->mapFromScene(QPointF(bounds.left() + bounds.width() / 4, bounds.center().y()));
        canvastest::sendMouse(view->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        // The last argument is the set of buttons still held, which is none once the left one is
        // released.
        canvastest::sendMouse(view->viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
        // The canvas selection must be this text alone; otherwise the format changes that follow
        // would reach the wrong objects.
        if (scene()->selectionList != QList<QGraphicsItem *>{item})
            return nullptr;
        if (part > 0) {
            // The double click puts the text into editing. Home then fixes the starting point
            // wherever the click put the cursor, and each Shift+Right takes in one more character:
            // 5 steps on "Hello Laser" select "Hello".
            QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::keyClick(view, Qt::Key_Home);
            for (int i = 0; i < part; ++i)
                QTest::keyClick(view, Qt::Key_Right, Qt::ShiftModifier);
        }
        return item;
    }

private slots:
    // One fixture, and with it one main window, serves all the tests. What a test does to the
    // window or its widgets can therefore be met by the next one.
    void initTestCase() { app.reset(new ToolsFixture); }
    void cleanupTestCase() { app.reset(); }
    // QTest calls it before every test and every data row, so each starts from a reset document.
    void init() { app->resetDocument(); }

    void everyWidgetFormatsTheWholeText_data()
    {
        // `block` chooses between paragraph and character properties, `property` is the
        // QTextFormat id that is read back, and `value` is what it must hold afterwards on all the
        // selected text.
        QTest::addColumn<Change>("change");
        QTest::addColumn<bool>("block");
        QTest::addColumn<int>("property");
        QTest::addColumn<QVariant>("value");
        // The values are compared as raw properties, so enums appear as numbers: 75 is QFont::Bold
        // here, 1 a single underline, and 1 and 2 are superscript and subscript.
        QTest::newRow("bold") << Change::Bold << false << int(QTextFormat::FontWeight) << QVariant(75);
        QTest::newRow("italic") << Change::Italic << false << int(QTextFormat::FontItalic) << QVariant(true);
        QTest::newRow("underline") << Change::Underline << false << int(QTextFormat::TextUnderlineStyle) << QVariant(1);
        QTest::newRow("strikeout") << Change::StrikeOut << false << int(QTextFormat::FontStrikeOut) << QVariant(true);
        QTest::newRow("overline") << Change::Overline << false << int(QTextFormat::FontOverline) << QVariant(true);
        QTest::newRow("superscript") << Change::SuperScript << false << int(QTextFormat::TextVerticalAlignment) << QVariant(1);
        QTest::newRow("subscript") << Change::SubScript << false << int(QTextFormat::TextVerticalAlignment) << QVariant(2);
        QTest::newRow("family") << Change::Family << false << int(QTextFormat::FontFamily) << QVariant("DejaVu Serif");
        QTest::newRow("size 12.5") << Change::Size << false << int(QTextFormat::FontPointSize) << QVariant(12.5);
        QTest::newRow("all upper case") << Change::AllUppercase << false << int(QTextFormat::FontCapitalization)
                                        << QVariant(int(QFont::AllUppercase));
        QTest::newRow("small caps") << Change::SmallCaps << false << int(QTextFormat::FontCapitalization)
                                    << QVariant(int(QFont::SmallCaps));
        // MixedCase is the ordinary capitalization, so this row can show an effect only because
        // the test first sets the texts to all lowercase.
        QTest::newRow("mixed case (id 5)") << Change::MixedCase << false << int(QTextFormat::FontCapitalization)
                                           << QVariant(int(QFont::MixedCase));
        // The spacing combos apply their entry's position: "2" gives 100, "100" gives 1700 and 17.
        QTest::newRow("letter spacing, second entry") << Change::LetterSpacingSecond << false
                                                      << int(QTextFormat::FontLetterSpacing) << QVariant(100.0);
        QTest::newRow("letter spacing, entry 100") << Change::LetterSpacingLast << false
                                                   << int(QTextFormat::FontLetterSpacing) << QVariant(1700.0);
        QTest::newRow("word spacing, entry 100") << Change::WordSpacingLast << false
                                                 << int(QTextFormat::FontWordSpacing) << QVariant(17.0);
        QTest::newRow("align center") << Change::AlignCenter << true << int(QTextFormat::BlockAlignment)
                                      << QVariant(int(Qt::AlignCenter));
        QTest::newRow("align right") << Change::AlignRight << true << int(QTextFormat::BlockAlignment)
                                     << QVariant(int(Qt::AlignRight));
        QTest::newRow("justify") << Change::AlignJustify << true << int(QTextFormat::BlockAlignment)
                                 << QVariant(int(Qt::AlignJustify));
    }
    void everyWidgetFormatsTheWholeText()
    {
        QFETCH(Change, change);
        QFETCH(bool, block);
        QFETCH(int, property);
        QFETCH(QVariant, value);
        // Two paragraphs in the first text show that a change reaches past the first block. The
        // third text is never selected and must come through unchanged.
        MV_TextItem *first = addText(QStringLiteral("first line\nsecond line"));
        MV_TextItem *second = addText(QStringLiteral("other"), 40);
        MV_TextItem *unselected = addText(QStringLiteral("left alone"), 80);
        // Start from values that every change alters.
        QTextCharFormat start;
        // AllLowercase is none of the three cases in the table, and 150 is neither of its letter
        // spacings, 100 and 1700. A widget that did nothing would therefore fail its row.
        start.setFontCapitalization(QFont::AllLowercase);
        start.setFontLetterSpacing(150);
        for (MV_TextItem *item : {first, second}) {
            QTextCursor all(item->textItem->document());
            all.select(QTextCursor::Document);
            all.mergeCharFormat(start);
        }
        // Both copies are taken after the starting format was merged in, so they hold the state
        // that undo has to bring back, not that of a fresh text.
        const QString untouched = unselected->textItem->document()->toHtml();
        const QString firstBefore = first->textItem->document()->toHtml();
        scene()->selectItems({first, second});
        // Read after the texts are made and selected, so that only steps pushed by the change
        // itself are counted.
        const int steps = scene()->undoStack->count();

        apply(change);

        for (MV_TextItem *item : {first, second}) {
            QTextDocument *document = item->textItem->document();
            // The helpers give an invalid variant when characters or paragraphs differ, so a
            // change that reached only part of a text fails the comparison as well.
            const QVariant got = block ? commonBlockProperty(document, property) : commonCharProperty(document, property);
            QCOMPARE(got, value);
            // The box is as wide as its longest paragraph: no paragraph wraps.
            int lines = 0;
            // Each paragraph's layout knows how many lines it was broken into. The first text has
            // 2 paragraphs and must have 2 lines; a third line would mean that the box stayed too
            // narrow for the new format.
            for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
                lines += b.layout()->lineCount();
            QCOMPARE(lines, document->blockCount());
        }
        QCOMPARE(unselected->textItem->document()->toHtml(), untouched);
        // Two objects were formatted, yet the stack may grow by one step only, so a single undo
        // takes the change back from both.
        QCOMPARE(scene()->undoStack->count(), steps + 1);
        QCOMPARE(scene()->undoStack->undoText(), QStringLiteral("Format Text"));
        scene()->undoStack->undo();
        QCOMPARE(first->textItem->document()->toHtml(), firstBefore);
        scene()->undoStack->redo();
        // Redo must bring the value back to the whole text again, which is why the same helper is
        // used as after the first change.
        QCOMPARE(block ? commonBlockProperty(first->textItem->document(), property)
                       : commonCharProperty(first->textItem->document(), property),
                 value);
    }

    // One object edited with three characters selected inside it, the other not: the selected
    // characters and the other object's whole text turn bold, as one undo step.
    void editedSelectionOrWholeTextWithUndo()
    {
        MV_TextItem *edited = addText(QStringLiteral("abcdefgh"));
        MV_TextItem *whole = addText(QStringLiteral("wxyz"), 40);
        scene()->selectItems({edited, whole});
        QTextCursor cursor = edited->textItem->textCursor();
        // The first call sets the anchor and the second moves only the position, which selects
        // characters 2 to 4, "cde". textCursor() returns a copy, so the object has this selection
        // only once setTextCursor() is called.
        cursor.setPosition(2);
        cursor.setPosition(5, QTextCursor::KeepAnchor);
        edited->textItem->setTextCursor(cursor);
        const int steps = scene()->undoStack->count();

        frame()->boldBtn->click();
        QTextDocument *a = edited->textItem->document();
        QTextDocument *b = whole->textItem->document();
        // Checks the characters on both sides of the selection too: 0, 1 and 5 to 7 must stay as
        // they were.
        for (int i = 0; i < 8; ++i)
            QCOMPARE(isBold(a, i), i >= 2 && i < 5);
        for (int i = 0; i < 4; ++i)
            QVERIFY(isBold(b, i));
        QCOMPARE(scene()->undoStack->count(), steps + 1);

        scene()->undoStack->undo();
        for (int i = 0; i < 8; ++i)
            QVERIFY(!isBold(a, i));
        for (int i = 0; i < 4; ++i)
            QVERIFY(!isBold(b, i));
        scene()->undoStack->redo();
        // One character inside the old selection, one outside it and one of the other object: redo
        // must keep to the same ranges as the first change, though nothing is selected anew.
        QVERIFY(isBold(a, 3) && !isBold(a, 6) && isBold(b, 0));

        // Unchecking bold sets normal weight on the whole text, even where only part was bold.
        scene()->clearSelection();
        scene()->selectItems({edited});
        // click() toggles the button, and the first click of this test had switched it on.
        frame()->boldBtn->click();
        for (int i = 0; i < 8; ++i)
            QVERIFY(!isBold(a, i));
    }

    // Undo never takes back what was typed after a format change.
    void undoKeepsTextTypedAfterTheChange()
    {
        MV_TextItem *item = addText(QStringLiteral("abc"));
        scene()->selectItems({item});
        frame()->italicBtn->click();
        QTextCursor cursor(item->textItem->document());
        cursor.movePosition(QTextCursor::End);
        // Inserted after the format step was made. An undo that put back a stored copy of the
        // whole document would lose "def"; the text has to keep it while the step is taken back.
        cursor.insertText(QStringLiteral("def"));
        scene()->undoStack->undo();
        QCOMPARE(item->textItem->document()->toPlainText(), QStringLiteral("abcdef"));
    }

    // Nothing applies while a size is typed; Return applies the number as one undo step. 0,
    // negative numbers, words and an empty field change nothing.
    void sizeFieldAppliesTheCompleteNumber()
    {
        MV_TextItem *item = addText(QStringLiteral("abc"));
        scene()->selectItems({item});
        QTextDocument *document = item->textItem->document();
        const QString before = document->toHtml();
        const int steps = scene()->undoStack->count();
        for (const QString &text : {QStringLiteral("0"), QStringLiteral("-3"), QStringLiteral("abc"), QStringLiteral("")}) {
            // Each input is finished with Return, so it is the value that is refused here, not an
            // unfinished entry.
            typeSize(text);
            QCOMPARE(document->toHtml(), before);
        }
        QCOMPARE(scene()->undoStack->count(), steps);

        QLineEdit *field = frame()->fontSizeCombo->lineEdit();
        field->selectAll();
        // After each key the field holds "1", "12", "12." and "12.5". Three of these are usable
        // sizes already, so a field that applied as it was typed would change the document here.
        for (const QString &key : {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("."), QStringLiteral("5")}) {
            QTest::keyClicks(field, key);
            QCOMPARE(document->toHtml(), before);
        }
        QCOMPARE(field->text(), QStringLiteral("12.5"));
        QTest::keyClick(field, Qt::Key_Return);
        // Every character must have 12.5 as its own size, and the undo that follows must restore
        // the document exactly, including the absence of such a size.
        QCOMPARE(commonCharProperty(document, QTextFormat::FontPointSize), QVariant(12.5));
        QCOMPARE(scene()->undoStack->count(), steps + 1);
        scene()->undoStack->undo();
        QCOMPARE(document->toHtml(), before);
    }

    // Typed in the shown window over a part of a text ("Hello" of "Hello Laser") or its whole
    // text, "20" applies 20 pt once the number is complete, on Return or when the field loses
    // focus: never 2 pt first, which would leave the field reading the "0" typed after. The
    // field then shows 20.
    void typedSizeAppliesWhenComplete_data()
    {
        QTest::addColumn<int>("part");
        // The key travels as an int, which QTest can store without further declaration, and is
        // turned back into a Qt::Key where it is pressed. A `part` of 0 stands for the whole text.
        QTest::addColumn<int>("finish");
        QTest::newRow("part, Return") << 5 << int(Qt::Key_Return);
        QTest::newRow("part, leaving the field") << 5 << int(Qt::Key_Tab);
        QTest::newRow("whole text, Return") << 0 << int(Qt::Key_Return);
        QTest::newRow("whole text, leaving the field") << 0 << int(Qt::Key_Tab);
    }
    void typedSizeAppliesWhenComplete()
    {
        QFETCH(int, part);
        QFETCH(int, finish);
        MV_TextItem *item = showClickedText(QStringLiteral("Hello Laser"), part);
        QVERIFY(item);
        QTextDocument *document = item->textItem->document();
        // For a `part` of 0 the expected string is empty, which proves that no characters are
        // selected inside the text and that the size should go to all of it.
        QCOMPARE(item->textItem->textCursor().selectedText(), QStringLiteral("Hello").left(part));
        const QList<double> before = pointSizes(document);
        // If a character had 20 points already, the later comparison could not tell whether the
        // typed size was applied.
        QVERIFY(!before.contains(20));
        const int steps = scene()->undoStack->count();

        QLineEdit *field = frame()->fontSizeCombo->lineEdit();
        QVERIFY(field->isVisible());
        // A real click gives the field the focus. The Tab rows depend on it, because leaving the
        // field means something only if the field had the focus before.
        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY(field->hasFocus());
        // Selects the number already shown, so that "2" replaces it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_2);
        QCOMPARE(field->text(), QStringLiteral("2"));
        // Checked between the two keys: 2 is a valid size by itself and must not reach the text
        // before the number is finished.
        QCOMPARE(pointSizes(document), before);
        QTest::keyClick(field, Qt::Key_0);
        QCOMPARE(field->text(), QStringLiteral("20"));
        QCOMPARE(pointSizes(document), before);
        QTest::keyClick(field, Qt::Key(finish));
        // Keeps a picture of the window for each row, for example typed-size-part-tab.png. No
        // check depends on it.
        app->window->grab().save(QDir(vt::testOutputDir())
                                     .filePath(QStringLiteral("typed-size-%1-%2.png")
                                                   .arg(part ? "part" : "whole")
                                                   .arg(finish == Qt::Key_Tab ? "tab" : "return")));
        // Makes sure that Tab really moved the focus, so that the size was applied by leaving the
        // field.
        if (finish == Qt::Key_Tab)
            QVERIFY(!field->hasFocus());

        // Built from the sizes before the change: with a `part` of 5, entries 0 to 4 become 20 and
        // the other 6 keep their old size; with 0 all 11 become 20.
        QList<double> expected = before;
        for (int i = 0; i < expected.size(); ++i)
            if (part == 0 || i < part)
                expected[i] = 20;
        QCOMPARE(pointSizes(document), expected);
        QCOMPARE(frame()->fontSizeCombo->currentText(), QStringLiteral("20"));
        QCOMPARE(scene()->undoStack->count(), steps + 1);
        // Leaving the field again, without a keystroke, applies nothing more.
        QTest::mouseClick(field, Qt::LeftButton);
        QTest::keyClick(field, Qt::Key_Tab);
        QCOMPARE(scene()->undoStack->count(), steps + 1);
        // The window is shared with the other tests, so it is hidden again once the checks are
        // through.
        app->window->hide();
    }

    // A size chosen from the field's list applies at once, to the part selected inside the text.
    void listedSizeAppliesAtOnce()
    {
        MV_TextItem *item = showClickedText(QStringLiteral("Hello Laser"), 5);
        QVERIFY(item);
        QTextDocument *document = item->textItem->document();
        const QList<double> before = pointSizes(document);
        MV_QComboBox *combo = frame()->fontSizeCombo;
        combo->showPopup();
        QAbstractItemView *list = combo->view();
        // The list opens in a window of its own, which has to be on the screen before a mouse
        // click can land in it.
        QVERIFY(QTest::qWaitForWindowExposed(list->window()));
        const QModelIndex twenty = list->model()->index(combo->findText(QStringLiteral("20")), 0);
        // visualRect() gives a place inside the visible area only when the row is scrolled into
        // view; the click below goes to the centre of that rectangle.
        list->scrollTo(twenty);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualRect(twenty).center());
        // Waits for the list to close instead of expecting it at once, so the sizes are read after
        // the choice has been handled.
        QTRY_VERIFY(!list->isVisible());
        for (int i = 0; i < before.size(); ++i)
            QCOMPARE(pointSizeAt(document, i), i < 5 ? 20.0 : before.at(i));
        QCOMPARE(combo->currentText(), QStringLiteral("20"));
        app->window->hide();
    }

    void nothingWithoutSelectedText()
    {
        MV_TextItem *item = addText(QStringLiteral("abc"));
        MV_DrawingItem *rect = app->addRect(QRectF(0, 0, 10, 10));
        // Something is selected, but it is not a text. The text on the same canvas must not be
        // picked up in its place.
        scene()->selectItems({rect});
        const QString before = item->textItem->document()->toHtml();
        const int steps = scene()->undoStack->count();
        // One change of each kind: a toggle button, the typed size, an alignment and a case
        // button.
        for (Change change : {Change::Bold, Change::Size, Change::AlignRight, Change::SmallCaps})
            apply(change);
        QCOMPARE(item->textItem->document()->toHtml(), before);
        QCOMPARE(scene()->undoStack->count(), steps);
    }

    // Alignment buttons are exclusive: choosing another one formats once, the button switched off
    // formats nothing; a second click on the checked case button formats again.
    void exclusiveButtonsFormatOncePerChoice()
    {
        TextPanelController *controller = app->window->controller->topPanelController->textPanelController;
        QList<QTextBlockFormat> blocks;
        QList<QTextCharFormat> chars;
        // Serves as context for both connections. The lambdas write to local lists, and the
        // controller outlives this function; when `listener` is destroyed the connections go with
        // it. It is declared after the lists, so it is destroyed before them.
        QObject listener;
        connect(controller, &TextPanelController::blockFormatChanged, &listener,
                [&blocks](const QTextBlockFormat &format) { blocks << format; });
        connect(controller, &TextPanelController::charFormatChanged, &listener,
                [&chars](const QTextCharFormat &format) { chars << format; });
        frame()->centerAlignBtn->click();
        frame()->leftAlignBtn->click();
        frame()->leftAlignBtn->click();
        // Three clicks, two formats: centre, then left. The third click finds the left button
        // checked already, and the centre button sends nothing when it is switched off.
        QCOMPARE(blocks.size(), 2);
        QVERIFY(frame()->leftAlignBtn->isChecked());
        QCOMPARE(blocks.last().alignment(), Qt::AlignLeft);
        frame()->smallCapsBtn->click();
        frame()->smallCapsBtn->click();
        // Unlike alignment, the case button formats on both clicks. The count also shows that the
        // three alignment clicks sent no character format.
        QCOMPARE(chars.size(), 2);
        QCOMPARE(chars.last().fontCapitalization(), QFont::SmallCaps);
    }

    // Selecting text shows its size in the size field, whole, and writes nothing into the text:
    // the one size all its characters share, empty when they differ.
    void sizeFieldShowsTheSelectedTextsSize_data()
    {
        // The outer list has one entry per text and the inner one an entry per character: {{16},
        // {16, 16}} makes the texts "a" and "ab", all at 16 points.
        QTest::addColumn<QList<QList<double>>>("sizes");
        QTest::addColumn<QString>("shown");
        // Each text's characters in turn get the sizes listed; 0 leaves the document's own.
        using Texts = QList<QList<double>>;
        QTest::newRow("a new text") << Texts{{0}} << "12";
        QTest::newRow("a text set to 20") << Texts{{20}} << "20";
        QTest::newRow("a text set to 100") << Texts{{100}} << "100";
        QTest::newRow("a size not in the list") << Texts{{12.5}} << "12.5";
        QTest::newRow("two texts of one size") << Texts{{16}, {16, 16}} << "16";
        QTest::newRow("two texts of different sizes") << Texts{{16}, {20}} << "";
        QTest::newRow("one text of two sizes") << Texts{{16, 20}} << "";
    }
    void sizeFieldShowsTheSelectedTextsSize()
    {
        QFETCH(QList<QList<double>>, sizes);
        QFETCH(QString, shown);
        // The window is shown so that the size field gets its real width, which is measured
        // further down.
        app->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->window.get()));
        QList<MV_PlotObject *> texts;
        for (const QList<double> &characters : sizes) {
            QString letters;
            // One letter for each size listed, starting at "a", so that index i in the list is
            // character i of the text.
            for (int i = 0; i < characters.size(); ++i)
                letters += QChar('a' + i);
            MV_TextItem *item = addText(letters, 40 * texts.size());
            QTextDocument *document = item->textItem->document();
            // A new text has the document's 12 point font.
            document->setDefaultFont(QFont(QStringLiteral("DejaVu Sans"), 12));
            for (int i = 0; i < characters.size(); ++i) {
                // These characters get no size of their own, which tests that the field falls back
                // to the document's font and shows 12.
                if (characters.at(i) <= 0)
                    continue;
                QTextCursor cursor(document);
                cursor.setPosition(i);
                cursor.setPosition(i + 1, QTextCursor::KeepAnchor);
                QTextCharFormat size;
                size.setFontPointSize(characters.at(i));
                cursor.mergeCharFormat(size);
            }
            texts << item;
        }
        QStringList before;
        // Taken before the selection, because selecting is the action that must not write. The
        // cast holds since only text items were put into the list.
        for (MV_PlotObject *text : texts)
            before << static_cast<MV_TextItem *>(text)->textItem->document()->toHtml();
        const int steps = scene()->undoStack->count();

        scene()->selectItems(texts);

        QCOMPARE(frame()->fontSizeCombo->currentText(), shown);
        QLineEdit *field = frame()->fontSizeCombo->lineEdit();
        // The whole number fits in the field, between its two-pixel margins.
        for (const QString &size : {shown, QStringLiteral("12.5"), QStringLiteral("100")})
            QVERIFY2(field->fontMetrics().horizontalAdvance(size) + 4 <= field->width(),
                     qPrintable(QStringLiteral("%1 in %2 pixels").arg(size).arg(field->width())));
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(static_cast<MV_TextItem *>(texts.at(i))->textItem->document()->toHtml(), before.at(i));
        QCOMPARE(scene()->undoStack->count(), steps);
        app->window->hide();
    }

    // A document opened later shows its selected text's size too.
    void sizeFieldFollowsEveryDocument()
    {
        PromptRecorder prompts;
        // Queued in advance for the question that comes when the changed document is closed at the
        // end.
        prompts.answers << QMessageBox::Discard;
        app->central()->addNewDocument(QString());
        // Goes to the new document, which is now the current one, so the field must be following a
        // scene that did not exist when the window was made.
        MV_TextItem *item = addText(QStringLiteral("abc"));
        QTextCursor all(item->textItem->document());
        all.select(QTextCursor::Document);
        QTextCharFormat size;
        size.setFontPointSize(25);
        all.mergeCharFormat(size);
        scene()->selectItems({item});
        QCOMPARE(frame()->fontSizeCombo->currentText(), QStringLiteral("25"));
        // Closes the extra document by the signal the tab bar sends for a close request, leaving
        // the one tab that the fixture had.
        emit app->tabs()->tabCloseRequested(app->tabs()->currentIndex());
        QCOMPARE(app->tabs()->count(), 1);
    }

    // The selection box and the W and H fields follow the text's new size at once, also when the
    // change is undone or redone.
    void selectionBoxFollowsEveryFormatChange_data()
    {
        // Only changes that alter the size of a short one-line text are listed, since the test
        // demands that the size differs afterwards.
        QTest::addColumn<Change>("change");
        QTest::newRow("size") << Change::Size;
        QTest::newRow("bold") << Change::Bold;
        QTest::newRow("family") << Change::Family;
        QTest::newRow("letter spacing") << Change::LetterSpacingLast;
        QTest::newRow("superscript") << Change::SuperScript;
    }
    void selectionBoxFollowsEveryFormatChange()
    {
        QFETCH(Change, change);
        MV_TextItem *item = addText(QStringLiteral("Format me"));
        scene()->selectItems({item});
        TransformToolsGroupBox *fields =
            app->window->centralWidget->centralWindow->selectionPropertyWidget->transformTools;
        // Compares the box with the text to within rounding error and the fields with the text's
        // size at two decimals, so a width of 45.678 must read "45.68". A check that fails inside
        // the lambda returns from the lambda only: the failure is recorded and the test goes on
        // with its next step.
        auto follows = [&](const char *step) {
            const QRectF text = item->sceneBoundingRect();
            const QRectF box = scene()->selectionBox->sceneBoundingRect();
            QVERIFY2(qAbs(box.width() - text.width()) < 1e-6 && qAbs(box.height() - text.height()) < 1e-6,
                     qPrintable(QStringLiteral("%1: box %2 x %3, text %4 x %5")
                                    .arg(step).arg(box.width()).arg(box.height()).arg(text.width()).arg(text.height())));
            QCOMPARE(fields->widthEdit->text(), QString::number(text.width(), 'f', 2));
            QCOMPARE(fields->heightEdit->text(), QString::number(text.height(), 'f', 2));
        };
        const QSizeF start = item->sceneBoundingRect().size();

        apply(change);
        // Without a real change of size, a box that never moved would pass as well.
        QVERIFY(item->sceneBoundingRect().size() != start);
        follows("after the change");
        scene()->undoStack->undo();
        // Undo must give back the exact starting size, and the box and fields must follow it down
        // again without the selection being renewed.
        QCOMPARE(item->sceneBoundingRect().size(), start);
        follows("after undo");
        scene()->undoStack->redo();
        follows("after redo");
    }

    // Nothing connects it; called, it shows the format at the cursor without formatting anything.
    void cursorFormatShowsInTheWidgets()
    {
        MV_TextItem *item = addText(QStringLiteral("abc"));
        QTextCursor cursor(item->textItem->document());
        cursor.select(QTextCursor::Document);
        QTextCharFormat style;
        style.setFontWeight(QFont::Bold);
        style.setFontItalic(true);
        cursor.mergeCharFormat(style);
        QTextBlockFormat centre;
        centre.setAlignment(Qt::AlignCenter);
        cursor.mergeBlockFormat(centre);
        // The text is selected before the copy is taken. If updating the buttons sent format
        // changes as a click does, they would reach this text and show up in the HTML or the undo
        // count.
        scene()->selectItems({item});
        const QString before = item->textItem->document()->toHtml();
        const int steps = scene()->undoStack->count();
        // Moving without KeepAnchor drops the selection and leaves a plain cursor between "b" and
        // "c", where the format is bold, italic and centred.
        cursor.setPosition(2);
        app->window->controller->topPanelController->textPanelController->onCursorPositionChanged(cursor);
        QVERIFY(frame()->boldBtn->isChecked());
        QVERIFY(frame()->italicBtn->isChecked());
        QVERIFY(!frame()->underlineBtn->isChecked());
        QVERIFY(frame()->centerAlignBtn->isChecked());
        QVERIFY(!frame()->leftAlignBtn->isChecked());
        QCOMPARE(item->textItem->document()->toHtml(), before);
        QCOMPARE(scene()->undoStack->count(), steps);
    }

    // Letter spacing chosen on the text page stays on the text whichever way the user takes it:
    // saved and opened again, copied and pasted, grouped with a drawing (the text stays as it
    // is: Group takes vector objects only), and copied by Un-Group (the text itself, and a text
    // in a group inside the group ungrouped).
    void letterSpacingGoesEveryWay_data()
    {
        QTest::addColumn<QString>("way");
        // The row's name is also its data: the test compares it with the same words to choose its
        // branch, so a name changed here must be changed there too.
        for (const char *way : {"save and open", "copy and paste", "group", "ungroup the text",
                                "ungroup a group holding it in a group"})
            QTest::newRow(way) << QString::fromLatin1(way);
    }
    void letterSpacingGoesEveryWay()
    {
        QFETCH(QString, way);
        PromptRecorder prompts;
        MV_TextItem *text = addText(QStringLiteral("Hello World"));
        scene()->selectItems({text});
        // The entry's position sets the spacing, so index 3 gives 300 percent.
        frame()->letterSpacingCombo->setCurrentIndex(3);
        const QStringList spaced = textspacing::characterFormats(text->textItem->document());
        // Makes sure that the spacing was really applied; otherwise the comparison at the end
        // could pass with two unspaced texts.
        QVERIFY2(spaced.first().contains(QLatin1String("letter percent 300")), qPrintable(spaced.first()));
        scene()->clearSelectedItems();
        // The text objects of a scene other than `text`, wherever they are.
        auto otherTexts = [text](MV_QGraphicsScene *in) {
            QList<MV_TextItem *> found;
            for (QGraphicsItem *item : in->items())
                if (item->type() == ItemType::Text && item != text)
                    found << static_cast<MV_TextItem *>(item);
            return found;
        };

        MV_TextItem *result = nullptr;
        if (way == QLatin1String("save and open")) {
            const QString path = QDir(app->dir()).filePath(QStringLiteral("spaced.vtd"));
            // One answer for each of the two file dialogs, Save As and then Open, both naming the
            // same file. They are queued before either dialog can appear.
            prompts.fileAnswers << QStringList{path} << QStringList{path};
            app->menu()->saveAsAction->trigger();
            QVERIFY(QFile::exists(path));
            // Closed (it is saved: nothing is asked) and opened again from the file.
            emit app->tabs()->tabCloseRequested(app->tabs()->currentIndex());
            app->menu()->openAction->trigger();
            // Opening may still be running when trigger() returns, so the scene is read only after
            // it has finished.
            QTRY_VERIFY(!app->central()->isOpening());
            const QList<MV_TextItem *> read = otherTexts(scene());
            QCOMPARE(read.size(), 1);
            result = read.first();
        } else if (way == QLatin1String("copy and paste")) {
            scene()->selectItems({text});
            app->menu()->copyAction->trigger();
            app->menu()->pasteAction->trigger();
            // After pasting, the selection must be the new object alone, which is how the copy is
            // found. The cast gives null for an object of another type, and the next check catches
            // that or the original itself.
            QCOMPARE(scene()->selectionList.size(), 1);
            result = qgraphicsitem_cast<MV_TextItem *>(scene()->selectionList.first());
            QVERIFY(result && result != text);
        } else if (way == QLatin1String("group")) {
            MV_DrawingItem *drawing = app->addRect(QRectF(0, 40, 10, 10));
            scene()->selectItems({text, drawing});
            app->window->contextMenu->groupAction->trigger();
            // The drawing disappearing from view is the sign that grouping has been done. Only
            // then does it mean something that the text is still visible and has no parent.
            QTRY_VERIFY(!drawing->isVisible());
            QVERIFY(text->isVisible() && !text->parentItem());
            result = text;
        } else {
            MV_PlotObject *ungrouped = text;
            if (way == QLatin1String("ungroup a group holding it in a group")) {
                // The text leaves the scene before it becomes a member of the inner group. Only
                // the outer group is added, and it brings in the inner one and the text as its
                // descendants.
                scene()->removePlotObjects({text});
                auto *inner = new MV_GroupItem({text}, QStringLiteral("Inner"), QTransform());
                auto *outer = new MV_GroupItem({inner}, QStringLiteral("Outer"), QTransform());
                scene()->addPlotObject(outer);
                ungrouped = outer;
            }
            scene()->selectItems({ungrouped});
            app->window->contextMenu->unGroupAction->trigger();
            // Un-Group hides its source and puts copies in its place, so the test waits for both:
            // the source hidden, and exactly one text that is not the original.
            QTRY_VERIFY(!ungrouped->isVisible());
            QTRY_COMPARE(otherTexts(scene()).size(), 1);
            result = otherTexts(scene()).first();
        }
        QVERIFY(result);
        QCOMPARE(result->textItem->toPlainText(), QStringLiteral("Hello World"));
        // Compares the formats along the whole text with those recorded at the start, so spacing
        // lost on a part of it fails too.
        QCOMPARE(textspacing::characterFormats(result->textItem->document()), spaced);
        // None of the ways may have raised a message. value(0) gives a default entry for an empty
        // list, so the failure text can be built even when there is nothing to report.
        QVERIFY2(prompts.messages.isEmpty(), qPrintable(prompts.messages.value(0).text));
    }
};

// Enters the class in the test registry. The .moc file included after it is needed because a class
// with Q_OBJECT is defined in this .cpp file and not in a header.
VT_REGISTER_TEST(TestTextFormat);
#include "tst_textformat.moc"
