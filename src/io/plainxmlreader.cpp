/*
 * Pull parser for a plain subset of UTF-8 XML: readNext() hands out one token at a time, and input
 * outside the subset, malformed or just unusual, ends in giveUp(). Bytes go from the device
 * through readMore() and checkRead() into m_data, the token functions scan them from m_at, and
 * decode() turns them into UTF-16. Scanners keep indexes, not pointers, across reads, because
 * reading more may move the buffer. readStartTag() pushes onto m_prefixes, m_open and
 * m_openLengths and closeElement() pops them, so the three must stay in step.
 */
#include "io/plainxmlreader.h"

#include <QIODevice>
#include <QVarLengthArray>

#include <cstring>

namespace {

// Past this a document is left to QXmlStreamReader.
constexpr int MostBuffered = 1 << 30;
// QXmlStreamReader refuses longer names.
constexpr int MostNameLength = 4096;

// The colon counts as a name character, so a qualified name such as "a:b" is scanned in one go;
// findPrefix() judges later where the colon stands.
bool isNameStart(uchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
}

bool isNameChar(uchar c)
{
    return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool isSpace(char c)
{
    return c == ' ' || c == '\n' || c == '\t' || c == '\r';
}

// What QXmlStreamReader does not read in a public identifier; XML's own rule.
bool outsidePublicId(uchar c)
{
    // strchr() also finds the terminating NUL of its list, hence the test for zero before it.
    return !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '\r'
             || c == '\n' || (c != 0 && std::strchr("-'()+,./:=?;!*#@$_%", c)));
}

// What QXmlStreamReader does not read in a system identifier (XML allows both).
bool outsideSystemId(uchar c)
{
    return c == '&' || c == '<';
}

// The names XML reserves for the prefixes xml and xmlns, which no declaration may bind.
bool isReservedNamespace(QStringView uri)
{
    return uri == QLatin1String("http://www.w3.org/XML/1998/namespace")
        || uri == QLatin1String("http://www.w3.org/2000/xmlns/");
}

// The length of the UTF-8 sequence a byte from 0x80 on starts; 0 for a byte that
// starts none.
int sequenceLength(uchar c)
{
    // 0xC0 and 0xC1 could only start two-byte forms of ASCII characters. Leaving them out here is
    // why checkRead() tests for overlong forms at lengths 3 and 4 only.
    if (c >= 0xC2 && c <= 0xDF)
        return 2;
    if (c >= 0xE0 && c <= 0xEF)
        return 3;
    if (c >= 0xF0 && c <= 0xF4)
        return 4;
    return 0;
}

// A character XML allows.
bool isXmlChar(uint c)
{
    // NUL is not among them, which lets referenced() use 0 for "no character".
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// The character a reference (what lies between '&' and ';') stands for; 0 for none this
// reader resolves.
uint referenced(const char *name, int length)
{
    // The text is a slice of the buffer without a terminating NUL. "#65" and "#x41" both give 65;
    // a lone "#" is too short for this branch and matches no entity name either.
    if (length >= 2 && name[0] == '#') {
        const bool hex = name[1] == 'x';
        uint value = 0;
        int digits = 0;
        for (int i = hex ? 2 : 1; i < length; ++i, ++digits) {
            const char c = name[i];
            uint digit;
            if (c >= '0' && c <= '9')
                digit = uint(c - '0');
            else if (hex && c >= 'a' && c <= 'f')
                digit = uint(c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F')
                digit = uint(c - 'A' + 10);
            else
                return 0;
            value = value * (hex ? 16 : 10) + digit;
            // Checked after each digit, so value never exceeds 0x10FFFF before the next
            // multiplication and cannot overflow 32 bits, however many digits follow.
            if (value > 0x10FFFF)
                return 0;
        }
        // Without the digit count "&#;" and "&#x;" would have to be told from a written zero; both
        // end as 0 here, as does a surrogate such as "#xD800".
        return digits > 0 && isXmlChar(value) ? value : 0;
    }
    static const struct {
        const char *name;
        char c;
    } predefined[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"apos", '\''}, {"quot", '"'}};
    for (const auto &entity : predefined) {
        if (int(std::strlen(entity.name)) == length && std::memcmp(entity.name, name, size_t(length)) == 0)
            return uint(uchar(entity.c));
    }
    return 0;
}

} // namespace

// The result is a view into m_values, not a copy: it is good only until the next start tag is
// read, which empties and refills that string. A missing attribute gives a null view.
QStringView PlainXmlReader::Attributes::value(QLatin1String qualifiedName) const
{
    const int i = find(qualifiedName);
    if (i < 0)
        return QStringView();
    const Entry &entry = m_entries.at(i);
    return QStringView(m_values).mid(entry.value, entry.valueLength);
}

// Copies names and values out of the shared buffers, so the result outlives the next element.
// Names go in as qualified names, prefix included, without a namespace URI.
QXmlStreamAttributes PlainXmlReader::Attributes::toStreamAttributes() const
{
    QXmlStreamAttributes attributes;
    for (const Entry &entry : m_entries)
        attributes.append(QString::fromLatin1(m_names.constData() + entry.name, entry.nameLength),
                          m_values.mid(entry.value, entry.valueLength));
    return attributes;
}

int PlainXmlReader::Attributes::find(QLatin1String qualifiedName) const
{
    for (int i = 0; i < m_entries.size(); ++i) {
        const Entry &entry = m_entries.at(i);
        if (entry.nameLength == qualifiedName.size()
            && std::memcmp(m_names.constData() + entry.name, qualifiedName.data(), size_t(entry.nameLength)) == 0)
            return i;
    }
    return -1;
}

// The names and values of an element's attributes lie back to back in two buffers, and the entries
// hold offsets into them, so all three are emptied together.
void PlainXmlReader::Attributes::clear()
{
    // Sizes only: the memory is used again for the next element's.
    m_names.resize(0);
    m_values.resize(0);
    m_entries.resize(0);
}

// The device is kept by reference and must outlive the reader. Prefixes entered here have depth 0,
// below that of an open element, so closeElement() never removes them and m_prefixes never runs
// empty.
PlainXmlReader::PlainXmlReader(QIODevice &device, const QXmlStreamNamespaceDeclarations &namespaces)
    : m_device(device)
{
    m_prefixes.append({QByteArrayLiteral("xml"), QStringLiteral("http://www.w3.org/XML/1998/namespace"), 0});
    for (const QXmlStreamNamespaceDeclaration &declaration : namespaces)
        m_prefixes.append({declaration.prefix().toLatin1(), declaration.namespaceUri().toString(), 0});
}

void PlainXmlReader::raiseError(const QString &message)
{
    // A null message is stored as an empty but non-null string, so an error raised without a text
    // still differs from a null one.
    m_error = message.isNull() ? QLatin1String("") : message;
}

// Returns Nothing so that a caller can give up and return in one statement. Once m_gaveUp is set,
// readMore() refuses to read, which also ends the loops in have() and find().
PlainXmlReader::Token PlainXmlReader::giveUp()
{
    m_gaveUp = true;
    m_token = Nothing;
    return Nothing;
}

// Appends one more chunk to the buffer and checks it. False may mean the end of the input or
// giving up, so a caller for whom the end is a legal outcome has to look at m_gaveUp as well.
// Pointers into m_data taken before the call are stale after it.
bool PlainXmlReader::readMore()
{
    if (m_deviceEnded || m_gaveUp)
        return false;
    if (m_data.size() > MostBuffered) {
        giveUp();
        return false;
    }
    const int old = m_data.size();
    m_data.resize(old + ChunkSize);
    const qint64 got = m_device.read(m_data.data() + old, ChunkSize);
    // The buffer was grown by a full chunk for the read and is cut back here to what arrived. An
    // error (-1) counts as no bytes and, like a read of none, ends the input.
    m_data.resize(old + int(qMax<qint64>(got, 0)));
    if (got <= 0) {
        m_deviceEnded = true;
        if (m_checked < m_data.size())
            giveUp(); // the file ends inside a character
        return false;
    }
    if (!checkRead()) {
        giveUp();
        return false;
    }
    return true;
}

// Checks the bytes from m_checked on and moves that mark past the last whole character. decode()
// relies on this and does no UTF-8 checks of its own. A character cut by the end of the chunk
// stays unchecked: with E2 82 at the end, the mark stays on E2, and once AC has been read the
// three give U+20AC.
bool PlainXmlReader::checkRead()
{
    const uchar *const begin = reinterpret_cast<const uchar *>(m_data.constData());
    const uchar *const end = begin + m_data.size();
    const uchar *p = begin + m_checked;
    while (p < end) {
        // Eight plain characters at a time: none below the space, none from 0x80 on.
        // (The subtraction marks the first byte below 0x20 of a word, and perhaps
        // bytes after it: those are looked at one by one.)
        while (end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            // A byte below 0x20 borrows and sets its top bit: 0x0A - 0x20 gives 0xEA, while 0x41 -
            // 0x20 gives 0x21. OR-ing in the word itself catches bytes from 0x80 on. Tabs and line
            // ends stop the fast loop too and are passed by the slow path.
            if (((word - 0x2020202020202020ULL) | word) & 0x8080808080808080ULL)
                break;
            p += 8;
        }
        if (p == end)
            break;
        const uchar c = *p;
        if (c < 0x80) {
            // No characters below the space but tabs and line ends (nor NUL: UTF-16 or
            // UTF-32 text).
            if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return false;
            ++p;
            continue;
        }
        const int length = sequenceLength(c);
        if (length == 0)
            return false;
        const int here = int(qMin<qptrdiff>(length, end - p));
        // The mask keeps the payload bits of the first byte: 0x1F for a length of 2, 0x0F for 3,
        // 0x07 for 4.
        uint value = c & (0x7F >> length);
        for (int i = 1; i < here; ++i) {
            // Runs for a character that is cut off as well, so a wrong continuation byte is
            // refused without waiting for the next chunk.
            if ((p[i] & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (p[i] & 0x3F);
        }
        if (here < length)
            break; // the rest is still to be read
        // Not written longer than it needs, no surrogate, nothing past U+10FFFF, and
        // neither of the two characters XML refuses, U+FFFE and U+FFFF.
        if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF))
            || (value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF)
            return false;
        if (!m_outsideAsciiRead) {
            // QXmlStreamReader drops the first character outside ASCII of a file when it
            // is U+FEFF and starts at or crosses a border of the blocks it reads (a byte
            // order mark at the start of the file among them), and keeps it elsewhere.
            m_outsideAsciiRead = true;
            // m_dropped plus the index is the position in the whole file. A mark at position 0
            // passes and is skipped by readDeclaration(); a first non-ASCII character that is
            // U+FEFF anywhere later is refused, border or not.
            if (value == 0xFEFF && m_dropped + (p - begin) > 0)
                return false;
        }
        p += length;
    }
    m_checked = int(p - begin);
    return true;
}

// Loops because one read may bring fewer bytes than are missing. After true, the bytes from at to
// at + count can be used without further checks.
bool PlainXmlReader::have(int at, int count)
{
    while (m_data.size() < at + count) {
        if (!readMore())
            return false;
    }
    return true;
}

// Each round goes on where the buffer ended before, so no byte is searched twice, and the data
// pointer is fetched anew because readMore() may have moved it. Gives -1 at the end of the input
// and on giving up alike.
int PlainXmlReader::find(int at, char c)
{
    for (;;) {
        if (at < m_data.size()) {
            const void *hit = std::memchr(m_data.constData() + at, c, size_t(m_data.size() - at));
            if (hit)
                return int(static_cast<const char *>(hit) - m_data.constData());
            at = m_data.size();
        }
        if (!readMore())
            return -1;
    }
}

int PlainXmlReader::find(int at, const char *text, int length)
{
    for (;;) {
        const int first = find(at, text[0]);
        if (first < 0 || !have(first, length))
            return -1;
        if (std::memcmp(m_data.constData() + first, text, size_t(length)) == 0)
            return first;
        // Steps on by one byte, not by the whole length, so overlapping starts are found: in
        // "]]]>" the try at 0 fails and the one at 1 matches "]]>".
        at = first + 1;
    }
}

// Gives 0 for no name, a name with a byte from 0x80 on, and one that is too long. The callers
// refuse the markup on 0, so they need not tell these apart.
int PlainXmlReader::nameLength(int at)
{
    int length = 0;
    while (have(at + length, 1)) {
        const uchar c = uchar(m_data.at(at + length));
        if (length == 0 ? !isNameStart(c) : !isNameChar(c)) {
            // A name of other letters is QXmlStreamReader's to read.
            if (c >= 0x80)
                return 0;
            break;
        }
        if (++length > MostNameLength)
            return 0;
    }
    return length;
}

// Returns at itself when there is no white space, so a caller that requires some compares the
// result with what it passed in.
int PlainXmlReader::spaceEnd(int at)
{
    while (have(at, 1) && isSpace(m_data.at(at)))
        ++at;
    return at;
}

// Expects at on the opening quote and returns the index after the closing one, or -1. Only the
// same kind of quote closes the literal, so "a'b" in double quotes is one literal of five bytes.
int PlainXmlReader::literalEnd(int at, bool (*refused)(uchar))
{
    if (!have(at, 1) || (m_data.at(at) != '"' && m_data.at(at) != '\''))
        return -1;
    const int end = find(at + 1, m_data.at(at));
    if (end < 0)
        return -1;
    for (int i = at + 1; i < end; ++i) {
        if (refused(uchar(m_data.at(i))))
            return -1;
    }
    return end + 1;
}

// False means a badly formed name, such as ":b", "a:", "a:1" or "a:b:c". True with a null uri
// means either no prefix or an undeclared one; the caller tells them apart by looking for the
// colon. The uri points into m_prefixes and holds until that list changes.
bool PlainXmlReader::findPrefix(const char *name, int length, const QString *&uri) const
{
    uri = nullptr;
    const char *colon = static_cast<const char *>(std::memchr(name, ':', size_t(length)));
    if (!colon)
        return true;
    const int prefixLength = int(colon - name);
    if (prefixLength == 0 || prefixLength == length - 1 || !isNameStart(uchar(colon[1]))
        || std::memchr(colon + 1, ':', size_t(length - prefixLength - 1)))
        return false;
    // Searched from the innermost declaration outwards, so an inner element's binding of a prefix
    // hides an outer one.
    for (int i = m_prefixes.size() - 1; i >= 0; --i) {
        const Prefix &prefix = m_prefixes.at(i);
        if (prefix.name.size() == prefixLength
            && std::memcmp(prefix.name.constData(), name, size_t(prefixLength)) == 0) {
            uri = &prefix.uri;
            break;
        }
    }
    return true;
}

// Appends the bytes from..to to out. Raw (CDATA) resolves no references and lets '<' through, Text
// resolves references, and Attribute also turns white space into spaces. Nothing is read from the
// device here, so the pointers stay valid. On false, out is left at its enlarged size with
// unfinished content, and the callers give up.
bool PlainXmlReader::decode(int from, int to, QString &out, Decoding decoding)
{
    const char *p = m_data.constData() + from;
    const char *const end = m_data.constData() + to;
    const int start = out.size();
    out.resize(start + (to - from)); // never more UTF-16 units than bytes
    QChar *const first = out.data() + start;
    QChar *o = first;
    while (p < end) {
        const uchar c = uchar(*p);
        if (c >= 0x80) {
            // Sound UTF-8 (checkRead), each character kept as written.
            const int length = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            uint value = c & (0x7F >> length);
            for (int i = 1; i < length; ++i)
                value = (value << 6) | (uchar(p[i]) & 0x3F);
            // Characters past U+FFFF take two UTF-16 units: U+1F600 becomes D83D DE00.
            if (value > 0xFFFF) {
                *o++ = QChar(QChar::highSurrogate(value));
                *o++ = QChar(QChar::lowSurrogate(value));
            } else {
                *o++ = QChar(ushort(value));
            }
            p += length;
        } else if (c == '\r') {
            // A line end as one: "\r\n" or "\r" alone.
            *o++ = QLatin1Char(decoding == Attribute ? ' ' : '\n');
            p += (p + 1 < end && p[1] == '\n') ? 2 : 1;
        } else if (decoding == Raw) {
            *o++ = QLatin1Char(char(c));
            ++p;
        } else if (c == '&') {
            const char *semicolon = static_cast<const char *>(std::memchr(p, ';', size_t(end - p)));
            // A missing ';' and an unknown name both come out as 0. In "a & b; c" the name would
            // be " b", which matches no entity, so the text is refused.
            const uint value = semicolon ? referenced(p + 1, int(semicolon - p - 1)) : 0;
            if (value == 0)
                return false;
            if (value > 0xFFFF) {
                *o++ = QChar(QChar::highSurrogate(value));
                *o++ = QChar(QChar::lowSurrogate(value));
            } else {
                *o++ = QChar(ushort(value));
            }
            // What a reference stands for is not looked at again: "&amp;lt;" gives the text
            // "&lt;", and "&#10;" in an attribute stays a line end where a written one becomes a
            // space.
            p = semicolon + 1;
        } else if (c == '<') {
            // Matters for attribute values; a run of text ends before the first '<' anyway.
            return false;
        } else if (decoding == Attribute && (c == '\n' || c == '\t')) {
            *o++ = QLatin1Char(' ');
            ++p;
        } else if (c == '>' && decoding == Text && p - 2 >= m_data.constData() + from && p[-1] == ']' && p[-2] == ']') {
            return false; // "]]>" only ends a CDATA section
        } else {
            *o++ = QLatin1Char(char(c));
            ++p;
        }
    }
    out.resize(start + int(o - first));
    return true;
}

// Keeps what follows the colon: "a:rect" gives "rect". Names are plain ASCII by the rules of
// nameLength(), so widening each byte is enough.
void PlainXmlReader::setLocalName(int at, int length)
{
    const char *name = m_data.constData() + at;
    if (const char *colon = static_cast<const char *>(std::memchr(name, ':', size_t(length)))) {
        length -= int(colon + 1 - name);
        name = colon + 1;
    }
    m_localName.resize(length);
    QChar *out = m_localName.data();
    for (int i = 0; i < length; ++i)
        out[i] = QLatin1Char(name[i]);
}

// Needs at least one open element. The count of open elements equals the depth readStartTag() gave
// the prefixes of the innermost one, so just its own declarations go. The lengths are popped after
// the depth was taken, as they are what it is counted from.
void PlainXmlReader::closeElement()
{
    const int depth = m_openLengths.size();
    while (m_prefixes.last().depth >= depth)
        m_prefixes.removeLast();
    m_open.chop(m_openLengths.takeLast());
    m_rootEnded = m_openLengths.isEmpty();
}

PlainXmlReader::Token PlainXmlReader::readNext()
{
    if (atEnd())
        return m_token;
    // Comes before any reading: m_at already lies past the "/>", and m_localName still holds the
    // name from the start tag, so the end token carries the same name.
    if (m_emptyElement) {
        // An element written <a/> ends at once.
        m_emptyElement = false;
        closeElement();
        return m_token = EndElement;
    }
    // The first call returns Other even when the document has no declaration.
    if (m_token == Nothing) {
        if (!readDeclaration())
            return giveUp();
        return m_token = Other;
    }
    // Used-up bytes are dropped here, between tokens, because the token functions hold indexes
    // into m_data. Waiting for more than a chunk keeps the moving of the rest rare. m_checked and
    // m_at shift along, and m_dropped keeps file positions computable.
    if (m_at > ChunkSize) {
        m_data.remove(0, m_at);
        m_checked -= m_at;
        m_dropped += m_at;
        m_at = 0;
    }
    Token token;
    if (!have(m_at, 1))
        token = m_rootEnded ? EndDocument : Nothing; // the root element is to come, or to end
    else if (m_data.at(m_at) == '<')
        token = readMarkup();
    else
        token = readCharacters();
    // m_gaveUp is tested as well because have() fails on giving up just as at the end: bad bytes
    // read after the root element would otherwise pass as EndDocument.
    if (token == Nothing || m_gaveUp)
        return giveUp();
    return m_token = token;
}

bool PlainXmlReader::readDeclaration()
{
    // QXmlStreamReader reads nothing of a file shorter than four bytes.
    if (!have(0, 4))
        return false;
    if (std::memcmp(m_data.constData(), "\xEF\xBB\xBF", 3) == 0)
        m_at = 3;
    // No declaration is fine, and m_at stays at the first character. The white space test keeps
    // "<?xml-stylesheet" from being taken for one. A document of under six bytes, such as "<a/>",
    // gets through here too.
    if (!have(m_at, 6) || std::memcmp(m_data.constData() + m_at, "<?xml", 5) != 0 || !isSpace(m_data.at(m_at + 5)))
        return !m_gaveUp;
    // Once the end is found the whole declaration is in the buffer, so the scan below needs no
    // have().
    const int end = find(m_at + 5, "?>", 2);
    if (end < 0)
        return false;
    // Its pseudo-attributes in this order, each after white space: version 1.0, then
    // encoding UTF-8 and standalone if any.
    static const char *const names[] = {"version", "encoding", "standalone"};
    int next = 0; // the first of names that may come
    int at = m_at + 5;
    for (;;) {
        const int spaceAt = at;
        while (at < end && isSpace(m_data.at(at)))
            ++at;
        if (at == end)
            break;
        if (at == spaceAt)
            return false;
        const int nameAt = at;
        while (at < end && m_data.at(at) >= 'a' && m_data.at(at) <= 'z')
            ++at;
        const QByteArray name = m_data.mid(nameAt, at - nameAt);
        while (at < end && isSpace(m_data.at(at)))
            ++at;
        if (at == end || m_data.at(at) != '=')
            return false;
        ++at;
        while (at < end && isSpace(m_data.at(at)))
            ++at;
        if (at == end || (m_data.at(at) != '"' && m_data.at(at) != '\''))
            return false;
        const int valueEnd = m_data.indexOf(m_data.at(at), at + 1);
        // A closing quote found only after the "?>" belongs to later markup, so the value is
        // unclosed.
        if (valueEnd < 0 || valueEnd > end)
            return false;
        const QByteArray value = m_data.mid(at + 1, valueEnd - at - 1);
        at = valueEnd + 1;
        int which = next;
        while (which < 3 && name != names[which])
            ++which;
        // The search starts at next, which enforces the order and refuses repeats: after version
        // next is 1, so a second version runs on to 3. After standalone next is 3 and nothing more
        // may come.
        if (which == 3 || (next == 0 && which != 0))
            return false;
        if ((which == 0 && value != "1.0") || (which == 1 && value.toLower() != "utf-8")
            || (which == 2 && value != "yes" && value != "no"))
            return false;
        next = which + 1;
    }
    m_at = end + 2;
    // Refuses a declaration that holds nothing but white space.
    return next > 0;
}

// Starts with m_at on the '<'. Each branch moves m_at only once its markup is complete; a failed
// one may leave things half done, since readNext() then gives up for good.
PlainXmlReader::Token PlainXmlReader::readMarkup()
{
    if (!have(m_at, 2))
        return Nothing;
    const char *markup = m_data.constData() + m_at;
    switch (markup[1]) {
    case '/':
        return readEndTag();
    case '?': {
        // A processing instruction; the declaration only ever comes first.
        const int targetLength = nameLength(m_at + 2);
        // Taken after nameLength(), which may have read more and moved the buffer.
        const char *target = m_data.constData() + m_at + 2;
        if (targetLength == 0 || (targetLength == 3 && qstrnicmp(target, "xml", 3) == 0)
            || std::memchr(target, ':', size_t(targetLength)))
            return Nothing;
        const int end = find(m_at + 2 + targetLength, "?>", 2);
        // "<?a?>" is complete without data, but data has to be set apart from the target by white
        // space.
        if (end < 0 || (end > m_at + 2 + targetLength && !isSpace(m_data.at(m_at + 2 + targetLength))))
            return Nothing;
        m_at = end + 2;
        return Other;
    }
    case '!':
        break;
    default:
        return readStartTag();
    }
    auto startsWith = [this](const char *text) {
        const int length = int(std::strlen(text));
        return have(m_at, length) && std::memcmp(m_data.constData() + m_at, text, size_t(length)) == 0;
    };
    if (startsWith("<!--")) {
        // "--" only ends a comment.
        const int dashes = find(m_at + 4, "--", 2);
        // The first "--" must be the one that ends the comment, so "<!-- a -- b -->" is refused.
        if (dashes < 0 || !have(dashes, 3) || m_data.at(dashes + 2) != '>')
            return Nothing;
        m_at = dashes + 3;
        return Other;
    }
    if (startsWith("<![CDATA[")) {
        const int end = find(m_at + 9, "]]>", 3);
        if (end < 0 || m_openLengths.isEmpty())
            return Nothing;
        // decode() appends, so the old text goes first. A CDATA section is a token of its own:
        // "a<![CDATA[b]]>c" comes as three Characters tokens, which readElementText() joins.
        m_text.resize(0);
        if (!decode(m_at + 9, end, m_text, Raw))
            return Nothing;
        m_at = end + 3;
        return Characters;
    }
    if (startsWith("<!DOCTYPE"))
        return readDocumentType();
    return Nothing;
}

PlainXmlReader::Token PlainXmlReader::readDocumentType()
{
    // Its name and its external identifier only: one that declares entities is
    // QXmlStreamReader's.
    if (m_typeSeen || m_rootSeen)
        return Nothing;
    int at = m_at + 9;
    const int nameAt = spaceEnd(at);
    // White space is required between the keyword and the name; without it the length is set to 0
    // and the declaration refused.
    const int nameLength = nameAt > at ? this->nameLength(nameAt) : 0;
    if (nameLength == 0 || std::memchr(m_data.constData() + nameAt, ':', size_t(nameLength)))
        return Nothing;
    at = nameAt + nameLength;
    const int idAt = spaceEnd(at);
    if (idAt > at && have(idAt, 6)) {
        const bool system = std::memcmp(m_data.constData() + idAt, "SYSTEM", 6) == 0;
        if (system || std::memcmp(m_data.constData() + idAt, "PUBLIC", 6) == 0) {
            at = idAt + 6;
            // PUBLIC takes two literals, the public and then the system identifier, each after
            // white space; SYSTEM takes the second alone.
            if (!system) {
                const int literalAt = spaceEnd(at);
                at = literalAt > at ? literalEnd(literalAt, outsidePublicId) : -1;
                if (at < 0)
                    return Nothing;
            }
            const int literalAt = spaceEnd(at);
            at = literalAt > at ? literalEnd(literalAt, outsideSystemId) : -1;
            if (at < 0)
                return Nothing;
        }
    }
    at = spaceEnd(at);
    // An internal subset, starting with '[', ends up here and is refused.
    if (!have(at, 1) || m_data.at(at) != '>')
        return Nothing;
    m_typeSeen = true;
    m_at = at + 1;
    return Other;
}

// Collects all attributes and declarations first and resolves prefixes after the closing '>',
// because a declaration may follow its use, as in <a:b a:c="1" xmlns:a="u">. The element is pushed
// onto the stacks only when everything has passed.
PlainXmlReader::Token PlainXmlReader::readStartTag()
{
    if (m_rootEnded)
        return Nothing; // a second root
    int at = m_at + 1;
    const int nameAt = at;
    const int nameLength = this->nameLength(at);
    if (nameLength == 0)
        return Nothing;
    at += nameLength;
    // The depth this element will have once pushed; closeElement() compares against the same
    // number.
    const int depth = m_openLengths.size() + 1;
    m_attributes.clear();
    bool defaultDeclared = false;
    auto skipSpace = [this, &at] {
        const int from = at;
        while (have(at, 1) && isSpace(m_data.at(at)))
            ++at;
        return at > from;
    };
    for (;;) {
        const bool spaced = skipSpace();
        if (!have(at, 1))
            return Nothing;
        const char c = m_data.at(at);
        if (c == '>') {
            ++at;
            break;
        }
        if (c == '/') {
            if (!have(at, 2) || m_data.at(at + 1) != '>')
                return Nothing;
            at += 2;
            // The element is still reported as a start now; the flag makes the next readNext()
            // report its end.
            m_emptyElement = true;
            break;
        }
        if (!spaced)
            return Nothing; // attributes are set apart by white space
        const int attributeAt = at;
        const int attributeLength = this->nameLength(at);
        if (attributeLength == 0)
            return Nothing;
        at += attributeLength;
        skipSpace();
        if (!have(at, 1) || m_data.at(at) != '=')
            return Nothing;
        ++at;
        skipSpace();
        if (!have(at, 1) || (m_data.at(at) != '"' && m_data.at(at) != '\''))
            return Nothing;
        const int valueAt = at + 1;
        const int valueEnd = find(valueAt, m_data.at(at));
        if (valueEnd < 0)
            return Nothing;
        at = valueEnd + 1;

        Attributes::Entry entry;
        entry.value = m_attributes.m_values.size();
        if (!decode(valueAt, valueEnd, m_attributes.m_values, Attribute))
            return Nothing;
        entry.valueLength = m_attributes.m_values.size() - entry.value;
        const char *attributeName = m_data.constData() + attributeAt;
        // Namespace declarations are no attributes. None binds the names reserved for
        // the prefixes xml and xmlns, nor declares those prefixes.
        const QStringView value = QStringView(m_attributes.m_values).mid(entry.value, entry.valueLength);
        if (attributeLength == 5 && std::memcmp(attributeName, "xmlns", 5) == 0) {
            // An empty value is allowed here, unlike for a prefix below.
            if (defaultDeclared || isReservedNamespace(value))
                return Nothing;
            // The declaration's value is taken off again, so m_values holds attribute values only.
            // The view above must not be used past this point.
            m_attributes.m_values.resize(entry.value);
            defaultDeclared = true;
            continue;
        }
        if (attributeLength > 6 && std::memcmp(attributeName, "xmlns:", 6) == 0) {
            const QByteArray prefix(attributeName + 6, attributeLength - 6);
            if (entry.valueLength == 0 || !isNameStart(uchar(prefix.at(0))) || prefix.contains(':')
                || prefix == "xml" || prefix == "xmlns" || isReservedNamespace(value))
                return Nothing;
            // Looks only at prefixes of this same element; declaring one again that an outer
            // element bound is allowed.
            for (int i = m_prefixes.size() - 1; i >= 0 && m_prefixes.at(i).depth == depth; --i) {
                if (m_prefixes.at(i).name == prefix)
                    return Nothing; // declared twice
            }
            // Stores a copy of the URI, since the characters it came from are cut off in the next
            // statement.
            m_prefixes.append({prefix, m_attributes.m_values.mid(entry.value, entry.valueLength), depth});
            m_attributes.m_values.resize(entry.value);
            continue;
        }
        entry.name = m_attributes.m_names.size();
        entry.nameLength = attributeLength;
        m_attributes.m_names.append(attributeName, attributeLength);
        m_attributes.m_entries.append(entry);
    }
    // The prefixes in use are declared (by the element itself, too), and no attribute
    // comes twice: by its name, or by its local name in one namespace under two prefixes
    // (an attribute without a prefix is in none).
    const QString *uri;
    if (!findPrefix(m_data.constData() + nameAt, nameLength, uri)
        || (uri == nullptr && std::memchr(m_data.constData() + nameAt, ':', size_t(nameLength)))
        || (nameLength > 6 && std::memcmp(m_data.constData() + nameAt, "xmlns:", 6) == 0))
        return Nothing;
    const QVector<Attributes::Entry> &entries = m_attributes.m_entries;
    // m_names does not change from here on, so pointers into it stay good for the comparison
    // below.
    const char *names = m_attributes.m_names.constData();
    struct Named {
        const char *local;
        int length;
        const QString *uri;
    };
    QVarLengthArray<Named, 16> named;
    for (const Attributes::Entry &entry : entries) {
        const char *name = names + entry.name;
        if (!findPrefix(name, entry.nameLength, uri))
            return Nothing;
        const char *colon = static_cast<const char *>(std::memchr(name, ':', size_t(entry.nameLength)));
        if (colon && !uri)
            return Nothing; // an undeclared prefix
        Named here{colon ? colon + 1 : name, colon ? entry.nameLength - int(colon + 1 - name) : entry.nameLength, uri};
        for (const Named &other : named) {
            // Compares the URI texts too, because two prefixes may be bound to equal URIs: with a
            // and b both bound to "u", a:x and b:x clash. Plain x and a:x do not, as one of them
            // has a null uri.
            if (other.length == here.length && std::memcmp(other.local, here.local, size_t(here.length)) == 0
                && (other.uri == here.uri || (other.uri && here.uri && *other.uri == *here.uri)))
                return Nothing;
        }
        named.append(here);
    }
    setLocalName(nameAt, nameLength);
    // Open names are stored back to back without separators: inside <a><bc> m_open is "abc" and
    // the lengths are 1 and 2. readEndTag() compares with the tail.
    m_open.append(m_data.constData() + nameAt, nameLength);
    m_openLengths.append(nameLength);
    m_rootSeen = true;
    m_at = at;
    return StartElement;
}

PlainXmlReader::Token PlainXmlReader::readEndTag()
{
    int at = m_at + 2;
    const int length = nameLength(at);
    if (length == 0 || m_openLengths.isEmpty())
        return Nothing;
    const int open = m_openLengths.last();
    // Compares the name as written, prefix included: another prefix bound to the same namespace
    // does not close the element.
    if (length != open
        || std::memcmp(m_data.constData() + at, m_open.constData() + m_open.size() - open, size_t(length)) != 0)
        return Nothing;
    setLocalName(at, length);
    at += length;
    while (have(at, 1) && isSpace(m_data.at(at)))
        ++at;
    if (!have(at, 1) || m_data.at(at) != '>')
        return Nothing;
    m_at = at + 1;
    closeElement();
    return EndElement;
}

PlainXmlReader::Token PlainXmlReader::readCharacters()
{
    int end = find(m_at, '<');
    if (end < 0) {
        // The end of the input may end a run of text, giving up may not. A character cut off at
        // the end has already led to giving up, so decode() never sees half a character.
        if (m_gaveUp)
            return Nothing;
        end = m_data.size();
    }
    // References are refused out here as well, even those that stand for white space.
    if (m_openLengths.isEmpty()) {
        // Outside the root element, white space only.
        for (int i = m_at; i < end; ++i) {
            if (!isSpace(m_data.at(i)))
                return Nothing;
        }
        m_at = end;
        return Other;
    }
    m_text.resize(0);
    if (!decode(m_at, end, m_text, Text))
        return Nothing;
    m_at = end;
    return Characters;
}

// Call it with the start tag as the current token; it stops with the matching end tag as the
// current one. Empty elements need no special case, since readNext() reports both a start and an
// end for them.
void PlainXmlReader::skipCurrentElement()
{
    int depth = 1;
    while (depth > 0 && !atEnd()) {
        readNext();
        if (isStartElement())
            ++depth;
        else if (isEndElement())
            --depth;
    }
}

// Must be called on a start tag; otherwise it returns a null string and reads nothing. Comments
// and processing instructions inside are passed over and the text around them is joined.
QString PlainXmlReader::readElementText()
{
    if (!isStartElement())
        return QString();
    QString result;
    while (!atEnd()) {
        switch (readNext()) {
        case Characters:
            result += m_text;
            break;
        case EndElement:
            return result;
        case StartElement:
            giveUp(); // QXmlStreamReader finds no character data where it expects it
            return QString();
        default:
            break;
        }
    }
    // Reached when reading stopped before the end tag. The text gathered so far is returned, so a
    // caller has to look at the reader's state to tell it from a complete one.
    return result;
}
