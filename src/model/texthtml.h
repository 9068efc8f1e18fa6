#pragma once
// The HTML a text object's rich text is kept as: in document files and library items, and
// in what copies are made from.
#include <QString>

class QTextDocument;

// QTextDocument::toHtml, with the letter spacing of each piece of the text written into its
// span as CSS ("letter-spacing" in em for a percentage, in px for an absolute spacing), which
// toHtml leaves out and QTextDocument::setHtml reads back. A text without letter spacing
// gives exactly what toHtml gives.
QString textDocumentHtml(const QTextDocument *document);
