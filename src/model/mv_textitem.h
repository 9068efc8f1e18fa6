#pragma once
// A plot object for a block of rich text, edited in place in its child item.
#include "model/mv_plotobject.h"

#include <QGraphicsTextItem>
#include <QPointer>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <functional>

class MV_TextItem;

class MV_QGraphicsTextItem : public QGraphicsTextItem
{
    Q_OBJECT
public:
    MV_QGraphicsTextItem(QString text, MV_TextItem *parent);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;
    int type() const override { return ItemType::RichTextChild; }

    // Refits the text box to its content on one line.
    void refitWidth();
    // A document laid out in a thread keeps that thread's fonts, which go when the thread
    // ends. In the thread that made the text, before it is handed over: keeps its content,
    // and which thread that is.
    void keepContentForRemake();
    // In the GUI thread: makes the document anew there, from the content kept (or, when
    // none was, from the document itself, which must then have been laid out here). The
    // old document goes once the thread that laid it out has ended: deleting it while that
    // thread lets go of its fonts would free the same font data in both threads at once.
    void remakeDocument();

signals:
    void cursorPositionChanged(QTextCursor cursor);

public slots:
    void updateBlockFormat(QTextBlockFormat format);
    void updateCharFormat(QTextCharFormat format);
    void updateGeometry(int, int, int);
    void updateGeometry();

protected:
    // Merges a format into the selected text, or into the whole text when nothing
    // is selected, keeps the selection and refits the box.
    void applyToSelection(const std::function<void(QTextCursor &)> &merge);

    bool sceneEvent(QEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // The text as the last change of the document left it, to tell typing from a new format.
    QString m_plainText;
    // See keepContentForRemake; null when nothing is kept.
    QString m_keptHtml;
    QPointer<QThread> m_madeIn;
};

class MV_TextItem : public MV_PlotObject
{
    Q_OBJECT
public:
    MV_TextItem(QString text, QString name, QTransform transform, QGraphicsItem *parent = nullptr);
    explicit MV_TextItem(QGraphicsItem *parent = nullptr);

    MV_QGraphicsTextItem *textItem = nullptr;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    int type() const override { return ItemType::Text; }
    QRectF boundingRect() const override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *event) override;

    // Announces that the text child's size changed.
    void textGeometryChanged();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
};
