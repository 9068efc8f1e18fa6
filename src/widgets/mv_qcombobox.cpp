/*
 * Builds a combo box from its arguments in an order that counts: items go in before an index is
 * chosen, and the box is made editable before anything is set on its line edit.
 */
#include "widgets/mv_qcombobox.h"

#include <QCompleter>
#include <QLineEdit>
#include <QValidator>

MV_QComboBox::MV_QComboBox(const QString &toolTip, const QString &objectName,
                           const QStringList &items, QWidget *parent, int minimumWidth,
                           int maximumWidth, int fixedHeight, int currentIndex, bool editable,
                           bool enabled, QValidator *validator)
    : QComboBox(parent)
{
    if (!toolTip.isEmpty()) {
        setToolTip(toolTip);
        setStatusTip(toolTip);
    }
    if (!objectName.isEmpty())
        setObjectName(objectName);
    insertItems(count(), items);
    // The first item put into an empty box becomes current by itself, so 0 needs no call.
    if (currentIndex != 0)
        setCurrentIndex(currentIndex);
    if (fixedHeight != 0)
        setFixedHeight(fixedHeight);
    if (minimumWidth != 0)
        setMinimumWidth(minimumWidth);
    if (maximumWidth != 0)
        setMaximumWidth(maximumWidth);
    setEditable(editable);
    setEnabled(enabled);
    // The completer and validator live on the line edit, which only an editable box has.
    if (isEditable()) {
        // This completer has no model and so offers nothing; it takes the place of the one Qt
        // gives an editable box, which completes from the items.
        auto *completer = new QCompleter(this);
        setCompleter(completer);
        if (validator)
            setValidator(validator);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    if (QLineEdit *edit = lineEdit())
        edit->setAlignment(Qt::AlignRight);
}
