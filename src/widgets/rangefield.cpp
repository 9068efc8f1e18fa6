#include "widgets/rangefield.h"

#include <QComboBox>
#include <QLineEdit>

RangeField::RangeField(QLineEdit *edit, Target target, RangeFunction range, Format format)
    : EditField(edit, target)
    , m_range(std::move(range))
    , m_format(std::move(format))
    , m_kept(edit->text())
{
    // Text the program sets is kept as it is; text the user types waits for the field to be left.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_edit && !m_edit->isModified())
            m_kept = text;
    });
    connect(edit, &QLineEdit::editingFinished, this, [this] { settle(false); });
}

RangeField *RangeField::attach(QLineEdit *edit, Target target, RangeFunction range, Format format)
{
    if (!edit)
        return nullptr;
    // A validator would keep a text outside its range from being finished at all.
    edit->setValidator(nullptr);
    return new RangeField(edit, target, std::move(range), std::move(format));
}

RangeField *RangeField::attach(QComboBox *combo, Target target, RangeFunction range, Format format)
{
    if (!combo || !combo->lineEdit())
        return nullptr;
    // Return must not add what was typed to the list.
    combo->setInsertPolicy(QComboBox::NoInsert);
    RangeField *field = attach(combo->lineEdit(), target, std::move(range), std::move(format));
    field->m_combo = combo;
    connect(combo, QOverload<int>::of(&QComboBox::activated), field, [field] { field->settle(true); });
    return field;
}

RangeField *RangeField::of(QLineEdit *edit)
{
    return edit ? edit->findChild<RangeField *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

RangeField *RangeField::of(QComboBox *combo)
{
    return combo ? of(combo->lineEdit()) : nullptr;
}

bool RangeField::isPending() const
{
    return m_edit && m_edit->isModified();
}

bool RangeField::settle()
{
    return settle(false);
}

void RangeField::showText(const QString &text)
{
    if (m_combo)
        m_combo->setEditText(text);
    else
        m_edit->setText(text);
    m_edit->setModified(false);
    m_kept = text;
}

bool RangeField::settle(bool picked)
{
    if (!m_edit || (!picked && !m_edit->isModified()))
        return true;
    const QString typed = m_edit->text();
    double value = 0;
    if (!laserranges::readNumber(typed, value)) {
        showText(m_kept);
        emit refused(typed);
        return false;
    }
    const laserranges::Range range = m_range();
    // A value within the range stays as typed ("10.00" is 10); any other shows where it went.
    QString shown = typed;
    if (range.holds(value)) {
        m_edit->setModified(false);
        m_kept = typed;
    } else {
        const double brought = range.bring(value);
        shown = m_format ? m_format(brought) : range.text(brought);
        showText(shown);
    }
    emit accepted(shown);
    return true;
}
