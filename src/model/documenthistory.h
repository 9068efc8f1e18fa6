#pragma once
// A document's undo stack, which also tells whether the document still matches its file: the
// stack's clean state is the state last saved (Save calls setClean).
//
// Some edits are no undo step: a typed rotation, the eye, the lock, a rename or a new order in
// the layers tree, an image tool. markChanged() records each: the document no longer matches
// its file until it is saved again, whatever undo and redo do meanwhile. And since the steps
// that were in the history at such an edit were made without it, undoing or redoing one of
// them may give a state that no step leads back to: once one of those steps is undone or redone,
// the document is taken as changed until its next save, even back where it was saved.
#include <QUndoStack>

class DocumentHistory : public QUndoStack
{
    Q_OBJECT
public:
    explicit DocumentHistory(QObject *parent = nullptr);
    ~DocumentHistory() override;

    // The document changed outside its undo history.
    void markChanged();
    // Grows with every change of the document: a step pushed, undone or redone, markChanged.
    quint64 changes() const { return m_changes; }

private:
    void indexMoved(int index);

    // The first steps of the history, made before the last change outside it.
    int m_earlierSteps = 0;
    // The last of them, to see whether a new step has taken its place (a step pushed after an
    // undo drops those undone). Only compared, never followed.
    const QUndoCommand *m_lastEarlierStep = nullptr;
    int m_index = 0;
    quint64 m_changes = 0;
};
