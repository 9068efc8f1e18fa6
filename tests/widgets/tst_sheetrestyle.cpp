// A sheet given through SheetRestyle leaves every widget looking as Qt's own setStyleSheet
// makes it: the widgets shown at once, a hidden one when it is shown, and all of them once the
// hidden ones are restyled; also when a second sheet follows before the first is done, and for
// a window not shown yet whose sheet Qt has read.
#include "testregistry.h"
#include "widgets/sheetrestyle.h"

#include <QComboBox>
#include <QDeadlineTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// A window with a shown part, a stacked widget whose second page is hidden, and a hidden box
// holding a field and a part with a sheet of its own; combo boxes whose lists are hidden windows.
struct Tree {
    std::unique_ptr<QWidget> root{new QWidget};
    QGroupBox *hiddenBox = nullptr;

    Tree(const QString &sheet, bool shown)
    {
        root->setObjectName("root");
        root->setStyleSheet(sheet);
        auto *layout = new QVBoxLayout(root.get());
        auto *label = new QLabel("shown", root.get());
        layout->addWidget(label);
        layout->addWidget(new QPushButton("button", root.get()));
        auto *pages = new QStackedWidget(root.get());
        for (int i = 0; i < 2; ++i) {
            auto *page = new QWidget;
            auto *pageLayout = new QVBoxLayout(page);
            pageLayout->addWidget(new QLabel(QString("page %1").arg(i)));
            auto *combo = new QComboBox;
            combo->addItems({"one", "two"});
            pageLayout->addWidget(combo);
            pages->addWidget(page);
        }
        layout->addWidget(pages);
        hiddenBox = new QGroupBox("box", root.get());
        auto *boxLayout = new QVBoxLayout(hiddenBox);
        boxLayout->addWidget(new QLineEdit("field"));
        auto *ownSheet = new QWidget;
        ownSheet->setStyleSheet("QLabel{color:#c00000;}");
        (new QVBoxLayout(ownSheet))->addWidget(new QLabel("own"));
        boxLayout->addWidget(ownSheet);
        layout->addWidget(hiddenBox);
        hiddenBox->hide();
        if (shown) {
            root->show();
            QVERIFY(QTest::qWaitForWindowExposed(root.get()));
        } else {
            // Never shown, but a widget in it was measured: Qt read the sheet for it.
            label->sizeHint();
        }
    }
};

// What a sheet decides of each widget (its colours, font and whether it paints its own
// background), in the order of the tree; only those shown when `shownOnly`.
QStringList lookOf(QWidget *root, bool shownOnly = false)
{
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    QStringList look;
    for (QWidget *w : qAsConst(widgets)) {
        if (shownOnly && !w->isVisible())
            continue;
        QString line = QString::fromLatin1(w->metaObject()->className()) + ':';
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::WindowText, QPalette::Base, QPalette::Text,
                                         QPalette::Button, QPalette::ButtonText})
            line += ' ' + w->palette().color(role).name(QColor::HexArgb);
        line += ' ' + w->font().toString() + (w->testAttribute(Qt::WA_StyledBackground) ? " styled" : "");
        look << line;
    }
    return look;
}

void finish(SheetRestyle &restyle)
{
    while (!restyle.restyle(QDeadlineTimer(QDeadlineTimer::Forever)))
        ;
}

} // namespace

class TestSheetRestyle : public QObject
{
    Q_OBJECT

private slots:
    void looksAsQtsOwnSheet_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QStringList>("sheets");
        const QString universalLight = "background: #ffffff";
        const QString universalDark = "background: transparent; color:#ffffff";
        const QString selectorsLight = "QLabel{color:#121212;font:normal bold 11px 'Arial';}"
                                       "QLineEdit{background:#ffffff;}QComboBox{background:#E5F3FC;}";
        const QString selectorsDark = "QLabel{color:#f2f2f2;font:normal 12px 'Arial';}"
                                      "QLineEdit{background:#2A2A2A;}QComboBox{background:#6D6D6D;}";
        QTest::newRow("for every widget") << true << universalLight << QStringList{universalDark};
        QTest::newRow("by kind, with fonts") << true << selectorsLight << QStringList{selectorsDark};
        QTest::newRow("a second sheet before the first is done")
            << true << selectorsLight << QStringList{universalDark, universalLight};
        QTest::newRow("by kind, twice") << true << universalLight << QStringList{selectorsLight, selectorsDark};
        QTest::newRow("a window not shown yet") << false << universalLight << QStringList{universalDark};
    }
    void looksAsQtsOwnSheet()
    {
        QFETCH(bool, shown);
        QFETCH(QString, before);
        QFETCH(QStringList, sheets);
        // Qt's own restyle, on a window shown (Qt restyles one not shown yet with the sheet it
        // read before).
        Tree ours(before, shown), qts(before, true);
        std::unique_ptr<SheetRestyle> restyle;
        for (const QString &sheet : sheets) {
            // One given before gives way with hidden widgets left.
            restyle.reset(new SheetRestyle);
            restyle->setSheet(ours.root.get(), sheet);
            qts.root->setStyleSheet(sheet);
            QCOMPARE(ours.root->styleSheet(), sheet);
            // What shows takes the sheet at once.
            if (shown)
                QCOMPARE(lookOf(ours.root.get(), true), lookOf(qts.root.get(), true));
        }
        QVERIFY(lookOf(ours.root.get()) != lookOf(qts.root.get()));

        // A hidden widget shown before its turn is restyled, with what is in it, as it shows.
        QWidget *showing = shown ? static_cast<QWidget *>(ours.hiddenBox) : ours.root.get();
        QWidget *qtsShowing = shown ? static_cast<QWidget *>(qts.hiddenBox) : qts.root.get();
        showing->show();
        qtsShowing->show();
        QCOMPARE(lookOf(showing, true), lookOf(qtsShowing, true));

        finish(*restyle);
        QCOMPARE(lookOf(ours.root.get()), lookOf(qts.root.get()));
    }
};

VT_REGISTER_TEST(TestSheetRestyle);
#include "tst_sheetrestyle.moc"
