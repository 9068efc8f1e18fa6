/*
 * Parses a machine stream in one forward pass and returns its blocks, or the offset and message of
 * the first fault. decode checks the character range, then walks the leading "H", the blocks and
 * the terminator with one Reader, whose position advances as each field is matched. The block
 * readers fill their structs in stream order, so the order of their calls is the grammar itself. A
 * mismatch throws a Fault, which passes up through the readers and is caught in decode or
 * decodeFrameLine, so callers test ok instead of catching anything.
 */
#include "streamdecoder.h"

namespace streamdecoder {

namespace {

// Carries the first mismatch up to the entry points; offset counts characters from the start of
// the text.
struct Fault {
    int offset;
    QString message;
};

class Reader
{
public:
    explicit Reader(const QString &text) : s(text) {}

    // Held by reference, so the text has to outlive the Reader.
    const QString &s;
    int pos = 0;

    bool atEnd() const { return pos >= s.size(); }
    // The null character at the end spares callers a bounds check: it matches nothing they look
    // for, so expect fails there.
    QChar peek() const { return atEnd() ? QChar() : s.at(pos); }

    // Pass at to blame the start of a bad token; without it the fault points to where reading
    // stopped.
    [[noreturn]] void fail(const QString &message, int at = -1) const
    {
        throw Fault{at < 0 ? pos : at, message};
    }

    void expect(QChar c)
    {
        if (peek() != c)
            fail(QStringLiteral("expected '%1'").arg(c));
        ++pos;
    }

    void expectText(const QString &text)
    {
        // Matching one character at a time makes a fault point at the first one that differs.
        for (QChar c : text)
            expect(c);
    }

    QString digits()
    {
        const int start = pos;
        // isDigit also accepts digits of other scripts, so the code is tested too; decodeFrameLine
        // does no range check beforehand.
        while (!atEnd() && peek().isDigit() && peek().unicode() < 128)
            ++pos;
        return s.mid(start, pos - start);
    }

    // Non-negative decimal integer without leading zeros.
    quint64 integer()
    {
        const int start = pos;
        const QString d = digits();
        if (d.isEmpty())
            fail(QStringLiteral("expected an integer"));
        if (d.size() > 1 && d.startsWith(QLatin1Char('0')))
            fail(QStringLiteral("leading zero in an integer"), start);
        bool ok = false;
        const quint64 v = d.toULongLong(&ok);
        if (!ok)
            fail(QStringLiteral("integer out of range"), start);
        return v;
    }

    // Fixed notation with exactly `decimals` digits after the point.
    double fixed(int decimals, QString *text = nullptr)
    {
        const int start = pos;
        if (peek() == QLatin1Char('-'))
            ++pos;
        const QString whole = digits();
        if (whole.isEmpty() || (whole.size() > 1 && whole.startsWith(QLatin1Char('0'))))
            fail(QStringLiteral("malformed integer part of a fixed number"), start);
        expect(QLatin1Char('.'));
        const int fracStart = pos;
        // digits runs to the next non-digit, so with 4 decimals both "1.250" and "1.25000" are
        // refused.
        if (digits().size() != decimals)
            fail(QStringLiteral("expected exactly %1 decimals").arg(decimals), fracStart);
        const QString t = s.mid(start, pos - start);
        if (text)
            *text = t;
        return t.toDouble();
    }

    // General notation, 6 significant digits at most, no trailing zeros after a point.
    double general()
    {
        const int start = pos;
        if (peek() == QLatin1Char('-'))
            ++pos;
        const QString whole = digits();
        if (whole.isEmpty() || (whole.size() > 1 && whole.startsWith(QLatin1Char('0'))))
            fail(QStringLiteral("malformed general number"), start);
        QString frac;
        if (peek() == QLatin1Char('.')) {
            ++pos;
            frac = digits();
            if (frac.isEmpty() || frac.endsWith(QLatin1Char('0')))
                fail(QStringLiteral("malformed fraction of a general number"), start);
        }
        // A lone zero before the point is not significant, nor are leading zeros of the fraction:
        // "0.0512" leaves "0512" and counts 3, while "1234.567" counts 7 and fails.
        const QString significant = (whole == QLatin1String("0") ? QString() : whole) + frac;
        int sig = significant.size();
        for (QChar c : significant) {
            if (c != QLatin1Char('0'))
                break;
            --sig;
        }
        if (sig > 6)
            fail(QStringLiteral("more than 6 significant digits"), start);
        // An "e" also closes headers, so it starts an exponent only when a sign follows: "1e+06"
        // is one number, but in "20e" the "e" is left for the caller.
        if (peek() == QLatin1Char('e') && pos + 1 < s.size()
            && (s.at(pos + 1) == QLatin1Char('+') || s.at(pos + 1) == QLatin1Char('-'))) {
            pos += 2;
            if (digits().size() < 2)
                fail(QStringLiteral("exponent needs two digits"));
        }
        return s.mid(start, pos - start).toDouble();
    }

    QString take(quint64 n, const char *what)
    {
        // Compared in 64 bits before n is narrowed to int, so a huge length from a header fails
        // here instead of wrapping.
        if (quint64(s.size() - pos) < n)
            fail(QStringLiteral("%1 runs past the end of the stream").arg(QLatin1String(what)));
        const QString t = s.mid(pos, int(n));
        pos += int(n);
        return t;
    }

    // Three 7-bit characters, highest first: codes 0, 7 and 104 give 7 * 128 + 104 = 1000.
    quint32 packed()
    {
        const QString t = take(3, "packed number");
        return (quint32(t.at(0).unicode()) << 14) | (quint32(t.at(1).unicode()) << 7)
            | quint32(t.at(2).unicode());
    }
};

// A zero-padded 8-character fixed number with 3 decimals.
double zeroPadded(const QString &field, int offset)
{
    // A minus replaces the first digit, so the point stays at index 4: "0012.500" and "-012.500"
    // are both accepted.
    int i = 0;
    if (field.startsWith(QLatin1Char('-')))
        i = 1;
    const int point = field.indexOf(QLatin1Char('.'));
    bool good = field.size() == 8 && point == 4 && i < point;
    for (int k = i; good && k < 8; ++k)
        good = k == point || (field.at(k).isDigit() && field.at(k).unicode() < 128);
    if (!good)
        throw Fault{offset, QStringLiteral("malformed zero-padded coordinate '%1'").arg(field)};
    return field.toDouble();
}

// The fields both block headers start with: position, travel speed, size, working speed.
void readPlacement(Reader &r, QChar letter, double &x, double &y, double &travel, double &width,
                   double &height, double &speed)
{
    r.expect(letter);
    x = r.fixed(4);
    r.expect(QLatin1Char('y'));
    y = r.fixed(4);
    r.expect(QLatin1Char('s'));
    travel = r.general();
    r.expect(QLatin1Char('x'));
    width = r.fixed(4);
    r.expect(QLatin1Char('y'));
    height = r.fixed(4);
    r.expect(QLatin1Char('s'));
    speed = r.general();
}

// Consumes one block from its "I" through the closing "Q". Whether the size is in pixels or mm
// decides how every row after it is read.
FillBlock readFill(Reader &r)
{
    FillBlock b;
    b.offset = r.pos;
    readPlacement(r, QLatin1Char('I'), b.x, b.y, b.travelSpeed, b.width, b.height, b.engravingSpeed);
    r.expect(QLatin1Char('x'));
    // Pixel sizes are integers; a drawing repeats its size in mm with 4 decimals.
    const int sizeStart = r.pos;
    // Looks past the digits for a point, then goes back to read the number properly: "300y" means
    // an image, "30.0000y" a drawing.
    r.digits();
    b.image = r.peek() != QLatin1Char('.');
    r.pos = sizeStart;
    if (b.image) {
        b.sizeWidthText = QString::number(r.integer());
        r.expect(QLatin1Char('y'));
        b.sizeHeightText = QString::number(r.integer());
    } else {
        r.fixed(4, &b.sizeWidthText);
        r.expect(QLatin1Char('y'));
        r.fixed(4, &b.sizeHeightText);
    }
    r.expect(QLatin1Char('p'));
    b.pulsePerPixel = r.integer();
    r.expect(QLatin1Char('P'));
    b.maxPower = r.general();
    r.expect(QLatin1Char('i'));
    // Kept as read for the caller; it is not compared with the number of rows that follow.
    b.plannedRows = r.integer();
    if (!b.image && b.plannedRows != 0)
        r.fail(QStringLiteral("a drawing's fill header plans no rows"));
    r.expectText(QStringLiteral("o0b"));
    b.bandSelection = r.integer();
    r.expect(QLatin1Char('d'));
    b.drawPattern = r.integer();
    if (b.drawPattern > 2)
        r.fail(QStringLiteral("draw pattern above 2"));
    r.expect(QLatin1Char('r'));
    b.revOffset = r.fixed(3);
    r.expect(QLatin1Char('e'));
    b.header = r.s.mid(b.offset, r.pos - b.offset);

    // No count limits the rows: a "y" starts another one, and anything else has to be the "Q". A
    // block without rows is accepted.
    while (r.peek() == QLatin1Char('y')) {
        Row row;
        row.offset = r.pos;
        r.expect(QLatin1Char('y'));
        row.y = r.fixed(4, &row.yText);
        r.expect(QLatin1Char('x'));
        if (b.image) {
            row.firstX = double(r.integer());
            r.expect(QLatin1Char('x'));
            row.lastX = double(r.integer());
            row.firstXText = QString::number(row.firstX);
            row.lastXText = QString::number(row.lastX);
        } else {
            row.firstX = r.fixed(4, &row.firstXText);
            r.expect(QLatin1Char('x'));
            row.lastX = r.fixed(4, &row.lastXText);
        }
        r.expect(QLatin1Char('s'));
        row.speed = r.integer();
        r.expect(QLatin1Char('l'));
        // Remembered so that a length fault points at the number and not behind the payload.
        const int lengthAt = r.pos;
        const quint64 length = r.integer();
        r.expect(QLatin1Char('e'));
        const int payloadAt = r.pos;
        // Taken by length because raster pixels may have any code, including those of "e", "y" and
        // "Q".
        row.payload = r.take(length, "row payload");
        if (b.image) {
            // The last column is exclusive: columns 10 to 14 need 4 characters, and an empty or
            // reversed span is refused.
            if (quint64(row.lastX - row.firstX) != length || row.lastX <= row.firstX)
                r.fail(QStringLiteral("raster payload length does not match its columns"), lengthAt);
        } else {
            if (length % 16 != 0)
                r.fail(QStringLiteral("hatch pair text is not a multiple of 16"), lengthAt);
            // Each pair is two 8-character fields, start then end, so a length of 32 gives two
            // segments. Adding payloadAt turns field positions into stream offsets for faults.
            for (int k = 0; k < int(length); k += 16)
                row.segments.append({zeroPadded(row.payload.mid(k, 8), payloadAt + k),
                                     zeroPadded(row.payload.mid(k + 8, 8), payloadAt + k + 8)});
        }
        b.rows.append(row);
    }
    r.expect(QLatin1Char('Q'));
    return b;
}

OutlineBlock readOutline(Reader &r)
{
    OutlineBlock b;
    b.offset = r.pos;
    readPlacement(r, QLatin1Char('O'), b.x, b.y, b.travelSpeed, b.width, b.height, b.cuttingSpeed);
    // Fixed parts of the outline header are matched literally, so any other value there is a
    // fault.
    r.expectText(QStringLiteral("x100y100p"));
    b.minPower = r.general();
    r.expect(QLatin1Char('P'));
    b.maxPower = r.general();
    r.expectText(QStringLiteral("i1o"));
    b.packedLength = r.integer();
    r.expectText(QStringLiteral("b0d0r0e"));
    b.header = r.s.mid(b.offset, r.pos - b.offset);

    // The length is clamped to the remaining text before the cast, which keeps it within int; the
    // next check then rejects a length that was too large.
    const int end = r.pos + int(qMin<quint64>(b.packedLength, quint64(r.s.size() - r.pos)));
    if (quint64(r.s.size() - r.pos) < b.packedLength)
        r.fail(QStringLiteral("packed outline runs past the end of the stream"));
    while (r.pos < end) {
        r.expectText(QStringLiteral("e00"));
        const quint32 count = r.packed();
        // A point takes 6 characters, so 10 points need 60. Checking before the loop keeps points
        // inside the packed length, and also catches a polygon prefix that ran past it, so the
        // outer loop can only finish exactly at end.
        if (r.pos + 6 * qint64(count) > end)
            r.fail(QStringLiteral("polygon of %1 points runs past the packed length").arg(count));
        QVector<quint32> raw;
        QPolygonF polygon;
        for (quint32 i = 0; i < count; ++i) {
            const quint32 x = r.packed();
            const quint32 y = r.packed();
            raw << x << y;
            // Packed values are hundredths of a mm shifted by 10 mm, which lets unsigned numbers
            // reach down to -10: 1000 becomes 0 and 2550 becomes 15.5.
            polygon << QPointF(x / 100.0 - 10.0, y / 100.0 - 10.0);
        }
        b.packedPoints.append(raw);
        b.polygons.append(polygon);
    }
    r.expect(QLatin1Char('Q'));
    return b;
}

} // namespace

QString Result::describe() const
{
    return ok ? QStringLiteral("ok") : QStringLiteral("offset %1: %2").arg(errorOffset).arg(error);
}

Result decode(const QString &stream)
{
    Result result;
    // Has to come before parsing: packed gives each character 7 bits, and a larger code would
    // spill into its neighbour.
    for (int i = 0; i < stream.size(); ++i) {
        if (stream.at(i).unicode() > 127) {
            result.errorOffset = i;
            result.error = QStringLiteral("character code above 127");
            return result;
        }
    }
    Reader r(stream);
    try {
        r.expect(QLatin1Char('H'));
        // Fill and outline blocks may come in any order and number, even none; the first other
        // character must begin the terminator.
        for (;;) {
            Block block;
            if (r.peek() == QLatin1Char('I')) {
                block.kind = Block::Fill;
                block.fill = readFill(r);
            } else if (r.peek() == QLatin1Char('O')) {
                block.kind = Block::Outline;
                block.outline = readOutline(r);
            } else {
                break;
            }
            result.blocks.append(block);
        }
        r.expectText(QStringLiteral("x0y0s20e"));
        if (!r.atEnd())
            r.fail(QStringLiteral("data after the terminator"));
        result.ok = true;
    } catch (const Fault &f) {
        result.errorOffset = f.offset;
        result.error = f.message;
        // Blocks read before the fault are dropped, so a failed result never looks partly usable.
        result.blocks.clear();
    }
    return result;
}

FrameLine decodeFrameLine(const QString &text)
{
    FrameLine f;
    Reader r(text);
    try {
        r.expect(QLatin1Char('B'));
        f.x = r.fixed(2);
        r.expect(QLatin1Char('y'));
        f.y = r.fixed(2);
        r.expect(QLatin1Char('w'));
        f.width = r.fixed(2);
        r.expect(QLatin1Char('h'));
        f.height = r.fixed(2);
        r.expect(QLatin1Char('s'));
        f.speed = r.fixed(2);
        r.expect(QLatin1Char('l'));
        f.power = r.fixed(2);
        r.expect(QLatin1Char('e'));
        // Text after the closing "e" is not looked at; length is the index at which it starts.
        f.length = r.pos;
        f.ok = true;
    } catch (const Fault &) {
        // Fields matched before the fault keep their values, so ok must be tested before using
        // them.
        f.ok = false;
    }
    return f;
}

} // namespace streamdecoder
