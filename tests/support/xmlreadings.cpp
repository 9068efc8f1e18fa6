/*
 * Turns a document into a transcript, one line per element start, end or text run, so that two
 * parsers can be compared as strings. One template walks either reader to its end, and small
 * overloads even out where their interfaces differ. Both public functions read from a QBuffer and
 * supply the same extra namespaces.
 */
#include "xmlreadings.h"

#include "io/plainxmlreader.h"

#include <QBuffer>
#include <QXmlStreamReader>

namespace xmlreadings {
namespace {

// With namespace processing on, QXmlStreamReader treats an undeclared prefix as an error; these
// two are accepted without a declaration.
QXmlStreamNamespaceDeclarations knownNamespaces()
{
    return {QXmlStreamNamespaceDeclaration(QStringLiteral("inkscape"), QStringLiteral("urn:inkscape")),
            QXmlStreamNamespaceDeclaration(QStringLiteral("sodipodi"), QStringLiteral("urn:sodipodi"))};
}

QString shown(QStringView text)
{
    QString out;
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

QString attributesText(const QXmlStreamAttributes &attributes)
{
    QString out;
    for (const QXmlStreamAttribute &a : attributes)
        out += QLatin1Char(' ') + a.qualifiedName() + QLatin1String("=[") + shown(a.value()) + QLatin1Char(']');
    return out;
}

QXmlStreamAttributes streamAttributes(const QXmlStreamAttributes &a)
{
    return a;
}

QXmlStreamAttributes streamAttributes(const PlainXmlReader::Attributes &a)
{
    return a.toStreamAttributes();
}

bool gaveUp(const QXmlStreamReader &)
{
    return false;
}

bool gaveUp(const PlainXmlReader &reader)
{
    return reader.gaveUp();
}

// Text is collected until the next tag, so however a reader splits it, it comes out as one run.
// `<a>x<b/>y</a>` gives the lines `<a>`, `T[x]`, `<b>`, `</b>`, `T[y]`, `</a>` and then `end`.
template <class Reader>
QString readingOf(Reader &reader)
{
    QString out, characters;
    int depth = 0;
    auto flush = [&] {
        if (!characters.isEmpty())
            out += QLatin1String("T[") + shown(characters) + QLatin1String("]\n");
        characters.clear();
    };
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            flush();
            ++depth;
            out += QLatin1Char('<') + reader.name().toString() + attributesText(streamAttributes(reader.attributes()))
                + QLatin1String(">\n");
        } else if (reader.isEndElement()) {
            flush();
            --depth;
            out += QLatin1String("</") + reader.name().toString() + QLatin1String(">\n");
        } else if (reader.isCharacters() && depth > 0) {
            characters += reader.text();
        }
    }
    // Returns before the flush, so text still pending is left out and no ending is written.
    if (gaveUp(reader))
        return out;
    flush();
    return out + (reader.hasError() ? QLatin1String("error") : QLatin1String("end"));
}

} // namespace

QString qtReading(const QByteArray &document)
{
    // The buffer reads from this copy, which has to outlive the reader.
    QByteArray bytes = document;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QXmlStreamReader reader;
    reader.setNamespaceProcessing(true);
    reader.setDevice(&buffer);
    reader.addExtraNamespaceDeclarations(knownNamespaces());
    return readingOf(reader);
}

PlainReading readPlainly(const QByteArray &document)
{
    QByteArray bytes = document;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    PlainXmlReader reader(buffer, knownNamespaces());
    PlainReading reading;
    reading.text = readingOf(reader);
    reading.gaveUp = reader.gaveUp();
    return reading;
}

} // namespace xmlreadings
