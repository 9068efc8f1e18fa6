#include "io/svgpathdata.h"

#include <QTransform>
#include <QVarLengthArray>
#include <QtMath>

#include <charconv>
#include <cmath>
#include <string>
#include <vector>

namespace {

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Length of the number that starts at `i`, 0 when none does: the leftmost match of
// [-+]?\d*\.?\d+(?:[eE][-+]?\d+)? written out by hand, as the import reads many numbers.
int numberLengthAt(QStringView text, int i)
{
    const int n = text.size();
    int j = i;
    if (j < n && (text[j] == QLatin1Char('-') || text[j] == QLatin1Char('+')))
        ++j;
    const int digitsStart = j;
    while (j < n && isDigit(text[j]))
        ++j;
    if (j + 1 < n && text[j] == QLatin1Char('.') && isDigit(text[j + 1])) {
        j += 2;
        while (j < n && isDigit(text[j]))
            ++j;
    } else if (j == digitsStart) {
        return 0;
    }
    if (j + 1 < n && (text[j] == QLatin1Char('e') || text[j] == QLatin1Char('E'))) {
        int k = j + 1;
        if (text[k] == QLatin1Char('-') || text[k] == QLatin1Char('+'))
            ++k;
        if (k < n && isDigit(text[k])) {
            while (k < n && isDigit(text[k]))
                ++k;
            j = k;
        }
    }
    return j - i;
}

// Converts a matched number; the C library's locale plays no part.
double matchedNumber(QStringView token)
{
    char buffer[64];
    std::string longer;
    char *chars = buffer;
    if (token.size() >= int(sizeof buffer)) {
        longer.resize(size_t(token.size()) + 1);
        chars = longer.data();
    }
    int length = 0;
    for (const QChar c : token) {
        if (length == 0 && c == QLatin1Char('+'))
            continue;
        chars[length++] = char(c.unicode());
    }
    double value = 0.0;
    const std::from_chars_result r = std::from_chars(chars, chars + length, value);
    return r.ec == std::errc() && std::isfinite(value) ? value : 0.0;
}

// Calls `take` with the position and length of every number of the text, in order;
// `take` returns where the scan goes on.
template <typename Take>
void scanNumbers(QStringView text, Take take)
{
    int i = 0;
    while (i < text.size()) {
        const int length = numberLengthAt(text, i);
        if (length == 0)
            ++i;
        else
            i = take(i, length);
    }
}

bool isCommandLetter(QChar c)
{
    switch (c.unicode()) {
    case 'M': case 'm': case 'L': case 'l': case 'H': case 'h': case 'V': case 'v':
    case 'C': case 'c': case 'S': case 's': case 'Q': case 'q': case 'T': case 't':
    case 'A': case 'a': case 'Z': case 'z':
        return true;
    default:
        return false;
    }
}

QPointF reflect(const QPointF &point, const QPointF &about)
{
    return 2.0 * about - point;
}

// The numbers of one command; most commands hold a few.
using Numbers = QVarLengthArray<double, 32>;

template <typename List>
void appendNumbers(QStringView text, List &numbers)
{
    scanNumbers(text, [&](int start, int length) {
        numbers.append(matchedNumber(text.mid(start, length)));
        return start + length;
    });
}

template <typename List>
void appendArcNumbers(QStringView text, List &numbers)
{
    scanNumbers(text, [&](int start, int length) {
        const QStringView token = text.mid(start, length);
        const int slot = int(numbers.size() % 7);
        // A flag is a single 0 or 1; the digits right after it belong to the next number.
        if ((slot == 3 || slot == 4) && (token[0] == QLatin1Char('0') || token[0] == QLatin1Char('1'))
            && (length == 1 || isDigit(token[1]))) {
            numbers.append(token[0] == QLatin1Char('1') ? 1.0 : 0.0);
            return start + 1;
        }
        numbers.append(matchedNumber(token));
        return start + length;
    });
}

void addArcs(const double *numbers, int count, QPainterPath &path, bool absolute);

} // namespace

double svgToDouble(QStringView text)
{
    bool ok = false;
    const double value = text.trimmed().toString().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

double svgToDouble(const QString &text)
{
    return svgToDouble(QStringView(text));
}

QList<double> svgNumbers(QStringView text)
{
    QList<double> numbers;
    appendNumbers(text, numbers);
    return numbers;
}

QList<double> svgArcNumbers(QStringView text)
{
    QList<double> numbers;
    appendArcNumbers(text, numbers);
    return numbers;
}

void addSvgArcs(const QList<double> &numbers, QPainterPath &path, bool absolute)
{
    const std::vector<double> copy(numbers.begin(), numbers.end());
    addArcs(copy.data(), int(copy.size()), path, absolute);
}

namespace {

void addArcs(const double *numbers, int count, QPainterPath &path, bool absolute)
{
    // The arcs are made one after another in one path, cleared for each: its memory is
    // made once for them all.
    QPainterPath arc;
    for (int i = 0; i + 7 <= count; i += 7) {
        const QPointF start = path.currentPosition();
        const double x0 = start.x(), y0 = start.y();
        double rx = std::fabs(numbers[i]);
        double ry = std::fabs(numbers[i + 1]);
        const double phi = numbers[i + 2];
        // A flag is 0 or not 0, whatever number stands for it.
        const int largeArc = numbers[i + 3] != 0.0 ? 1 : 0;
        const int sweep = numbers[i + 4] != 0.0 ? 1 : 0;
        double x = numbers[i + 5], y = numbers[i + 6];
        if (!absolute) {
            x += x0;
            y += y0;
        }
        if (x == x0 && y == y0)
            continue; // an arc that ends where it starts draws nothing
        if (rx == 0.0 || ry == 0.0) {
            path.lineTo(x, y); // a zero radius makes the arc a straight line
            continue;
        }

        const double angle = phi * M_PI / 180.0;
        const double cphi = std::cos(angle), sphi = std::sin(angle);
        const double dx = (x0 - x) / 2.0, dy = (y0 - y) / 2.0;
        const double xp = cphi * dx + sphi * dy;
        const double yp = cphi * dy - sphi * dx;

        const double lambda = xp * xp / (rx * rx) + yp * yp / (ry * ry);
        if (lambda > 1.0) {
            rx *= std::sqrt(lambda);
            ry *= std::sqrt(lambda);
        }
        const double rx2 = rx * rx, ry2 = ry * ry;
        double q = (rx2 * ry2 - rx2 * yp * yp - ry2 * xp * xp) / (rx2 * yp * yp + ry2 * xp * xp);
        if (q < 0.0)
            q = 0.0;
        double k = std::sqrt(q);
        if (largeArc == sweep)
            k = -k;

        const double cxp = k * rx * yp / ry;
        const double cyp = -k * ry * xp / rx;
        const double cx = cphi * cxp - sphi * cyp + (x0 + x) / 2.0;
        const double cy = sphi * cxp + cphi * cyp + (y0 + y) / 2.0;

        const double t1 = std::atan2((yp - cyp) / ry, (xp - cxp) / rx);
        const double t2 = std::atan2((-yp - cyp) / ry, (-xp - cxp) / rx);
        double d = t2 - t1;
        if (sweep == 0 && d > 0)
            d -= 2.0 * M_PI;
        else if (sweep == 1 && d < 0)
            d += 2.0 * M_PI;

        if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(t1) || !std::isfinite(d)
            || !std::isfinite(rx) || !std::isfinite(ry))
            continue;

        // The arc of the unrotated ellipse about the origin, then rotated and moved.
        const QRectF box(-rx, -ry, 2.0 * rx, 2.0 * ry);
        arc.clear();
        arc.arcMoveTo(box, -qRadiansToDegrees(t1));
        arc.arcTo(box, -qRadiansToDegrees(t1), -qRadiansToDegrees(d));
        if (arc.isEmpty())
            continue; // Qt draws nothing beyond its coordinate range (about 1e128)
        // Each point placed as mapping the whole path places it, without a copy of the path.
        QTransform placement;
        placement.translate(cx, cy);
        placement.rotateRadians(angle);

        const QPointF arcStart = placement.map(QPointF(arc.elementAt(0)));
        if (!qFuzzyCompare(arcStart.x() + 1.0, x0 + 1.0) || !qFuzzyCompare(arcStart.y() + 1.0, y0 + 1.0))
            path.lineTo(arcStart);
        const int n = arc.elementCount();
        for (int e = 1; e + 2 < n; e += 3) {
            const QPointF c1 = placement.map(QPointF(arc.elementAt(e)));
            const QPointF c2 = placement.map(QPointF(arc.elementAt(e + 1)));
            // The last curve ends exactly on the arc's end point.
            const QPointF end = (e + 3 == n) ? QPointF(x, y) : placement.map(QPointF(arc.elementAt(e + 2)));
            path.cubicTo(c1, c2, end);
        }
    }
}

} // namespace

QPainterPath parseSvgPathData(const QString &d)
{
    return parseSvgPathData(QStringView(d));
}

QPainterPath parseSvgPathData(QStringView d)
{
    QPainterPath path;
    // The second control point of a C, c, S or s segment and the control point of a
    // Q, q, T or t segment, kept only while the segment just added is of that kind.
    struct Control
    {
        bool valid = false;
        QPointF point;
        void reset() { valid = false; }
        Control &operator=(const QPointF &p)
        {
            valid = true;
            point = p;
            return *this;
        }
    };
    Control lastCubicControl;
    Control lastQuadControl;

    Numbers n;
    // Path data is split before every command letter; a leading part without a
    // letter is ignored, other letters stay with the command before them.
    auto apply = [&](QStringView part) {
        const QChar command = part.at(0);
        const QStringView rest = part.mid(1);
        const char upper = char(command.toUpper().unicode());
        if (upper != 'C' && upper != 'S')
            lastCubicControl.reset();
        if (upper != 'Q' && upper != 'T')
            lastQuadControl.reset();
        if (upper == 'Z') {
            path.closeSubpath();
            return;
        }
        n.clear();
        if (upper == 'A') {
            appendArcNumbers(rest, n);
            addArcs(n.constData(), n.size(), path, command == QLatin1Char('A'));
            return;
        }

        appendNumbers(rest, n);
        const bool relative = command.isLower();
        auto point = [&](int index, const QPointF &origin) {
            const QPointF p(n.at(index), n.at(index + 1));
            return relative ? origin + p : p;
        };

        switch (upper) {
        case 'M':
            for (int i = 0; i + 2 <= n.size(); i += 2) {
                const QPointF p = point(i, path.currentPosition());
                if (i == 0)
                    path.moveTo(p);
                else
                    path.lineTo(p);
            }
            break;
        case 'L':
            for (int i = 0; i + 2 <= n.size(); i += 2)
                path.lineTo(point(i, path.currentPosition()));
            break;
        case 'H':
            for (int i = 0; i < n.size(); ++i) {
                const QPointF c = path.currentPosition();
                path.lineTo(relative ? c.x() + n.at(i) : n.at(i), c.y());
            }
            break;
        case 'V':
            for (int i = 0; i < n.size(); ++i) {
                const QPointF c = path.currentPosition();
                path.lineTo(c.x(), relative ? c.y() + n.at(i) : n.at(i));
            }
            break;
        case 'C':
            for (int i = 0; i + 6 <= n.size(); i += 6) {
                const QPointF c = path.currentPosition();
                const QPointF c2 = point(i + 2, c);
                path.cubicTo(point(i, c), c2, point(i + 4, c));
                lastCubicControl = c2;
            }
            break;
        case 'S':
            for (int i = 0; i + 4 <= n.size(); i += 4) {
                const QPointF c = path.currentPosition();
                const QPointF c1 = lastCubicControl.valid ? reflect(lastCubicControl.point, c) : c;
                const QPointF c2 = point(i, c);
                path.cubicTo(c1, c2, point(i + 2, c));
                lastCubicControl = c2;
            }
            break;
        case 'Q':
            for (int i = 0; i + 4 <= n.size(); i += 4) {
                const QPointF c = path.currentPosition();
                const QPointF control = point(i, c);
                path.quadTo(control, point(i + 2, c));
                lastQuadControl = control;
            }
            break;
        case 'T':
            for (int i = 0; i + 2 <= n.size(); i += 2) {
                const QPointF c = path.currentPosition();
                const QPointF control = lastQuadControl.valid ? reflect(lastQuadControl.point, c) : c;
                path.quadTo(control, point(i, c));
                lastQuadControl = control;
            }
            break;
        default:
            break;
        }
    };
    int start = -1;
    for (int i = 0; i < d.size(); ++i) {
        if (!isCommandLetter(d.at(i)))
            continue;
        if (start >= 0)
            apply(d.mid(start, i - start));
        start = i;
    }
    if (start >= 0)
        apply(d.mid(start));
    return path;
}
