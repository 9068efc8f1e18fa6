#include "io/plainxmlreader.h"
#include "testregistry.h"

#include <QBuffer>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// Prefixes a document may use undeclared.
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

// What a reader reads of a document, as one text: elements with their attributes, the
// character data inside the root element (runs of it as one), and how it ended.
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
    flush();
    return out + (reader.hasError() ? QLatin1String("error") : QLatin1String("end"));
}

QString qtReading(const QByteArray &document)
{
    QByteArray bytes = document;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QXmlStreamReader reader;
    reader.setNamespaceProcessing(true);
    reader.setDevice(&buffer);
    reader.addExtraNamespaceDeclarations(knownNamespaces());
    return readingOf(reader);
}

// The plain reader's reading, or empty when it gave up.
QString plainReading(const QByteArray &document)
{
    QByteArray bytes = document;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    PlainXmlReader reader(buffer, knownNamespaces());
    const QString reading = readingOf(reader);
    return reader.gaveUp() ? QString() : reading;
}

QByteArray longDocument()
{
    // Past a few of the reader's chunks: tokens and a comment cross their borders, and one
    // attribute is longer than a chunk.
    QByteArray svg = "<svg>";
    for (int i = 0; i < 3000; ++i)
        svg += "<path d='M" + QByteArray::number(i) + " 0 l1 1 z' fill=\"none\"/>\n<!-- a comment -->";
    svg += "<path d='";
    for (int i = 0; i < 20000; ++i)
        svg += "l1 1 ";
    return svg + "'/></svg>";
}

} // namespace

class TestPlainXmlReader : public QObject
{
    Q_OBJECT
private slots:
    // A document the plain reader reads it reads as QXmlStreamReader does; the others it
    // leaves to it.
    void readsAsQtOrGivesUp_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<bool>("read");

        QTest::newRow("elements, attributes, text")
            << QByteArray("<svg width='1' height=\"2\"><g id='a'><path d='M0 0'/>x<text>a b</text></g></svg>") << true;
        QTest::newRow("declaration, comments, instructions, white space around")
            << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n<!-- c -->\n<?pi data?>"
                          "<svg><!----><?x?><a/></svg>\n<!-- end -->\n")
            << true;
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF<svg/>") << true;
        QTest::newRow("document type without declarations")
            << QByteArray("<?xml version='1.0'?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
                          "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n<svg/>")
            << true;
        QTest::newRow("references")
            << QByteArray("<svg a='&lt;&gt;&amp;&apos;&quot;&#65;&#x42;&#x1F600;&#10;'>&amp;&#x263A; &lt;b&gt;</svg>")
            << true;
        QTest::newRow("white space in attributes and line ends")
            << QByteArray("<svg a='1\t2\n3\r\n4\r5' b = \"x\" >l1\r\nl2\rl3\n</svg>") << true;
        QTest::newRow("CDATA") << QByteArray("<svg><style><![CDATA[.a{b:c} <x> & ]]>after</style></svg>") << true;
        QTest::newRow("namespaces")
            << QByteArray("<svg:svg xmlns:svg='http://www.w3.org/2000/svg' xmlns='urn:d' xmlns:q='urn:q'>"
                          "<svg:g q:a='1' inkscape:label='L'><sodipodi:namedview/></svg:g></svg:svg>")
            << true;
        QTest::newRow("one local name in several namespaces")
            << QByteArray("<svg version='1' inkscape:version='2' sodipodi:version='3' xmlns:q='urn:q' q:version='4'/>")
            << true;
        QTest::newRow("prefix declared on the element itself")
            << QByteArray("<svg><q:a xmlns:q='urn:q' q:b='1'/></svg>") << true;
        QTest::newRow("UTF-8 text") << QByteArray("<svg a='\xC3\xA9t\xC3\xA9'>\xE2\x82\xAC \xF0\x9F\x98\x80</svg>")
                                    << true;
        QTest::newRow("long document") << longDocument() << true;

        QTest::newRow("document type with declarations")
            << QByteArray("<!DOCTYPE svg [<!ENTITY ns 'urn:x'>]><svg a='&ns;'/>") << false;
        QTest::newRow("unknown entity") << QByteArray("<svg a='&nbsp;'/>") << false;
        QTest::newRow("reference to no character") << QByteArray("<svg>&#0;</svg>") << false;
        QTest::newRow("another encoding") << QByteArray("<?xml version='1.0' encoding='ISO-8859-1'?><svg a='\xE9'/>")
                                          << false;
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFE<\0s\0/\0>\0", 10) << false;
        QTest::newRow("faulty UTF-8") << QByteArray("<svg a='\xC3'/>") << false;
        QTest::newRow("name of other letters") << QByteArray("<svg><\xC3\xA9/></svg>") << false;
        QTest::newRow("undeclared prefix") << QByteArray("<svg><foo:bar/></svg>") << false;
        QTest::newRow("prefix out of scope") << QByteArray("<svg><a xmlns:q='urn:q'/><q:b/></svg>") << false;
        QTest::newRow("end tag of another element") << QByteArray("<svg><g></svg>") << false;
        QTest::newRow("no end") << QByteArray("<svg><g/>") << false;
        QTest::newRow("two roots") << QByteArray("<svg/><svg/>") << false;
        QTest::newRow("text after the root") << QByteArray("<svg/>x") << false;
        QTest::newRow("attribute twice") << QByteArray("<svg a='1' a='2'/>") << false;
        QTest::newRow("attribute twice in one namespace")
            << QByteArray("<svg xmlns:q='urn:inkscape' inkscape:a='1' q:a='2'/>") << false;
        QTest::newRow("prefix declared twice") << QByteArray("<svg xmlns:q='urn:a' xmlns:q='urn:b'/>") << false;
        QTest::newRow("attributes run together") << QByteArray("<svg a='1'b='2'/>") << false;
        QTest::newRow("< in an attribute") << QByteArray("<svg a='<'/>") << false;
        QTest::newRow("-- in a comment") << QByteArray("<svg><!-- a -- b --></svg>") << false;
        QTest::newRow("]]> in text") << QByteArray("<svg>a]]>b</svg>") << false;
        QTest::newRow("control character") << QByteArray("<svg>\x01</svg>") << false;
        QTest::newRow("declaration not first") << QByteArray(" <?xml version='1.0'?><svg/>") << false;
        QTest::newRow("empty") << QByteArray() << false;
    }
    void readsAsQtOrGivesUp()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, read);
        const QString plain = plainReading(document);
        QCOMPARE(!plain.isEmpty(), read);
        if (read)
            QCOMPARE(plain, qtReading(document));
    }

    // Attribute values by their names as written, and kept by a copy while the reader
    // goes on; element text and element skipping as QXmlStreamReader has them.
    void attributesTextAndSkipping()
    {
        QByteArray bytes("<svg><text x='1' q:y='2' xmlns:q='urn:q'>a<tspan>b</tspan>c</text>"
                         "<style>s &amp; t<!-- c --></style><g><a><b/></a></g><path d='M1'/></svg>");
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        PlainXmlReader reader(buffer, {});
        while (!reader.isStartElement() || reader.name() != QLatin1String("text"))
            reader.readNext();
        const PlainXmlReader::Attributes text = reader.attributes();
        QCOMPARE(text.value(QLatin1String("x")), QStringView(u"1"));
        QCOMPARE(text.value(QLatin1String("q:y")), QStringView(u"2"));
        QVERIFY(!text.hasAttribute(QLatin1String("y")));
        QVERIFY(!text.hasAttribute(QLatin1String("xmlns:q")));
        reader.skipCurrentElement();
        QVERIFY(reader.isEndElement() && reader.name() == QLatin1String("text"));
        QCOMPARE(text.value(QLatin1String("x")), QStringView(u"1"));
        reader.readNext();
        QCOMPARE(reader.name(), QStringView(u"style"));
        QCOMPARE(reader.readElementText(), QStringLiteral("s & t"));
        reader.readNext();
        reader.skipCurrentElement();
        QVERIFY(reader.isEndElement() && reader.name() == QLatin1String("g"));
        reader.readNext();
        QCOMPARE(reader.attributes().value(QLatin1String("d")), QStringView(u"M1"));
        QVERIFY(!reader.hasError());

        // An element where text is expected is QXmlStreamReader's to report.
        QByteArray inStyle("<svg><style><b/></style></svg>");
        QBuffer styleBuffer(&inStyle);
        styleBuffer.open(QIODevice::ReadOnly);
        PlainXmlReader styleReader(styleBuffer, {});
        styleReader.readNext();
        styleReader.readNext();
        styleReader.readNext();
        styleReader.readElementText();
        QVERIFY(styleReader.gaveUp() && styleReader.atEnd());
    }
};
VT_REGISTER_TEST(TestPlainXmlReader);
#include "tst_plainxmlreader.moc"
