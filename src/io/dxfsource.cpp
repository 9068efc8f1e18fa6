#include "io/dxfsource.h"

#include "io/dxfrecording.h"
#include "io/dxfrecords.h"
#include "platform/memoryfile.h"
#include "platform/regularfile.h"

#include <dxflib/dl_creationadapter.h>
#include <dxflib/dl_dxf.h>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryFile>
#include <QThread>
#include <QRegularExpression>
#include <QTextCodec>
#include <QtMath>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <locale.h>
#include <string>
#include <string_view>
#include <memory>
#include <functional>
#include <limits>
#include <system_error>
#include <thread>
#include <mutex>
#include <condition_variable>
#include <vector>

namespace {

// Object coordinate system of one entity (arbitrary axis algorithm), projected
// onto the world x/y plane.
struct Ocs {
    double ax[3] = {1, 0, 0};
    double ay[3] = {0, 1, 0};
    double az[3] = {0, 0, 1};
    bool identity = true;
    bool mirrored = false; // the plane's x/y orientation is reversed in world x/y
    bool planar = true;    // the plane is parallel to the world x/y plane

    static void cross(const double a[3], const double b[3], double r[3])
    {
        r[0] = a[1] * b[2] - a[2] * b[1];
        r[1] = a[2] * b[0] - a[0] * b[2];
        r[2] = a[0] * b[1] - a[1] * b[0];
    }
    static void normalise(double v[3])
    {
        const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        if (l > 0) {
            v[0] /= l;
            v[1] /= l;
            v[2] /= l;
        }
    }

    explicit Ocs(const double *n = nullptr)
    {
        if (!n)
            return;
        double N[3] = {n[0], n[1], n[2]};
        normalise(N);
        if (!(std::isfinite(N[0]) && std::isfinite(N[1]) && std::isfinite(N[2]))
            || (N[0] == 0 && N[1] == 0 && N[2] == 0))
            return;
        if (std::abs(N[0]) < 1e-12 && std::abs(N[1]) < 1e-12 && N[2] > 0)
            return;
        identity = false;
        const double wy[3] = {0, 1, 0};
        const double wz[3] = {0, 0, 1};
        if (std::abs(N[0]) < 1.0 / 64 && std::abs(N[1]) < 1.0 / 64)
            cross(wy, N, ax);
        else
            cross(wz, N, ax);
        normalise(ax);
        cross(N, ax, ay);
        normalise(ay);
        az[0] = N[0];
        az[1] = N[1];
        az[2] = N[2];
        mirrored = ax[0] * ay[1] - ax[1] * ay[0] < 0;
        planar = std::abs(std::abs(N[2]) - 1.0) < 1e-9;
    }

    QPointF map(double x, double y, double z = 0) const
    {
        if (identity)
            return QPointF(x, y);
        return QPointF(x * ax[0] + y * ay[0] + z * az[0], x * ax[1] + y * ay[1] + z * az[1]);
    }
    // Direction of an angle of the object plane, as a world x/y angle.
    double mapAngle(double a) const
    {
        if (identity)
            return a;
        const QPointF d = map(std::cos(a), std::sin(a));
        return std::atan2(d.y(), d.x());
    }
};

class Adapter : public DL_CreationAdapter {
public:
    explicit Adapter(DxfReceiver *r) : receiver(r) {}

    DxfReceiver *receiver;
    bool sawEof = false;
    bool headerPending = false;
    bool headerSent = false;
    DxfHeaderRecord header;
    QTextCodec *legacyCodec = nullptr;
    bool utf8Only = false;

    enum PendingKind { None, LwPolyline, Polyline, Spline };
    PendingKind pending = None;
    bool pendingSkipped = false;
    // a vertex of the pending POLYLINE whose coordinates the file gives as NaN or infinite
    bool pendingNonFinite = false;
    double pendingNonFiniteValue = 0.0;
    Ocs pendingOcs;
    DxfPolylineRecord polyline;
    DxfSplineRecord spline;
    std::string mtextChunks;

    // --- helpers -----------------------------------------------------------

    QString decode(const std::string &s) const
    {
        const QByteArray bytes = QByteArray::fromStdString(s);
        QString text;
        static QTextCodec *const utf8 = QTextCodec::codecForName("UTF-8");
        QTextCodec::ConverterState state;
        text = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
        if ((state.invalidChars > 0 || state.remainingChars > 0) && !utf8Only) {
            QTextCodec *c = legacyCodec ? legacyCodec : QTextCodec::codecForName("windows-1252");
            text = c ? c->toUnicode(bytes) : QString::fromLatin1(bytes);
        }
        if (text.contains(QLatin1String("\\U+"))) {
            static const QRegularExpression re(QStringLiteral("\\\\U\\+([0-9A-Fa-f]{4})"));
            QString out;
            int last = 0;
            auto it = re.globalMatch(text);
            while (it.hasNext()) {
                const auto m = it.next();
                out += text.midRef(last, m.capturedStart() - last);
                out += QChar(m.captured(1).toUShort(nullptr, 16));
                last = m.capturedEnd();
            }
            out += text.midRef(last);
            text = out;
        }
        return text;
    }

    Ocs entityOcs() { return Ocs(getExtrusion()->getDirection()); }
    bool inPaperSpace() { return attributes.isInPaperSpace(); }

    void flushHeader()
    {
        if (headerPending && !headerSent) {
            headerSent = true;
            headerPending = false;
            receiver->addHeader(header);
        }
    }

    void flushPending()
    {
        const PendingKind kind = pending;
        pending = None;
        if (kind == None || pendingSkipped)
            return;
        if (pendingNonFinite) {
            receiver->addLeftOut({QStringLiteral("POLYLINE"), DxfLeftOutRecord::NotFinite, pendingNonFiniteValue});
            return;
        }
        if (kind == Spline) {
            if (spline.weights.size() != spline.controlPoints.size()
                || std::all_of(spline.weights.begin(), spline.weights.end(), [](double w) { return w == 1.0; }))
                spline.weights.clear();
            receiver->addSpline(spline);
            return;
        }
        if (kind == LwPolyline)
            receiver->addLWPolyline(polyline);
        else
            receiver->addPolyline(polyline);
    }

    // Called before anything that is not a header variable or a part of the
    // pending entity.
    void beginOther()
    {
        flushHeader();
        flushPending();
    }

    // --- what the library passes over -----------------------------------------

    // The kinds whose shape takes numbers beyond their coordinates.
    enum class Shape : quint8 { Other, Arc, Circle, Ellipse, Polyline, Spline, Insert, Text };
    static Shape shapeOf(const QString &kind)
    {
        static const QHash<QString, Shape> shapes{
            {QStringLiteral("ARC"), Shape::Arc},           {QStringLiteral("CIRCLE"), Shape::Circle},
            {QStringLiteral("ELLIPSE"), Shape::Ellipse},   {QStringLiteral("LWPOLYLINE"), Shape::Polyline},
            {QStringLiteral("VERTEX"), Shape::Polyline},   {QStringLiteral("SPLINE"), Shape::Spline},
            {QStringLiteral("INSERT"), Shape::Insert},     {QStringLiteral("TEXT"), Shape::Text},
            {QStringLiteral("MTEXT"), Shape::Text}};
        return shapes.value(kind, Shape::Other);
    }
    // Whether a value of the group code makes the entity's shape: its coordinates, and
    // the radii, angles, bulges, knots, weights, scales and heights that the reader uses.
    static bool makesShape(Shape shape, unsigned int code)
    {
        if (code >= 10 && code <= 38)
            return true;
        switch (shape) {
        case Shape::Arc: return code == 40 || code == 50 || code == 51;
        case Shape::Circle: return code == 40;
        case Shape::Ellipse: return code == 40 || code == 41 || code == 42;
        case Shape::Polyline: return code == 42;
        case Shape::Spline: return code == 40 || code == 41;
        case Shape::Insert: return code == 41 || code == 42 || code == 44 || code == 45 || code == 50;
        case Shape::Text: return code == 40;
        case Shape::Other: break;
        }
        return false;
    }
    // The library reads "nan", "inf" and "infinity" (any case, signed) as 0, and the
    // "1.#QNAN", "1.#IND" and "1.#INF" of programs built with one Windows runtime as 1;
    // these give the number they name.
    static bool nonFiniteNumber(const std::string &value, double *number)
    {
        size_t i = value.find_first_not_of(" \t");
        if (i == std::string::npos)
            return false;
        const bool negative = value[i] == '-';
        if (value[i] == '-' || value[i] == '+')
            ++i;
        auto startsWith = [&](const char *word) {
            for (size_t k = 0; word[k]; ++k) {
                if (i + k >= value.size() || (value[i + k] | 0x20) != word[k])
                    return false;
            }
            return true;
        };
        const bool windows = startsWith("1.#");
        if (windows)
            i += 3;
        if (windows ? startsWith("qnan") || startsWith("snan") || startsWith("ind") : startsWith("nan"))
            *number = std::numeric_limits<double>::quiet_NaN();
        else if (startsWith("inf"))
            *number = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        else
            return false;
        return true;
    }

    // What the pairs of one entity say beyond what the library hands on.
    struct EntityPairs {
        QString kind;
        Shape shape = Shape::Other;
        bool inDrawing = false;  // in the BLOCKS or ENTITIES section
        bool paperSpace = false; // group 67 not 0
        bool nonFinite = false;  // a number of its shape NaN or infinite
        double nonFiniteValue = 0.0;
    };
    enum class Section : quint8 { Outside, Header, Drawing, Other };
    Section section = Section::Outside;
    EntityPairs reading;    // the entity whose pairs are being read
    EntityPairs dispatched; // the one the library dispatches until the next 0 group
    bool taken = false;     // whether `dispatched` reached one of the callbacks below

    // The kind of an entity as the message may name it: a few printable characters.
    static QString kindName(const QString &kind)
    {
        QString name = kind.left(dxfKindNameLength);
        for (QChar &c : name) {
            if (!c.isPrint())
                c = QChar::ReplacementCharacter;
        }
        return name;
    }

    // An entity the library dispatched to none of the callbacks that hand entities on
    // (HATCH, DIMENSION, LEADER, IMAGE, VIEWPORT, WIPEOUT, unknown kinds): told of by kind.
    void passOverUntaken()
    {
        if (taken || !dispatched.inDrawing || dispatched.kind.isEmpty())
            return;
        static const QStringList frames{QStringLiteral("BLOCK"), QStringLiteral("ENDBLK"), QStringLiteral("SEQEND"),
                                        QStringLiteral("SECTION"), QStringLiteral("ENDSEC"), QStringLiteral("EOF")};
        if (frames.contains(dispatched.kind))
            return;
        beginOther();
        receiver->addLeftOut({kindName(dispatched.kind),
                              dispatched.paperSpace ? DxfLeftOutRecord::PaperSpace : DxfLeftOutRecord::NotDrawn, 0.0});
    }

    // Whether the entity being dispatched goes on as a record: one in paper space, or with
    // a number of its shape NaN or infinite in the file, is told of as left out instead.
    bool takeEntity()
    {
        beginOther();
        taken = true;
        if (inPaperSpace()) {
            receiver->addLeftOut({kindName(dispatched.kind), DxfLeftOutRecord::PaperSpace, 0.0});
            return false;
        }
        if (dispatched.nonFinite) {
            receiver->addLeftOut({kindName(dispatched.kind), DxfLeftOutRecord::NotFinite, dispatched.nonFiniteValue});
            return false;
        }
        return true;
    }

    // --- dxflib callbacks --------------------------------------------------

    void processCodeValuePair(unsigned int code, const std::string &value) override
    {
        // Only the pair right after "0 SECTION" names a section; header variables
        // such as $DIMSTYLE carry group-2 values of their own.
        const bool namesSection = sectionStarts && code == 2;
        sectionStarts = false;
        if (code == 0) {
            // dxflib reports a 0 group before it dispatches the entity that the
            // group ends: the entity dispatched since the last 0 group has been
            // dispatched, and the one that this group ends is dispatched next.
            passOverUntaken();
            dispatched = std::move(reading);
            taken = false;
            reading = EntityPairs();
            reading.kind = QString::fromStdString(value).trimmed();
            reading.shape = shapeOf(reading.kind);
            reading.inDrawing = section == Section::Drawing;
            if (reading.kind == QLatin1String("EOF"))
                sawEof = true;
            sectionStarts = reading.kind == QLatin1String("SECTION");
            if (sectionStarts || reading.kind == QLatin1String("ENDSEC"))
                section = Section::Outside;
        } else if (namesSection) {
            const QString name = QString::fromStdString(value).trimmed();
            section = name == QLatin1String("HEADER") ? Section::Header
                      : name == QLatin1String("BLOCKS") || name == QLatin1String("ENTITIES") ? Section::Drawing
                                                                                              : Section::Other;
            if (name != QLatin1String("HEADER"))
                beginOther();
            if (name == QLatin1String("ENTITIES") && atEntities) {
                const std::function<void()> hook = std::move(atEntities);
                atEntities = nullptr;
                hook();
            }
        } else if (reading.inDrawing) {
            double number = 0.0;
            if (code == 67)
                reading.paperSpace = std::strtol(value.c_str(), nullptr, 10) != 0;
            else if (!reading.nonFinite && nonFiniteNumber(value, &number) && makesShape(reading.shape, code)) {
                reading.nonFinite = true;
                reading.nonFiniteValue = number;
            }
        }
    }
    bool sectionStarts = false;
    // Called once, where the first ENTITIES section starts: after what came
    // before it has been handed on.
    std::function<void()> atEntities;

    void setVariableVector(const std::string &key, double v1, double v2, double, int) override
    {
        headerPending = true;
        header.coordinates.insert(QString::fromStdString(key), QPointF(v1, v2));
    }
    void setVariableString(const std::string &key, const std::string &value, int) override
    {
        headerPending = true;
        const QString k = QString::fromStdString(key);
        const QString v = QString::fromStdString(value).trimmed();
        header.strings.insert(k, v);
        if (k == QLatin1String("$DWGCODEPAGE"))
            legacyCodec = codecForCodePage(v);
        else if (k == QLatin1String("$ACADVER"))
            utf8Only = v >= QLatin1String("AC1021"); // 2007 and later store UTF-8
    }
    void setVariableInt(const std::string &key, int value, int) override
    {
        headerPending = true;
        header.integers.insert(QString::fromStdString(key), value);
    }
    void setVariableDouble(const std::string &, double, int) override { headerPending = true; }

    static QTextCodec *codecForCodePage(const QString &page)
    {
        static const QRegularExpression ansi(QStringLiteral("^ANSI_(\\d+)$"), QRegularExpression::CaseInsensitiveOption);
        const auto m = ansi.match(page);
        if (!m.hasMatch())
            return nullptr;
        const int n = m.captured(1).toInt();
        switch (n) {
        case 932: return QTextCodec::codecForName("Shift-JIS");
        case 936: return QTextCodec::codecForName("GBK");
        case 949: return QTextCodec::codecForName("windows-949");
        case 950: return QTextCodec::codecForName("Big5");
        default: return QTextCodec::codecForName(QByteArray("windows-") + QByteArray::number(n));
        }
    }

    void addLayer(const DL_LayerData &d) override
    {
        beginOther();
        receiver->addLayer({decode(d.name)});
    }
    void addLinetype(const DL_LinetypeData &d) override
    {
        beginOther();
        receiver->addLType({decode(d.name)});
    }
    void addTextStyle(const DL_StyleData &d) override
    {
        beginOther();
        DxfTextStyleRecord r;
        r.name = decode(d.name);
        r.fontName = decode(d.primaryFontFile);
        r.height = d.fixedTextHeight;
        r.widthFactor = d.widthFactor;
        r.obliqueAngle = qDegreesToRadians(d.obliqueAngle);
        r.backward = d.textGenerationFlags & 2;
        r.upsideDown = d.textGenerationFlags & 4;
        receiver->addTextStyle(r);
    }
    void addBlock(const DL_BlockData &d) override
    {
        beginOther();
        // a base point that the file gives as NaN or infinite places no reference to the block
        const QPointF base = dispatched.nonFinite ? QPointF(dispatched.nonFiniteValue, dispatched.nonFiniteValue)
                                                  : QPointF(d.bpx, d.bpy);
        receiver->addBlock({decode(d.name), base});
    }
    void endBlock() override
    {
        beginOther();
        receiver->endBlock();
    }
    void addPoint(const DL_PointData &d) override
    {
        if (takeEntity())
            receiver->addPoint({QPointF(d.x, d.y)});
    }
    void addLine(const DL_LineData &d) override
    {
        if (takeEntity())
            receiver->addLine({QPointF(d.x1, d.y1), QPointF(d.x2, d.y2)});
    }
    void addXLine(const DL_XLineData &d) override
    {
        if (takeEntity())
            receiver->addXline({QPointF(d.bx, d.by), QPointF(d.dx, d.dy)});
    }
    void addRay(const DL_RayData &d) override
    {
        if (takeEntity())
            receiver->addRay({QPointF(d.bx, d.by), QPointF(d.dx, d.dy)});
    }

    // A circle or arc in a plane tilted against x/y is seen as an ellipse; it is
    // handed over as a polyline of 100 points.
    void addTiltedArc(const Ocs &ocs, double cx, double cy, double cz, double r, double a0, double a1, bool full)
    {
        if (a1 < a0)
            a1 += 2 * M_PI;
        DxfPolylineRecord p;
        p.flags = full ? 1 : 0;
        p.extrusionZ = ocs.az[2];
        const int n = 99;
        for (int i = 0; i <= (full ? n - 1 : n); ++i) {
            const double t = a0 + (a1 - a0) * i / n;
            p.vertices.append({ocs.map(cx + r * std::cos(t), cy + r * std::sin(t), cz), 0.0});
        }
        receiver->addPolyline(p);
    }

    void addArc(const DL_ArcData &d) override
    {
        if (!takeEntity())
            return;
        const Ocs ocs = entityOcs();
        double a0 = qDegreesToRadians(d.angle1);
        double a1 = qDegreesToRadians(d.angle2);
        if (!ocs.planar) {
            addTiltedArc(ocs, d.cx, d.cy, d.cz, d.radius, a0, a1, false);
            return;
        }
        DxfArcRecord r;
        r.center = ocs.map(d.cx, d.cy, d.cz);
        r.radius = d.radius;
        r.startAngle = ocs.mapAngle(a0);
        r.endAngle = ocs.mapAngle(a1);
        if (ocs.mirrored)
            std::swap(r.startAngle, r.endAngle);
        if (!ocs.identity) {
            // keep the angles in [0, 2pi) as a file would store them
            r.startAngle = std::fmod(r.startAngle + 4 * M_PI, 2 * M_PI);
            r.endAngle = std::fmod(r.endAngle + 4 * M_PI, 2 * M_PI);
        }
        receiver->addArc(r);
    }
    void addCircle(const DL_CircleData &d) override
    {
        if (!takeEntity())
            return;
        const Ocs ocs = entityOcs();
        if (!ocs.planar) {
            addTiltedArc(ocs, d.cx, d.cy, d.cz, d.radius, 0, 2 * M_PI, true);
            return;
        }
        receiver->addCircle({ocs.map(d.cx, d.cy, d.cz), d.radius});
    }
    void addEllipse(const DL_EllipseData &d) override
    {
        if (!takeEntity())
            return;
        DxfEllipseRecord r;
        r.center = QPointF(d.cx, d.cy);
        r.majorAxis = QPointF(d.mx, d.my);
        r.ratio = d.ratio;
        r.startParam = d.angle1;
        r.endParam = d.angle2;
        // An ellipse is stored in world coordinates; its extrusion only says in
        // which sense its parameter runs. Seen from +z, a reversed sense is the
        // same ellipse traced with negated parameters.
        const double *n = getExtrusion()->getDirection();
        if (n && n[2] < 0) {
            const double s = 2 * M_PI - d.angle2;
            const double e = 2 * M_PI - d.angle1;
            const bool full = std::abs(d.angle1) <= dxfFullTurnTolerance
                              && std::abs(d.angle2 - 2 * M_PI) <= dxfFullTurnTolerance;
            r.startParam = full ? 0.0 : std::fmod(s, 2 * M_PI);
            r.endParam = full ? 2 * M_PI : e;
        }
        receiver->addEllipse(r);
    }

    void addPolyline(const DL_PolylineData &d) override
    {
        pendingSkipped = !takeEntity();
        pendingNonFinite = false;
        pendingOcs = entityOcs();
        polyline = DxfPolylineRecord();
        polyline.flags = d.flags;
        polyline.extrusionZ = pendingOcs.az[2];
        if (!pendingSkipped && (d.flags & (16 | 64))) {
            // meshes are not outlines
            receiver->addLeftOut({QStringLiteral("POLYLINE mesh"), DxfLeftOutRecord::NotDrawn, 0.0});
            pendingSkipped = true;
        }
        elevation = d.elevation;
        // dxflib announces both kinds through addPolyline
        pending = dispatched.kind == QLatin1String("LWPOLYLINE") ? LwPolyline : Polyline;
        if (pending == LwPolyline)
            polyline.declaredVertices = int(d.number);
    }
    double elevation = 0.0;

    void addVertex(const DL_VertexData &d) override
    {
        taken = true;
        if (pending != LwPolyline && pending != Polyline)
            return;
        if (pending == Polyline && dispatched.nonFinite && !pendingNonFinite) {
            pendingNonFinite = true;
            pendingNonFiniteValue = dispatched.nonFiniteValue;
        }
        double bulge = d.bulge;
        if (pendingOcs.mirrored)
            bulge = -bulge;
        polyline.vertices.append({pendingOcs.map(d.x, d.y, pending == LwPolyline ? elevation : d.z), bulge});
    }

    void addSpline(const DL_SplineData &d) override
    {
        pendingSkipped = !takeEntity();
        spline = DxfSplineRecord();
        spline.degree = int(d.degree);
        spline.flags = d.flags;
        pending = Spline;
    }
    void addKnot(const DL_KnotData &d) override
    {
        if (pending == Spline)
            spline.knots.append(d.k);
    }
    void addControlPoint(const DL_ControlPointData &d) override
    {
        if (pending != Spline)
            return;
        spline.controlPoints.append(QPointF(d.x, d.y));
        spline.weights.append(d.w);
    }
    void addFitPoint(const DL_FitPointData &d) override
    {
        if (pending == Spline)
            spline.fitPoints.append(QPointF(d.x, d.y));
    }

    void addInsert(const DL_InsertData &d) override
    {
        if (!takeEntity())
            return;
        const Ocs ocs = entityOcs();
        DxfInsertRecord r;
        r.name = decode(d.name);
        r.insertionPoint = ocs.map(d.ipx, d.ipy, d.ipz);
        r.xScale = d.sx;
        r.yScale = d.sy;
        r.rotation = qDegreesToRadians(d.angle);
        if (ocs.mirrored) {
            r.rotation = -r.rotation;
            r.xScale = -r.xScale;
        }
        // MINSERT: the reader expands the grid once it knows what the copies make
        r.columns = std::max(1, d.cols);
        r.rows = std::max(1, d.rows);
        r.columnSpacing = d.colSp;
        r.rowSpacing = d.rowSp;
        receiver->addInsert(r);
    }

    DxfSolidRecord solidRecord(const DL_TraceData &d)
    {
        const Ocs ocs = entityOcs();
        DxfSolidRecord r;
        for (int i = 0; i < 4; ++i)
            r.corners[i] = ocs.map(d.x[i], d.y[i], d.z[i]);
        return r;
    }
    void addTrace(const DL_TraceData &d) override
    {
        if (takeEntity())
            receiver->addTrace(solidRecord(d));
    }
    void addSolid(const DL_SolidData &d) override
    {
        if (takeEntity())
            receiver->addSolid(solidRecord(d));
    }
    void add3dFace(const DL_3dFaceData &d) override
    {
        if (takeEntity()) {
            DxfSolidRecord r;
            for (int i = 0; i < 4; ++i)
                r.corners[i] = QPointF(d.x[i], d.y[i]);
            receiver->add3dFace(r);
        }
    }

    void addMTextChunk(const std::string &text) override
    {
        flushHeader();
        flushPending();
        mtextChunks += text;
    }
    void addMText(const DL_MTextData &d) override
    {
        const std::string all = mtextChunks + d.text;
        mtextChunks.clear();
        if (!takeEntity())
            return;
        DxfMTextRecord r;
        r.insertionPoint = QPointF(d.ipx, d.ipy);
        r.height = d.height;
        r.text = decode(all);
        r.attachmentPoint = d.attachmentPoint;
        r.lineSpacingFactor = d.lineSpacingFactor;
        receiver->addMText(r);
    }
    void addText(const DL_TextData &d) override
    {
        if (!takeEntity())
            return;
        const Ocs ocs = entityOcs();
        DxfTextRecord r;
        r.insertionPoint = ocs.map(d.ipx, d.ipy, d.ipz);
        r.height = d.height;
        r.text = decode(d.text);
        r.style = decode(d.style);
        receiver->addText(r);
    }

    void endEntity() override { flushPending(); }
    void endSequence() override { flushPending(); }
};

// Switches the calling thread to the C locale for number parsing and back. The
// library also sets the process-wide numeric locale while it reads; that is put
// back as well.
class CLocaleScope {
public:
    // A scope on a thread that reads a part of a file leaves the process-wide
    // locale to the scope of the whole read, which outlasts it.
    enum Process { RestoreProcess, LeaveProcess };
    explicit CLocaleScope(Process process = RestoreProcess)
    {
        const char *numeric = process == RestoreProcess ? setlocale(LC_NUMERIC, nullptr) : nullptr;
        if (numeric)
            previousNumeric = numeric;
        cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
        if (cLocale)
            previous = uselocale(cLocale);
    }
    ~CLocaleScope()
    {
        if (cLocale) {
            uselocale(previous);
            freelocale(cLocale);
        }
        if (previousNumeric.empty())
            return;
        const char *numeric = setlocale(LC_NUMERIC, nullptr);
        if (!numeric || previousNumeric != numeric)
            setlocale(LC_NUMERIC, previousNumeric.c_str());
    }
    CLocaleScope(const CLocaleScope &) = delete;
    CLocaleScope &operator=(const CLocaleScope &) = delete;

private:
    locale_t cLocale = nullptr;
    locale_t previous = nullptr;
    std::string previousNumeric;
};

} // namespace

namespace {

// The entities of a large file, read in parts side by side. Each part is a file
// of its own in memory: the whole file's header, for the library's version and
// the texts' encoding, then an ENTITIES section holding the part's entities. A
// part starts at an entity that stands on its own, so its read hands on what the
// whole file's read would hand on for those entities, in the same order. Threads
// of their own take the parts in file order: one per two processors (at least two),
// which leaves room for the receiver, often slower than the reading.
class PartedRead {
public:
    ~PartedRead()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopping = true; // parts not yet taken are of no use any more
        }
        for (std::thread &reader : readers)
            reader.join();
    }

    // Makes the parts and starts reading them; false when a part cannot be made
    // (the file is then read whole).
    bool start(const char *data, const DxfTextLayout &layout)
    {
        static constexpr std::string_view Opening = "  0\nSECTION\n  2\nENTITIES\n";
        static constexpr std::string_view Closing = "  0\nENDSEC\n  0\nEOF\n";
        const std::string_view header = layout.headerBegin >= 0
                                            ? std::string_view(data + layout.headerBegin,
                                                               size_t(layout.headerEnd - layout.headerBegin))
                                            : std::string_view();
        std::vector<qint64> bounds{layout.entitiesBegin};
        bounds.insert(bounds.end(), layout.cuts.begin(), layout.cuts.end());
        bounds.push_back(layout.entitiesEnd);
        parts = std::vector<Part>(bounds.size() - 1);
        done.assign(parts.size(), false);
        for (size_t i = 0; i + 1 < bounds.size(); ++i) {
            Part &part = parts[i];
            const std::string_view entities(data + bounds[i], size_t(bounds[i + 1] - bounds[i]));
            if (!part.file.append(header) || !part.file.append(Opening) || !part.file.append(entities)
                || !part.file.append(Closing))
                return false;
        }
        const size_t threads = std::min(parts.size(), size_t(std::max(2, QThread::idealThreadCount() / 2)));
        for (size_t i = 0; i < threads; ++i) {
            try {
                readers.emplace_back([this] { readParts(); });
            } catch (const std::system_error &) {
                break; // no more threads to be had: the parts wait for those there are
            }
        }
        return true;
    }

    // Hands the parts' entities to the receiver in file order, each part as soon
    // as it is read; false when the library could not read one.
    bool replayInto(DxfReceiver *receiver)
    {
        bool ok = true;
        for (size_t i = 0; i < parts.size(); ++i) {
            if (readers.empty()) {
                parts[i].read(); // no thread to read it
            } else {
                std::unique_lock<std::mutex> lock(mutex);
                partRead.wait(lock, [&] { return read > i; });
            }
            ok = ok && parts[i].ok;
            parts[i].recording.replay(receiver);
        }
        return ok;
    }

private:
    struct Part {
        platform::MemoryFile file;
        DxfRecording recording;
        bool ok = false;

        void read()
        {
            CLocaleScope cLocale(CLocaleScope::LeaveProcess);
            Adapter adapter(&recording);
            DL_Dxf dxf;
            ok = dxf.in(file.name(), &adapter);
            adapter.flushPending();
        }
    };

    // A reader thread: takes the next part not yet taken until none is left.
    void readParts()
    {
        for (;;) {
            size_t i = 0;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (stopping || taken == parts.size())
                    return;
                i = taken++;
            }
            parts[i].read();
            {
                std::lock_guard<std::mutex> lock(mutex);
                done[i] = true;
                while (read < parts.size() && done[read])
                    ++read;
            }
            partRead.notify_all();
        }
    }

    std::vector<Part> parts;
    std::vector<std::thread> readers;
    std::mutex mutex;
    std::condition_variable partRead;
    size_t taken = 0;         // parts taken by a reader
    std::vector<bool> done;   // parts read
    size_t read = 0;          // the parts from the first on that are all read
    bool stopping = false;
};

// The least size of a part, and of a file that is read in parts.
qint64 partBytesFor(qint64 fileSize, qint64 requested)
{
    if (requested > 0)
        return requested;
    constexpr qint64 LeastPart = 1 << 20;
    const int threads = QThread::idealThreadCount();
    if (threads < 2 || fileSize < 2 * LeastPart)
        return 0;
    return std::max(LeastPart, fileSize / threads);
}

// The first part is small and each next one twice the one before, up to the usual size:
// the receiver waits for the first to be read before it hears of any entity, and for
// each next one only as long as reading it takes beyond the time the parts before take
// it. A receiver slower than the reading (arcs and splines to draw) then starts at once
// and never waits, as with the file read whole.
qint64 firstPartBytesFor(qint64 partBytes, qint64 requested)
{
    constexpr qint64 FirstPart = 64 << 10;
    return requested > 0 ? requested : std::min(partBytes, FirstPart);
}

// dxflib sizes its vertex, knot, control-point, fit-point and leader-vertex
// arrays from the counts an entity declares, before it reads a single item; a
// count that no file of this size could fill would exhaust memory or overflow
// the library's size arithmetic and abort the program, so such a file is
// refused before it is read (see dxfDeclaredCountsFit). The same pass finds
// where the file may be cut into parts.
bool readLocalFile(const QString &fileName, const QByteArray &head, DxfReceiver *receiver, QString *error,
                   qint64 partBytes)
{
    auto fail = [error](const QString &message) {
        if (error)
            *error = message;
        return false;
    };
    if (head.startsWith("AutoCAD Binary DXF"))
        return fail(QStringLiteral("Binary DXF files are not supported; please save the drawing as ASCII DXF."));
    if (head.trimmed().isEmpty())
        return fail(QStringLiteral("The file is empty."));

    QFile file(fileName);
    QByteArray whole;
    const char *data = nullptr;
    qint64 size = 0;
    if (file.open(QIODevice::ReadOnly) && file.size() > 0) {
        size = file.size();
        data = reinterpret_cast<const char *>(file.map(0, size));
        if (!data) { // a file that cannot be mapped
            whole = file.readAll();
            data = whole.constData();
            size = whole.size();
        }
    }
    // (the library reports a file it cannot open)
    const qint64 partSize = partBytesFor(size, partBytes);
    const DxfTextLayout layout = data ? dxfTextLayout(data, size, partSize, firstPartBytesFor(partSize, partBytes))
                                      : DxfTextLayout();
    if (!layout.countsFit)
        return fail(QStringLiteral("The DXF file is damaged: an entity declares more points than the file holds."));

    Adapter adapter(receiver);
    {
        CLocaleScope cLocale;
        PartedRead parts;
        platform::MemoryFile rest;
        bool partsRead = true;
        std::string readName = QFile::encodeName(fileName).toStdString();
        if (!layout.cuts.empty() && rest.opensByName() && parts.start(data, layout)
            && rest.append(std::string_view(data, size_t(layout.entitiesBegin)))
            && rest.append(std::string_view(data + layout.entitiesEnd, size_t(size - layout.entitiesEnd)))) {
            // the file without its entities, which the parts hand on where they stood
            readName = rest.name();
            adapter.atEntities = [&] { partsRead = parts.replayInto(receiver); };
        }
        // dxflib reports the group pairs (and so the end-of-file marker) only
        // when it reads a file by name.
        DL_Dxf dxf;
        const bool read = dxf.in(readName, &adapter);
        if (adapter.atEntities) // never reached: hand the entities on all the same
            adapter.atEntities();
        if (!read || !partsRead)
            return fail(QStringLiteral("Cannot read %1.").arg(fileName));
    }
    adapter.flushHeader();
    adapter.flushPending();
    if (!adapter.sawEof)
        return fail(QStringLiteral("The DXF file ended before its end-of-file marker; it may be truncated or damaged."));
    if (error)
        error->clear();
    return true;
}

} // namespace

bool dxfDeclaredCountsFit(const char *data, qint64 size)
{
    return dxfTextLayout(data, size, 0).countsFit;
}

DxfTextLayout dxfTextLayout(const char *data, qint64 size, qint64 partBytes, qint64 firstPartBytes)
{
    DxfTextLayout layout;
    // The library reads a line as fgets does into a buffer of 1024: at most 1023
    // characters, up to and with the line feed; text after a NUL is not seen.
    constexpr qint64 LineSize = 1023;
    const char *const end = data + size;
    const char *at = data;
    auto nextLine = [&](const char *&line, qint64 &length) {
        if (at >= end)
            return false;
        const qint64 most = std::min<qint64>(LineSize, end - at);
        const char *feed = static_cast<const char *>(std::memchr(at, '\n', size_t(most)));
        line = at;
        length = feed ? feed - at + 1 : most;
        at += length;
        return true;
    };
    // the line as the library's buffer holds it, cut at a NUL
    char text[LineSize + 1];
    auto copy = [&text](const char *line, qint64 length) {
        std::memcpy(text, line, size_t(length));
        text[length] = '\0';
        return text;
    };
    auto codeOf = [&](const char *line, qint64 length) {
        // the common form, digits after optional blanks, read here; anything else as strtol reads it
        qint64 i = 0;
        while (i < length && line[i] == ' ')
            ++i;
        int code = 0;
        int digits = 0;
        for (; i < length && line[i] >= '0' && line[i] <= '9' && digits < 9; ++i, ++digits)
            code = code * 10 + (line[i] - '0');
        if (digits > 0 && (i == length || line[i] == '\n' || line[i] == '\r'))
            return code;
        return int(std::strtol(copy(line, length), nullptr, 10));
    };
    // the value without the blanks around it (as QByteArray::trimmed takes them)
    auto nameOf = [&](const char *line, qint64 length) {
        const char *first = copy(line, length);
        const char *last = first + std::strlen(first);
        auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
        while (first < last && blank(*first))
            ++first;
        while (last > first && blank(last[-1]))
            --last;
        return std::string_view(first, size_t(last - first));
    };
    // Whether the text may be cut at `p`: the start of a line of its own, as the
    // library's line reads restart there whatever came before.
    auto lineStart = [&](const char *p) { return p == data || p[-1] == '\n'; };
    auto offset = [&](const char *p) { return qint64(p - data); };

    enum Entity { Other, LwPolyline, Spline, Leader };
    enum Section { Outside, Header, Entities, Elsewhere };
    Entity entity = Other;
    Section section = Outside;
    bool namesSection = false; // the pair after "0 SECTION" names the section
    const char *sectionStart = nullptr;
    bool entitiesSeen = false;
    int headers = 0; // HEADER sections before the entities
    bool inPolyline = false; // between POLYLINE and its SEQEND no part may start
    qint64 lastCut = 0;
    long long pairs = 0;
    long long largestCount = 0;
    const char *codeLine = nullptr;
    const char *valueLine = nullptr;
    qint64 codeLength = 0;
    qint64 valueLength = 0;
    while (nextLine(codeLine, codeLength) && nextLine(valueLine, valueLength)) {
        ++pairs;
        const int code = codeOf(codeLine, codeLength);
        const bool sectionName = namesSection && code == 2;
        namesSection = false;
        if (sectionName) {
            const std::string_view name = nameOf(valueLine, valueLength);
            section = name == "HEADER" ? Header : name == "ENTITIES" && !entitiesSeen ? Entities : Elsewhere;
            if (section == Header && !entitiesSeen && headers++ == 0 && lineStart(sectionStart))
                layout.headerBegin = offset(sectionStart);
            if (section == Entities) {
                entitiesSeen = true;
                if (lineStart(at))
                    lastCut = layout.entitiesBegin = offset(at);
            }
            continue;
        }
        if (code != 0) {
            const bool sizesArray = (entity == LwPolyline && code == 90)
                                    || (entity == Spline && (code == 72 || code == 73 || code == 74))
                                    || (entity == Leader && code == 76);
            if (sizesArray)
                largestCount = std::max<long long>(largestCount, int(std::strtol(copy(valueLine, valueLength), nullptr, 10)));
            continue;
        }
        const std::string_view name = nameOf(valueLine, valueLength);
        entity = name == "LWPOLYLINE" ? LwPolyline : name == "SPLINE" ? Spline : name == "LEADER" ? Leader : Other;
        if (name == "SECTION") {
            namesSection = true;
            sectionStart = codeLine;
            section = Outside;
            continue;
        }
        if (name == "ENDSEC") {
            if (section == Header && layout.headerBegin >= 0 && layout.headerEnd == 0) {
                if (lineStart(at))
                    layout.headerEnd = offset(at);
                else
                    layout.headerBegin = -1;
            }
            if (section == Entities && layout.entitiesBegin >= 0) {
                if (lineStart(codeLine))
                    layout.entitiesEnd = offset(codeLine);
                else
                    layout.entitiesBegin = -1;
            }
            section = Outside;
            continue;
        }
        if (section != Entities || layout.entitiesBegin < 0)
            continue;
        // A part starts at an entity that stands on its own: never inside a
        // POLYLINE's vertices or an INSERT's attributes.
        const bool follows = name == "VERTEX" || name == "SEQEND" || name == "ATTRIB";
        const qint64 least = firstPartBytes > 0
                                 ? std::min(partBytes, firstPartBytes << std::min<size_t>(layout.cuts.size(), 40))
                                 : partBytes;
        if (partBytes > 0 && !inPolyline && !follows && lineStart(codeLine) && offset(codeLine) - lastCut >= least) {
            lastCut = offset(codeLine);
            layout.cuts.push_back(lastCut);
        }
        if (name == "POLYLINE")
            inPolyline = true;
        else if (name == "SEQEND")
            inPolyline = false;
    }
    layout.countsFit = largestCount <= pairs;
    if (layout.headerEnd == 0)
        layout.headerBegin = -1;
    // Parts are read only where they read as the whole file does: the entities
    // end where they should, and every header the parts need is the one copied.
    const bool headerCopied = headers == 0 || (headers == 1 && layout.headerBegin >= 0);
    if (layout.entitiesBegin < 0 || layout.entitiesEnd < 0 || !headerCopied) {
        layout.entitiesBegin = layout.entitiesEnd = -1;
        layout.cuts.clear();
    }
    return layout;
}

bool DxfLibSource::readData(const QByteArray &data, DxfReceiver *receiver, QString *error, qint64 partBytes)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/vantrel-dxf-XXXXXX.dxf"));
    if (!file.open() || file.write(data) != data.size() || !file.flush()) {
        if (error)
            *error = QStringLiteral("Cannot write a temporary file: %1").arg(file.errorString());
        return false;
    }
    return readLocalFile(file.fileName(), data.left(64), receiver, error, partBytes);
}

bool DxfLibSource::readFile(const QString &fileName, DxfReceiver *receiver, QString *error, qint64 partBytes)
{
    const QString refusal = platform::irregularFileRefusal(fileName);
    if (!refusal.isEmpty()) {
        if (error)
            *error = refusal;
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString());
        return false;
    }
    const QByteArray head = file.read(64);
    file.close();
    if (QFile::decodeName(QFile::encodeName(fileName)) != fileName) {
        // a name the local 8-bit encoding cannot hold: read a copy
        QFile whole(fileName);
        if (!whole.open(QIODevice::ReadOnly))
            return false;
        return readData(whole.readAll(), receiver, error, partBytes);
    }
    return readLocalFile(fileName, head, receiver, error, partBytes);
}
