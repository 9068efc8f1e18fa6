// The laser settings widgets: how fields show and read values, mixed values, expanding a group.
#include "model/laserranges.h"
#include "settings/presets.h"
#include "settings/settingsscrollarea.h"
#include "testregistry.h"
#include "widgets/mv_qcheckbox.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qpushbutton.h"
#include "widgets/titlegroupbox.h"

#include <QDir>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace settingsfields;

// Checks the laser settings fields from plain functions up to live widgets: values become field
// text, field text becomes numbers, and a record put into the group boxes is read back from them.
// The tests that look at widgets share one panel, built by initTestCase inside a temporary working
// directory, so the fields and toggles one test leaves behind are what the next one finds. The
// data-driven tests call free functions and do not touch the panel.
class TestSettingsFields : public QObject
{
    Q_OBJECT
    QTemporaryDir workDir;
    // The working directory belongs to the whole process, so the earlier one is kept for
    // cleanupTestCase to restore.
    QString oldDir;
    std::unique_ptr<SettingsScrollArea> panel;

    // These shortcuts dereference panel, so they work only between initTestCase and
    // cleanupTestCase.
    PropertiesGroupBox *box() const { return panel->propertiesGroupBox; }
    InfillPropertiesGroupBox *infill() const { return box()->infillPropertiesGroupBox; }
    OutlinePropertiesGroupBox *outline() const { return box()->outlinePropertiesGroupBox; }

private slots:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
        oldDir = QDir::currentPath();
        QDir::setCurrent(workDir.path());
        // Built after the directory change, so that a relative path used while the panel is
        // constructed resolves inside workDir.
        panel.reset(new SettingsScrollArea);
        // A child widget reports isVisible() only while its ancestors are shown, so the row checks
        // in titleTogglesExpandTheirGroups need the panel on screen.
        panel->show();
    }
    void cleanupTestCase()
    {
        // Destroyed while workDir is still current, so relative paths used during teardown resolve
        // there too.
        panel.reset();
        QDir::setCurrent(oldDir);
        QLoggingCategory::setFilterRules(QString());
    }

    void valuesShowAs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole speed") << "double" << 500.0 << "500";
        QTest::newRow("fraction") << "double" << 0.3 << "0.3";
        // Six significant digits are kept, counted across the decimal point: 123.4567 becomes
        // 123.457.
        QTest::newRow("six digits") << "double" << 123.4567 << "123.457";
        QTest::newRow("below a million") << "double" << 999999.0 << "999999";
        // The blank range starts at exactly 1e6, and the 1e8 of the mixed rows falls into it.
        QTest::newRow("a million") << "double" << 1e6 << "";
        QTest::newRow("mixed double") << "double" << 1e8 << "";
        // Offsets have two fixed decimals, so 0.3 gains a trailing zero here but not in the double
        // row above.
        QTest::newRow("offset") << "offset" << 0.3 << "0.30";
        QTest::newRow("negative offset") << "offset" << -0.5 << "-0.50";
        QTest::newRow("mixed offset") << "offset" << 1e8 << "";
        QTest::newRow("integer") << "integer" << 999999.0 << "999999";
        QTest::newRow("integer above") << "integer" << 1000000.0 << "";
        QTest::newRow("mixed integer") << "integer" << 100000000.0 << "";
        // An integer below zero shows blank, while a negative offset keeps its sign and is shown.
        QTest::newRow("negative integer") << "integer" << -1.0 << "";
    }
    void valuesShowAs()
    {
        QFETCH(QString, kind);
        QFETCH(double, value);
        QFETCH(QString, text);
        // Any kind other than "double" and "offset" goes to integerText. The column is a double
        // for all three kinds; the integer rows are whole numbers that fit qint32, so the cast
        // loses nothing.
        const QString shown = kind == "double" ? doubleText(value)
                              : kind == "offset" ? revOffsetText(value)
                                                 : integerText(qint32(value));
        QCOMPARE(shown, text);
    }

    // What the fields take for a number: the C locale's, blanks around it ignored; any other text
    // is no number (and never reads as 0).
    void textsReadAs_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::addColumn<double>("value");
        QTest::newRow("number") << "600" << true << 600.0;
        QTest::newRow("blanks around") << " 2.5 " << true << 2.5;
        QTest::newRow("negative") << "-5" << true << -5.0;
        // Reading has no display limit: 1e11 is accepted, although doubleText would show it blank.
        QTest::newRow("exponent") << "1e11" << true << 1e11;
        // Rows that are refused carry 0.0 because textsReadAs starts its output variable at 0 and
        // compares it after the failed read as well.
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("letters") << "abc" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("inf") << "inf" << false << 0.0;
        QTest::newRow("decimal comma") << "1,5" << false << 0.0;
    }
    void textsReadAs()
    {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QFETCH(double, value);
        double read = 0;
        QCOMPARE(laserranges::readNumber(text, read), number);
        QCOMPARE(read, value);
    }

    // A multi-selection whose records differ in some fields: those show empty, the others show
    // the common value, and reading back keeps the caller's value for the empty ones.
    void mixedFieldsShowEmptyAndReadBackTheGivenValue()
    {
        // Fields not assigned here keep the defaults of PlotProperties, which is where the 300 for
        // travel speed and the 0.30 for the offset come from.
        PlotProperties merged;
        merged.name = QStringLiteral("Wood");
        merged.infill.EngravingSpeed = MixedDoubleMarker;
        merged.infill.DPI = MixedIntMarker;
        // A check box has no empty text, so a mixed switch has its own marker and appears as the
        // partially checked state.
        merged.infill.EndToEnd = MixedCheckStateMarker;
        merged.infill.DrawPatternIndex = MixedIntMarker;
        merged.outline.NoOfPass = MixedIntMarker;
        merged.outline.CuttingSpeed = 45;
        box()->setPlotProperties(&merged);

        QCOMPARE(box()->propertiesFileGroupBox->propertiesFileCombo->currentText(), QStringLiteral("Wood"));
        QCOMPARE(infill()->engravingSpeedCombo->currentText(), QString());
        QCOMPARE(infill()->dpiCombo->currentText(), QString());
        QCOMPARE(infill()->travelSpeedCombo->currentText(), QStringLiteral("300"));
        QCOMPARE(infill()->revOffsetCombo->currentText(), QStringLiteral("0.30"));
        QCOMPARE(infill()->endToEndCheckBox->checkState(), Qt::PartiallyChecked);
        QCOMPARE(infill()->patternCombo->currentText(), QString());
        QCOMPARE(outline()->noOfPassCombo->currentText(), QString());
        QCOMPARE(outline()->cuttingSpeedCombo->currentText(), QStringLiteral("45"));

        // The fallback for blank fields. Its values differ from the defaults, so 250, 300, 4 and 3
        // in the result can only have come from here, while the cutting speed of 45, which is not
        // set here, must come from its field.
        PlotProperties existing;
        existing.infill.EngravingSpeed = 250;
        existing.infill.DPI = 300;
        existing.infill.DrawPatternIndex = 4;
        existing.outline.NoOfPass = 3;
        const PlotPropertiesPtr read = box()->currentPlotProperties(existing);
        QCOMPARE(read->name, QStringLiteral("Wood"));
        QCOMPARE(read->infill.EngravingSpeed, 250.0);
        QCOMPARE(read->infill.DPI, 300);
        QCOMPARE(read->infill.DrawPatternIndex, 4);
        QCOMPARE(read->infill.TravelSpeed, 300.0);
        QCOMPARE(read->infill.RevOffset, 0.3);
        QCOMPARE(read->outline.NoOfPass, 3);
        QCOMPARE(read->outline.CuttingSpeed, 45.0);

        // A whole record reads back as it was shown.
        PlotProperties plain;
        plain.name = QStringLiteral("Plain");
        plain.infill.DrawPatternIndex = 5;
        plain.outline.ZDistance = 0.2;
        // Replaces the mixed display, so fields that were blank or partially checked have to take
        // definite values again.
        box()->setPlotProperties(&plain);
        QCOMPARE(infill()->patternCombo->currentText(), QStringLiteral("BU-Both"));
        // Compares the complete record. The fallback still holds other values, for example pattern
        // 4 against 5, so a field wrongly treated as blank would break the equality.
        QCOMPARE(*box()->currentPlotProperties(existing), plain);
    }

    // The pattern is stored as an index, so its combo accepts only entries of its list, whereas
    // the speed combo also takes typed numbers.
    void onlyTheSixPatternsCanBeChosen()
    {
        QVERIFY(!infill()->patternCombo->isEditable());
        QCOMPARE(infill()->patternCombo->count(), 6);
        QVERIFY(infill()->engravingSpeedCombo->isEditable());
    }

    void titleTogglesExpandTheirGroups()
    {
        // Title boxes and groups are shown explicitly, since a hidden group would make all its
        // rows report invisible whatever the toggle says.
        for (QWidget *w : std::initializer_list<QWidget *>{box()->infillTitleGroupBox, infill(),
                                                           box()->outlineTitleGroupBox, outline()})
            w->show();
        // Keeps the order of the widgets, so comparing the lists checks the number of rows as well
        // as which ones are visible.
        auto visibleRows = [](const QList<QWidget *> &widgets) {
            QList<bool> shown;
            for (QWidget *w : widgets)
                shown << w->isVisible();
            return shown;
        };
        // A collapsed infill group keeps its first three of ten rows. Labels and fields must
        // follow the same pattern, or a label would stand without its field.
        const QList<bool> collapsedInfill{true, true, true, false, false, false, false, false, false, false};
        QCOMPARE(visibleRows(infill()->rowWidgets), collapsedInfill);
        QCOMPARE(visibleRows(infill()->rowLabels), collapsedInfill);
        // The run mode row shows only with the expanded outline group.
        QCOMPARE(outline()->runPolygonModeCombo->currentText(), QStringLiteral("Chain"));
        QVERIFY(!outline()->runPolygonModeCombo->isVisible());

        // Despite its name, hideBtn expands the group when it is checked and collapses it when
        // unchecked.
        box()->infillTitleGroupBox->hideBtn->setChecked(true);
        QCOMPARE(visibleRows(infill()->rowWidgets), QVector<bool>(10, true).toList());
        box()->outlineTitleGroupBox->hideBtn->setChecked(true);
        QVERIFY(outline()->runPolygonModeCombo->isVisible());
        // Both groups are collapsed again at the end, which checks the way back and leaves the
        // shared panel as this test found it.
        box()->infillTitleGroupBox->hideBtn->setChecked(false);
        QCOMPARE(visibleRows(infill()->rowWidgets), collapsedInfill);
        box()->outlineTitleGroupBox->hideBtn->setChecked(false);
        QVERIFY(!outline()->runPolygonModeCombo->isVisible());
    }
};

// The class with Q_OBJECT is defined in a .cpp, so moc's output is included below, after the full
// definition it needs.
VT_REGISTER_TEST(TestSettingsFields);
#include "tst_settingsfields.moc"
