#pragma once
// What an XML reader reads of a document, as one text: its elements with their
// attributes, the character data inside the root element (runs of it as one) and how
// it ended. The plain XML reader's and QXmlStreamReader's, for comparing them (the
// reader's tests, the differential fuzz target).
#include <QByteArray>
#include <QString>

namespace xmlreadings {

// QXmlStreamReader's reading, namespace processing on, with the prefixes a document
// may use undeclared.
QString qtReading(const QByteArray &document);
// The plain reader's reading with the same prefixes, or what it handed on before it
// gave up: the elements (without the character data of one it gave up in, nor how it
// ended), which are to be the start of QXmlStreamReader's reading.
struct PlainReading {
    QString text;
    bool gaveUp = false;
};
PlainReading readPlainly(const QByteArray &document);

} // namespace xmlreadings
