#include "model/documenthistory.h"

#include <algorithm>
#include <utility>

DocumentHistory::DocumentHistory(QObject *parent) : QUndoStack(parent)
{
    connect(this, &QUndoStack::indexChanged, this, &DocumentHistory::indexMoved);
}

DocumentHistory::~DocumentHistory()
{
    // QUndoStack's destructor clears the stack, which tells of the new index: no longer to this.
    disconnect(this, &QUndoStack::indexChanged, this, &DocumentHistory::indexMoved);
}

void DocumentHistory::markChanged()
{
    ++m_changes;
    resetClean();
    m_earlierSteps = count();
    m_lastEarlierStep = m_earlierSteps > 0 ? command(m_earlierSteps - 1) : nullptr;
}

void DocumentHistory::indexMoved(int index)
{
    ++m_changes;
    const int from = std::exchange(m_index, index);
    if (m_earlierSteps == 0)
        return;
    // A step pushed at `from` dropped the steps above it: those of the earlier ones among them
    // are gone. (The new step is made before the old ones go, so it never has their address.)
    if (m_earlierSteps > count() || command(m_earlierSteps - 1) != m_lastEarlierStep) {
        m_earlierSteps = std::min({m_earlierSteps, from, count()});
        m_lastEarlierStep = m_earlierSteps > 0 ? command(m_earlierSteps - 1) : nullptr;
    }
    // Moving from `from` to `index` undid or redid the steps between them (none for a push,
    // which starts at `from`, above the earlier steps that are left).
    if (std::min(from, index) < m_earlierSteps)
        resetClean();
}
