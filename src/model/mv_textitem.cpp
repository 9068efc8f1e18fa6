#include "model/mv_textitem.h"

#include "model/mv_qgraphicsscene.h"
#include "model/texthtml.h"

#include <QCoreApplication>
#include <QDebug>
#include <QPainter>
#include <QSet>
#include <QStyleOptionGraphicsItem>
#include <QTextDocument>
#include <QThread>
#include <QUrl>

#include <memory>

namespace {

// The text of a shared document must not make the program open local files or
// other outside resources: only resources embedded as data: URLs are loaded.
class EmbeddedResourcesTextDocument : public QTextDocument
{
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int, const QUrl &name) override
    {
        if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0)
            return QVariant();
        const QString spec = name.toString(QUrl::FullyEncoded);
        const int comma = spec.indexOf(QLatin1Char(','));
        if (comma < 0)
            return QVariant();
        const QString header = spec.mid(5, comma - 5);
        const QByteArray payload = spec.mid(comma + 1).toLatin1();
        if (header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive))
            return QByteArray::fromBase64(QByteArray::fromPercentEncoding(payload));
        return QByteArray::fromPercentEncoding(payload);
    }
};

// Documents laid out in a worker that had not ended when their texts were made anew here.
// The set is never freed: a document still waiting when the program ends is not lost memory.
QSet<QTextDocument *> &documentsWaitingForTheirThread()
{
    static auto *waiting = new QSet<QTextDocument *>;
    return *waiting;
}

// Deletes a document laid out in `thread` once that thread has ended. A thread lets go of its
// fonts as it ends, after it announces its end; QThread::wait returns once it has let go.
void deleteOnceEnded(QTextDocument *document, const QPointer<QThread> &thread)
{
    // A thread whose object is gone has ended: the object waits for its end as it goes.
    if (!thread || thread == QThread::currentThread()) {
        delete document;
        return;
    }
    document->setParent(nullptr);
    documentsWaitingForTheirThread().insert(document);
    // Released once, by whichever of the two below comes first.
    const auto waiting = std::make_shared<bool>(true);
    const auto release = [document, thread, waiting] {
        if (!*waiting)
            return;
        *waiting = false;
        documentsWaitingForTheirThread().remove(document);
        if (thread)
            thread->wait();
        delete document;
    };
    QObject::connect(thread, &QThread::finished, QCoreApplication::instance(), release, Qt::QueuedConnection);
    // Ended, or ending, already: the signal may have come before the connection.
    if (thread->isFinished())
        release();
}

} // namespace

MV_QGraphicsTextItem::MV_QGraphicsTextItem(QString text, MV_TextItem *parent)
    : QGraphicsTextItem(parent)
{
    setDocument(new EmbeddedResourcesTextDocument(this));
    setPlainText(text);
    m_plainText = std::move(text);
    adjustSize();
    connect(document(), SIGNAL(contentsChange(int, int, int)), this, SLOT(updateGeometry(int, int, int)));
    setDefaultTextColor(QColor(255, 0, 0));
}

void MV_QGraphicsTextItem::keepContentForRemake()
{
    m_keptHtml = textDocumentHtml(document());
    m_madeIn = QThread::currentThread();
}

void MV_QGraphicsTextItem::remakeDocument()
{
    const QString html = m_keptHtml.isNull() ? textDocumentHtml(document()) : m_keptHtml;
    m_keptHtml = QString();
    // The same steps as making a text and reading it from its record, here.
    QTextDocument *old = document();
    setDocument(new EmbeddedResourcesTextDocument(this));
    disconnect(old, nullptr, this, nullptr);
    deleteOnceEnded(old, m_madeIn);
    m_madeIn = nullptr;
    connect(document(), SIGNAL(contentsChange(int, int, int)), this, SLOT(updateGeometry(int, int, int)));
    setHtml(html);
}

void MV_QGraphicsTextItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
                                 QWidget *widget)
{
    QStyleOptionGraphicsItem plain(*option);
    plain.state &= ~QStyle::State_Selected;
    QGraphicsTextItem::paint(painter, &plain, widget);
}

void MV_QGraphicsTextItem::refitWidth()
{
    if (auto *owner = dynamic_cast<MV_TextItem *>(parentItem()))
        owner->textGeometryChanged();
    setTextWidth(-1);
    setTextWidth(boundingRect().width());
}

void MV_QGraphicsTextItem::applyToSelection(const std::function<void(QTextCursor &)> &merge)
{
    QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        cursor.select(QTextCursor::Document);
    merge(cursor);
    setTextCursor(cursor);
    refitWidth();
    setFocus(Qt::OtherFocusReason);
    update();
}

void MV_QGraphicsTextItem::updateBlockFormat(QTextBlockFormat format)
{
    applyToSelection([&format](QTextCursor &cursor) { cursor.mergeBlockFormat(format); });
}

void MV_QGraphicsTextItem::updateCharFormat(QTextCharFormat format)
{
    applyToSelection([&format](QTextCursor &cursor) { cursor.mergeCharFormat(format); });
}

void MV_QGraphicsTextItem::updateGeometry(int, int, int)
{
    updateGeometry();
    QString text = document()->toPlainText();
    if (text == m_plainText)
        return;
    m_plainText = std::move(text);
    // What the user types into the text is no undo step: the document is marked as changed.
    // (Reading and copying a text change it while it cannot be edited.)
    if (textInteractionFlags() & Qt::TextEditable)
        MV_QGraphicsScene::markChanged(this);
}

void MV_QGraphicsTextItem::updateGeometry()
{
    refitWidth();
    setFocus(Qt::OtherFocusReason);
}

bool MV_QGraphicsTextItem::sceneEvent(QEvent *event)
{
    return QGraphicsTextItem::sceneEvent(event);
}

void MV_QGraphicsTextItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    QGraphicsTextItem::mousePressEvent(event);
    emit cursorPositionChanged(textCursor());
}

void MV_QGraphicsTextItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event)
{
    qDebug() << "MV_QGraphicsTextItem::mouseDoubleClickEvent";
    QGraphicsTextItem::mouseDoubleClickEvent(event);
}

void MV_QGraphicsTextItem::keyPressEvent(QKeyEvent *event)
{
    QGraphicsTextItem::keyPressEvent(event);
    emit cursorPositionChanged(textCursor());
}

void MV_QGraphicsTextItem::focusOutEvent(QFocusEvent *)
{
}

MV_TextItem::MV_TextItem(QString text, QString name, QTransform transform, QGraphicsItem *parent)
    : MV_PlotObject(std::move(name), transform, parent)
{
    textItem = new MV_QGraphicsTextItem(text, this);
    createTreeItem();
    // Made by a worker (a document read, copies for ungrouping): its document is made
    // anew in the GUI thread (finishGuiWork).
    guiWorkPending = !isInGuiThread();
}

MV_TextItem::MV_TextItem(QGraphicsItem *parent) : MV_PlotObject(parent)
{
    textItem = new MV_QGraphicsTextItem(QString(), this);
    guiWorkPending = !isInGuiThread();
}

void MV_TextItem::textGeometryChanged()
{
    prepareGeometryChange();
}

void MV_TextItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    textItem->paint(painter, option, widget);
}

QRectF MV_TextItem::boundingRect() const
{
    return textItem ? textItem->boundingRect() : QRectF();
}

void MV_TextItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *)
{
    qDebug() << "MV_TextItem::mouseDoubleClickEvent";
    if (textItem->textInteractionFlags() == Qt::TextEditorInteraction)
        textItem->setTextInteractionFlags(Qt::NoTextInteraction);
    else
        textItem->setTextInteractionFlags(Qt::TextEditorInteraction);
    textItem->setFocus(Qt::MouseFocusReason);
}

QVariant MV_TextItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (change == QGraphicsItem::ItemSelectedHasChanged && !value.toBool() && textItem) {
        QTextCursor cursor = textItem->textCursor();
        cursor.clearSelection();
        textItem->setTextCursor(cursor);
        textItem->setTextInteractionFlags(Qt::NoTextInteraction);
        updateThumbnails();
    }
    return MV_PlotObject::itemChange(change, value);
}
