// The text tools: formats from the text page's widgets merged into the selected text objects,
// and the conversions of text objects to an outline group and to images.
#include "tools/toolpanelcontrollers.h"

#include "app/maincentralwidget.h"
#include "app/mainwindow.h"
#include "app/mainwindowcontroller.h"
#include "app/prompt.h"
#include "canvas/centralwindow.h"
#include "controller/centralwindowcontroller.h"
#include "geometry/pathflattening.h"
#include "model/document.h"
#include "model/documentpictures.h"
#include "model/grouppicture.h"
#include "model/itemfactory.h"
#include "model/itemtypes.h"
#include "model/mv_groupitem.h"
#include "model/mv_imageitem.h"
#include "model/mv_qgraphicsscene.h"
#include "model/mv_textitem.h"
#include "model/undocommands.h"
#include "platform/memorybudget.h"
#include "platform/threadstart.h"
#include "geometry/clipcontrol.h"
#include "geometry/polygonclipper.h"
#include "geometry/textconversion.h"
#include "tools/toppanel.h"
#include "tools/toppanelcontroller.h"
#include "widgets/editfield.h"
#include "widgets/mv_qcombobox.h"
#include "widgets/mv_qtoolbutton.h"

#include <QButtonGroup>
#include <QDeadlineTimer>
#include <QDebug>
#include <QFontComboBox>
#include <QFontInfo>
#include <QFutureWatcher>
#include <QLineEdit>
#include <QMetaEnum>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QUndoStack>
#include <QtConcurrent>

#include <memory>
#include <new>

void TextPanelController::connectWidgets()
{
    TextToolsTopFrame *f = textToolsTopFrame;
    connect(this, SIGNAL(blockFormatChanged(QTextBlockFormat)), this,
            SLOT(updateBlockFormat_InCurrentDocumentScene(QTextBlockFormat)));
    connect(this, SIGNAL(charFormatChanged(QTextCharFormat)), this,
            SLOT(updateCharFormat_InCurrentDocumentScene(QTextCharFormat)));
    connect(f->fontCombo, SIGNAL(activated(const QString &)), this, SLOT(onCurrentFontChanged(QString)));
    // A size chosen from the list applies at once, a typed one once it is complete: on Return
    // (which the combo reports as a choice too) or when the field loses focus, never digit by
    // digit, where "20" would first make the text 2 pt. A field left without a keystroke
    // applies nothing.
    connect(f->fontSizeCombo, SIGNAL(activated(const QString &)), this, SLOT(onFontSizeChanged(QString)));
    QLineEdit *sizeField = f->fontSizeCombo->lineEdit();
    connect(sizeField, &QLineEdit::editingFinished, this, [this, sizeField] {
        if (sizeField->isModified())
            onFontSizeChanged(sizeField->text());
    });
    connect(f->boldBtn, SIGNAL(toggled(bool)), this, SLOT(onBoldChanged(bool)));
    connect(f->italicBtn, SIGNAL(toggled(bool)), this, SLOT(onItalicChanged(bool)));
    connect(f->underlineBtn, SIGNAL(toggled(bool)), this, SLOT(onUnderlineChanged(bool)));
    connect(f->strikeOutBtn, SIGNAL(toggled(bool)), this, SLOT(onStrikeOutChanged(bool)));
    connect(f->overlineBtn, SIGNAL(toggled(bool)), this, SLOT(onOverlineChanged(bool)));
    connect(f->superScriptBtn, SIGNAL(toggled(bool)), this, SLOT(onSuperScriptChanged(bool)));
    connect(f->subScriptBtn, SIGNAL(toggled(bool)), this, SLOT(onSubScriptChanged(bool)));
    connect(f->letterSpacingCombo, SIGNAL(currentIndexChanged(int)), this, SLOT(letterSpacingSliderFn(int)));
    connect(f->wordSpacingCombo, SIGNAL(currentIndexChanged(int)), this, SLOT(wordSpacingSliderFn(int)));
    // A font, size or spacing typed and not yet confirmed is the user's edit: a close settles it
    // as Return does.
    for (QComboBox *combo : std::initializer_list<QComboBox *>{f->fontCombo, f->fontSizeCombo,
                                                               f->letterSpacingCombo, f->wordSpacingCombo})
        EditField::watch(combo, EditField::Document);
    connect(f->leftAlignBtn, SIGNAL(toggled(bool)), this, SLOT(onAlignLeft(bool)));
    connect(f->centerAlignBtn, SIGNAL(toggled(bool)), this, SLOT(onAlignCenter(bool)));
    connect(f->rightAlignBtn, SIGNAL(toggled(bool)), this, SLOT(onAlignRight(bool)));
    connect(f->justifyAlignBtn, SIGNAL(toggled(bool)), this, SLOT(onAlignJustify(bool)));
    connect(f->textToVectorBtn, SIGNAL(clicked()), this, SLOT(addTextPathItemToCurrentDocumentScene()));
    connect(f->textToImageBtn, SIGNAL(clicked()), this, SLOT(addTextImageItemToCurrentDocumentScene()));
    connect(f->caseButtonGroup, QOverload<QAbstractButton *>::of(&QButtonGroup::buttonClicked), this,
            &TextPanelController::onCapitalizationChanged);
    // Each document, once current, tells the size field about its selection (the central
    // controller, connected first, has made it current by then).
    connect(mainWindow->centralWidget->centralWindow, &QTabWidget::currentChanged, this,
            &TextPanelController::followCurrentDocument);
}

void TextPanelController::followCurrentDocument()
{
    if (MV_QGraphicsScene *scene = currentScene()) {
        connect(scene, &MV_QGraphicsScene::selectionPropertiesChanged, this,
                &TextPanelController::showSelectedTextSize, Qt::UniqueConnection);
        showSelectedTextSize();
    }
}

namespace {
// The point size of the characters between the positions `from` and `to`, or -1 when they
// differ. Characters without a size of their own have the document's.
double commonPointSize(const QTextDocument *document, int from, int to)
{
    const double documentSize = document->defaultFont().pointSizeF();
    auto sizeOf = [documentSize](const QTextCharFormat &format) {
        return format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : documentSize;
    };
    double common = 0;
    bool any = false;
    for (QTextBlock block = document->findBlock(from); block.isValid() && block.position() < to;
         block = block.next()) {
        // An empty paragraph shows its own format where its characters would be.
        QList<double> sizes;
        if (block.length() <= 1)
            sizes << sizeOf(block.charFormat());
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.position() < to && fragment.position() + fragment.length() > from)
                sizes << sizeOf(fragment.charFormat());
        }
        for (double size : qAsConst(sizes)) {
            if (any && size != common)
                return -1;
            common = size;
            any = true;
        }
    }
    return any ? common : documentSize;
}
} // namespace

void TextPanelController::showSelectedTextSize()
{
    const QList<MV_TextItem *> texts = selectedTextItems();
    double size = 0;
    bool any = false;
    for (MV_TextItem *item : texts) {
        if (!item->textItem)
            continue;
        // The part of its text a format goes to: the text selected inside it, or all of it.
        const QTextDocument *document = item->textItem->document();
        const QTextCursor cursor = item->textItem->textCursor();
        const double own = cursor.hasSelection()
                               ? commonPointSize(document, cursor.selectionStart(), cursor.selectionEnd())
                               : commonPointSize(document, 0, document->characterCount());
        size = (any && own != size) ? -1 : own;
        any = true;
        if (size < 0)
            break;
    }
    if (!any)
        return;
    MV_QComboBox *combo = textToolsTopFrame->fontSizeCombo;
    // What is being typed ("12." on the way to "12.5") stays while it reads as the size.
    bool number = false;
    const double shown = combo->currentText().toDouble(&number);
    if (size > 0 && number && shown == size)
        return;
    const QString text = size > 0 ? QString::number(size) : QString();
    const QSignalBlocker quiet(combo);
    const int index = combo->findText(text);
    if (index >= 0)
        combo->setCurrentIndex(index);
    combo->setEditText(text);
}

MV_QGraphicsScene *TextPanelController::currentScene() const
{
    CentralWindowController *central = topPanelController->mainWindowController->centralWindowController;
    return central ? central->currentScene : nullptr;
}

QList<MV_TextItem *> TextPanelController::selectedTextItems() const
{
    QList<MV_TextItem *> texts;
    if (MV_QGraphicsScene *scene = currentScene()) {
        for (QGraphicsItem *item : qAsConst(scene->selectionList)) {
            if (item->type() == ItemType::Text)
                texts << static_cast<MV_TextItem *>(item);
        }
    }
    return texts;
}

// ---- following the cursor -----------------------------------------------------------

void TextPanelController::onCursorPositionChanged(QTextCursor cursor)
{
    TextToolsTopFrame *f = textToolsTopFrame;
    const QTextCharFormat charFormat = cursor.charFormat();
    const int alignment = int(cursor.blockFormat().alignment());
    const QFont font = charFormat.font();
    disconnect(this, SIGNAL(blockFormatChanged(QTextBlockFormat)), this,
               SLOT(updateBlockFormat_InCurrentDocumentScene(QTextBlockFormat)));
    disconnect(this, SIGNAL(charFormatChanged(QTextCharFormat)), this,
               SLOT(updateCharFormat_InCurrentDocumentScene(QTextCharFormat)));
    f->fontCombo->setCurrentIndex(
        f->fontCombo->findText(QFontInfo(font).family(), Qt::MatchExactly | Qt::MatchCaseSensitive));
    f->fontSizeCombo->setCurrentIndex(f->fontSizeCombo->findText(QString::number(font.pointSize())));
    f->boldBtn->setChecked(font.weight() > 57);
    f->italicBtn->setChecked(font.style() != QFont::StyleNormal);
    f->underlineBtn->setChecked(font.underline());
    f->strikeOutBtn->setChecked(font.strikeOut());
    f->overlineBtn->setChecked(font.overline());
    const int vertical = int(charFormat.verticalAlignment());
    f->superScriptBtn->setChecked(vertical & 1);
    f->subScriptBtn->setChecked(vertical & 2);
    f->leftAlignBtn->setChecked(alignment == 0 || (alignment & 1));
    f->centerAlignBtn->setChecked(alignment != 0 && (alignment & (4 | 128)));
    f->rightAlignBtn->setChecked(alignment & 2);
    f->justifyAlignBtn->setChecked(alignment & 8);
    connect(this, SIGNAL(blockFormatChanged(QTextBlockFormat)), this,
            SLOT(updateBlockFormat_InCurrentDocumentScene(QTextBlockFormat)));
    connect(this, SIGNAL(charFormatChanged(QTextCharFormat)), this,
            SLOT(updateCharFormat_InCurrentDocumentScene(QTextCharFormat)));
}

// ---- applying formats -----------------------------------------------------------------

void TextPanelController::applyFormat(const std::function<void(MV_QGraphicsTextItem *)> &merge, bool sizeChange)
{
    MV_QGraphicsScene *scene = currentScene();
    QList<MV_TextItem *> items;
    for (MV_TextItem *item : selectedTextItems()) {
        if (item->textItem)
            items << item;
    }
    if (!scene || items.isEmpty())
        return;
    QList<TextFormatCommand::Formats> before;
    QList<TextFormatCommand::Formats> after;
    bool changed = false;
    for (MV_TextItem *item : qAsConst(items)) {
        before << TextFormatCommand::formatsOf(item);
        merge(item->textItem);
        after << TextFormatCommand::formatsOf(item);
        const TextFormatCommand::Formats &a = before.last();
        const TextFormatCommand::Formats &b = after.last();
        changed = changed || a.textWidth != b.textWidth || a.blockFormats != b.blockFormats
                  || a.blockCharFormats != b.blockCharFormats || a.fragmentStarts != b.fragmentStarts
                  || a.fragmentFormats != b.fragmentFormats;
    }
    if (changed)
        scene->undoStack->push(new TextFormatCommand(items, before, after, sizeChange));
}

void TextPanelController::updateBlockFormat_InCurrentDocumentScene(QTextBlockFormat format)
{
    applyFormat([&format](MV_QGraphicsTextItem *text) { text->updateBlockFormat(format); }, false);
}

void TextPanelController::updateCharFormat_InCurrentDocumentScene(QTextCharFormat format)
{
    const bool sizeOnly = format.properties().size() == 1 && format.hasProperty(QTextFormat::FontPointSize);
    applyFormat([&format](MV_QGraphicsTextItem *text) { text->updateCharFormat(format); }, sizeOnly);
}

// ---- format slots -----------------------------------------------------------------------

void TextPanelController::emitCharProperty(int property, const QVariant &value)
{
    QTextCharFormat format;
    format.setProperty(property, value);
    emit charFormatChanged(format);
}

QFont::Capitalization TextPanelController::mapButtonIndexToCapitalization(int capsIndex)
{
    switch (capsIndex) {
    case 1:
        return QFont::AllUppercase;
    case 2:
        return QFont::AllLowercase;
    case 3:
        return QFont::SmallCaps;
    case 4:
        return QFont::Capitalize;
    default:
        return QFont::MixedCase;
    }
}

void TextPanelController::onCurrentFontChanged(QString family)
{
    emitCharProperty(QTextFormat::FontFamily, family);
}

void TextPanelController::onFontSizeChanged(QString fontSize)
{
    // What was typed is taken: leaving the field later applies it no second time.
    textToolsTopFrame->fontSizeCombo->lineEdit()->setModified(false);
    bool ok = false;
    const float size = fontSize.toFloat(&ok);
    if (!ok || !(size > 0))
        return;
    emitCharProperty(QTextFormat::FontPointSize, double(size));
}

void TextPanelController::onCapitalizationChanged(QAbstractButton *capsIndex)
{
    const int id = textToolsTopFrame->caseButtonGroup->id(capsIndex);
    const QFont::Capitalization capitalization = mapButtonIndexToCapitalization(id);
    qDebug() << id << QMetaEnum::fromType<QFont::Capitalization>().valueToKey(capitalization);
    emitCharProperty(QTextFormat::FontCapitalization, int(capitalization));
}

void TextPanelController::onBoldChanged(bool checked)
{
    emitCharProperty(QTextFormat::FontWeight, checked ? int(QFont::Bold) : int(QFont::Normal));
}

void TextPanelController::onItalicChanged(bool checked)
{
    emitCharProperty(QTextFormat::FontItalic, checked);
}

void TextPanelController::onUnderlineChanged(bool checked)
{
    emitCharProperty(QTextFormat::TextUnderlineStyle,
                     int(checked ? QTextCharFormat::SingleUnderline : QTextCharFormat::NoUnderline));
}

void TextPanelController::onStrikeOutChanged(bool checked)
{
    emitCharProperty(QTextFormat::FontStrikeOut, checked);
}

void TextPanelController::onOverlineChanged(bool checked)
{
    emitCharProperty(QTextFormat::FontOverline, checked);
}

void TextPanelController::onSuperScriptChanged(bool checked)
{
    emitCharProperty(QTextFormat::TextVerticalAlignment,
                     int(checked ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal));
}

void TextPanelController::onSubScriptChanged(bool checked)
{
    emitCharProperty(QTextFormat::TextVerticalAlignment,
                     int(checked ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal));
}

// The spacing combos apply their entry's position, not its text: the first entry gives 0.
void TextPanelController::letterSpacingSliderFn(int currentValue)
{
    Q_UNUSED(currentValue)
    const double spacing = textToolsTopFrame->letterSpacingCombo->currentIndex() * 100.0;
    qDebug() << spacing;
    emitCharProperty(QTextFormat::FontLetterSpacing, spacing);
}

void TextPanelController::wordSpacingSliderFn(int currentValue)
{
    Q_UNUSED(currentValue)
    const int index = textToolsTopFrame->wordSpacingCombo->currentIndex();
    qDebug() << index;
    emitCharProperty(QTextFormat::FontWordSpacing, double(index));
}

namespace {
QTextBlockFormat alignmentFormat(Qt::Alignment alignment)
{
    QTextBlockFormat format;
    format.setProperty(QTextFormat::BlockAlignment, int(alignment));
    return format;
}
} // namespace

void TextPanelController::onAlignLeft(bool checked)
{
    if (checked)
        emit blockFormatChanged(alignmentFormat(Qt::AlignLeft));
}

void TextPanelController::onAlignCenter(bool checked)
{
    if (checked)
        emit blockFormatChanged(alignmentFormat(Qt::AlignCenter));
}

void TextPanelController::onAlignRight(bool checked)
{
    if (checked)
        emit blockFormatChanged(alignmentFormat(Qt::AlignRight));
}

void TextPanelController::onAlignJustify(bool checked)
{
    if (checked)
        emit blockFormatChanged(alignmentFormat(Qt::AlignJustify));
}

// ---- conversions ------------------------------------------------------------------------

void TextPanelController::addTextPathItemToCurrentDocumentScene()
{
    MV_QGraphicsScene *scene = currentScene();
    CentralWindowController *central = topPanelController->mainWindowController->centralWindowController;
    Document *document = central ? central->documentOf(scene) : nullptr;
    const QList<MV_TextItem *> items = selectedTextItems();
    if (!document || items.isEmpty())
        return;
    // The glyphs are laid out here, where the documents live; flattening and uniting their
    // contours (seconds for a long text) runs on the thread pool.
    QList<QPainterPath> scenePaths;
    for (MV_TextItem *item : items) {
        if (!item->textItem)
            continue;
        const QTransform toScene = item->sceneTransform();
        for (const QPainterPath &path : textconversion::documentGlyphPaths(item->textItem->document()))
            scenePaths << toScene.map(path);
    }
    // The outline goes to the document it was made for while that is open: a closed one's scene
    // may still be being freed. Closing it stops the work.
    const QPointer<Document> target(document);
    const auto control = std::make_shared<ClipControl>();
    struct Outcome
    {
        QPainterPath outline;
        QString failure;
    };
    auto *watcher = new QFutureWatcher<Outcome>(this);
    connect(document, &QObject::destroyed, watcher, [control] { control->cancel(); });
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, target, control] {
        const Outcome outcome = watcher->result();
        watcher->deleteLater();
        if (!target || control->cancelled()) {
            qDebug() << "TextPanelController: the document of the Text Outline was closed";
            return;
        }
        if (!outcome.failure.isEmpty()) {
            qWarning() << "TextPanelController: text outline not made:" << outcome.failure;
            Prompt::warning(mainWindow, QStringLiteral("Error"),
                            QStringLiteral("The Text Outline could not be made: %1. Nothing was added.").arg(outcome.failure));
            return;
        }
        MV_QGraphicsScene *into = target->scene;
        MV_GroupItem *group = createGroupFromPaths({outcome.outline}, QStringLiteral("Text Outline"), QTransform());
        group->setPlotMode(2);
        into->clearSelection();
        into->addPlotObject(group);
        into->selectItems({group});
        into->refreshSelection();
    });
    const bool started = platform::runInThread(watcher, [scenePaths, control] {
        Outcome outcome;
        const ClipControl::Scope scope(*control);
        // Nothing may leave the pool thread: memory that cannot be had, or a union the
        // clipping refused, is told instead of an outline.
        const int refusedBefore = PolygonClipper::refusals();
        try {
            QList<QPolygonF> contours;
            for (const QPainterPath &path : scenePaths) {
                contours << getPolygonsFromPathUnrefined(path, 0);
                if (!control->proceed(0))
                    return outcome;
            }
            outcome.outline = textconversion::filledOutline(contours);
            if (PolygonClipper::refusals() != refusedBefore)
                outcome.failure = PolygonClipper::refusalText(PolygonClipper::lastRefusal());
        } catch (const std::bad_alloc &) {
            outcome.failure = PolygonClipper::refusalText(PolygonClipper::OutOfMemory);
        } catch (...) {
            outcome.failure = PolygonClipper::refusalText(PolygonClipper::Failed);
        }
        return outcome;
    });
    if (!started) {
        watcher->deleteLater();
        qWarning() << "TextPanelController: no thread for the text outline";
        Prompt::warning(mainWindow, QStringLiteral("Error"),
                        platform::threadStartFailedText(QStringLiteral("The Text Outline could not be started")));
    }
}

namespace {

// A picture of a text being painted, a band of rows at a time.
struct TextPicture {
    QPointer<MV_TextItem> item;
    // The text as it was when its painting began: one changed meanwhile is painted again.
    int revision = 0;
    QSize pixels;
    QImage picture;
    int nextRow = 0;
    QTransform placement;
    QString name;
};

// The pictures of the texts of one Text to Image, painted in the window's thread, bands of
// rows per turn of the event loop, then added in order; the memory they take stays reserved
// meanwhile.
struct TextPictures {
    QPointer<MV_QGraphicsScene> scene;
    QList<TextPicture> texts;
    int next = 0;
    platform::MemoryReservation memory;
};

// Pictures up to this many pixels in all are painted at once; larger ones a band at a time.
constexpr qint64 TextPicturesAtOnce = 4000000;
// What a text picture takes per pixel (its grey pixels, shared with the image object and its
// window picture) and per character painted (the glyphs drawn large).
constexpr qint64 TextPictureBytesPerPixel = 2;
constexpr qint64 TextPictureBytesPerCharacter = 4096;

QString textPictureShortage(platform::MemoryShortage shortage)
{
    return platform::notEnoughMemoryText(QStringLiteral("The picture of the text could not be made"), shortage);
}

// Paints rows of the next picture until `deadline`; true once all are painted. False with
// `failed` set where a picture could not be had.
bool paintTextPictures(TextPictures &job, const QDeadlineTimer &deadline, bool &failed)
{
    // Bands of whole units, a few megapixels each.
    while (job.next < job.texts.size()) {
        TextPicture &text = job.texts[job.next];
        MV_QGraphicsTextItem *textItem = text.item ? text.item->textItem : nullptr;
        if (!textItem) {
            job.texts.removeAt(job.next);
            continue;
        }
        QTextDocument *document = textItem->document();
        if (text.picture.isNull() || document->revision() != text.revision) {
            text.revision = document->revision();
            text.nextRow = 0;
            if (text.picture.isNull())
                text.picture = QImage(text.pixels, QImage::Format_Grayscale8);
            if (text.picture.isNull()) {
                failed = true;
                return false;
            }
            text.picture.fill(Qt::white);
        }
        const int band = qMax(1, int(TextPicturesAtOnce / 4 / qMax(1, text.pixels.width()) / textconversion::ImageScale))
                         * textconversion::ImageScale;
        while (text.nextRow < text.pixels.height()) {
            const int to = qMin(text.pixels.height(), text.nextRow + band);
            textconversion::paintDocumentRows(document, text.picture, text.nextRow, to);
            text.nextRow = to;
            if (deadline.hasExpired())
                return false;
        }
        ++job.next;
    }
    return true;
}

} // namespace

void TextPanelController::addTextImageItemToCurrentDocumentScene()
{
    MV_QGraphicsScene *scene = currentScene();
    if (!scene)
        return;
    auto job = std::make_shared<TextPictures>();
    job->scene = scene;
    qint64 pixels = 0, need = 0;
    for (MV_TextItem *item : selectedTextItems()) {
        if (!item->textItem)
            continue;
        QTextDocument *document = item->textItem->document();
        // The picture covers the object's own rectangle, whatever the object's transform.
        const QSizeF size = item->boundingRect().size();
        const QSize picturePixels = textconversion::imageSize(size);
        const qint64 count = qint64(picturePixels.width()) * picturePixels.height();
        if (picturePixels.isEmpty() || count > textconversion::MaxImagePixels) {
            qDebug() << "Text to image: no picture of" << picturePixels << "pixels for" << item->name;
            continue;
        }
        TextPicture text;
        text.item = item;
        text.revision = document->revision();
        text.pixels = picturePixels;
        const double scale = 1.0 / textconversion::ImageScale;
        text.placement = QTransform::fromScale(scale, scale) * item->sceneTransform();
        text.name = document->toPlainText();
        job->texts << text;
        pixels += count;
        need += count * TextPictureBytesPerPixel + qint64(document->characterCount()) * TextPictureBytesPerCharacter;
    }
    if (job->texts.isEmpty())
        return;
    // Asked before anything is painted: the pictures, and what painting the texts takes.
    if (!job->memory.reserve(need)) {
        Prompt::warning(mainWindow, QStringLiteral("Error"), textPictureShortage(platform::MemoryShortage::OverBudget));
        return;
    }
    auto land = [this, job] {
        MV_QGraphicsScene *into = job->scene;
        if (!into)
            return;
        for (const TextPicture &text : qAsConst(job->texts)) {
            auto *picture = new MV_ImageItem(text.picture, text.name, text.placement);
            const QString refusal = admitPictures(into, {picture}, QStringLiteral("No picture was made of the text."));
            if (!refusal.isEmpty()) {
                delete picture;
                Prompt::critical(mainWindow, QStringLiteral("Error"), refusal);
                return;
            }
            into->addPlotObject(picture);
        }
    };
    auto fail = [this] {
        Prompt::warning(mainWindow, QStringLiteral("Error"), textPictureShortage(platform::MemoryShortage::AllocationFailed));
    };
    bool failed = false;
    // Small pictures at once; large ones a band of rows per turn, the window going on.
    if (pixels <= TextPicturesAtOnce) {
        if (paintTextPictures(*job, QDeadlineTimer(QDeadlineTimer::Forever), failed))
            land();
        else if (failed)
            fail();
        return;
    }
    grouppicture::runInParts(this, [job, land, fail](const QDeadlineTimer &deadline) {
        bool failed = false;
        if (paintTextPictures(*job, deadline, failed)) {
            land();
            return true;
        }
        if (failed)
            fail();
        return failed;
    });
}
