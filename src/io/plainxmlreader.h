#pragma once
// A reader of the XML that drawing programs write, several times quicker than
// QXmlStreamReader: UTF-8 (or ASCII) text of elements, attributes, character data,
// comments, CDATA sections and processing instructions, a document type without
// declarations of its own, the five predefined entities and character references.
// It gives the tokens QXmlStreamReader gives for such a document with namespace
// processing on: an element by its local name, its attributes by the names written,
// without the namespace declarations, and every character as written (a byte order
// mark is one anywhere but at the start of the file).
//
// Anything else it does not read: another encoding, a document type declaring
// entities, an unknown entity, a name or a character it does not know to be valid, any
// fault of the document, or of the file's UTF-8 anywhere in it. It gives up there
// (gaveUp()), before it hands on anything QXmlStreamReader would not, and the caller
// reads the document again with QXmlStreamReader, which reads it or says what is wrong
// with it.
#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QStringView>
#include <QVector>
#include <QXmlStreamAttributes>

class QIODevice;

class PlainXmlReader
{
public:
    // Read from the device at a time; a token longer than that is read on until it is whole.
    static constexpr int ChunkSize = 64 * 1024;

    // `namespaces`: those the document may use without declaring them.
    PlainXmlReader(QIODevice &device, const QXmlStreamNamespaceDeclarations &namespaces);

    // The attributes of a start element; a copy keeps them once the reader goes on.
    class Attributes
    {
    public:
        bool hasAttribute(QLatin1String qualifiedName) const { return find(qualifiedName) >= 0; }
        // The value with white space and references resolved; empty when there is none.
        QStringView value(QLatin1String qualifiedName) const;
        QXmlStreamAttributes toStreamAttributes() const;

    private:
        friend class PlainXmlReader;
        struct Entry {
            int name, nameLength;   // in m_names
            int value, valueLength; // in m_values
        };
        int find(QLatin1String qualifiedName) const;
        void clear();
        QByteArray m_names;
        QString m_values;
        QVector<Entry> m_entries;
    };

    enum Token { Nothing, StartElement, EndElement, Characters, Other, EndDocument };
    Token readNext();
    // The end of the document was read, or reading stopped (gave up or an error raised).
    bool atEnd() const { return m_token == EndDocument || hasError(); }
    bool hasError() const { return m_gaveUp || !m_error.isNull(); }
    bool gaveUp() const { return m_gaveUp; }
    // Stops the reading, as QXmlStreamReader::raiseError does.
    void raiseError(const QString &message);
    QString errorString() const { return m_error; }

    bool isStartElement() const { return m_token == StartElement; }
    bool isEndElement() const { return m_token == EndElement; }
    bool isCharacters() const { return m_token == Characters; }
    // Entities other than the predefined ones end the reading: there are none to report.
    bool isEntityReference() const { return false; }
    // The local name of the element started or ended.
    QStringView name() const { return m_localName; }
    const Attributes &attributes() const { return m_attributes; }
    QStringView text() const { return m_text; }

    // Reads on to the end of the current element.
    void skipCurrentElement();
    // The character data up to the end of the current element, which is to hold no
    // elements (QXmlStreamReader's ErrorOnUnexpectedElement).
    QString readElementText();

private:
    Token giveUp();
    // Makes sure `count` bytes from `at` are in the buffer, reading on; false at the end
    // of the document.
    bool have(int at, int count);
    // The index of the first `c` from `at` on, reading on; -1 at the end of the document.
    int find(int at, char c);
    // The index of the first of `text` from `at` on, as find.
    int find(int at, const char *text, int length);
    bool readMore();
    // Checks the bytes read from m_checked on: characters XML allows, in sound UTF-8.
    // A character cut off by the end of what is read waits for the rest.
    bool checkRead();
    // The index after the white space from `at` on, reading on.
    int spaceEnd(int at);
    // The index after the quoted literal at `at`; -1 when there is none, or it holds a
    // character `refused` names.
    int literalEnd(int at, bool (*refused)(uchar));

    bool readDeclaration();
    Token readMarkup();
    Token readDocumentType();
    Token readStartTag();
    Token readEndTag();
    Token readCharacters();
    bool skipProlog(int at);
    // A name from `at`; its length, 0 when there is none, it is not plain ASCII or it is
    // longer than QXmlStreamReader reads.
    int nameLength(int at);
    // Character data, an attribute value (white space made spaces), or a CDATA section's
    // content (no references).
    enum Decoding { Text, Attribute, Raw };
    // The bytes [from, to) as UTF-16 appended to `out`, line ends and references as
    // XML reads them; false for what this reader leaves to QXmlStreamReader.
    bool decode(int from, int to, QString &out, Decoding decoding);
    // The declaration in scope of the prefix of a qualified name (null for none), or of
    // none (the name has no prefix); false for a name that is not a prefix and a local
    // name, each a name without colons.
    bool findPrefix(const char *name, int length, const QString *&uri) const;
    void setLocalName(int at, int length);
    // The open element ends: its name and namespace declarations go.
    void closeElement();

    QIODevice &m_device;
    QByteArray m_data;
    int m_at = 0;
    int m_checked = 0; // the bytes of m_data before it are checked
    qint64 m_dropped = 0; // the bytes of the file before m_data
    bool m_outsideAsciiRead = false; // a character outside ASCII was checked
    bool m_deviceEnded = false;
    bool m_gaveUp = false;
    QString m_error;
    Token m_token = Nothing;

    // The qualified names of the open elements, one after another.
    QByteArray m_open;
    QVector<int> m_openLengths;
    bool m_rootSeen = false;
    bool m_rootEnded = false;
    bool m_typeSeen = false;
    bool m_emptyElement = false; // the start tag read closed itself: its end comes next

    struct Prefix {
        QByteArray name;
        QString uri;
        int depth; // declared on the element of this depth; 0 before the document
    };
    QVector<Prefix> m_prefixes;

    QString m_localName;
    Attributes m_attributes;
    QString m_text;
};
