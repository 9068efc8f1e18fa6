#pragma once
// A field whose typed text is an edit once the field is settled: Return, Tab or a click
// elsewhere settle it, and only then does its owner take the value. Until then what the user
// typed, and sees in the field, is an edit not yet made: whatever reads the fields, or ends
// what they edit, settles them first (a click on a button, a shortcut or a window's close
// button does not take the focus from the field, so the field is not left).
#include <QFlags>
#include <QObject>
#include <QPointer>

class QComboBox;
class QLineEdit;

class EditField : public QObject
{
    Q_OBJECT
public:
    // What a field's value edits.
    enum Target {
        Document = 0x1,       // the objects of the current document
        Configuration = 0x2,  // a configuration page, stored by its Apply
        Machine = 0x4,        // what is sent to the machine (the jog pad, the laser test)
    };
    Q_DECLARE_FLAGS(Targets, Target)

    // Watches a line edit, or an editable combo through its line edit, whose owner takes its
    // value on Return or when it is left (editingFinished). The watcher is a child of the line
    // edit; a field watched already keeps its watcher.
    static EditField *watch(QLineEdit *edit, Target target);
    static EditField *watch(QComboBox *combo, Target target);
    // The watcher of a field, or null.
    static EditField *of(QLineEdit *edit);

    // Whether text was typed into the field and not yet settled.
    virtual bool isPending() const;
    // Settles the field as Return would: false when its text was not taken.
    virtual bool settle();

    // Settles every field of these targets with text typed and not yet settled.
    static void settleAll(Targets targets = Targets(Document | Configuration | Machine));
    // Before a document, the configuration or the program closes, or another document comes in
    // front: the edits of documents and of the configuration count, so that the question of
    // closing sees them. Nothing is sent to the machine on the way.
    static void settleEdits();

    Target target() const { return m_target; }

protected:
    EditField(QLineEdit *edit, Target target);
    ~EditField() override;

    QPointer<QLineEdit> m_edit;

private:
    Target m_target;
    // Typed since the field was last settled or set by the program.
    bool m_typed = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(EditField::Targets)
