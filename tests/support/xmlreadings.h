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
// The plain reader's reading with the same prefixes; a null string when it gave up.
QString plainReading(const QByteArray &document);

} // namespace xmlreadings
