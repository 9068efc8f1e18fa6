#include "widgets/editfield.h"

#include <QComboBox>
#include <QLineEdit>
#include <QList>

namespace {

// Every field watched (GUI thread only).
QList<EditField *> &watchedFields()
{
    static QList<EditField *> fields;
    return fields;
}

} // namespace

EditField::EditField(QLineEdit *edit, Target target)
    : QObject(edit)
    , m_edit(edit)
    , m_target(target)
{
    watchedFields().append(this);
    connect(edit, &QLineEdit::textEdited, this, [this] { m_typed = true; });
    // Return or leaving the field settles it; text set by the program is no edit of the user's.
    connect(edit, &QLineEdit::editingFinished, this, [this] { m_typed = false; });
    connect(edit, &QLineEdit::textChanged, this, [this] {
        if (m_edit && !m_edit->isModified())
            m_typed = false;
    });
}

EditField::~EditField()
{
    watchedFields().removeOne(this);
}

EditField *EditField::watch(QLineEdit *edit, Target target)
{
    if (!edit)
        return nullptr;
    if (EditField *watcher = of(edit))
        return watcher;
    return new EditField(edit, target);
}

EditField *EditField::watch(QComboBox *combo, Target target)
{
    return combo ? watch(combo->lineEdit(), target) : nullptr;
}

EditField *EditField::of(QLineEdit *edit)
{
    return edit ? edit->findChild<EditField *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool EditField::isPending() const
{
    return m_edit && m_typed;
}

bool EditField::settle()
{
    if (!isPending())
        return true;
    // What Return does: a text the field's validator does not take stays as it is, taken by
    // nothing; any other is confirmed (an editable combo takes it as Return makes it do).
    if (!m_edit->hasAcceptableInput())
        return false;
    const QPointer<QLineEdit> edit = m_edit;
    emit edit->returnPressed();
    if (edit)
        emit edit->editingFinished();
    return true;
}

void EditField::settleAll(Targets targets)
{
    // Settling one field may set the text of another (a width with its height) or remove one.
    const QList<EditField *> fields = watchedFields();
    for (EditField *field : fields) {
        if (watchedFields().contains(field) && targets.testFlag(field->m_target) && field->isPending())
            field->settle();
    }
}

void EditField::settleEdits()
{
    settleAll(Targets(Document | Configuration));
}
