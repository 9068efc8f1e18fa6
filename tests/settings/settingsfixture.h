#pragma once
// The whole main window in a scratch working folder (the central controller's fixture), with the
// laser settings panel at hand; the program-wide default record is put back after each test.
#include "../controller/tst_controllerfixture.h"

#include "app/mainwindowcontroller.h"
#include "controller/centralwindowcontroller.h"
#include "model/mv_drawingitem.h"
#include "settings/presets.h"
#include "settings/settingspanelcontroller.h"
#include "settings/settingsscrollarea.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qpushbutton.h"

#include <QFile>
#include <QLineEdit>
#include <QTest>

class SettingsFixture : public ControllerFixture
{
public:
    SettingsFixture()
        : builtIn(defaultPlotProperties)
        , builtInValues(*defaultPlotProperties)
    {
    }
    ~SettingsFixture()
    {
        window.reset();
        defaultPlotProperties = builtIn;
        *builtIn = builtInValues;
    }

    // A new main window in the same folder, which reads the preset folder again.
    void restart()
    {
        window.reset();
        window.reset(new MainWindow());
    }

    MV_QGraphicsScene *scene() const { return central()->currentScene; }
    SettingsPanelController *panel() const { return central()->settingsPanelController; }
    PropertiesGroupBox *box() const { return panel()->propertiesGroupBox; }
    InfillPropertiesGroupBox *infill() const { return panel()->infillPropertiesGroupBox; }
    OutlinePropertiesGroupBox *outline() const { return panel()->outlinePropertiesGroupBox; }
    PropertiesFileGroupBox *presetsRow() const { return panel()->propertiesFileGroupBox; }
    MV_QComboBox *presetCombo() const { return presetsRow()->propertiesFileCombo; }

    // Exactly these objects selected.
    void select(const QList<MV_PlotObject *> &objects) const
    {
        scene()->clearSelection();
        scene()->selectItems(objects);
    }

    // A field edited the way a user types: the text cleared, then one keystroke per character.
    static void type(QComboBox *combo, const QString &text)
    {
        combo->lineEdit()->selectAll();
        QTest::keyClick(combo->lineEdit(), Qt::Key_Backspace);
        QTest::keyClicks(combo->lineEdit(), text);
    }
    // Typed, then Return: the value counts (brought into the field's range).
    static void enter(QComboBox *combo, const QString &text)
    {
        type(combo, text);
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    }

    // The preset typed into the presets combo, then saved with its button.
    void savePreset(const QString &name) const
    {
        presetCombo()->setCurrentText(name);
        presetsRow()->savePlotPropertiesBtn->click();
    }

    QString presetPath(const QString &name) const { return QDir(presets::folderPath()).filePath(name + ".vtp"); }

    static QByteArray fileBytes(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    PlotPropertiesPtr builtIn;
    PlotProperties builtInValues;
};
