#include "model/texthtml.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <memory>

namespace {

// The CSS of a letter spacing as setHtml reads it back: a percentage p as (p / 100 - 1) em.
QString letterSpacingCss(const QTextCharFormat &format)
{
    const qreal spacing = format.fontLetterSpacing();
    if (format.fontLetterSpacingType() == QFont::AbsoluteSpacing)
        return QStringLiteral(" letter-spacing:%1px;").arg(QString::number(spacing, 'g', 12));
    return QStringLiteral(" letter-spacing:%1em;").arg(QString::number(spacing / 100 - 1, 'g', 12));
}

// toHtml writes a word spacing into the span of each piece of text that has one, with
// QString::number, whose six digits tell these marks apart.
constexpr int FirstMark = 900001;
constexpr int LastMark = 999999;

QString wordSpacingCss(qreal spacing)
{
    return QStringLiteral(" word-spacing:%1px;").arg(QString::number(spacing));
}

} // namespace

QString textDocumentHtml(const QTextDocument *document)
{
    if (!document)
        return QString();
    struct Spaced {
        int start;
        int length;
        QTextCharFormat format;
    };
    QVector<Spaced> spaced;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().hasProperty(QTextFormat::FontLetterSpacing)
                && spaced.size() <= LastMark - FirstMark)
                spaced.append({fragment.position(), fragment.length(), fragment.charFormat()});
        }
    }
    if (spaced.isEmpty())
        return document->toHtml();

    // In a copy, each spaced piece gets a word spacing of its own as a mark, so that toHtml
    // writes a span for it that can be found; the mark is then replaced by the piece's letter
    // spacing and its own word spacing.
    const std::unique_ptr<QTextDocument> copy(document->clone());
    QTextCursor cursor(copy.get());
    for (int i = 0; i < spaced.size(); ++i) {
        cursor.setPosition(spaced.at(i).start);
        cursor.setPosition(spaced.at(i).start + spaced.at(i).length, QTextCursor::KeepAnchor);
        QTextCharFormat mark;
        mark.setFontWordSpacing(FirstMark + i);
        cursor.mergeCharFormat(mark);
    }
    const QString html = copy->toHtml();
    QString result;
    result.reserve(html.size() + 16 * spaced.size());
    int from = 0;
    for (int i = 0; i < spaced.size(); ++i) {
        const QString mark = wordSpacingCss(FirstMark + i);
        const int at = html.indexOf(mark, from);
        if (at < 0)
            continue;
        const QTextCharFormat &format = spaced.at(i).format;
        result += html.midRef(from, at - from);
        result += letterSpacingCss(format);
        if (format.fontWordSpacing() != 0)
            result += wordSpacingCss(format.fontWordSpacing());
        from = at + mark.size();
    }
    result += html.midRef(from);
    return result;
}
