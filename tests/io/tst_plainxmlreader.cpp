/*
 * Feeds documents to PlainXmlReader and QXmlStreamReader and checks that both give the same
 * reading, or that the plain reader gives up where it is expected to. A data function pairs each
 * document with that verdict; many rows come from crossing faulty or unusual characters with the
 * places they can stand in and with the borders between the reader's chunks. The helpers before
 * the class build a document spanning several chunks and pad others so that a chosen byte falls on
 * such a border. A separate test steps through a reader by hand to check attributes, element text
 * and skipping.
 */
#include "io/plainxmlreader.h"
#include "testregistry.h"
#include "xmlreadings.h"

#include <QBuffer>
#include <QTest>

namespace {

QByteArray longDocument()
{
    // Past a few of the reader's chunks: tokens, characters outside ASCII and a comment
    // cross their borders, and one attribute is longer than a chunk.
    QByteArray svg = "<svg>";
    // Each round adds 68 bytes and the digits of i, about 215,000 bytes in all. As the digits grow
    // from one to four, the chunk borders fall at differing points of the pattern. In the id,
    // \xC3\xA9 has to come before \xEF\xBB\xBF: a U+FEFF that is the first character outside ASCII
    // makes the reader give up.
    for (int i = 0; i < 3000; ++i)
        svg += "<path d='M" + QByteArray::number(i) + " 0 l1 1 z' fill=\"none\" id='\xC3\xA9\xEF\xBB\xBF'/>\n"
               "<!-- a comment \xE2\x82\xAC -->";
    svg += "<path d='";
    // 20000 times five bytes makes a single attribute value of 100,000 bytes, which the reader has
    // to gather from more than one chunk.
    for (int i = 0; i < 20000; ++i)
        svg += "l1 1 ";
    return svg + "'/></svg>";
}

// Where a row's bytes go in a document.
struct Place {
    // `name` goes into the row's name only. Where a place is handed to `placed`, `before` has to
    // start with the five bytes "<svg>", since the padding is put right after them.
    const char *name, *before, *after;
};

// The bytes `before`, `character` and `after`, with `character` inside the first chunk
// the reader reads (cut < 0), or `cut` of its bytes before the second chunk starts: a
// comment after `before`'s first element ("<svg>") pads it there.
QByteArray placed(const QByteArray &before, const QByteArray &character, const QByteArray &after, int cut)
{
    if (cut < 0)
        return before + character + after;
    // The offset at which `character` has to start. With cut 0 it is the first byte of the second
    // chunk; with cut 1 the character's first byte is the last one of the first chunk.
    const int at = PlainXmlReader::ChunkSize - cut;
    QByteArray document = before.left(5);
    // The 7 is the length of "<!--" and "-->" together. For a `before` of 20 bytes and an `at` of
    // 1000, the padding is 973 bytes: 5 + 4 + 973 + 3 + 15 = 1000. `before` and these 7 bytes must
    // fit into `at`.
    document += "<!--" + QByteArray(at - before.size() - 7, 'x') + "-->" + before.mid(5);
    Q_ASSERT(document.size() == at);
    return document + character + after;
}

// The words for a place `placed` puts a character.
QByteArray cutName(int cut)
{
    if (cut < 0)
        return QByteArray();
    // The number counts the bytes of the character that still lie in the first chunk. It also
    // keeps apart the names of rows that differ in nothing but the cut.
    return cut == 0 ? QByteArray(", starting a chunk") : ", cut after byte " + QByteArray::number(cut);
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
        // True demands that the plain reader gets to the end, false that it gives up. False does
        // not mean that the document is malformed: some of these are sound XML that is left to
        // QXmlStreamReader.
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
        // &#x1F600; lies beyond U+FFFF and takes two UTF-16 units in a QString. &#10; in the
        // attribute stays a line feed, whereas a line feed written directly would become a space.
        QTest::newRow("references")
            << QByteArray("<svg a='&lt;&gt;&amp;&apos;&quot;&#65;&#x42;&#x1F600;&#10;'>&amp;&#x263A; &lt;b&gt;</svg>")
            << true;
        // XML turns a tab or line end written in an attribute value into a space, with \r\n
        // counting as one, and in text turns \r\n and a lone \r into \n.
        QTest::newRow("white space in attributes and line ends")
            << QByteArray("<svg a='1\t2\n3\r\n4\r5' b = \"x\" >l1\r\nl2\rl3\n</svg>") << true;
        QTest::newRow("CDATA") << QByteArray("<svg><style><![CDATA[.a{b:c} <x> & ]]>after</style></svg>") << true;
        // The prefixes inkscape and sodipodi are declared nowhere in this document and are still
        // accepted, unlike foo in the row "undeclared prefix".
        QTest::newRow("namespaces")
            << QByteArray("<svg:svg xmlns:svg='http://www.w3.org/2000/svg' xmlns='urn:d' xmlns:q='urn:q'>"
                          "<svg:g q:a='1' inkscape:label='L'><sodipodi:namedview/></svg:g></svg:svg>")
            << true;
        QTest::newRow("one local name in several namespaces")
            << QByteArray("<svg version='1' inkscape:version='2' sodipodi:version='3' xmlns:q='urn:q' q:version='4'/>")
            << true;
        // The prefix is used in the tag's name before its declaration is reached, so names can be
        // resolved only after all the tag's attributes have been read.
        QTest::newRow("prefix declared on the element itself")
            << QByteArray("<svg><q:a xmlns:q='urn:q' q:b='1'/></svg>") << true;
        QTest::newRow("UTF-8 text") << QByteArray("<svg a='\xC3\xA9t\xC3\xA9'>\xE2\x82\xAC \xF0\x9F\x98\x80</svg>")
                                    << true;
        QTest::newRow("long document") << longDocument() << true;

        // Such declarations can define entities like &ns;, so a document type is read plainly only
        // without them.
        QTest::newRow("document type with declarations")
            << QByteArray("<!DOCTYPE svg [<!ENTITY ns 'urn:x'>]><svg a='&ns;'/>") << false;
        QTest::newRow("unknown entity") << QByteArray("<svg a='&nbsp;'/>") << false;
        QTest::newRow("reference to no character") << QByteArray("<svg>&#0;</svg>") << false;
        QTest::newRow("another encoding") << QByteArray("<?xml version='1.0' encoding='ISO-8859-1'?><svg a='\xE9'/>")
                                          << false;
        // The length is given because the bytes contain NULs, at the first of which a QByteArray
        // made from a plain C string would end.
        QTest::newRow("UTF-16") << QByteArray("\xFF\xFE<\0s\0/\0>\0", 10) << false;
        QTest::newRow("faulty UTF-8") << QByteArray("<svg a='\xC3'/>") << false;
        // XML allows this letter in a name; the plain reader leaves such names to
        // QXmlStreamReader.
        QTest::newRow("name of other letters") << QByteArray("<svg><\xC3\xA9/></svg>") << false;
        QTest::newRow("undeclared prefix") << QByteArray("<svg><foo:bar/></svg>") << false;
        QTest::newRow("prefix out of scope") << QByteArray("<svg><a xmlns:q='urn:q'/><q:b/></svg>") << false;
        QTest::newRow("end tag of another element") << QByteArray("<svg><g></svg>") << false;
        QTest::newRow("no end") << QByteArray("<svg><g/>") << false;
        QTest::newRow("two roots") << QByteArray("<svg/><svg/>") << false;
        QTest::newRow("text after the root") << QByteArray("<svg/>x") << false;
        QTest::newRow("attribute twice") << QByteArray("<svg a='1' a='2'/>") << false;
        // The two names differ as written and clash only after their prefixes are resolved, so
        // comparing the written names is not enough to find a duplicate.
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
        QTest::newRow("shorter than four bytes") << QByteArray("<s>") << false;

        // Near the edges of what the plain reader reads.
        QTest::newRow("declaration spaced out")
            << QByteArray("<?xml version = '1.0'\tencoding=\"utf-8\"  standalone = 'yes' ?>\n<svg/>") << true;
        // Inside the quotes, > must not end the document type and [ must not open a block of
        // declarations. The public identifier also runs across a line end.
        QTest::newRow("document type identifiers")
            << QByteArray("<!DOCTYPE svg PUBLIC \"-'()+,./:=?;!*#@$_%\n x\" 'a>b[c\"]'>\n<svg/>") << true;
        QTest::newRow("document type of a system identifier") << QByteArray("<!DOCTYPE svg SYSTEM \"\">\n<svg/>")
                                                              << true;
        QTest::newRow("prefixes of other name characters")
            << QByteArray("<_:svg xmlns:_='urn:a' xmlns:a.b-1='urn:b' a.b-1:x='1'><_:_a/></_:svg>") << true;
        // Decoders also put U+FFFD in place of faulty bytes. Here the file itself contains it, so
        // finding it in decoded text is no proof of faulty UTF-8.
        QTest::newRow("U+FFFD as written") << QByteArray("<svg a='\xEF\xBF\xBD'>\xEF\xBF\xBD</svg>") << true;
        // Only the mark at the very start is dropped; the later ones are content. Without that
        // mark, a U+FEFF as the first character outside ASCII makes the reader give up, as the
        // last rows below expect.
        QTest::newRow("byte order mark, then U+FEFF")
            << QByteArray("\xEF\xBB\xBF<svg a='\xEF\xBB\xBF'>\xEF\xBB\xBF</svg>") << true;
        // The limit covers the name with its prefix: mid(2) takes off two letters to make room for
        // "q:", so the attribute names come to exactly 4096 and, in the row further down, 4097
        // bytes.
        const QByteArray longest(4096, 'n'), tooLong(4097, 'n');
        QTest::newRow("names of 4 KiB") << QByteArray("<svg xmlns:q='urn:q' q:" + longest.mid(2) + "='1'><" + longest
                                                      + "/><?" + longest + "?></svg>")
                                        << true;

        // Documents QXmlStreamReader refuses, of every kind the plain reader once read.
        QTest::newRow("declaration: encoding before version")
            << QByteArray("<?xml encoding='UTF-8' version='1.0'?><svg/>") << false;
        QTest::newRow("declaration: no space between attributes")
            << QByteArray("<?xml version='1.0'encoding='UTF-8'?><svg/>") << false;
        QTest::newRow("declaration: standalone before encoding")
            << QByteArray("<?xml version='1.0' standalone='no' encoding='UTF-8'?><svg/>") << false;
        QTest::newRow("declaration: version twice") << QByteArray("<?xml version='1.0' version='1.0'?><svg/>")
                                                    << false;
        QTest::newRow("document type without a name")
            << QByteArray("<!DOCTYPE PUBLIC '-//W3C//DTD SVG 1.1//EN' 'svg11.dtd'><svg/>") << false;
        QTest::newRow("document type of no name at all") << QByteArray("<!DOCTYPE ><svg/>") << false;
        QTest::newRow("document type: public identifier alone")
            << QByteArray("<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN'><svg/>") << false;
        QTest::newRow("document type: identifier run on")
            << QByteArray("<!DOCTYPE svg SYSTEM'svg11.dtd'><svg/>") << false;
        QTest::newRow("document type: identifiers run together")
            << QByteArray("<!DOCTYPE svg PUBLIC 'p''svg11.dtd'><svg/>") << false;
        QTest::newRow("document type: public identifier of other characters")
            << QByteArray("<!DOCTYPE svg PUBLIC 'a{b' 's'><svg/>") << false;
        QTest::newRow("document type: & in the system identifier")
            << QByteArray("<!DOCTYPE svg SYSTEM 'a&amp;b'><svg/>") << false;
        QTest::newRow("document type: keyword in lower case")
            << QByteArray("<!DOCTYPE svg system 'svg11.dtd'><svg/>") << false;
        QTest::newRow("document type with a prefix") << QByteArray("<!DOCTYPE svg:svg:x><svg/>") << false;
        QTest::newRow("xmlns:xml bound to another namespace") << QByteArray("<svg xmlns:xml='urn:x'/>") << false;
        QTest::newRow("prefix xmlns declared") << QByteArray("<svg xmlns:xmlns='urn:x'/>") << false;
        QTest::newRow("prefix bound to the XML namespace")
            << QByteArray("<svg xmlns:q='http://www.w3.org/XML/1998/namespace'/>") << false;
        QTest::newRow("prefix bound to the xmlns namespace")
            << QByteArray("<svg xmlns:q='http://www.w3.org/2000/xmlns/'/>") << false;
        QTest::newRow("default namespace bound to the xmlns namespace")
            << QByteArray("<svg xmlns='http://www.w3.org/2000/xmlns/'/>") << false;
        // &#101; is the letter e, so the value matches the reserved namespace only once its
        // references are resolved; a check of the raw bytes would miss it.
        QTest::newRow("reserved namespace written with a reference")
            << QByteArray("<svg xmlns:q='http://www.w3.org/XML/1998/namespac&#101;'/>") << false;
        QTest::newRow("instruction target with a colon") << QByteArray("<svg><?a:b data?></svg>") << false;
        QTest::newRow("local name not a name") << QByteArray("<svg xmlns:a='urn:a'><a:1b/></svg>") << false;
        QTest::newRow("local name of a dot") << QByteArray("<svg xmlns:a='urn:a'><a:.b/></svg>") << false;
        QTest::newRow("element name over 4 KiB") << QByteArray("<svg><" + tooLong + "/></svg>") << false;
        QTest::newRow("attribute name over 4 KiB")
            << QByteArray("<svg xmlns:q='urn:q' q:" + tooLong.mid(2) + "='1'/>") << false;
        QTest::newRow("instruction target over 4 KiB") << QByteArray("<svg><?" + tooLong + "?></svg>") << false;

        // Bytes that are no sound UTF-8, and the characters XML refuses, wherever they are.
        const struct {
            // For instance, \xE0\x80\xAF spells "/" (0x2F) in three bytes where one is enough, and
            // \xF4\x90\x80\x80 comes to 0x110000, one past the last character. Both have the form
            // of UTF-8 and are refused for their value.
            const char *name, *bytes;
        } faults[] = {{"a character cut short", "\xC3"},
                      {"a stray continuation byte", "\x80"},
                      {"a character written too long", "\xE0\x80\xAF"},
                      {"a surrogate", "\xED\xA0\x80"},
                      {"a character past U+10FFFF", "\xF4\x90\x80\x80"},
                      {"a five-byte form", "\xF8\x88\x80\x80\x80"},
                      {"U+FFFE", "\xEF\xBF\xBE"},
                      {"U+FFFF", "\xEF\xBF\xBF"}};
        // In each place the byte after the fault is ASCII, so "\xC3" can't find a continuation
        // byte there. Eight faults in seven places make 56 rows.
        const Place places[] = {{"a comment", "<svg><!-- ", " --></svg>"},
                                {"an instruction", "<svg><?pi ", "?></svg>"},
                                {"the document type", "<!DOCTYPE svg SYSTEM '", "'><svg/>"},
                                {"an attribute", "<svg a='", "'/>"},
                                {"text", "<svg>", "</svg>"},
                                {"CDATA", "<svg><![CDATA[", "]]></svg>"},
                                {"a comment after the root", "<svg/><!--", "-->"}};
        for (const auto &fault : faults) {
            for (const auto &place : places)
                QTest::addRow("%s in %s", fault.name, place.name)
                    << QByteArray(place.before) + fault.bytes + place.after << false;
        }

        // Byte order marks and non-characters are characters like others (but for the two
        // XML refuses), at the start, in the middle and at the end of a run of characters
        // outside ASCII, inside a chunk the reader reads, starting the next, or cut by the
        // border between them. Another character outside ASCII comes before them.
        const struct {
            const char *name, *bytes;
            bool allowed;
        } characters[] = {{"U+FEFF", "\xEF\xBB\xBF", true},    {"U+FFFE", "\xEF\xBF\xBE", false},
                          {"U+FFFF", "\xEF\xBF\xBF", false},   {"U+FDD0", "\xEF\xB7\x90", true},
                          {"U+FDEF", "\xEF\xB7\xAF", true},    {"U+1FFFE", "\xF0\x9F\xBF\xBE", true},
                          {"U+10FFFF", "\xF4\x8F\xBF\xBF", true}};
        // Each `before` starts with "<svg>", which both `placed` and the insert(5, earlier) below
        // rely on.
        const Place holders[] = {{"an attribute", "<svg><g a='", "'/></svg>"},
                                 {"text", "<svg><g>", "</g></svg>"},
                                 {"CDATA", "<svg><g><![CDATA[", "]]></g></svg>"}};
        // `run` is a character of two bytes and one of three, so left(2) and mid(2) below split it
        // between them. `earlier` puts a character outside ASCII before the tested one; without it
        // the allowed U+FEFF rows would be the case that the last loop expects to be given up.
        const QByteArray run("\xC3\xA9\xE2\x82\xAC"), earlier("<!-- \xC3\xA9 -->");
        for (const auto &c : characters) {
            const int length = int(qstrlen(c.bytes));
            for (const auto &holder : holders) {
                const QByteArray before = QByteArray(holder.before).insert(5, earlier), after(holder.after);
                const struct {
                    const char *name;
                    QByteArray before, after;
                } positions[] = {{"start", before + "x", run + "x" + after},
                                 {"middle", before + "x" + run.left(2), run.mid(2) + "x" + after},
                                 {"end", before + "x" + run, "x" + after}};
                for (const auto &position : positions) {
                    // From -1, no border nearby, through 0, starting a chunk, to length - 1, with
                    // just the last byte in the second chunk. A character of three bytes gets four
                    // rows here, one of four bytes five.
                    for (int cut = -1; cut < length; ++cut)
                        QTest::addRow("%s at the %s of a run in %s%s", c.name, position.name, holder.name,
                                      cutName(cut).constData())
                            << placed(position.before, c.bytes, position.after, cut) << c.allowed;
                }
            }
        }
        // QXmlStreamReader drops U+FEFF where it is the first character outside ASCII and
        // starts at or crosses a border of the blocks it reads, and keeps it elsewhere:
        // such a file is its to read.
        for (const auto &holder : holders) {
            // No `earlier` comment here, so U+FEFF is the first character outside ASCII. The plain
            // reader is to give up at cut -1 too, where no border is near; 3 is the length of
            // U+FEFF in bytes.
            for (int cut = -1; cut < 3; ++cut)
                QTest::addRow("U+FEFF first outside ASCII in %s%s", holder.name, cutName(cut).constData())
                    << placed(QByteArray(holder.before) + "x", "\xEF\xBB\xBF", "x" + QByteArray(holder.after), cut)
                    << false;
        }
    }
    void readsAsQtOrGivesUp()
    {
        QFETCH(QByteArray, document);
        QFETCH(bool, read);
        const xmlreadings::PlainReading plain = xmlreadings::readPlainly(document);
        // Checked before the texts, so that a reader giving up on a document it should read fails
        // here and not with a difference in the text.
        QCOMPARE(!plain.gaveUp, read);
        const QString qt = xmlreadings::qtReading(document);
        // A reader that gives up has already handed on what it read before. That part has to be
        // the beginning of Qt's reading; a token that Qt reads differently, or does not reach,
        // fails the row.
        if (read)
            QCOMPARE(plain.text, qt);
        else // nothing handed on that QXmlStreamReader does not read
            QVERIFY2(qt.startsWith(plain.text), qPrintable(plain.text + QLatin1String("\n---\n") + qt));
    }

    // Attribute values by their names as written, and kept by a copy while the reader
    // goes on; element text and element skipping as QXmlStreamReader has them.
    void attributesTextAndSkipping()
    {
        QByteArray bytes("<svg><text x='1' q:y='2' xmlns:q='urn:q'>a<tspan>b</tspan>c</text>"
                         "<style>s &amp; t<!-- c --></style><g><a><b/></a></g><path d='M1'/></svg>");
        // QBuffer works on `bytes` itself and does not copy it, so `bytes` has to outlive the
        // buffer and the reader.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        PlainXmlReader reader(buffer, {});
        while (!reader.isStartElement() || reader.name() != QLatin1String("text"))
            reader.readNext();
        // Kept while the reader moves on; the value is looked up again after skipCurrentElement to
        // show that the copy does not depend on the reader's current token.
        const PlainXmlReader::Attributes text = reader.attributes();
        QCOMPARE(text.value(QLatin1String("x")), QStringView(u"1"));
        QCOMPARE(text.value(QLatin1String("q:y")), QStringView(u"2"));
        // The lookup goes by the full written name: "y" does not find "q:y". The namespace
        // declaration is not among the attributes either.
        QVERIFY(!text.hasAttribute(QLatin1String("y")));
        QVERIFY(!text.hasAttribute(QLatin1String("xmlns:q")));
        // Passes the nested tspan and stops on the end tag of text itself, so the next readNext
        // gives the start of style.
        reader.skipCurrentElement();
        QVERIFY(reader.isEndElement() && reader.name() == QLatin1String("text"));
        QCOMPARE(text.value(QLatin1String("x")), QStringView(u"1"));
        reader.readNext();
        QCOMPARE(reader.name(), QStringView(u"style"));
        // Joins the text on both sides of the reference, leaves out the comment and stops at the
        // end tag of style. The markup has no white space between elements, so one readNext leads
        // straight to g.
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
        // Three steps: the start of the document, then svg, then style. readElementText has to be
        // called on the start tag of the element whose text is wanted.
        styleReader.readNext();
        styleReader.readNext();
        styleReader.readNext();
        styleReader.readElementText();
        // Giving up also counts as the end, so a loop that runs until atEnd() stops, and the
        // caller has to ask gaveUp() to tell the two apart.
        QVERIFY(styleReader.gaveUp() && styleReader.atEnd());
    }
};
VT_REGISTER_TEST(TestPlainXmlReader);
#include "tst_plainxmlreader.moc"
