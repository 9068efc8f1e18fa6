#pragma once
// What a text's characters carry of the formats that its stored form must keep, one line per
// character, so that two texts can be compared as they read.
#include <QStringList>
#include <QTextCursor>
#include <QTextDocument>

namespace textspacing {

// "c: letter <percent|px|none> <value>, word <value>, weight <value>" for each character.
inline QStringList characterFormats(const QTextDocument *document)
{
    QStringList lines;
    const QString text = document->toPlainText();
    for (int i = 0; i < text.size(); ++i) {
        QTextCursor cursor(const_cast<QTextDocument *>(document));
        cursor.setPosition(i + 1);
        const QTextCharFormat f = cursor.charFormat();
        const QString letter = !f.hasProperty(QTextFormat::FontLetterSpacing)
                                   ? QStringLiteral("none")
                                   : QStringLiteral("%1 %2")
                                         .arg(f.fontLetterSpacingType() == QFont::AbsoluteSpacing ? "px" : "percent")
                                         .arg(f.fontLetterSpacing());
        lines << QStringLiteral("%1: letter %2, word %3, weight %4")
                     .arg(text.at(i))
                     .arg(letter)
                     .arg(f.fontWordSpacing())
                     .arg(f.fontWeight());
    }
    return lines;
}

// Sets a letter spacing on the characters from `from` to `to` - 1.
inline void setLetterSpacing(QTextDocument *document, int from, int to, QFont::SpacingType type, qreal value)
{
    QTextCursor cursor(document);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setFontLetterSpacingType(type);
    format.setFontLetterSpacing(value);
    cursor.mergeCharFormat(format);
}

} // namespace textspacing
