// Painting and name editing of the layers-tree rows, and the drop indicator.
#include "leftpanelfixture.h"
#include "testregistry.h"

#include <QLineEdit>
#include <QPainter>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QUndoStack>

using lefttest::Document;

namespace {

// Paints single tree rows into off-screen images and reads pixels back to find out what the
// delegate drew. Strong test colours replace the theme's, so that one pixel tells a fill, an icon,
// the name or the progress bar apart; the helpers that read pixels depend on exactly these
// colours. The remaining slots edit names through a shown tree, draw the drop indicator through
// the tree's style, and check the row size and themes on a delegate of their own.
const QColor kSelectedFill(0, 0, 200);
const QColor kHoverFill(0, 200, 0);
const QColor kProgress(255, 0, 255);
const QColor kText(255, 255, 0);

QPixmap solid(const QColor &colour)
{
    QPixmap pixmap(19, 14);
    pixmap.fill(colour);
    return pixmap;
}

// Colours that tell every part of a row apart.
void useTestColours(TreeItemDelegate *d)
{
    d->selectedBrush = kSelectedFill;
    d->hoverBrush = kHoverFill;
    d->progressBrush = kProgress;
    d->textColor = kText;
    // iconAt() translates these four colours back into words, so a colour changed here must be
    // changed there too.
    d->eyeShownPixmap = solid(QColor(255, 0, 0));
    d->eyeHiddenPixmap = solid(QColor(255, 128, 0));
    d->lockOpenedPixmap = solid(QColor(0, 255, 255));
    d->lockClosedPixmap = solid(QColor(128, 0, 255));
}

QString iconAt(const QImage &row, int x)
{
    // Samples the middle of a 19 x 14 icon whose left edge is at x. Any other colour, such as the
    // row's fill, counts as no icon.
    const QColor c = row.pixelColor(x + 9, TreeItemDelegate::IconY + 7);
    if (c == QColor(255, 0, 0))
        return "shown";
    if (c == QColor(255, 128, 0))
        return "hidden";
    if (c == QColor(0, 255, 255))
        return "opened";
    if (c == QColor(128, 0, 255))
        return "closed";
    return "none";
}

bool isText(const QColor &c)
{
    // The threshold leaves room for the blended edges of yellow glyphs. No fill or icon colour
    // passes it: the orange of the hidden eye comes closest, but its green is exactly 128.
    return c.red() > 128 && c.green() > 128;
}

QImage paintRow(const Document &doc, MV_PlotObject *object, QStyle::State state, int width = 300)
{
    QImage image(width, TreeItemDelegate::RowHeight, QImage::Format_ARGB32);
    // Whatever the delegate leaves unpainted stays at alpha 0, which blackArea() and the fill
    // check rely on.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, width, TreeItemDelegate::RowHeight);
    option.state = state | QStyle::State_Enabled;
    option.font = doc.tree->font();
    // The lookup covers top-level rows only; the object of a child row would give position -1 and
    // an invalid index.
    const QModelIndex index = doc.tree->model()->index(doc.tree->indexOfTopLevelItem(object->treeItem), 0);
    doc.tree->delegate->paint(&painter, option, index);
    // Painting must be over before the image is handed to the caller.
    painter.end();
    return image;
}

// The rectangle covered by opaque black pixels left of the name.
QRect blackArea(const QImage &row)
{
    // Starts as a null rectangle and grows by union with each matching pixel, so a row without
    // black returns a null rectangle.
    QRect area;
    for (int y = 0; y < row.height(); ++y)
        for (int x = 0; x < TreeItemDelegate::NameX; ++x) {
            const QColor c = row.pixelColor(x, y);
            // The alpha test is essential: an unpainted transparent pixel also reads as 0, 0, 0.
            // The limit of 30 admits slightly blended black.
            if (c.alpha() == 255 && c.red() < 30 && c.green() < 30 && c.blue() < 30)
                area |= QRect(x, y, 1, 1);
        }
    return area;
}

} // namespace

// Qt Test runs initTestCase() first and then calls each slot once per row of its _data() partner,
// if it has one. Documents and delegates are built inside the slots, so no colours or names carry
// over from one run to the next.
class TestTreeRows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { lefttest::quietDebugOutput(); }

    void iconsAndNameBox_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QString>("eye");
        QTest::addColumn<QString>("lock");
        QTest::addColumn<bool>("nameReachesEdge");
        const int plain = QStyle::State_None, selected = QStyle::State_Selected, hovered = QStyle::State_MouseOver;
        // A plain row shows an icon only for a state worth noticing, hidden or locked, while a
        // selected or hovered row shows both. The name may run to the row's edge only when neither
        // icon is drawn.
        QTest::newRow("plain row of a visible object") << plain << true << false << "none" << "none" << true;
        QTest::newRow("selected shows both") << selected << true << false << "shown" << "opened" << false;
        QTest::newRow("hovered shows both") << hovered << false << true << "hidden" << "closed" << false;
        QTest::newRow("plain hidden") << plain << false << false << "hidden" << "none" << false;
        QTest::newRow("plain locked") << plain << true << true << "none" << "closed" << false;
        QTest::newRow("plain hidden and locked") << plain << false << true << "hidden" << "closed" << false;
    }
    void iconsAndNameBox()
    {
        QFETCH(int, state);
        QFETCH(bool, shown);
        QFETCH(bool, locked);
        Document doc;
        useTestColours(doc.tree->delegate);
        // Sixty wide letters overrun a 300 px row, so the place where the text stops is set by the
        // name box and not by the name.
        MV_DrawingItem *object = lefttest::rectItem(0, 0, 10, 10, QString(60, QLatin1Char('M')));
        doc.scene->addPlotObject(object);
        object->setVisible(shown);
        // Locked means that the object has lost its ItemIsSelectable flag; there is no separate
        // lock state to set.
        object->setFlag(QGraphicsItem::ItemIsSelectable, !locked);
        const QImage row = paintRow(doc, object, QStyle::State(state));
        QTEST(iconAt(row, TreeItemDelegate::EyeX), "eye");
        QTEST(iconAt(row, TreeItemDelegate::LockX), "lock");
        bool textPastBox = false;
        // Looks only at the gap between the shortened name box and the eye, starting 2 px late to
        // tolerate glyph edges.
        for (int x = TreeItemDelegate::NameRightWithIcons + 2; x < TreeItemDelegate::EyeX; ++x)
            for (int y = 0; y < row.height(); ++y)
                textPastBox = textPastBox || isText(row.pixelColor(x, y));
        QTEST(textPastBox, "nameReachesEdge");
        bool textInBox = false;
        for (int x = TreeItemDelegate::NameX; x < TreeItemDelegate::NameX + 20; ++x)
            for (int y = 0; y < row.height(); ++y)
                textInBox = textInBox || isText(row.pixelColor(x, y));
        // Without this, a row that drew no name at all would pass as one whose name stays in its
        // box.
        QVERIFY(textInBox);
    }

    // The thumbnail of the state, placed as each state places it, and the state's fill.
    void thumbnailAndFill_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QRect>("thumbnail");
        QTest::addColumn<QColor>("fill");
        // The photo is 2:1, so widths of 40, 42 and 44 give heights of 20, 21 and 22. The
        // horizontal centre stays at 22 (2 + 20, 1 + 21, 0 + 22), but the tops are particular to
        // each state.
        QTest::newRow("plain: 40 px") << int(QStyle::State_None) << QRect(2, 14, 40, 20) << QColor(Qt::transparent);
        QTest::newRow("selected: 42 px") << int(QStyle::State_Selected) << QRect(1, 12, 42, 21) << kSelectedFill;
        QTest::newRow("hovered: 44 px") << int(QStyle::State_MouseOver) << QRect(0, 11, 44, 22) << kHoverFill;
    }
    void thumbnailAndFill()
    {
        QFETCH(int, state);
        Document doc;
        useTestColours(doc.tree->delegate);
        MV_ImageItem *photo = lefttest::blackImage(100, 50);
        doc.scene->addPlotObject(photo);
        const QImage row = paintRow(doc, photo, QStyle::State(state));
        QTEST(blackArea(row), "thumbnail");
        // This pixel lies right of the thumbnail and close to the row's top edge, where the fill
        // shows by itself.
        QTEST(row.pixelColor(120, 1), "fill");
    }

    void progressBar_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("percent");
        QTest::addColumn<int>("barEnd");
        QTest::newRow("half of 300") << 300 << 50 << 150;
        // 250 * 33 / 100 is 82.5, and the fraction is dropped.
        QTest::newRow("truncated") << 250 << 33 << 82;
        QTest::newRow("whole row") << 300 << 100 << 300;
        QTest::newRow("none at 0") << 300 << 0 << 0;
    }
    void progressBar()
    {
        QFETCH(int, width);
        QFETCH(int, percent);
        QFETCH(int, barEnd);
        Document doc;
        useTestColours(doc.tree->delegate);
        MV_DrawingItem *object = lefttest::rectItem(0, 0, 10, 10);
        doc.scene->addPlotObject(object);
        // Sets the progress directly on the object, so no outline has to be computed for the bar
        // to appear.
        object->onOutlineProgress(0, percent);
        const QImage row = paintRow(doc, object, QStyle::State_Selected, width);
        // The bar lies over everything else of the row, the thumbnail and icons too.
        for (int x : {0, 10, barEnd - 1, TreeItemDelegate::EyeX + 5}) {
            // Drops the samples outside the bar. With barEnd 0 the third sample is -1 and none
            // remains, so that row rests on the check below.
            if (x >= 0 && x < barEnd)
                QCOMPARE(row.pixelColor(x, 20), kProgress);
        }
        // A bar over the whole row ends at x = width, which is already outside the image.
        if (barEnd < width)
            QVERIFY(row.pixelColor(barEnd, 1) != kProgress);
    }

    void rowSize_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QSize>("hint");
        // The width is held between 200 and 300, and the height is 44 whatever the option's
        // rectangle says, here 10.
        QTest::newRow("narrow") << 120 << QSize(200, 44);
        QTest::newRow("within") << 256 << QSize(256, 44);
        QTest::newRow("wide") << 900 << QSize(300, 44);
    }
    void rowSize()
    {
        QFETCH(int, width);
        TreeItemDelegate delegate;
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, width, 10);
        // The index is invalid, so the size may depend on the option alone.
        QTEST(delegate.sizeHint(option, QModelIndex()), "hint");
    }

    // Enter keeps the typed name, also an empty one; Escape keeps the old one; neither
    // is a step of the history.
    void renameInPlace()
    {
        Document doc;
        doc.tree->resize(320, 200);
        doc.tree->show();
        MV_DrawingItem *object = lefttest::rectItem(0, 0, 10, 10, QStringLiteral("Outline"));
        doc.scene->addPlotObject(object);
        const int steps = doc.scene->undoStack->count();
        const QRect rowRect = doc.tree->visualItemRect(object->treeItem);

        // Left of the row's centre, which keeps the clicks on the name and off the eye and lock
        // zones.
        const QPoint onName = rowRect.center() - QPoint(60, 0);
        QTest::mouseClick(doc.tree->viewport(), Qt::LeftButton, Qt::NoModifier, onName);
        QTest::mouseDClick(doc.tree->viewport(), Qt::LeftButton, Qt::NoModifier, onName);
        // Item views create their editors as children of the viewport, so the open editor can be
        // found there.
        auto *editor = doc.tree->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("Outline"));
        QCOMPARE(editor->geometry(), rowRect.adjusted(2, 2, -2, -2));
        editor->setText(QStringLiteral("Cut line"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The editor hands its text over in the next turn of the event loop.
        QTRY_COMPARE(object->name, QStringLiteral("Cut line"));
        // A closed editor is deleted later by the event loop. Without the wait, the next
        // findChild() could return this old editor instead of the new one.
        QTRY_VERIFY(!doc.tree->viewport()->findChild<QLineEdit *>());

        doc.tree->editItem(object->treeItem);
        editor = doc.tree->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setText(QStringLiteral("never"));
        QTest::keyClick(editor, Qt::Key_Escape);
        // Waiting for the editor to go before reading the name gives a wrongly committed text time
        // to show up.
        QTRY_VERIFY(!doc.tree->viewport()->findChild<QLineEdit *>());
        QCOMPARE(object->name, QStringLiteral("Cut line"));

        doc.tree->editItem(object->treeItem);
        editor = doc.tree->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->clear();
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_COMPARE(object->name, QString());
        // The count was taken after the object was added, so it would reveal a command pushed by
        // either accepted name.
        QCOMPARE(doc.scene->undoStack->count(), steps);
    }

    // Between two rows a circle at the left end of a line; onto an area a rounded frame.
    // Drawn by the tree's own style, under its style sheet.
    void dropIndicator()
    {
        Document doc;
        const QColor clear(Qt::transparent);
        auto draw = [&](const QRect &rect) {
            QImage image(300, 100, QImage::Format_ARGB32);
            image.fill(clear);
            QPainter painter(&image);
            QStyleOption option;
            option.rect = rect;
            // The tree is passed as the widget so that its style sheet takes part in the drawing.
            doc.tree->style()->drawPrimitive(QStyle::PE_IndicatorItemViewItemDrop, &option, &painter, doc.tree.get());
            return image;
        };
        // A rectangle of zero height asks for the line between rows; one with a height, as further
        // down, asks for the frame.
        const QImage line = draw(QRect(20, 40, 200, 0));
        QVERIFY(line.pixelColor(20, 40) != clear);     // inside the circle
        // A 12 px circle around the line's start reaches 6 px each way, so x = 17 is inside it and
        // y = 50, checked below, is outside.
        QVERIFY(line.pixelColor(17, 40) != clear);     // its left side, beyond the line's start
        QVERIFY(line.pixelColor(150, 40) != clear);    // the line
        QCOMPARE(line.pixelColor(150, 43), clear);     // 3 px wide
        QCOMPARE(line.pixelColor(20, 50), clear);      // 12 px circle
        // The line starts at 20 and is 200 long, so it is over by 220.
        QCOMPARE(line.pixelColor(230, 40), clear);

        const QImage frame = draw(QRect(10, 10, 200, 44));
        QVERIFY(frame.pixelColor(100, 10) != clear);   // top edge
        QVERIFY(frame.pixelColor(100, 30) != clear);   // filled
        // The top edge is painted at this same height, so only the rounding can leave the corner
        // clear.
        QCOMPARE(frame.pixelColor(10, 10), clear);     // rounded corner
    }

    void themes_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("selected");
        QTest::addColumn<QColor>("hover");
        QTest::addColumn<bool>("gradient");
        QTest::newRow("White") << "White" << QColor(Qt::black) << QColor("#99D8FF") << QColor(65, 235, 219, 100) << true;
        QTest::newRow("Black") << "Black" << QColor(Qt::white) << QColor(116, 116, 116)
                               << QColor(169, 169, 169, 100) << false;
    }
    void themes()
    {
        QFETCH(QString, theme);
        TreeItemDelegate delegate;
        delegate.applyTheme(theme);
        QTEST(delegate.textColor, "text");
        QTEST(delegate.selectedBrush.color(), "selected");
        QTEST(delegate.hoverBrush.color(), "hover");
        // QBrush::gradient() returns null for a plain colour, which tells the two kinds of
        // progress brush apart.
        QTEST(delegate.progressBrush.gradient() != nullptr, "gradient");
        for (const QPixmap *icon : {&delegate.eyeShownPixmap, &delegate.eyeHiddenPixmap, &delegate.lockOpenedPixmap,
                                    &delegate.lockClosedPixmap})
            QCOMPARE(icon->size(), QSize(19, 14));
        const QImage lightEye = TreeItemDelegate::rowIcon(":graphicsWidgets_light/eyeShownIcon.png").toImage();
        // QPixmap has no comparison of contents, so images are compared. The light eye must match
        // under White and differ under Black.
        QCOMPARE(delegate.eyeShownPixmap.toImage() == lightEye, theme == QLatin1String("White"));

        // An unknown theme name leaves the text colour of the theme applied before it.
        delegate.applyTheme(QStringLiteral("Blue"));
        QTEST(delegate.textColor, "text");
    }
};

// The moc include that follows has to stay after the class, because the generated code needs its
// full definition.
VT_REGISTER_TEST(TestTreeRows);
#include "tst_treerows.moc"
