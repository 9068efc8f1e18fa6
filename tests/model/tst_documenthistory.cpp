// Whether a document still matches its file, with edits that are undo steps and edits that are not.
#include "testregistry.h"

#include "model/documenthistory.h"
#include "model/mv_drawingitem.h"
#include "model/mv_qgraphicsscene.h"

#include <QRandomGenerator>
#include <QTest>
#include <memory>

namespace {

// A step that sets the document, one number here, as an object's transform is set: undone, it
// puts back the number it found when it was made.
class SetCommand : public QUndoCommand
{
public:
    // The number to go back to is read here and not in redo(), so a command has to be made after
    // the changes it should keep. Making one leaves the document as it is.
    SetCommand(int *document, int to) : m_document(document), m_from(*document), m_to(to) {}
    void redo() override { *m_document = m_to; }
    void undo() override { *m_document = m_from; }

private:
    int *m_document;
    int m_from;
    int m_to;
};

// Runs the operations on a history of a one-number document: "push" (an undo step), "macro"
// (one inside a macro), "edit" (a change outside the history, marked), "save", "undo", "redo".
struct Session
{
    DocumentHistory history;
    int document = 0;
    int saved = 0;
    // Only counts up, so each push, macro and edit writes a number the session has not held
    // before, and document and saved are equal only when the content is the same.
    int next = 1;

    void run(const QString &operation)
    {
        if (operation == QLatin1String("push")) {
            history.push(new SetCommand(&document, next++));
        } else if (operation == QLatin1String("macro")) {
            history.beginMacro(QStringLiteral("macro"));
            history.push(new SetCommand(&document, next++));
            history.endMacro();
        } else if (operation == QLatin1String("edit")) {
            // Written past the history: steps made earlier still hold the number they found before
            // this edit, so undoing one of them loses it.
            document = next++;
            history.markChanged();
        } else if (operation == QLatin1String("save")) {
            saved = document;
            history.setClean();
        } else if (operation == QLatin1String("undo")) {
            history.undo();
        } else if (operation == QLatin1String("redo")) {
            history.redo();
        } else {
            // QFAIL returns from run() alone, so the loop that called it goes on with the next
            // operation in a test already marked as failed.
            QFAIL(qPrintable(QStringLiteral("unknown operation ") + operation));
        }
    }
};

} // namespace

class TestDocumentHistory : public QObject
{
    Q_OBJECT
private slots:
    void cleanState_data()
    {
        QTest::addColumn<QString>("operations");
        QTest::addColumn<bool>("clean");
        QTest::newRow("steps undone back to the save") << "push save push undo" << true;
        QTest::newRow("an edit") << "push save edit" << false;
        QTest::newRow("an edit, then saved") << "push edit save" << true;
        // Saved at 1, pushed to 2, edited to 3, and undo puts back 1. The number matches the save
        // again, yet the history is still expected to report a change.
        QTest::newRow("an edit, then undo back to the save") << "push save push edit undo" << false;
        QTest::newRow("an edit, then undo and redo back to the save") << "save push edit undo redo" << false;
        // The edit is saved as 2, undo gives 0 and redo gives 1: the same step as at the save, but
        // without the edit.
        QTest::newRow("saved after an edit, an earlier step undone and redone") << "push edit save undo redo" << false;
        QTest::newRow("saved after an edit, a later step undone") << "push edit save push undo" << true;
        QTest::newRow("saved after an edit, a later macro undone") << "push edit save macro undo" << true;
        // The second step found 1 when it was made. The edit saves 3, redo writes 2 and undo puts
        // back 1, not 3.
        QTest::newRow("an undone step redone over an edit, saved, undone again")
            << "push push undo edit save redo undo" << false;
        // The replacing step is made after the edit, so it finds the saved 3, writes 4, and its
        // undo returns to 3.
        QTest::newRow("a new step replacing undone ones, after an edit and a save")
            << "push push undo edit save push undo" << true;
    }
    void cleanState()
    {
        QFETCH(QString, operations);
        QFETCH(bool, clean);
        Session session;
        for (const QString &operation : operations.split(QLatin1Char(' ')))
            session.run(operation);
        QCOMPARE(session.history.isClean(), clean);
        // Checked for clean rows only, as a row expected to be changed may still end on the saved
        // number.
        if (clean)
            QCOMPARE(session.document, session.saved);
    }

    // Whatever the user does, a document that looks saved is what was saved.
    void cleanOnlyWhenSaved()
    {
        const QStringList operations{"push", "macro", "edit", "save", "undo", "undo", "redo", "redo"};
        // The fixed seed repeats the same sequences on every run, so a failure can be reproduced.
        QRandomGenerator random(68);
        for (int run = 0; run < 300; ++run) {
            Session session;
            QStringList done;
            for (int i = 0; i < 40; ++i) {
                done << operations.at(random.bounded(operations.size()));
                session.run(done.last());
                if (session.history.isClean() && session.document != session.saved)
                    QFAIL(qPrintable(QStringLiteral("looks saved, is not, after: ") + done.join(QLatin1Char(' '))));
            }
        }
    }

    void itemsOutsideADocumentMarkNothing()
    {
        MV_QGraphicsScene scene(QRectF(0, 0, 100, 100));
        auto *inScene = new MV_DrawingItem(QPainterPath(), QStringLiteral("in"), QTransform(), 0, nullptr);
        std::unique_ptr<MV_DrawingItem> outside(
            new MV_DrawingItem(QPainterPath(), QStringLiteral("out"), QTransform(), 0, nullptr));
        scene.addItem(inScene);
        // Both calls come before the one for inScene, since after that the stack is no longer
        // clean and could not show that these left it alone.
        MV_QGraphicsScene::markChanged(outside.get());
        MV_QGraphicsScene::markChanged(nullptr);
        QVERIFY(scene.undoStack->isClean());
        MV_QGraphicsScene::markChanged(inScene);
        QVERIFY(!scene.undoStack->isClean());
    }
};

VT_REGISTER_TEST(TestDocumentHistory);
#include "tst_documenthistory.moc"
