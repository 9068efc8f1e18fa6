#pragma once
// Controllers of the image, dithering, vector and text tool frames. Each keeps the top panel
// controller (its way to the main window controller and the current document), the frame that
// it drives and the main window.
#include "tools/imagedithercontroller.h"
#include "tools/imagepanelcontroller.h"
#include "tools/vectorpanelcontroller.h"

#include <QFont>
#include <QList>
#include <QObject>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <functional>

class MV_QGraphicsScene;
class MV_QGraphicsTextItem;
class MV_TextItem;
class QAbstractButton;
class MainWindow;
class TextToolsTopFrame;
class TopPanelController;

class TextPanelController : public QObject
{
    Q_OBJECT
public:
    TextPanelController(TopPanelController *parent, TextToolsTopFrame *frame, MainWindow *mainWindow);

    TopPanelController *topPanelController = nullptr;
    TextToolsTopFrame *textToolsTopFrame = nullptr;
    MainWindow *mainWindow = nullptr;

    void connectWidgets();

signals:
    void blockFormatChanged(QTextBlockFormat format);
    void charFormatChanged(QTextCharFormat format);

public slots:
    // Shows the format at the cursor in the widgets; nothing connects it.
    void onCursorPositionChanged(QTextCursor cursor);
    // Merge the format into each selected text object: into the text selected inside it, or
    // into its whole text; one undo step for all of them.
    void updateBlockFormat_InCurrentDocumentScene(QTextBlockFormat format);
    void updateCharFormat_InCurrentDocumentScene(QTextCharFormat format);
    // One "Text Outline" group of all selected text objects, added with undo and selected once
    // its outline is made on the thread pool.
    void addTextPathItemToCurrentDocumentScene();
    // One image object of each selected text object, named by its text, added with undo.
    void addTextImageItemToCurrentDocumentScene();

private slots:
    QFont::Capitalization mapButtonIndexToCapitalization(int capsIndex);
    void onCurrentFontChanged(QString family);
    void onFontSizeChanged(QString fontSize);
    void onCapitalizationChanged(QAbstractButton *capsIndex);
    void onBoldChanged(bool checked);
    void onItalicChanged(bool checked);
    void onUnderlineChanged(bool checked);
    void onStrikeOutChanged(bool checked);
    void onOverlineChanged(bool checked);
    void onSuperScriptChanged(bool checked);
    void onSubScriptChanged(bool checked);
    void letterSpacingSliderFn(int currentValue);
    void wordSpacingSliderFn(int currentValue);
    void onAlignLeft(bool checked);
    void onAlignCenter(bool checked);
    void onAlignRight(bool checked);
    void onAlignJustify(bool checked);
    // The size field shows the font size of the selected text objects (of the text selected
    // inside an object, else of its whole text): empty when their characters differ, unchanged
    // without selected text or when it already reads that size.
    void showSelectedTextSize();
    // Follows the selection of the document that has become current.
    void followCurrentDocument();

private:
    MV_QGraphicsScene *currentScene() const;
    // The text objects of the current document's selection list, in its order.
    QList<MV_TextItem *> selectedTextItems() const;
    void applyFormat(const std::function<void(MV_QGraphicsTextItem *)> &merge, bool sizeChange);
    // Emits a character format that carries the one property.
    void emitCharProperty(int property, const QVariant &value);
};
