// Edits that are no undo step are kept or asked about like any other: in a shown window, a saved
// document is opened, edited through the window's own widgets and actions, and its tab closed.
// The question comes; Discard leaves the file as it was, Save writes the edit; quitting with
// the edit unsaved asks as well.
#include "canvas/mv_cropbox.h"
#include "canvas/mv_selectionpropertywidget.h"
#include "leftpanel/graphicstreewidget.h"
#include "model/documentloader.h"
#include "model/mv_imageitem.h"
#include "model/mv_textitem.h"
#include "model/mv_treeitem.h"
#include "openlanding.h"
#include "promptrecorder.h"
#include "tabclosebutton.h"
#include "testregistry.h"
#include "tools/imagemenu.h"
#include "tools/imagetoolstopframe.h"
#include "tools/toppanel.h"
#include "tools/vectormenu.h"
#include "tools/vectortoolstopframe.h"
#include "tst_controllerfixture.h"
#include "widgets/mv_qaction.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/mv_qslider.h"
#include "widgets/mv_qtoolbutton.h"
#include "xpointer.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCursor>
#include <QDrag>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QUndoStack>

namespace {

// addRect gives a path of five elements, one move and four lines; the corner radius check counts
// on that number.
QPainterPath rectPath(qreal x, qreal y, qreal w, qreal h)
{
    QPainterPath path;
    path.addRect(x, y, w, h);
    return path;
}

// Builds an item that belongs to no scene yet; the caller has to add it to one. The shape kind
// marks the rectangle and the line whose radius and angle are edited later.
MV_DrawingItem *drawing(const QPainterPath &path, const QString &name, int mode, int shapeKind = 0)
{
    auto *item = new MV_DrawingItem(path, name, QTransform(), 0);
    item->setPlotMode(mode);
    item->shapeKind = shapeKind;
    return item;
}

// White with a black block; the displayed picture has part of the block erased, and a white
// border that Trim takes away.
MV_ImageItem *picture()
{
    QImage source(40, 30, QImage::Format_Grayscale8);
    source.fill(255);
    // The block covers x 10 to 29 and y 8 to 21 of the 40 by 30 picture. The temporary painter
    // ends with the statement, so the image is free to use on the next line.
    QPainter(&source).fillRect(10, 8, 20, 14, Qt::black);
    QTransform place = QTransform::fromTranslate(10, 40);
    // Scaling applies before the translation: pixel (x, y) lands at (10 + x/2, 40 + y/2), so the
    // picture spans (10, 40) to (30, 55) in the scene.
    place.scale(0.5, 0.5);
    auto *image = new MV_ImageItem(source, QStringLiteral("Picture"), place);
    // Whitens x 12 to 17 and y 10 to 15 in the displayed image only. Pixel (14, 12) is therefore
    // white on display and black in the source, which is how a restore is recognised.
    QPainter(&image->currentImage).fillRect(12, 10, 6, 6, Qt::white);
    image->showImage(image->currentImage);
    return image;
}

// Takes image pixels, not scene coordinates, and gives 0 for black up to 255 for white.
int grey(const MV_ImageItem *image, int x, int y)
{
    return qGray(image->currentImage.pixel(x, y));
}

// Delivers the event at once through sendEvent and leaves the real pointer where it is. `button`
// is the one that changed, so a move passes NoButton, while `buttons` are those held after the
// event, so a release passes none.
void sendMouse(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &event);
}

} // namespace

// Runs each named edit through three helpers that share its name: makeEdit performs it, showsEdit
// recognises it in the current document, and closeAnswering closes the tab and checks the
// question. The first init builds a document and keeps its bytes in `original`; tests write these
// bytes to a file of their own and open that, so no edit reaches another test's starting point.
class TestUnsavedEdits : public QObject
{
    Q_OBJECT
    std::unique_ptr<ControllerFixture> app;
    // Has to be alive whenever a question or file dialog may come up, so cleanup destroys the
    // window first.
    std::unique_ptr<PromptRecorder> prompts;
    // The document every edit starts from, as saved.
    QByteArray original;
    // Square, Hidden, Locked, Picture, Rounded, Line, Label and Spare. settle waits for this
    // number of rows, so an object added to saveOriginal must be counted here.
    const int objectCount = 8;

    CentralWindowController *central() const { return app->central(); }
    MV_QGraphicsScene *scene() const { return central()->currentScene; }
    MV_QGraphicsView *view() const { return central()->currentView; }
    MainMenu *menu() const { return app->menu(); }
    GraphicsTreeWidget *tree() const { return scene()->layersTree; }
    QString path(const QString &name) const { return QDir(app->dir()).filePath(name); }
    TopPanel *topPanel() const { return app->window->centralWidget->topPanel; }
    VectorToolsTopFrame *vectorTools() const { return topPanel()->stackedToolsWidget->vectorToolsTopFrame; }
    ImageToolsTopFrame *imageTools() const { return topPanel()->stackedToolsWidget->imageToolsTopFrame; }
    TransformToolsGroupBox *transformTools() const
    {
        return app->tabs()->selectionPropertyWidget->transformTools;
    }

    // Searches the top rows of the layers tree by name, skipping rows without an object. The first
    // match wins, and null means that no row has the name, as for Square after the rename.
    MV_PlotObject *object(const QString &name) const
    {
        for (int i = 0; i < tree()->topLevelItemCount(); ++i) {
            MV_PlotObject *object = static_cast<MV_TreeItem *>(tree()->topLevelItem(i))->plotObject;
            if (object && object->name == name)
                return object;
        }
        return nullptr;
    }
    MV_ImageItem *image() const { return static_cast<MV_ImageItem *>(object(QStringLiteral("Picture"))); }
    QString rowName(int row) const
    {
        return static_cast<MV_TreeItem *>(tree()->topLevelItem(row))->plotObject->name;
    }
    // In viewport coordinates. The object must exist, since its row is used without a check.
    QRect rowRect(const QString &name) const { return tree()->visualItemRect(object(name)->treeItem); }

    // A click on the row of the object, `d` pixels from its left edge (on the name, by default).
    void clickRow(const QString &name, int d = 80)
    {
        const QRect rect = rowRect(name);
        // The click goes to the viewport, which receives the mouse events of an item view. An
        // offset of 210 hits the visibility toggle of the row and 230 the lock.
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rect.left() + d, rect.center().y()));
    }

    // Until the file asked for is read and shown, as a user waits for it (Save refuses a document
    // still being read), and every worker has ended.
    void settle()
    {
        QVERIFY(openlanding::waitForOpenDocuments(central()));
        QVERIFY(central()->currentDocument);
        // A finished worker may still have results queued for the main thread, so the row count
        // below is polled while events are handled.
        QThreadPool::globalInstance()->waitForDone();
        QTRY_COMPARE(tree()->topLevelItemCount(), objectCount);
        QTest::qWait(50);
    }

    void openFile(const QString &file)
    {
        // Queued before the action, because the dialog asks for its answer while trigger is still
        // running.
        prompts->fileAnswers << QStringList{file};
        menu()->openAction->trigger();
        settle();
        QCOMPARE(central()->currentDocument->filePath, file);
    }

    void closeCurrentTab()
    {
        QAbstractButton *close = tabCloseButton(app->tabs(), app->tabs()->currentIndex());
        QVERIFY(close);
        close->click();
        QTest::qWait(50);
    }

    bool isOpen(const QString &file) const
    {
        // Compares the path as text, so callers have to pass the same string the file was opened
        // or saved with.
        for (const Document *document : central()->documents) {
            if (document->filePath == file)
                return true;
        }
        return false;
    }

    // Closes the tab of `file` with the answer given to the question, which must come.
    void closeAnswering(const QString &file, QMessageBox::StandardButton answer)
    {
        // Only the difference counts, since the recorder keeps the messages of the whole test. The
        // file must be in the current tab, as that is the one closed.
        const int asked = prompts->messages.size();
        prompts->answers << answer;
        closeCurrentTab();
        QCOMPARE(prompts->messages.size(), asked + 1);
        QCOMPARE(prompts->messages.last().icon, QMessageBox::Question);
        QVERIFY(prompts->messages.last().text.contains(QFileInfo(file).fileName()));
        QVERIFY(!isOpen(file));
    }

    // The row dragged below the last one, with the X server's pointer.
    void dragRowToTheBottom(const QString &name, XPointer &pointer)
    {
        QWidget *viewport = tree()->viewport();
        const QRect last = tree()->visualItemRect(tree()->topLevelItem(tree()->topLevelItemCount() - 1));
        const QPoint from = viewport->mapToGlobal(QPoint(rowRect(name).left() + 80, rowRect(name).center().y()));
        // The drop point lies 5 pixels above the bottom edge of the last row, measured before the
        // drag starts.
        const QPoint to = viewport->mapToGlobal(QPoint(100, last.bottom() - 5));
        pointer.moveTo(from);
        QTest::qWait(50);
        pointer.button(true);
        // Waits until the press has reached the tree; movement sent earlier might not start a drag
        // of this row.
        QTRY_VERIFY(object(name)->treeItem->isSelected());
        // The steps run from a timer because the drag has an event loop of its own until the drop.
        // The callback tells that the drag has begun by the QDrag object, which is a child of its
        // source.
        const std::unique_ptr<QTimer> steps =
            pointer.dragOnTo(from, to, [this] { return tree()->findChild<QDrag *>() != nullptr; });
        QTRY_COMPARE(rowName(objectCount - 1), name);
        // The timer must have finished before its owner goes out of scope, or the last steps would
        // be cut off.
        QTRY_VERIFY(!steps->isActive());
    }

    // Drags the bottom right corner of the crop frame to the middle of the picture.
    void shrinkCropFrame()
    {
        MV_CropBox *frame = scene()->cropBox;
        QVERIFY(frame);
        const QPointF corner = frame->handleList.at(MV_SelectionHandle::BottomRight)->scenePos();
        const QPointF middle = image()->sceneBoundingRect().center();
        QWidget *canvas = view()->viewport();
        sendMouse(canvas, QEvent::MouseButtonPress, view()->mapFromScene(corner), Qt::LeftButton, Qt::LeftButton);
        // Four moves at 1/4, 1/2, 3/4 and the whole way. The divisor is 4.0 because integer
        // division would give 0 for the first three.
        for (int i = 1; i <= 4; ++i)
            sendMouse(canvas, QEvent::MouseMove, view()->mapFromScene(corner + (middle - corner) * (i / 4.0)),
                      Qt::NoButton, Qt::LeftButton);
        sendMouse(canvas, QEvent::MouseButtonRelease, view()->mapFromScene(middle), Qt::LeftButton, Qt::NoButton);
        // Dragging the corner to the centre leaves about half the width; the limit of three
        // quarters allows for handle size and rounding to pixels.
        QVERIFY(frame->sceneBoundingRect().width() < image()->sceneBoundingRect().width() * 0.75);
    }

    // A value typed into a combo's field and taken with Return. (The combo then shows what the
    // selected shapes have, which is nothing for a corner radius of a shape read from a file.)
    static void typeIntoCombo(QComboBox *combo, const QString &value)
    {
        QVERIFY(combo->isVisible());
        QLineEdit *field = combo->lineEdit();
        QVERIFY(field);
        QTest::mouseClick(field, Qt::LeftButton);
        // Selects the old value so that the typed one replaces it; without this the keys would be
        // added to it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, value);
        QTest::keyClick(field, Qt::Key_Return);
    }

    // The edit, made through the window's widgets and actions.
    void makeEdit(const QString &edit)
    {
        const QString square = QStringLiteral("Square");
        if (edit == "typed rotation") {
            clickRow(square);
            QLineEdit *field = transformTools()->rotationEdit;
            // The field appears once the selection has reached the property panel, so it is
            // awaited before the click.
            QTRY_VERIFY(field->isVisible());
            QTest::mouseClick(field, Qt::LeftButton);
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(field, QStringLiteral("30"));
            QTest::keyClick(field, Qt::Key_Return);
        } else if (edit == "Reset Transform") {
            clickRow(square);
            QTRY_VERIFY(transformTools()->resetTransformBtn->isVisible());
            QTest::mouseClick(transformTools()->resetTransformBtn, Qt::LeftButton);
        } else if (edit == "hide") {
            clickRow(square);
            // The first click selects the row, the second hits its visibility toggle.
            clickRow(square, 210);
        } else if (edit == "show") {
            clickRow(QStringLiteral("Hidden"), 210);
        } else if (edit == "lock") {
            clickRow(square);
            clickRow(square, 230);
        } else if (edit == "unlock") {
            clickRow(QStringLiteral("Locked"), 230);
        } else if (edit == "rename") {
            clickRow(square);
            const QRect rect = rowRect(square);
            QTest::mouseDClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(rect.left() + 80, rect.center().y()));
            // An item view places its editor in the viewport, so that is where the line edit is
            // looked for.
            auto *editor = tree()->viewport()->findChild<QLineEdit *>();
            QVERIFY(editor);
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, QStringLiteral("Renamed"));
            QTest::keyClick(editor, Qt::Key_Return);
            QTRY_VERIFY(object(QStringLiteral("Renamed")));
        } else if (edit == "reorder") {
            clickRow(square);
            XPointer pointer;
            dragRowToTheBottom(square, pointer);
        } else if (edit == "sort by plot mode") {
            clickRow(square);
            QTRY_VERIFY(vectorTools()->vectorSortBtn->isVisible());
            QTest::mouseClick(vectorTools()->vectorSortBtn, Qt::LeftButton);
        } else if (edit == "fill mode") {
            clickRow(square);
            QTRY_VERIFY(vectorTools()->fillRadioBtn->isVisible());
            QTest::mouseClick(vectorTools()->fillRadioBtn, Qt::LeftButton);
        } else if (edit == "vector Restore") {
            clickRow(square);
            menu()->vectorMenu->vectorRestoreAction->trigger();
        } else if (edit == "corner radius") {
            clickRow(QStringLiteral("Rounded"));
            typeIntoCombo(vectorTools()->rectRadiusCombo, QStringLiteral("5"));
        } else if (edit == "line angle") {
            clickRow(QStringLiteral("Line"));
            typeIntoCombo(vectorTools()->lineAngleCombo, QStringLiteral("45"));
        } else if (edit == "typing into a text") {
            clickRow(QStringLiteral("Label"));
            // Beside the frame's centre handle.
            const QRectF r = object(QStringLiteral("Label"))->sceneBoundingRect();
            // A quarter of the width in from the left, at mid height: for a frame 40 wide that is
            // 10 from its left edge.
            const QPoint inside = view()->mapFromScene(QPointF(r.left() + r.width() / 4, r.center().y()));
            QTest::mouseDClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, inside);
            auto *text = static_cast<MV_TextItem *>(object(QStringLiteral("Label")));
            QCOMPARE(text->textItem->textInteractionFlags(), Qt::TextEditorInteraction);
            // The keys go to the view, which passes them to the scene's focused item, here the
            // text being edited.
            view()->setFocus();
            QTest::keyClicks(view(), QStringLiteral("!"));
        } else {
            // The image actions, on the picture.
            clickRow(QStringLiteral("Picture"));
            ImageMenu *images = menu()->imageMenu;
            if (edit == "adjustments") {
                QTest::mouseClick(imageTools()->imageAdjustmentsBtn, Qt::LeftButton);
                ImageEffectsGroupBox *box = imageTools()->imageEffectsGroupBox;
                QTRY_VERIFY(box->isVisible());
                box->brightSlider->setFocus();
                // The slider is moved by keys, and its value is checked before OK so that the
                // dialog does not apply an unchanged picture.
                for (int i = 0; i < 6; ++i)
                    QTest::keyClick(box->brightSlider, Qt::Key_PageUp);
                QVERIFY(box->brightSlider->value() > 0);
                QTest::mouseClick(box->okBtn, Qt::LeftButton);
                QTRY_VERIFY(!box->isVisible());
            } else if (edit == "invert") {
                images->imageInvertAction->trigger();
            } else if (edit == "trim") {
                images->imageTrimAction->trigger();
            } else if (edit == "restore") {
                images->imageRestoreAction->trigger();
            } else if (edit == "crop" || edit == "erase") {
                // Both tools work with two clicks on the same button: the first puts up the frame,
                // the second applies it. Crop shrinks the frame in between; erase uses it as it
                // comes.
                MV_QToolButton *button = edit == "crop" ? imageTools()->imageCropBtn : imageTools()->imageEraseBtn;
                QTest::mouseClick(button, Qt::LeftButton);
                if (edit == "crop")
                    shrinkCropFrame();
                QTest::mouseClick(button, Qt::LeftButton);
                // The frame is gone once the second click has applied the tool.
                QVERIFY(!scene()->cropBox);
            } else {
                QFAIL(qPrintable(QStringLiteral("no edit ") + edit));
            }
        }
        QTest::qWait(50);
    }

    // Whether the current document shows the edit.
    bool showsEdit(const QString &edit) const
    {
        // Null after a rename, so that branch tests the pointer first; the other branches that use
        // it need the Square to be there.
        MV_PlotObject *square = object(QStringLiteral("Square"));
        if (edit == "typed rotation")
            return qAbs(MV_SelectionPropertyWidget::rotationAngle(square->sceneTransform()) - 30) < 1e-6;
        // Square is saved with a translation of (30, 10), so an identity transform can only come
        // from the edit.
        if (edit == "Reset Transform" || edit == "vector Restore")
            return square->transform().isIdentity();
        if (edit == "hide")
            return !square->isVisible();
        if (edit == "show")
            return object(QStringLiteral("Hidden"))->isVisible();
        // A locked object is one that can no longer be selected; there is no separate flag to
        // read.
        if (edit == "lock")
            return !(square->flags() & QGraphicsItem::ItemIsSelectable);
        if (edit == "unlock")
            return object(QStringLiteral("Locked"))->flags() & QGraphicsItem::ItemIsSelectable;
        if (edit == "rename")
            return !square && object(QStringLiteral("Renamed"));
        if (edit == "reorder")
            return rowName(objectCount - 1) == QLatin1String("Square");
        // Square is the first row in the saved document and has outline mode, so any other name in
        // row 0 shows that sorting moved it.
        if (edit == "sort by plot mode")
            return rowName(0) != QLatin1String("Square");
        if (edit == "fill mode")
            return square->plotMode == PlotFill;
        // A plain rectangle has 5 elements; rounded corners need more.
        if (edit == "corner radius")
            return object(QStringLiteral("Rounded"))->path().elementCount() > 5;
        if (edit == "line angle") {
            const QPainterPath line = object(QStringLiteral("Line"))->path();
            // The saved line runs from (40, 100) to (70, 100), so its ends differ by 0 in height
            // until it is turned.
            return qAbs(line.pointAtPercent(1).y() - line.pointAtPercent(0).y()) > 1;
        }
        if (edit == "typing into a text")
            return static_cast<MV_TextItem *>(object(QStringLiteral("Label")))->textItem->toPlainText().contains('!');
        // Pixel (20, 18) lies in the black block outside the erased patch, so it reads 0 until the
        // picture is made brighter.
        if (edit == "adjustments")
            return grey(image(), 20, 18) > 0;
        // The corner pixel is white in the saved picture, so it turns from 255 to 0.
        if (edit == "invert")
            return grey(image(), 0, 0) == 0;
        if (edit == "trim" || edit == "crop")
            return image()->currentImage.size() != QSize(40, 30);
        if (edit == "erase")
            return grey(image(), 20, 18) == 255;
        // Lies in the patch that was whitened on display only; black here means that the source
        // picture is back.
        if (edit == "restore")
            return grey(image(), 14, 12) == 0;
        return false;
    }

    // The document every edit starts from, saved through the window.
    void saveOriginal()
    {
        menu()->newPlotAction->trigger();
        MV_QGraphicsScene *s = scene();
        MV_DrawingItem *square = drawing(rectPath(0, 0, 20, 20), QStringLiteral("Square"), PlotOutline);
        square->setTransform(QTransform::fromTranslate(30, 10));
        MV_DrawingItem *hidden = drawing(rectPath(60, 0, 10, 10), QStringLiteral("Hidden"), PlotFill);
        MV_DrawingItem *locked = drawing(rectPath(80, 0, 10, 10), QStringLiteral("Locked"), PlotFill);
        s->addItems({square, hidden, locked, picture(),
                     drawing(rectPath(0, 70, 30, 20), QStringLiteral("Rounded"), PlotOutline,
                             MV_DrawingItem::RectangleShape)},
                    false);
        QPainterPath line(QPointF(40, 100));
        line.lineTo(70, 100);
        s->addPlotObject(drawing(line, QStringLiteral("Line"), PlotOutline, MV_DrawingItem::LineShape));
        s->addPlotObject(new MV_TextItem(QStringLiteral("Hello"), QStringLiteral("Label"), QTransform::fromTranslate(60, 60)));
        s->addPlotObject(drawing(rectPath(100, 60, 10, 10), QStringLiteral("Spare"), PlotFill));
        // Hiding goes through the scene, and so comes after the object has been added to it. The
        // lock is set on the item itself.
        s->hideItem(hidden);
        locked->setFlag(QGraphicsItem::ItemIsSelectable, false);
        QCOMPARE(tree()->topLevelItemCount(), objectCount);
        const QString file = path(QStringLiteral("original.vtd"));
        prompts->fileAnswers << QStringList{file};
        menu()->saveAsAction->trigger();
        // Kept in memory, since the fixture and its directory belong to a single test while this
        // object lives through all of them.
        original = ControllerFixture::contentOf(file);
        QVERIFY(!original.isEmpty());
        // No answer is queued, as the document has just been saved.
        closeCurrentTab();
        QVERIFY(!isOpen(file));
    }

    void writeOriginal(const QString &file) const
    {
        // Truncating matters where the file already holds a longer, edited document; leftover
        // bytes would otherwise follow the original ones.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(out.write(original), qint64(original.size()));
    }

private slots:
    void init()
    {
        app.reset(new ControllerFixture);
        prompts.reset(new PromptRecorder);
        app->window->resize(1600, 1000);
        // The window has to be shown, because the edits click on widgets and check isVisible.
        app->window->show();
        QVERIFY(QTest::qWaitForWindowExposed(app->window.get()));
        // Parks the real pointer in the corner, as the reorder row moves it and would leave it
        // over the window.
        QCursor::setPos(0, 0);
        // True only until the document has been built, so later tests skip the work.
        if (original.isEmpty())
            saveOriginal();
    }

    void cleanup()
    {
        // A test may end with an edited document still open, as the quit step does. The spare
        // answers cover the questions that closing the window may raise.
        for (int i = 0; i < 20; ++i)
            prompts->answers << QMessageBox::Discard;
        app.reset();
        prompts.reset();
    }

    void editIsKeptOrAsked_data()
    {
        QTest::addColumn<QString>("edit");
        // The string is the row's name, the key for makeEdit and showsEdit, and the base of the
        // file name. A new edit needs a branch in both functions as well.
        for (const char *edit :
             {"typed rotation", "Reset Transform", "hide", "show", "lock", "unlock", "rename", "reorder",
              "sort by plot mode", "fill mode", "vector Restore", "corner radius", "line angle", "typing into a text",
              "adjustments", "invert", "trim", "crop", "erase", "restore"})
            QTest::newRow(edit) << QString::fromLatin1(edit);
    }
    void editIsKeptOrAsked()
    {
        QFETCH(QString, edit);
        if (edit == "reorder" && !XPointer().ready())
            QSKIP("No X test extension to move the pointer with");
        // "Reset Transform" becomes Reset_Transform.vtd.
        const QString file = path(QString(edit).replace(' ', '_') + QStringLiteral(".vtd"));
        writeOriginal(file);

        // Discard: the file stays as it was.
        openFile(file);
        // Shows that the check can tell the difference; if it held before the edit, the one after
        // it would prove nothing.
        QVERIFY(!showsEdit(edit));
        makeEdit(edit);
        QVERIFY(showsEdit(edit));
        closeAnswering(file, QMessageBox::Discard);
        QCOMPARE(ControllerFixture::contentOf(file), original);
        // Reopening shows that the discarded edit is gone from the document that is read as well
        // as from the file.
        openFile(file);
        QVERIFY(!showsEdit(edit));

        // Save: the file holds the edit, and the document read from it has nothing to ask about.
        makeEdit(edit);
        closeAnswering(file, QMessageBox::Save);
        QVERIFY(ControllerFixture::contentOf(file) != original);
        openFile(file);
        QVERIFY(showsEdit(edit));
        // Also the base for the quit step below: the close that follows must add nothing, and
        // quitting exactly one question.
        const int asked = prompts->messages.size();
        closeCurrentTab();
        QCOMPARE(prompts->messages.size(), asked);
        QVERIFY(!isOpen(file));

        // Quitting asks too; Cancel keeps the program and the edit.
        writeOriginal(file);
        openFile(file);
        makeEdit(edit);
        // Cancel makes the window refuse to close, so the document can still be examined
        // afterwards.
        prompts->answers << QMessageBox::Cancel;
        app->window->close();
        QCOMPARE(prompts->messages.size(), asked + 1);
        QCOMPARE(prompts->messages.last().icon, QMessageBox::Question);
        QVERIFY(app->window->isVisible());
        QVERIFY(isOpen(file));
        QVERIFY(showsEdit(edit));
    }

    // Undo back to where the document was saved does not hide an edit that is no undo step.
    void undoBackToTheSavedStepStillAsks()
    {
        const QString file = path(QStringLiteral("undone.vtd"));
        writeOriginal(file);
        openFile(file);
        const QString square = QStringLiteral("Square");
        clickRow(square);
        QTRY_VERIFY(transformTools()->zeroPosBtn->isVisible());
        // The move to the origin is an undo step, from (30, 10) to (0, 0); the hide that follows
        // is not one.
        QTest::mouseClick(transformTools()->zeroPosBtn, Qt::LeftButton);
        QCOMPARE(object(square)->sceneBoundingRect().topLeft(), QPointF(0, 0));
        clickRow(square, 210);
        QVERIFY(!object(square)->isVisible());
        // Takes back the move, not the hide, though the hide came later.
        menu()->undoAction->trigger();
        // The stack is back where it was when the file was read, so going by the stack alone there
        // would be nothing to ask about.
        QVERIFY(scene()->undoStack->index() == 0);
        QCOMPARE(object(square)->sceneBoundingRect().topLeft(), QPointF(30, 10));

        closeAnswering(file, QMessageBox::Save);
        openFile(file);
        // The file must hold the hide without the undone move: Square is invisible, yet back at
        // (30, 10).
        QVERIFY(!object(square)->isVisible());
        QCOMPARE(object(square)->sceneBoundingRect().topLeft(), QPointF(30, 10));
    }

    // Looking at a document, selecting and zooming, changes nothing to ask about.
    void lookingIsNoEdit()
    {
        const QString file = path(QStringLiteral("looked.vtd"));
        writeOriginal(file);
        openFile(file);
        for (const char *name : {"Square", "Picture", "Rounded", "Line", "Label", "Spare"})
            clickRow(QString::fromLatin1(name));
        // Enters the label with a double click but types nothing, so its text stays as it was
        // read.
        QTest::mouseDClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                           view()->mapFromScene(object(QStringLiteral("Label"))->sceneBoundingRect().center()));
        view()->zoomToFit();
        // Selecting another object ends whatever the double click began before the tab is closed.
        clickRow(QStringLiteral("Spare"));
        const int asked = prompts->messages.size();
        closeCurrentTab();
        QCOMPARE(prompts->messages.size(), asked);
        QVERIFY(!isOpen(file));
        // Closing without a question must not have written anything either.
        QCOMPARE(ControllerFixture::contentOf(file), original);
    }
};

VT_REGISTER_TEST(TestUnsavedEdits);
#include "tst_controller_unsavededits.moc"
