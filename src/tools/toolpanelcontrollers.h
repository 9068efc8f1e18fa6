#pragma once
// Controllers of the image, dithering, vector and text tool frames. Each keeps the top panel
// controller (its way to the main window controller and the current document), the frame that
// it drives and the main window.
#include <QFont>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <functional>

#include "tools/vectorpanelcontroller.h"

class ImageToolsTopFrame;
class MV_QGraphicsTextItem;
class MV_TextItem;
class QAbstractButton;
class MV_PlotObject;
class MV_QGraphicsScene;
class QGraphicsItem;
class QMessageBox;
class MainWindow;
class TextToolsTopFrame;
class TopPanelController;

class ImagePanelController : public QObject
{
    Q_OBJECT
public:
    ImagePanelController(TopPanelController *parent, ImageToolsTopFrame *frame, MainWindow *mainWindow);

    TopPanelController *topPanelController = nullptr;
    ImageToolsTopFrame *imageToolsTopFrame = nullptr;
    MainWindow *mainWindow = nullptr;
    // The small box shown while objects are ungrouped; null when none is shown.
    QMessageBox *processingMessage = nullptr;

    // The scene of the current document, or null.
    MV_QGraphicsScene *currentScene() const;

public slots:
    void performImageAction();
    void addImageTraceItems();
    void performGroupAction();
    void performUnGroupAction();
    void showProcessingMessage(QString message);
    void hideProcessingMessage();
    void unGroupProcess(QList<QGraphicsItem *> items);
    void handleUnGroupResult(QList<MV_PlotObject *> unGroupedItems);
    void batchAddPlotObjects(MV_QGraphicsScene *scene, QList<MV_PlotObject *> items, int startIndex);

private:
    void buildGroupItem(QMessageBox *waitBox, QPointer<MV_QGraphicsScene> scene,
                        QList<QPointer<MV_PlotObject>> collected);
    // Ungroup sources whose hiding waits for their copies (the copying thread still reads
    // them), and their scene, by copying thread.
    struct PendingUnGroup
    {
        QPointer<MV_QGraphicsScene> scene;
        QList<QPointer<MV_PlotObject>> sources;
    };
    QHash<QObject *, PendingUnGroup> pendingUnGroups;
    PendingUnGroup nextUnGroup;
};

class ImageDitherPanelController : public QObject
{
    Q_OBJECT
public:
    ImageDitherPanelController(TopPanelController *parent, ImageToolsTopFrame *frame,
                               MainWindow *mainWindow);

    TopPanelController *topPanelController = nullptr;
    ImageToolsTopFrame *imageToolsTopFrame = nullptr;
    MainWindow *mainWindow = nullptr;
public slots:
    void performDitheringAction();
};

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

private:
    MV_QGraphicsScene *currentScene() const;
    // The text objects of the current document's selection list, in its order.
    QList<MV_TextItem *> selectedTextItems() const;
    void applyFormat(const std::function<void(MV_QGraphicsTextItem *)> &merge, bool sizeChange);
    // Emits a character format that carries the one property.
    void emitCharProperty(int property, const QVariant &value);
};
