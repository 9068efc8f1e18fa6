#pragma once
// Keeps a typed field within its range of the table of ranges (model/laserranges.h). What the
// user types counts when the field is left (Return, Tab, a click elsewhere) or an entry of its
// list is picked: a number within the range (and on its step) is taken as typed; a number
// outside goes to the nearer end on the step, shown in the field; any other text (empty,
// letters, "nan", "inf") gives way to the value the field had. Only then does the field report
// its value, so that what it shows is exactly what is used. Text set by the program is taken as
// it is. Until the field is left, what was typed is pending (see EditField).
#include "model/laserranges.h"
#include "widgets/editfield.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <functional>

class RangeField : public EditField
{
    Q_OBJECT
public:
    using RangeFunction = std::function<laserranges::Range()>;
    using Format = std::function<QString(double)>;

    // Watches a line edit whose value edits `target`; an editable combo is watched through its
    // line edit, its list's entries counting as typed (they are checked too). The watcher is a
    // child of the field.
    static RangeField *attach(QLineEdit *edit, Target target, RangeFunction range, Format format = Format());
    static RangeField *attach(QComboBox *combo, Target target, RangeFunction range, Format format = Format());
    // The watcher of a field, or null.
    static RangeField *of(QLineEdit *edit);
    static RangeField *of(QComboBox *combo);

    // Settles the field as if the user had left it: false when its text was refused. Does
    // nothing when nothing was typed since the program last set its text.
    bool settle() override;
    // Whether the text was typed and not yet settled.
    bool isPending() const override;

    laserranges::Range range() const { return m_range(); }
    QLineEdit *lineEdit() const { return m_edit; }

signals:
    // The user's value, as the field now shows it.
    void accepted(const QString &text);
    // The user's text was no number: the field shows its former value again.
    void refused(const QString &typed);

private:
    RangeField(QLineEdit *edit, Target target, RangeFunction range, Format format);
    bool settle(bool picked);
    void showText(const QString &text);

    QPointer<QComboBox> m_combo;
    RangeFunction m_range;
    Format m_format;
    // The text the program last set, or the last value settled: what a refused text gives way to.
    QString m_kept;
};
