#include "io/dxfreader.h"

#include "io/dxfsource.h"
#include "io/pathmapping.h"
#include "platform/largepages.h"

#include <QDebug>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLoggingCategory>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent>
#include <QTransform>
#include <QtMath>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>
#include <array>
#include <cctype>
#include <cmath>
#include <iterator>

namespace {

// Debug lines go to the default category; the check keeps drawings of many
// entities from formatting lines nobody reads.
const QLoggingCategory &dxfLog()
{
    return *QLoggingCategory::defaultCategory();
}

const int kArcSteps = 99;       // an arc is drawn through 100 points
const int kSplineSpanSteps = 100;
const int kMaxSplineDegree = 25;
const int kMaxInsertDepth = 16; // nested block references followed at most this deep
const double kGlyphPixelSize = 100.0;

// A path holds no point with a coordinate this large or larger, nor a NaN or an infinite
// one: QPainterPath ignores moves and lines to such points.
const double kLargestCoordinate = 1e128;

bool drawableValue(double v)
{
    return std::abs(v) < kLargestCoordinate;
}

bool drawablePoint(const QPointF &p)
{
    return drawableValue(p.x()) && drawableValue(p.y());
}

// Room for `more` elements at the end of the path, growing it by at least half
// its size, so that adding a curve's points one by one never reallocates on the way.
void reserveMore(QPainterPath &path, int more)
{
    const int needed = path.elementCount() + more;
    if (path.capacity() < needed)
        path.reserve(std::max(needed, path.capacity() + path.capacity() / 2));
}

// Appends an elliptical arc (a·cos t, b·sin t) for t in [t0, t1] as cubic curves.
void appendEllipseArc(QPainterPath &path, double a, double b, double t0, double t1)
{
    const int pieces = std::max(1, int(std::ceil(std::abs(t1 - t0) / (M_PI / 2) - 1e-9)));
    const double d = (t1 - t0) / pieces;
    const double k = 4.0 / 3.0 * std::tan(d / 4);
    auto point = [&](double t) { return QPointF(a * std::cos(t), b * std::sin(t)); };
    auto tangent = [&](double t) { return QPointF(-a * std::sin(t), b * std::cos(t)); };
    path.moveTo(point(t0));
    for (int i = 0; i < pieces; ++i) {
        const double s = t0 + i * d, e = s + d;
        path.cubicTo(point(s) + k * tangent(s), point(e) - k * tangent(e), point(e));
    }
}

// A font of a fixed pixel size and the factor that makes its capitals
// `height` drawing units tall.
struct ScaledFont {
    QFont font;
    double scale = 1.0;
    ScaledFont(const QString &family, double height)
    {
        font = QFont(family);
        font.setPixelSize(int(kGlyphPixelSize));
        const QFontMetricsF m(font);
        double cap = m.capHeight();
        if (cap <= 0)
            cap = m.ascent() * 0.7;
        scale = cap > 0 ? height / cap : 1.0;
    }
};

// The elements the outlines of `lines` make in `font`, from one outline of each character
// the text holds: known in a moment, before a text of a million characters is outlined
// for seconds. Shaping (kerning, ligatures) changes the count of a line little.
qint64 estimatedOutlineElements(const QStringList &lines, const QFont &font)
{
    QHash<uint, qint64> counts;
    std::vector<qint64> basic(128, 0);
    for (const QString &line : lines) {
        const QChar *c = line.constData(), *end = c + line.size();
        for (; c < end; ++c) {
            uint code = c->unicode();
            if (code < 128) {
                ++basic[code];
                continue;
            }
            if (c->isHighSurrogate() && c + 1 < end && c[1].isLowSurrogate()) {
                code = QChar::surrogateToUcs4(c[0], c[1]);
                ++c;
            }
            ++counts[code];
        }
    }
    for (uint code = 0; code < 128; ++code) {
        if (basic[code] > 0)
            counts.insert(code, basic[code]);
    }
    qint64 elements = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const uint code = it.key();
        QPainterPath glyph;
        glyph.addText(QPointF(0, 0), font, QString::fromUcs4(&code, 1));
        elements += it.value() * glyph.elementCount();
    }
    return elements;
}

} // namespace

bool MV_DXF_Reader::textFits(const QStringList &lines, const QFont &font, qint64 *elements)
{
    *elements = estimatedOutlineElements(lines, font);
    if (m_currentBlock->isDefinition) {
        // Counted where the block is inserted; one too large for any drawing is left
        // out unmade, and its points refuse the references to the block.
        if (*elements <= pointBudget)
            return true;
        m_currentBlock->pointsLeftOut += *elements;
        return false;
    }
    if (m_pointsUsed + *elements <= pointBudget)
        return true;
    qint64 characters = 0;
    for (const QString &line : lines)
        characters += line.size();
    refuse(QStringLiteral("a text of %1 characters").arg(characters), false);
    return false;
}

MV_DXF_Reader::MV_DXF_Reader(const QString &filePath)
    : m_fileName(filePath), m_baseName(QFileInfo(filePath).baseName())
{
    static const bool japaneseFont = QFontDatabase().families().contains(QStringLiteral("Noto Sans CJK JP"));
    if (japaneseFont)
        qCDebug(dxfLog) << "Japanese font found";
    else
        qWarning() << "Warning: Noto Sans CJK JP not found, falling back to system font";
}

MV_DXF_Reader::~MV_DXF_Reader()
{
    qDeleteAll(m_blockDefinitions);
    qDeleteAll(m_modelBlocks);
}

namespace {

// Hands the records of a read, in order and in batches, to the reader, which works on
// them in a thread of its own: the library's parsing and the reader's geometry run side
// by side. The points of arcs and splines, most of the work and of the memory of a
// drawing of curves, are made beforehand by workers, a batch each, while the reader
// works on the batches before.
class RecordRelay : public DxfReceiver
{
public:
    explicit RecordRelay(MV_DXF_Reader *target) : m_target(target)
    {
        m_preparers.setMaxThreadCount(qMax(1, QThread::idealThreadCount() - 1));
        m_worker = std::thread([this] { work(); });
    }
    ~RecordRelay() override { close(); }

    // Waits until the reader has had every record.
    void close()
    {
        if (!m_worker.joinable())
            return;
        flush(true);
        m_worker.join();
    }

    void addHeader(const DxfHeaderRecord &d) override { put([d](MV_DXF_Reader *r) { r->addHeader(d); }); }
    void addLType(const DxfNamedRecord &d) override { put([d](MV_DXF_Reader *r) { r->addLType(d); }); }
    void addLayer(const DxfNamedRecord &d) override { put([d](MV_DXF_Reader *r) { r->addLayer(d); }); }
    void addDimStyle(const DxfNamedRecord &d) override { put([d](MV_DXF_Reader *r) { r->addDimStyle(d); }); }
    void addVport(const DxfNamedRecord &d) override { put([d](MV_DXF_Reader *r) { r->addVport(d); }); }
    void addTextStyle(const DxfTextStyleRecord &d) override { put([d](MV_DXF_Reader *r) { r->addTextStyle(d); }); }
    void addAppId(const DxfNamedRecord &d) override { put([d](MV_DXF_Reader *r) { r->addAppId(d); }); }
    void addBlock(const DxfBlockRecord &d) override { put([d](MV_DXF_Reader *r) { r->addBlock(d); }); }
    void setBlock(const DxfNamedRecord &d) override { put([d](MV_DXF_Reader *r) { r->setBlock(d); }); }
    void endBlock() override { put([](MV_DXF_Reader *r) { r->endBlock(); }); }
    void addPoint(const DxfPointRecord &d) override { put([d](MV_DXF_Reader *r) { r->addPoint(d); }); }
    void addLine(const DxfLineRecord &d) override { put([d](MV_DXF_Reader *r) { r->addLine(d); }); }
    void addRay(const DxfLineRecord &d) override { put([d](MV_DXF_Reader *r) { r->addRay(d); }); }
    void addXline(const DxfLineRecord &d) override { put([d](MV_DXF_Reader *r) { r->addXline(d); }); }
    void addArc(const DxfArcRecord &d) override
    {
        auto made = prepare([d] { return MV_DXF_Reader::arcPath(d); });
        put([d, made](MV_DXF_Reader *r) { r->addArc(d, made.get()); });
    }
    void addCircle(const DxfCircleRecord &d) override { put([d](MV_DXF_Reader *r) { r->addCircle(d); }); }
    void addEllipse(const DxfEllipseRecord &d) override { put([d](MV_DXF_Reader *r) { r->addEllipse(d); }); }
    void addLWPolyline(const DxfPolylineRecord &d) override { put([d](MV_DXF_Reader *r) { r->addLWPolyline(d); }); }
    void addPolyline(const DxfPolylineRecord &d) override { put([d](MV_DXF_Reader *r) { r->addPolyline(d); }); }
    void addSpline(const DxfSplineRecord &d) override
    {
        auto made = prepare([d] { return MV_DXF_Reader::splinePath(d); });
        put([d, made](MV_DXF_Reader *r) { r->addSpline(d, made.get()); });
    }
    void addKnot(const DxfKnotRecord &d) override { put([d](MV_DXF_Reader *r) { r->addKnot(d); }); }
    void addInsert(const DxfInsertRecord &d) override { put([d](MV_DXF_Reader *r) { r->addInsert(d); }); }
    void addTrace(const DxfSolidRecord &d) override { put([d](MV_DXF_Reader *r) { r->addTrace(d); }); }
    void add3dFace(const DxfSolidRecord &d) override { put([d](MV_DXF_Reader *r) { r->add3dFace(d); }); }
    void addSolid(const DxfSolidRecord &d) override { put([d](MV_DXF_Reader *r) { r->addSolid(d); }); }
    void addMText(const DxfMTextRecord &d) override { put([d](MV_DXF_Reader *r) { r->addMText(d); }); }
    void addText(const DxfTextRecord &d) override { put([d](MV_DXF_Reader *r) { r->addText(d); }); }
    void addLeftOut(const DxfLeftOutRecord &d) override { put([d](MV_DXF_Reader *r) { r->addLeftOut(d); }); }

private:
    using Call = std::function<void(MV_DXF_Reader *)>;
    struct Batch {
        std::vector<Call> calls;
        // What the workers make for the calls, and when they have made it.
        std::vector<std::function<void()>> preparations;
        QFuture<void> prepared;
    };

    // A path the batch's worker makes with `make`, unless the drawing has been refused
    // by then; the reader takes it from the slot given back.
    template <typename Make>
    std::shared_ptr<QPainterPath> prepare(Make make)
    {
        auto made = std::make_shared<QPainterPath>();
        m_batch.preparations.push_back([made, make, target = m_target] {
            if (!target->refused())
                *made = make();
        });
        return made;
    }

    void put(Call call)
    {
        m_batch.calls.push_back(std::move(call));
        if (m_batch.calls.size() >= BatchSize)
            flush(false);
    }

    void flush(bool last)
    {
        if (!m_batch.preparations.empty()) {
            m_batch.prepared = QtConcurrent::run(&m_preparers, [preparations = std::move(m_batch.preparations)] {
                platform::heapInLargePages();
                for (const std::function<void()> &prepare : preparations)
                    prepare();
            });
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_batch.calls.empty())
            m_queue.push_back(std::move(m_batch));
        m_batch = Batch();
        m_closed = m_closed || last;
        m_ready.notify_one();
    }

    void work()
    {
        for (;;) {
            std::vector<Batch> batches;
            bool closed = false;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_ready.wait(lock, [this] { return m_closed || !m_queue.empty(); });
                batches.swap(m_queue);
                closed = m_closed;
            }
            for (Batch &batch : batches) {
                // Runs the batch's preparations here when no worker has begun them.
                batch.prepared.waitForFinished();
                for (const Call &call : batch.calls)
                    call(m_target);
            }
            if (closed && batches.empty())
                return;
        }
    }

    static constexpr size_t BatchSize = 256;
    MV_DXF_Reader *m_target;
    Batch m_batch;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::vector<Batch> m_queue;
    bool m_closed = false;
    // Before the thread, which uses them, and gone after it.
    QThreadPool m_preparers;
    std::thread m_worker;
};

} // namespace

bool MV_DXF_Reader::read(QString *error)
{
    RecordRelay relay(this);
    const bool ok = DxfLibSource::readFile(m_fileName, &relay, error);
    relay.close();
    return ok;
}

QTransform MV_DXF_Reader::finish(bool mapPaths)
{
    flattenChain();
    if (m_currentBlock && !m_currentBlock->isDefinition) {
        appendToCurrent(m_chainPath);
        closeSolidStrip();
    }
    m_chainPath = QPainterPath();
    auto dropAll = [this] {
        // nothing of a drawing that is too large is kept
        m_pendingInserts.clear();
        qDeleteAll(m_modelBlocks);
        m_modelBlocks.clear();
        m_currentBlock = nullptr;
    };
    if (overBudget()) {
        dropAll();
        return QTransform();
    }
    expandPendingInserts();
    qint64 objects = 0;
    for (DxfBlock *b : qAsConst(m_modelBlocks)) {
        if (!b->hasMText)
            b->refineBlock();
        b->shapes.clear(); // of no use once the paths are mapped
        objects += b->paths.size();
    }
    // Joining the pieces settles how many objects the drawing makes: each path one.
    if (objects > objectBudget) {
        refuse(QStringLiteral("its %1 outlines").arg(objects), true);
        dropAll();
        return QTransform();
    }
    return applyExtentsTransform(mapPaths);
}

QList<DxfBlock *> MV_DXF_Reader::takeModelBlocks()
{
    QList<DxfBlock *> blocks = m_modelBlocks;
    m_modelBlocks.clear();
    m_currentBlock = nullptr;
    return blocks;
}

DxfImportResult MV_DXF_Reader::readFile(const QString &fileName, bool mapPaths)
{
    DxfImportResult result;
    MV_DXF_Reader reader(fileName);
    result.ok = reader.read(&result.error);
    const QTransform mapping = reader.finish(mapPaths);
    if (!mapPaths)
        result.mapping = mapping;
    if (reader.overBudget()) {
        result.ok = false;
        result.error = reader.budgetError();
    }
    qCDebug(dxfLog) << "DXF read status:" << (result.ok ? "true" : "false");
    const QList<DxfBlock *> blocks = reader.takeModelBlocks();
    for (DxfBlock *b : blocks) {
        // one whose entities all were left out would be an empty group
        if (!b->paths.isEmpty())
            result.blocks.append({b->name, b->paths});
        delete b;
    }
    if (result.blocks.isEmpty()) {
        result.error = reader.nothingImportedMessage(result.error);
        result.ok = false;
    } else if (!result.ok) {
        result.error += QStringLiteral(" The entities read so far have been imported.");
        // What was left out of those, in the same message.
        const QStringList reasons = reader.overBudget() ? QStringList() : reader.leftOutReasons();
        if (!reasons.isEmpty())
            result.error += QLatin1Char('\n') + reasons.join(QLatin1Char('\n'));
    } else {
        result.leftOut = reader.leftOutMessage();
    }
    return result;
}

// --- header and extents ---------------------------------------------------

void MV_DXF_Reader::addHeader(const DxfHeaderRecord &header)
{
    qCDebug(dxfLog) << "addHeader";
    if (header.hasCoordinate(QStringLiteral("$EXTMIN")))
        m_extMin = header.coordinates.value(QStringLiteral("$EXTMIN"));
    if (header.hasCoordinate(QStringLiteral("$EXTMAX")))
        m_extMax = header.coordinates.value(QStringLiteral("$EXTMAX"));
    m_unitScale = 1.0;
    if (header.hasInteger(QStringLiteral("$INSUNITS"))) {
        const int units = header.integers.value(QStringLiteral("$INSUNITS"));
        switch (units) {
        case 1: m_unitScale = 25.4; break;
        case 2: m_unitScale = 304.8; break;
        case 4: m_unitScale = 1.0; break;
        case 5: m_unitScale = 10.0; break;
        case 6: m_unitScale = 1000.0; break;
        default: qWarning() << "$INSUNITS has an unrecognized value:" << units; break;
        }
    }
    m_widthMm = std::abs(m_extMax.x() - m_extMin.x()) * m_unitScale;
    m_heightMm = std::abs(m_extMax.y() - m_extMin.y()) * m_unitScale;
    qCDebug(dxfLog) << "Drawing extents:";
    qCDebug(dxfLog) << "  $EXTMIN:" << m_extMin;
    qCDebug(dxfLog) << "  $EXTMAX:" << m_extMax;
    qCDebug(dxfLog) << "  Width (mm):" << m_widthMm;
    qCDebug(dxfLog) << "  Height (mm):" << m_heightMm;
    qCDebug(dxfLog) << "  Unit scale:" << m_unitScale;
}

QTransform MV_DXF_Reader::applyExtentsTransform(bool mapPaths)
{
    QPointF minP = m_extMin, maxP = m_extMax;
    double dx = maxP.x() - minP.x(), dy = maxP.y() - minP.y();
    double c = 0.0;
    const bool headerValid = dx > 0 && dy > 0 && std::isfinite(dx) && std::isfinite(dy);
    if (headerValid) {
        c = std::min(m_widthMm / dx, m_heightMm / dy);
    } else {
        // Many writers leave the extents out or unset; the drawing's own bounds
        // then place it, so that it still comes in upright and in millimetres.
        qWarning() << "Invalid extents, using the bounds of the drawing instead.";
        QRectF bounds;
        for (const DxfBlock *b : qAsConst(m_modelBlocks)) {
            for (const QPainterPath &p : b->paths)
                bounds |= p.boundingRect();
        }
        if (bounds.isNull())
            return QTransform();
        minP = bounds.topLeft();
        maxP = bounds.bottomRight();
        c = m_unitScale;
    }
    if (c > 10)
        qWarning() << "Scale factor too large, reducing to:" << c;
    const QTransform t(c, 0, 0, -c, -c * minP.x(), c * maxP.y());
    for (DxfBlock *b : qAsConst(m_modelBlocks)) {
        if (mapPaths) {
            for (QPainterPath &p : b->paths)
                mapPathInPlace(p, t);
        }
        const QPointF base = t.map(QPointF(b->basePointX, b->basePointY));
        b->basePointX = base.x();
        b->basePointY = base.y();
    }
    return t;
}

// --- tables and logging-only callbacks ------------------------------------

void MV_DXF_Reader::addLType(const DxfNamedRecord &) { qCDebug(dxfLog) << "addLType"; }
void MV_DXF_Reader::addLayer(const DxfNamedRecord &) { qCDebug(dxfLog) << "addLayer"; }
void MV_DXF_Reader::addDimStyle(const DxfNamedRecord &) { qCDebug(dxfLog) << "addDimStyle"; }
void MV_DXF_Reader::addVport(const DxfNamedRecord &) { qCDebug(dxfLog) << "addVport"; }
void MV_DXF_Reader::addAppId(const DxfNamedRecord &) { qCDebug(dxfLog) << "addAppId"; }
void MV_DXF_Reader::setBlock(const DxfNamedRecord &) { qCDebug(dxfLog) << "setBlock"; }
void MV_DXF_Reader::addKnot(const DxfKnotRecord &) { qCDebug(dxfLog) << "addKnot"; }

// Entities of kinds that are not drawn: counted, and named when nothing else comes in.
void MV_DXF_Reader::notDrawn(const QString &kind)
{
    meetEntity(false);
    leftOut(LeftOut::NotDrawn, kind);
}

void MV_DXF_Reader::addLeftOut(const DxfLeftOutRecord &data)
{
    qCDebug(dxfLog) << "addLeftOut" << data.kind << data.reason;
    switch (data.reason) {
    case DxfLeftOutRecord::NotDrawn:
        notDrawn(data.kind);
        break;
    case DxfLeftOutRecord::PaperSpace:
        if (m_inBlockDefinition)
            return; // the contents of a layout's own block, which nothing inserts
        meetEntity(false);
        leftOut(LeftOut::PaperSpace, data.kind);
        break;
    case DxfLeftOutRecord::NotFinite:
        meetEntity(false);
        drawable(data.kind, {data.value});
        break;
    }
}

void MV_DXF_Reader::addPoint(const DxfPointRecord &)
{
    qCDebug(dxfLog) << "addPoint";
    notDrawn(QStringLiteral("POINT"));
}

void MV_DXF_Reader::addRay(const DxfLineRecord &)
{
    qCDebug(dxfLog) << "addRay";
    notDrawn(QStringLiteral("RAY"));
}

void MV_DXF_Reader::addXline(const DxfLineRecord &)
{
    qCDebug(dxfLog) << "addXline";
    notDrawn(QStringLiteral("XLINE"));
}

void MV_DXF_Reader::addTrace(const DxfSolidRecord &)
{
    qCDebug(dxfLog) << "addTrace";
    notDrawn(QStringLiteral("TRACE"));
}

void MV_DXF_Reader::add3dFace(const DxfSolidRecord &)
{
    qCDebug(dxfLog) << "add3dFace";
    notDrawn(QStringLiteral("3DFACE"));
}

void MV_DXF_Reader::addTextStyle(const DxfTextStyleRecord &data)
{
    qCDebug(dxfLog) << "addTextStyle";
    qCDebug(dxfLog) << "Font Name:" << data.fontName;
    qCDebug(dxfLog) << "Height:" << data.height;
    qCDebug(dxfLog) << "Width Factor:" << data.widthFactor;
    qCDebug(dxfLog) << "Oblique Angle:" << data.obliqueAngle;
    qCDebug(dxfLog) << "Backward:" << (data.backward ? "Yes" : "No");
    qCDebug(dxfLog) << "Upside Down:" << (data.upsideDown ? "Yes" : "No");
    m_textStyles.insert(data.name, data);
}

// --- blocks ---------------------------------------------------------------

DxfBlock *MV_DXF_Reader::ensureCurrentBlock()
{
    if (m_currentBlock)
        return m_currentBlock;
    auto *b = new DxfBlock;
    b->name = m_baseName;
    m_modelBlocks.append(b);
    m_currentBlock = b;
    return b;
}

void MV_DXF_Reader::flattenChain()
{
    if (m_chainFront.isEmpty())
        return;
    // lineTo leaves out a point equal to the one before it
    QPainterPath p;
    p.moveTo(m_chainFront.last());
    for (int i = m_chainFront.size() - 2; i >= 0; --i)
        p.lineTo(m_chainFront.at(i));
    for (int i = 0; i < m_chainPath.elementCount(); ++i)
        p.lineTo(m_chainPath.elementAt(i));
    m_chainPath = p;
    m_chainFront.clear();
}

QPointF MV_DXF_Reader::chainStart() const
{
    return m_chainFront.isEmpty() ? QPointF(m_chainPath.elementAt(0)) : m_chainFront.last();
}

void MV_DXF_Reader::appendChainToCurrent()
{
    flattenChain();
    appendToCurrent(m_chainPath);
    m_chainPath = QPainterPath();
}

// --- what was left out, and why ------------------------------------------------

void MV_DXF_Reader::meetEntity(bool drawn)
{
    if (m_inBlockDefinition)
        return;
    ++m_modelEntities;
    if (drawn)
        ensureCurrentBlock();
}

void MV_DXF_Reader::leftOut(LeftOut reason, const QString &kind, const QString &detail)
{
    for (LeftOutNote &note : m_leftOut) {
        if (note.reason != reason)
            continue;
        ++note.count;
        if (!note.kinds.contains(kind)) {
            if (note.kinds.size() < namedKinds)
                note.kinds.append(kind);
            else
                note.moreKinds = true;
        }
        return;
    }
    LeftOutNote note;
    note.reason = reason;
    note.count = 1;
    note.kinds = QStringList{kind};
    note.detail = detail;
    m_leftOut.append(note);
}

bool MV_DXF_Reader::drawable(const QString &kind, std::initializer_list<double> coordinates,
                             std::initializer_list<double> numbers)
{
    auto refuse = [&](double value) {
        if (std::isnan(value))
            leftOut(LeftOut::NotANumber, kind);
        else
            leftOut(LeftOut::TooLarge, kind, QString::number(value, 'g', 3));
        return false;
    };
    for (const double c : coordinates) {
        if (!drawableValue(c))
            return refuse(c);
    }
    for (const double n : numbers) {
        if (!std::isfinite(n))
            return refuse(n);
    }
    return true;
}

bool MV_DXF_Reader::textDrawable(const QString &kind, const QString &text, double height, const QPointF &at)
{
    if (text.isEmpty()) {
        leftOut(LeftOut::NoText, kind);
        return false;
    }
    if (!drawable(kind, {at.x(), at.y()}, {height}))
        return false;
    if (!(height > 0)) {
        leftOut(LeftOut::NoHeight, kind, QString::number(height));
        return false;
    }
    return true;
}

QStringList MV_DXF_Reader::leftOutReasons() const
{
    // "1 entity (LWPOLYLINE) has no vertices: it declares -5." or, for several,
    // "3 entities (LWPOLYLINE, POLYLINE) have no vertices: the first declares -5."
    QStringList why;
    for (const LeftOutNote &n : m_leftOut) {
        const bool one = n.count == 1;
        const QString has = one ? QStringLiteral("has") : QStringLiteral("have");
        const QString d = n.detail;
        QString what;
        switch (n.reason) {
        case LeftOut::TooLarge:
            what = QStringLiteral("%1 coordinates too large to draw, such as %2").arg(has, d);
            break;
        case LeftOut::NotANumber:
            what = QStringLiteral("%1 coordinates that are not numbers").arg(has);
            break;
        case LeftOut::NoVertices:
            what = QStringLiteral("%1 no vertices").arg(has);
            if (!d.isEmpty())
                what += (one ? QStringLiteral(": it declares %1") : QStringLiteral(": the first declares %1")).arg(d);
            break;
        case LeftOut::SplineDegree:
            what = one ? QStringLiteral("has a degree of %1, above the %2 that can be drawn").arg(d).arg(kMaxSplineDegree)
                       : QStringLiteral("have a degree above the %1 that can be drawn: the first %2")
                             .arg(kMaxSplineDegree)
                             .arg(d);
            break;
        case LeftOut::NoCurve:
            what = QStringLiteral("%1 no control points and knots that make a curve").arg(has);
            break;
        case LeftOut::NoAxis:
            what = QStringLiteral("%1 no major axis").arg(has);
            break;
        case LeftOut::NoText:
            what = QStringLiteral("%1 no text to draw").arg(has);
            break;
        case LeftOut::NoHeight:
            what = (one ? QStringLiteral("has a text height of %1")
                        : QStringLiteral("have no text height above 0: the first %1"))
                       .arg(d);
            break;
        case LeftOut::UnknownBlock:
            what = (one ? QStringLiteral("inserts the block \"%1\", which the file does not define")
                        : QStringLiteral("insert blocks that the file does not define, such as \"%1\""))
                       .arg(d);
            break;
        case LeftOut::EmptyBlock:
            what = (one ? QStringLiteral("inserts the block \"%1\", which draws nothing")
                        : QStringLiteral("insert blocks that draw nothing, such as \"%1\""))
                       .arg(d);
            break;
        case LeftOut::NotDrawn:
            what = one ? QStringLiteral("is of a kind that is not drawn") : QStringLiteral("are of kinds that are not drawn");
            break;
        case LeftOut::PaperSpace:
            what = QStringLiteral("%1 in paper space; only model space is imported")
                       .arg(one ? QStringLiteral("is") : QStringLiteral("are"));
            break;
        }
        why << QStringLiteral("%1 %2.").arg(entitiesNamed(n.count, n.kinds, n.moreKinds), what);
    }
    return why;
}

QString MV_DXF_Reader::entitiesNamed(qint64 count, const QStringList &kinds, bool moreKinds)
{
    QString named = kinds.join(QStringLiteral(", "));
    if (moreKinds)
        named += QStringLiteral(" and others");
    return QStringLiteral("%1 (%2)")
        .arg(count == 1 ? QStringLiteral("1 entity") : QStringLiteral("%1 entities").arg(count), named);
}

QString MV_DXF_Reader::nothingImportedMessage(const QString &readError) const
{
    QStringList why;
    if (!readError.isEmpty())
        why << readError;
    if (!overBudget() && m_modelEntities == 0 && readError.isEmpty())
        why << QStringLiteral("It has no entities to draw.");
    if (!overBudget() && m_modelEntities > 0) {
        why << leftOutReasons();
        if (m_leftOut.isEmpty() && readError.isEmpty())
            why << (m_modelEntities == 1 ? QStringLiteral("Its one entity makes no outline.")
                                         : QStringLiteral("None of its %1 entities makes an outline.").arg(m_modelEntities));
    }
    QString message = QStringLiteral("Nothing was added from the file \"%1\": nothing in it could be imported.")
                          .arg(QFileInfo(m_fileName).fileName());
    // each reason on a line of its own
    if (!why.isEmpty())
        message += QLatin1Char('\n') + why.join(QLatin1Char('\n'));
    return message;
}

QString MV_DXF_Reader::leftOutMessage() const
{
    if (m_leftOut.isEmpty())
        return QString();
    // All the kinds left out, as each reason names them.
    qint64 count = 0;
    QStringList kinds;
    bool moreKinds = false;
    for (const LeftOutNote &n : m_leftOut) {
        count += n.count;
        moreKinds = moreKinds || n.moreKinds;
        for (const QString &kind : n.kinds) {
            if (kinds.contains(kind))
                continue;
            if (kinds.size() < namedKinds)
                kinds << kind;
            else
                moreKinds = true;
        }
    }
    return QStringLiteral("Not everything in the file \"%1\" could be imported: %2 %3 left out.\n%4")
        .arg(QFileInfo(m_fileName).fileName(), entitiesNamed(count, kinds, moreKinds),
             count == 1 ? QStringLiteral("was") : QStringLiteral("were"), leftOutReasons().join(QLatin1Char('\n')));
}

// --- the budget of what one import makes -------------------------------------

bool MV_DXF_Reader::spend(double points, double objects, const QString &what)
{
    if (overBudget())
        return false;
    const bool tooManyObjects = m_objectsUsed + objects > objectBudget;
    if (!tooManyObjects && m_pointsUsed + points <= pointBudget) {
        m_pointsUsed += qint64(points);
        m_objectsUsed += qint64(objects);
        return true;
    }
    refuse(what, tooManyObjects);
    return false;
}

void MV_DXF_Reader::refuse(const QString &what, bool tooManyObjects)
{
    m_refused.store(true, std::memory_order_relaxed);
    m_budgetError = QStringLiteral("The drawing is too large to import: %1 would make more than the %2 %3 "
                                   "that one import may hold.")
                        .arg(what)
                        .arg(tooManyObjects ? objectBudget : pointBudget)
                        .arg(tooManyObjects ? QStringLiteral("objects") : QStringLiteral("points"));
    qWarning() << m_budgetError;
}

void MV_DXF_Reader::appendToCurrent(const QPainterPath &path)
{
    if (path.isEmpty() || !m_currentBlock)
        return;
    if (m_currentBlock->isDefinition) {
        m_currentBlock->paths.append(path);
        return;
    }
    if (!spend(path.elementCount(), 0, QStringLiteral("the drawing's model space")))
        return;
    // The joining at the end looks at the path's shape, found now that its data is
    // at hand, while the library still reads.
    m_currentBlock->appendPath(path);
}

MV_DXF_Reader::Expansion MV_DXF_Reader::expansionOf(const QString &blockName)
{
    const auto known = m_expansions.constFind(blockName);
    if (known != m_expansions.constEnd())
        return known.value();
    const DxfBlock *block = m_blockDefinitions.value(blockName, nullptr);
    if (!block || m_insertChain.contains(blockName) || !drawableValue(block->basePointX)
        || !drawableValue(block->basePointY))
        return {}; // unknown, a block that contains itself or one placed nowhere: nothing is drawn for it
    Expansion size;
    size.points = double(block->pointsLeftOut);
    for (const QPainterPath &p : block->paths)
        size.points += p.elementCount();
    size.objects = block->paths.size();
    m_insertChain.append(blockName);
    for (const DxfInsertRecord &n : m_nestedInserts.value(blockName)) {
        const Expansion nested = expansionOf(n.name);
        // enough to know it is too much
        size.points = std::min(size.points + gridCopies(n) * nested.points, 2.0 * pointBudget);
        size.objects = std::min(size.objects + gridCopies(n) * nested.objects, 2.0 * objectBudget);
    }
    m_insertChain.removeLast();
    m_expansions.insert(blockName, size);
    return size;
}

double MV_DXF_Reader::gridCopies(const DxfInsertRecord &insert)
{
    return double(std::max(1, insert.columns)) * double(std::max(1, insert.rows));
}

void MV_DXF_Reader::closeSolidStrip()
{
    if (m_solidLeft.isEmpty()) {
        m_solidRight.clear();
        return;
    }
    QPainterPath p;
    p.moveTo(m_solidLeft.first());
    for (const QPointF &pt : qAsConst(m_solidLeft))
        p.lineTo(pt);
    for (int i = m_solidRight.size() - 1; i >= 0; --i)
        p.lineTo(m_solidRight.at(i));
    p.closeSubpath();
    appendToCurrent(p);
    m_solidLeft.clear();
    m_solidRight.clear();
}

void MV_DXF_Reader::addBlock(const DxfBlockRecord &data)
{
    qCDebug(dxfLog) << "Adding block:" << data.name;
    appendChainToCurrent();
    // references read so far use the block table as it stands
    if (!overBudget())
        expandPendingInserts();
    auto *b = new DxfBlock;
    b->name = data.name;
    b->basePointX = data.basePoint.x();
    b->basePointY = data.basePoint.y();
    b->isDefinition = true;
    delete m_blockDefinitions.value(data.name, nullptr);
    m_blockDefinitions.insert(data.name, b);
    m_nestedInserts.remove(data.name);
    m_expansions.clear();
    m_currentBlock = b;
    m_inBlockDefinition = true;
}

void MV_DXF_Reader::endBlock()
{
    qCDebug(dxfLog) << "Block ended:";
    if (m_currentBlock) {
        closeSolidStrip();
        appendChainToCurrent();
    }
    m_inBlockDefinition = false;
    m_currentBlock = nullptr;
}

// Each copy of a MINSERT grid in turn; a plain INSERT is a grid of one.
template <typename Copy>
void forEachGridCopy(const DxfInsertRecord &insert, const DxfBlock *block, Copy copy)
{
    const double c = std::cos(insert.rotation), s = std::sin(insert.rotation);
    for (int i = 0; i < std::max(1, insert.rows); ++i) {
        for (int j = 0; j < std::max(1, insert.columns); ++j) {
            const double ox = j * insert.columnSpacing, oy = i * insert.rowSpacing;
            QTransform t;
            t.translate(insert.insertionPoint.x() + ox * c - oy * s, insert.insertionPoint.y() + ox * s + oy * c);
            t.rotateRadians(insert.rotation);
            t.scale(insert.xScale, insert.yScale);
            t.translate(-block->basePointX, -block->basePointY);
            copy(t);
        }
    }
}

void MV_DXF_Reader::insertBlock(const DxfBlock *block, const QTransform &transform, int depth,
                                QList<QPainterPath> &into)
{
    for (const QPainterPath &p : block->paths)
        into.append(transform.map(p));
    if (depth >= kMaxInsertDepth)
        return;
    m_insertChain.append(block->name);
    const QList<DxfInsertRecord> nested = m_nestedInserts.value(block->name);
    for (const DxfInsertRecord &n : nested) {
        const DxfBlock *child = m_blockDefinitions.value(n.name, nullptr);
        if (!child || m_insertChain.contains(child->name) || expansionOf(n.name).points == 0)
            continue; // unknown, a block that contains itself, or one that draws nothing
        forEachGridCopy(n, child, [&](const QTransform &t) { insertBlock(child, t * transform, depth + 1, into); });
    }
    m_insertChain.removeLast();
}

void MV_DXF_Reader::expandPendingInserts()
{
    if (m_pendingInserts.isEmpty())
        return;
    const QVector<PendingInsert> pending = std::move(m_pendingInserts);
    m_pendingInserts.clear();
    QList<DxfBlock *> targets;
    for (const PendingInsert &p : pending) {
        if (!targets.contains(p.target))
            targets.append(p.target);
    }
    for (DxfBlock *target : qAsConst(targets)) {
        // the copies go where their references stood among the block's paths
        QList<QPainterPath> paths;
        // the shapes known of the paths go with them, the copies' found as they are made
        QVector<DxfBlock::PathShape> shapes;
        const bool shapesKnown = target->shapes.size() == target->paths.size();
        int next = 0;
        auto keepUpTo = [&](int last) {
            for (; next < last && next < target->paths.size(); ++next) {
                paths.append(target->paths.at(next));
                if (shapesKnown)
                    shapes.append(target->shapes.at(next));
            }
        };
        for (const PendingInsert &p : pending) {
            if (p.target != target)
                continue;
            keepUpTo(p.position);
            const DxfBlock *block = m_blockDefinitions.value(p.insert.name, nullptr);
            if (block)
                forEachGridCopy(p.insert, block, [&](const QTransform &t) { insertBlock(block, t, 0, paths); });
            while (shapesKnown && shapes.size() < paths.size())
                shapes.append(DxfBlock::shapeOf(paths.at(shapes.size())));
        }
        keepUpTo(target->paths.size());
        target->paths = paths;
        target->shapes = shapesKnown ? shapes : QVector<DxfBlock::PathShape>();
    }
}

void MV_DXF_Reader::addInsert(const DxfInsertRecord &data)
{
    qCDebug(dxfLog) << "addInsert";
    if (m_inBlockDefinition) {
        // kept, and drawn wherever the enclosing block is inserted
        if (m_currentBlock) {
            m_nestedInserts[m_currentBlock->name].append(data);
            m_expansions.clear();
        }
        return;
    }
    meetEntity(false);
    const DxfBlock *block = m_blockDefinitions.value(data.name, nullptr);
    if (!block) {
        qWarning() << "Block not found for insertion:" << data.name;
        leftOut(LeftOut::UnknownBlock, QStringLiteral("INSERT"), data.name);
        return;
    }
    if (!drawable(QStringLiteral("INSERT"),
                  {data.insertionPoint.x(), data.insertionPoint.y(), block->basePointX, block->basePointY},
                  {data.xScale, data.yScale, data.rotation, data.columnSpacing, data.rowSpacing}))
        return;
    ensureCurrentBlock();
    // Everything the reference makes is counted now and made only when the whole
    // drawing is known to stay within the budget.
    const Expansion size = expansionOf(data.name);
    if (size.points == 0) {
        leftOut(LeftOut::EmptyBlock, QStringLiteral("INSERT"), data.name);
        return;
    }
    const QString what = gridCopies(data) > 1
                             ? QStringLiteral("the block \"%1\" inserted %2 times").arg(data.name).arg(qint64(gridCopies(data)))
                             : QStringLiteral("the block \"%1\" with the blocks it inserts").arg(data.name);
    if (!spend(gridCopies(data) * size.points, gridCopies(data) * size.objects, what)) {
        m_pendingInserts.clear();
        return;
    }
    m_pendingInserts.append({m_currentBlock, int(m_currentBlock->paths.size()), data});
}

// --- lines and arcs: the running chain --------------------------------------

bool MV_DXF_Reader::chainMatches(const QPointF &a, const QPointF &b) const
{
    return std::abs(a.x() - b.x()) < 1e-6 && std::abs(a.y() - b.y()) < 1e-6;
}

void MV_DXF_Reader::closeChainIfDone()
{
    if (m_chainPath.elementCount() == 0)
        return;
    if (chainMatches(m_chainPath.currentPosition(), chainStart())) {
        flattenChain();
        m_chainPath.closeSubpath();
        appendChainToCurrent();
    }
}

void MV_DXF_Reader::addLine(const DxfLineRecord &data)
{
    meetEntity();
    const QPointF S = data.start, E = data.end;
    if (!drawable(QStringLiteral("LINE"), {S.x(), S.y(), E.x(), E.y()}))
        return;
    // A path made from its first point has room for the few points of a line; a path
    // moved to its first point has room for sixteen (the memory of most imported LINEs).
    auto startChain = [this, &S, &E] {
        m_chainPath = QPainterPath(S);
        m_chainPath.lineTo(E);
    };
    if (m_chainPath.elementCount() == 0) {
        startChain();
    } else {
        const QPointF F = chainStart();
        const QPointF C = m_chainPath.currentPosition();
        // the chain then starts a -> b; kept aside so that a chain grown at its
        // front is not copied once per line
        auto putInFront = [this](const QPointF &a, const QPointF &b) { m_chainFront << b << a; };
        if (chainMatches(S, C)) {
            m_chainPath.lineTo(E);
        } else if (chainMatches(E, C)) {
            m_chainPath.lineTo(S);
        } else if (chainMatches(S, F)) {
            putInFront(E, S);
        } else if (chainMatches(E, F)) {
            putInFront(S, E);
        } else {
            appendChainToCurrent();
            startChain();
        }
    }
    closeChainIfDone();
}

namespace {

// An arc as its points are walked: from its start angle counter-clockwise to its end.
struct ArcWalk {
    QPointF M;
    double r = 0, a0 = 0, a1 = 0, step = 0;
    // The farthest coordinates it reaches
    double reachX = 0, reachY = 0;
    bool drawable = false;

    explicit ArcWalk(const DxfArcRecord &data)
        : M(data.center), r(data.radius), a0(data.startAngle), a1(data.endAngle)
        , reachX(std::abs(M.x()) + std::abs(r)), reachY(std::abs(M.y()) + std::abs(r))
    {
        drawable = drawableValue(reachX) && drawableValue(reachY) && std::isfinite(a0) && std::isfinite(a1);
        const double forwardEnd = a0 > a1 ? a1 + 2 * M_PI : a1;
        step = (forwardEnd - a0) / kArcSteps;
    }
    QPointF at(double a) const { return M + r * QPointF(std::cos(a), std::sin(a)); }
    // Point i of the walk forward, 0 being the start.
    QPointF forward(int i) const { return at(a0 + i * step); }
};

} // namespace

QPainterPath MV_DXF_Reader::arcPath(const DxfArcRecord &data)
{
    const ArcWalk arc(data);
    QPainterPath path;
    if (!arc.drawable)
        return path;
    reserveMore(path, kArcSteps + 1);
    path.moveTo(arc.at(arc.a0));
    for (int i = 1; i <= kArcSteps; ++i)
        path.lineTo(arc.forward(i));
    return path;
}

void MV_DXF_Reader::addArc(const DxfArcRecord &data)
{
    addArc(data, nullptr);
}

void MV_DXF_Reader::addArc(const DxfArcRecord &data, QPainterPath *made)
{
    meetEntity();
    const ArcWalk arc(data);
    if (!drawable(QStringLiteral("ARC"), {arc.reachX, arc.reachY}, {arc.a0, arc.a1}))
        return;
    const QPointF P0 = arc.at(arc.a0), P1 = arc.at(arc.a1);
    const bool madeWhole = made && made->elementCount() == kArcSteps + 1;

    if (m_chainPath.elementCount() > 0) {
        const QPointF C = m_chainPath.currentPosition();
        // Room is made only for a chain the arc goes on: a chain it does not meet is
        // handed on as it is, not moved first into twice its memory.
        if (chainMatches(P0, C)) {
            reserveMore(m_chainPath, kArcSteps + 1);
            for (int i = 1; i <= kArcSteps; ++i)
                m_chainPath.lineTo(madeWhole ? QPointF(made->elementAt(i)) : arc.forward(i));
            closeChainIfDone();
            return;
        }
        if (chainMatches(P1, C)) {
            reserveMore(m_chainPath, kArcSteps + 1);
            const double start = arc.a0 > arc.a1 ? arc.a0 - 2 * M_PI : arc.a0;
            for (int i = 1; i <= kArcSteps; ++i)
                m_chainPath.lineTo(arc.at(arc.a1 + i * (start - arc.a1) / kArcSteps));
            closeChainIfDone();
            return;
        }
        appendChainToCurrent();
    }
    // The arc starts a chain of its own: the path made for it, when there is one.
    if (madeWhole)
        m_chainPath.swap(*made);
    else
        m_chainPath = arcPath(data);
    closeChainIfDone();
}

// --- circles, ellipses, polylines, splines ---------------------------------

void MV_DXF_Reader::addCircle(const DxfCircleRecord &data)
{
    qCDebug(dxfLog) << "DXF Circle at center:" << data.center << "with radius:" << data.radius;
    meetEntity();
    if (!m_currentBlock) {
        qWarning() << "No current block available to add circle.";
        return;
    }
    const double r = data.radius;
    if (!drawable(QStringLiteral("CIRCLE"),
                  {std::abs(data.center.x()) + std::abs(r), std::abs(data.center.y()) + std::abs(r)}))
        return;
    QPainterPath p;
    p.addEllipse(QRectF(data.center.x() - r, data.center.y() - r, 2 * r, 2 * r));
    appendToCurrent(p);
}

void MV_DXF_Reader::addEllipse(const DxfEllipseRecord &data)
{
    qCDebug(dxfLog) << "DXF Ellipse";
    meetEntity();
    const double a = std::hypot(data.majorAxis.x(), data.majorAxis.y());
    const double b = a * data.ratio;
    if (a == 0) {
        leftOut(LeftOut::NoAxis, QStringLiteral("ELLIPSE"));
        return;
    }
    const double cx = std::abs(data.center.x()), cy = std::abs(data.center.y());
    if (!drawable(QStringLiteral("ELLIPSE"), {cx + a, cy + a, cx + std::abs(b), cy + std::abs(b)},
                  {data.startParam, data.endParam}))
        return;
    QTransform t;
    t.translate(data.center.x(), data.center.y());
    t.rotateRadians(std::atan2(data.majorAxis.y(), data.majorAxis.x()));
    double t0 = data.startParam;
    double t1 = data.endParam;
    if (!std::isfinite(t0) || !std::isfinite(t1))
        return;
    if (t1 < t0)
        t1 += 2 * M_PI;
    // CAD programs write the full turn rounded (0 to 6.28318530718).
    const bool fullTurn = std::abs(t1 - t0 - 2 * M_PI) <= dxfFullTurnTolerance;
    QPainterPath p;
    if (fullTurn && std::abs(t0) <= dxfFullTurnTolerance) {
        p.addEllipse(QRectF(-a, -b, 2 * a, 2 * b));
    } else if (fullTurn) {
        appendEllipseArc(p, a, b, t0, t0 + 2 * M_PI);
    } else {
        if (!(t1 - t0 >= 0 && t1 - t0 <= 2 * M_PI)) {
            // parameters beyond one turn (a damaged file) are taken modulo a turn
            auto withinTurn = [](double t) {
                const double r = std::fmod(t, 2 * M_PI);
                return r < 0 ? r + 2 * M_PI : r;
            };
            t0 = withinTurn(t0);
            t1 = withinTurn(t1);
            if (t1 <= t0)
                t1 += 2 * M_PI;
        }
        appendEllipseArc(p, a, b, t0, t1);
    }
    appendToCurrent(t.map(p));
}

void MV_DXF_Reader::addBulgeArc(QPainterPath &path, const QPointF &p1, const QPointF &p2, double bulge)
{
    const double h = QLineF(p1, p2).length() / 2;
    if (!(h > 0) || !std::isfinite(h) || !std::isfinite(bulge) || bulge == 0.0)
        return; // a zero chord has no arc
    const double s = h * std::abs(bulge);
    const double R = (h * h + s * s) / (2 * s);
    const double phi = std::atan2(p2.y() - p1.y(), p2.x() - p1.x());
    const double alpha = 0.5 * (M_PI - 4 * std::atan(std::abs(bulge)));
    const double dir = bulge > 0 ? phi + alpha : phi - alpha;
    const QPointF M = p1 + R * QPointF(std::cos(dir), std::sin(dir));
    double t1 = std::atan2(p1.y() - M.y(), p1.x() - M.x());
    double t2 = std::atan2(p2.y() - M.y(), p2.x() - M.x());
    if (bulge > 0 && t1 > t2)
        t2 += 2 * M_PI;
    if (bulge < 0 && t2 > t1)
        t1 += 2 * M_PI;
    reserveMore(path, kArcSteps + 2);
    path.moveTo(p1);
    for (int i = 0; i <= kArcSteps; ++i) {
        const double t = t1 + i * (t2 - t1) / kArcSteps;
        path.lineTo(M + R * QPointF(std::cos(t), std::sin(t)));
    }
}

void MV_DXF_Reader::addPolylineCommon(const DxfPolylineRecord &data, const QString &kind)
{
    // vertices arrive in world coordinates: the source has applied the extrusion
    const QVector<DxfVertexRecord> &v = data.vertices;
    // a vertex that cannot be drawn leaves the whole entity out, as its shape is not known
    for (const DxfVertexRecord &vx : v) {
        if (!drawable(kind, {vx.point.x(), vx.point.y()}))
            return;
    }
    QPainterPath p;
    p.moveTo(v.first().point);
    auto segment = [&p](const DxfVertexRecord &from, const QPointF &to) {
        if (from.bulge != 0.0 && std::isfinite(from.bulge))
            addBulgeArc(p, from.point, to, from.bulge);
        else
            p.lineTo(to);
    };
    for (int i = 1; i < v.size(); ++i)
        segment(v.at(i - 1), v.at(i).point);
    if (data.flags & 1)
        segment(v.last(), v.first().point);
    appendToCurrent(p);
}

void MV_DXF_Reader::addLWPolyline(const DxfPolylineRecord &data)
{
    qCDebug(dxfLog) << "AddLWPOlyline";
    meetEntity();
    if (data.vertices.isEmpty()) {
        leftOut(LeftOut::NoVertices, QStringLiteral("LWPOLYLINE"),
                data.declaredVertices == -1 ? QString() : QString::number(data.declaredVertices));
        return;
    }
    addPolylineCommon(data, QStringLiteral("LWPOLYLINE"));
}

void MV_DXF_Reader::addPolyline(const DxfPolylineRecord &data)
{
    qCDebug(dxfLog) << "addPolyline";
    meetEntity();
    if (data.vertices.isEmpty()) {
        qWarning() << "addPolyline: No vertices in the list";
        leftOut(LeftOut::NoVertices, QStringLiteral("POLYLINE"));
        return;
    }
    addPolylineCommon(data, QStringLiteral("POLYLINE"));
}

QPointF MV_DXF_Reader::bsplinePoint(double t, int degree, const QVector<QPointF> &cps, const QVector<double> &k,
                                    const QVector<double> &weights, bool useWeights)
{
    const int p = degree;
    const int n = cps.size();
    const int m = k.size();
    const int lastSpan = std::min(n - 1, m - p - 1);
    if (p < 1 || n == 0 || lastSpan < p)
        return n > 0 ? cps.first() : QPointF();
    int s;
    if (t >= k[lastSpan + 1]) {
        s = lastSpan;
    } else if (t <= k[p]) {
        s = p;
    } else {
        int lo = p, hi = lastSpan + 1;
        s = (lo + hi) / 2;
        while (lo < hi - 1) {
            if (t < k[s])
                hi = s;
            else
                lo = s;
            s = (lo + hi) / 2;
        }
        s = lo;
    }
    // degrees above kMaxSplineDegree are refused before any point is evaluated;
    // every entry is written before it is read
    std::array<double, kMaxSplineDegree + 1> N, left, right;
    if (p > kMaxSplineDegree)
        return cps.first();
    N[0] = 1.0;
    for (int j = 1; j <= p; ++j) {
        left[j] = t - k[s + 1 - j];
        right[j] = k[s + j] - t;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            const double denom = right[r + 1] + left[j - r];
            const double temp = denom != 0.0 ? N[r] / denom : 0.0;
            N[r] = saved + right[r + 1] * temp;
            saved = left[j - r] * temp;
        }
        N[j] = saved;
    }
    QPointF sum;
    double wsum = 0.0;
    for (int i = 0; i <= p; ++i) {
        const int idx = s - p + i;
        if (idx < 0 || idx >= n)
            continue;
        double b = N[i];
        if (useWeights)
            b *= idx < weights.size() ? weights[idx] : 1.0;
        sum += b * cps[idx];
        wsum += b;
    }
    if (useWeights && std::abs(wsum) > 1e-10)
        sum /= wsum;
    return sum;
}

QPainterPath MV_DXF_Reader::splinePath(const DxfSplineRecord &data)
{
    QPainterPath path;
    const int p = data.degree;
    if (data.controlPoints.isEmpty() || data.knots.isEmpty() || p > kMaxSplineDegree)
        return path;
    const int n = data.controlPoints.size();
    const QVector<double> &k = data.knots;
    const bool useWeights = !data.weights.isEmpty();
    bool started = false;
    QVector<QPointF> pts;
    pts.reserve(kSplineSpanSteps + 1);
    for (int span = p; span <= n - 1; ++span) {
        if (span < 1 || span + p >= k.size())
            continue; // beyond the knot list
        const double k0 = k[span], k1 = k[span + 1];
        if (!(k1 - k0 >= 1e-10))
            continue;
        pts.clear();
        for (int i = 0; i <= kSplineSpanSteps; ++i)
            pts.append(bsplinePoint(k0 + (k1 - k0) * i / kSplineSpanSteps, p, data.controlPoints, k, data.weights,
                                    useWeights));
        bool zeroLength = true;
        for (const QPointF &q : qAsConst(pts))
            zeroLength = zeroLength && q == pts.first();
        const int steps = zeroLength ? 5 : kSplineSpanSteps;
        reserveMore(path, steps + 2);
        for (int i = 0; i <= steps; ++i) {
            const QPointF q = zeroLength ? pts.first() : pts.at(i);
            if (!drawablePoint(q))
                continue;
            if (!started) {
                // the curve's own start; it is the first control point of a clamped spline
                path.moveTo(q);
                started = true;
            }
            path.lineTo(q);
        }
    }
    return started ? path : QPainterPath();
}

void MV_DXF_Reader::addSpline(const DxfSplineRecord &data)
{
    addSpline(data, nullptr);
}

void MV_DXF_Reader::addSpline(const DxfSplineRecord &data, QPainterPath *made)
{
    meetEntity();
    const QString kind = QStringLiteral("SPLINE");
    if (data.controlPoints.isEmpty() || data.knots.isEmpty()) {
        qCDebug(dxfLog) << "Invalid spline data";
        leftOut(LeftOut::NoCurve, kind);
        return;
    }
    qCDebug(dxfLog) << "addSpline";
    if (data.degree > kMaxSplineDegree) {
        // each point costs the square of the degree; writers stay far below this
        qWarning() << "Spline of degree" << data.degree << "left out.";
        leftOut(LeftOut::SplineDegree, kind, QString::number(data.degree));
        return;
    }
    QPainterPath path;
    if (made && !made->isEmpty())
        path.swap(*made);
    else
        path = splinePath(data);
    if (path.isEmpty()) {
        qCDebug(dxfLog) << "First control point is null";
        // A control point that cannot be drawn tells why; else the knots make no curve.
        const auto undrawable = std::find_if(data.controlPoints.cbegin(), data.controlPoints.cend(),
                                             [](const QPointF &p) { return !drawablePoint(p); });
        if (undrawable == data.controlPoints.cend() || drawable(kind, {undrawable->x(), undrawable->y()}))
            leftOut(LeftOut::NoCurve, kind);
        return;
    }
    appendToCurrent(path);
}

// --- solids ------------------------------------------------------------------

void MV_DXF_Reader::addSolid(const DxfSolidRecord &data)
{
    meetEntity();
    if (!m_currentBlock) {
        qWarning() << "No current block available to add solid.";
        return;
    }
    const QPointF *c = data.corners;
    if (!drawable(QStringLiteral("SOLID"), {c[0].x(), c[0].y(), c[1].x(), c[1].y(), c[2].x(), c[2].y(), c[3].x(),
                                            c[3].y()}))
        return;
    if (m_solidLeft.isEmpty()) {
        m_solidLeft << data.corners[0] << data.corners[1];
        m_solidRight << data.corners[2] << data.corners[3];
    } else {
        m_solidLeft << data.corners[1];
        m_solidRight << data.corners[3];
    }
}

// --- text ----------------------------------------------------------------------

void MV_DXF_Reader::addText(const DxfTextRecord &data)
{
    qCDebug(dxfLog) << "Text entity parsed:";
    meetEntity();
    const QString family = data.style == QLatin1String("Roman") ? QStringLiteral("Arial Unicode MS") : data.style;
    qCDebug(dxfLog) << "Text Content:" << data.text;
    qCDebug(dxfLog) << "Position:" << data.insertionPoint;
    qCDebug(dxfLog) << "Font Size:" << data.height;
    qCDebug(dxfLog) << "Font Name:" << family;
    if (!textDrawable(QStringLiteral("TEXT"), data.text, data.height, data.insertionPoint))
        return;
    const ScaledFont f(family, data.height);
    QPainterPath glyphs;
    glyphs.addText(QPointF(0, 0), f.font, data.text);
    if (glyphs.isEmpty()) {
        leftOut(LeftOut::NoText, QStringLiteral("TEXT"));
        return;
    }
    // glyph outlines are built y-down; mirror them so they stand on the baseline
    const QTransform t(f.scale, 0, 0, -f.scale, data.insertionPoint.x(), data.insertionPoint.y());
    appendToCurrent(t.map(glyphs));
}

namespace {

// Whether the character is a blank that runs of are folded into one space.
bool foldedBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The first-line indent that a paragraph code's options ("i-2.5,l2.5,t4" or "xi-3,qc")
// give, or 0.
double paragraphIndent(const QStringRef &options)
{
    QStringRef rest = options.startsWith(QLatin1Char('x')) ? options.mid(1) : options;
    for (const QStringRef &option : rest.split(QLatin1Char(','))) {
        bool ok = false;
        const double indent = option.startsWith(QLatin1Char('i')) ? option.mid(1).toDouble(&ok) : 0.0;
        if (ok && std::isfinite(indent))
            return indent;
    }
    return 0.0;
}

// A stacked text ("1^2", "1/2", "1#2", with "\^" and the like for the characters
// themselves) as numerator, slash, denominator.
QString stackedText(const QStringRef &stack)
{
    QString numerator, denominator;
    QString *part = &numerator;
    for (int i = 0; i < stack.size(); ++i) {
        const QChar c = stack.at(i);
        if (c == QLatin1Char('\\') && i + 1 < stack.size()) {
            *part += stack.at(++i);
        } else if (part == &numerator && (c == QLatin1Char('^') || c == QLatin1Char('/') || c == QLatin1Char('#'))) {
            part = &denominator;
        } else {
            *part += c;
        }
    }
    return part == &numerator ? numerator : numerator + QLatin1Char('/') + denominator;
}

} // namespace

QVector<MV_DXF_Reader::MTextLine> MV_DXF_Reader::mtextLines(const QString &raw)
{
    QVector<MTextLine> lines(1);
    const int n = raw.size();
    // The next semicolon, found once for all the codes before it (n: none): a text of
    // codes without their ends is read in one pass all the same.
    int semicolon = -1;
    for (int i = 0; i < n; ++i) {
        QString &text = lines.last().text;
        const QChar c = raw.at(i);
        const QChar next = i + 1 < n ? raw.at(i + 1) : QChar();
        if (c == QLatin1Char('{') || c == QLatin1Char('}'))
            continue; // a group: what it formats is dropped with its codes
        if (c == QLatin1Char('^') && next == QLatin1Char('I')) {
            // tabs: a double one starts a line
            if (raw.midRef(i + 2, 2) == QLatin1String("^I")) {
                lines.append({QStringLiteral("         "), 0.0});
                i += 3;
            } else {
                text += QLatin1String("  ");
                ++i;
            }
            continue;
        }
        if (c == QLatin1Char('%') && next == QLatin1Char('%') && i + 2 < n) {
            static const QHash<QChar, QChar> symbols{{QLatin1Char('d'), QChar(0x00B0)},
                                                     {QLatin1Char('p'), QChar(0x00B1)},
                                                     {QLatin1Char('c'), QChar(0x2300)}};
            const auto symbol = symbols.constFind(raw.at(i + 2));
            if (symbol != symbols.constEnd()) {
                text += symbol.value();
                i += 2;
                continue;
            }
        }
        if (c != QLatin1Char('\\') || i + 1 >= n) {
            text += c;
            continue;
        }
        // the parameters of a code that runs to its semicolon
        if (semicolon < i + 2) {
            semicolon = raw.indexOf(QLatin1Char(';'), i + 2);
            if (semicolon < 0)
                semicolon = n; // none further on
        }
        const bool ended = semicolon < n;
        const QStringRef parameters = ended ? raw.midRef(i + 2, semicolon - i - 2) : QStringRef();
        switch (next.unicode()) {
        case 'P': // paragraph
        case 'N': // column
        case 'X': // the text below a dimension line
            lines.append(MTextLine());
            ++i;
            break;
        case '~':
            text += QChar(QChar::Nbsp);
            ++i;
            break;
        case '\\':
        case '{':
        case '}':
            text += next;
            ++i;
            break;
        case 'L': case 'l': // underline
        case 'O': case 'o': // overline
        case 'K': case 'k': // strike-through
            ++i;
            break;
        case 'U': { // a character by its code: \U+00B0
            const QStringRef digits = raw.midRef(i + 3, 4);
            const bool hex = digits.size() == 4 && std::all_of(digits.cbegin(), digits.cend(), [](QChar d) {
                return d.unicode() < 128 && std::isxdigit(d.unicode());
            });
            if (raw.midRef(i + 2, 1) == QLatin1String("+") && hex) {
                text += QChar(digits.toUShort(nullptr, 16));
                i += 6;
            } else {
                text += c;
            }
            break;
        }
        case 'S': // stacked text
            if (!ended) {
                text += c;
                break;
            }
            text += stackedText(parameters);
            i = semicolon;
            break;
        case 'p': // paragraph: indents, alignment, tabs, spacing
            if (ended && lines.last().indent == 0.0)
                lines.last().indent = paragraphIndent(parameters);
            Q_FALLTHROUGH();
        case 'f': case 'F': // font
        case 'H': // height
        case 'W': // width
        case 'C': case 'c': // colour
        case 'T': // tracking
        case 'Q': // oblique angle
        case 'A': // alignment
        case 'B':
            if (!ended) {
                text += c; // no code without its end: the text as written
                break;
            }
            i = semicolon;
            break;
        default:
            text += c; // not a code: the backslash is text
            break;
        }
    }
    // Blanks folded, empty lines dropped, blanks and lines trimmed at both ends of the text.
    QVector<MTextLine> kept;
    for (MTextLine &line : lines) {
        QString folded;
        folded.reserve(line.text.size());
        for (int i = 0; i < line.text.size(); ++i) {
            const QChar c = line.text.at(i);
            if (!foldedBlank(c))
                folded += c;
            else if (i == 0 || !foldedBlank(line.text.at(i - 1)))
                folded += QLatin1Char(' ');
        }
        if (!folded.isEmpty())
            kept.append({folded, line.indent});
    }
    auto blankLine = [](const MTextLine &line) { return line.text.trimmed().isEmpty(); };
    while (!kept.isEmpty() && blankLine(kept.first()))
        kept.removeFirst();
    while (!kept.isEmpty() && blankLine(kept.last()))
        kept.removeLast();
    if (kept.isEmpty())
        return {MTextLine()};
    QString &first = kept.first().text;
    first.remove(0, int(std::find_if(first.cbegin(), first.cend(), [](QChar c) { return !c.isSpace(); }) - first.cbegin()));
    QString &last = kept.last().text;
    while (!last.isEmpty() && last.back().isSpace())
        last.chop(1);
    return kept;
}

QString MV_DXF_Reader::cleanMText(const QString &raw)
{
    QStringList lines;
    for (const MTextLine &line : mtextLines(raw))
        lines << line.text;
    return lines.join(QLatin1Char('\n'));
}

void MV_DXF_Reader::addMText(const DxfMTextRecord &data)
{
    qCDebug(dxfLog) << "addMText";
    meetEntity();
    if (!textDrawable(QStringLiteral("MTEXT"), data.text, data.height, data.insertionPoint))
        return;
    const QString raw = data.text;
    const double factor = data.lineSpacingFactor > 0 ? data.lineSpacingFactor : 1.0;
    qCDebug(dxfLog) << "Original basePoint:" << data.insertionPoint;
    qCDebug(dxfLog) << "Text height:" << data.height;
    qCDebug(dxfLog) << "Line spacing:" << data.height * (data.lineSpacingFactor > 0 ? data.lineSpacingFactor : 1.5);
    qCDebug(dxfLog) << "Attachment point:" << data.attachmentPoint;
    qCDebug(dxfLog) << "Raw text:" << raw;

    const ScaledFont f(QStringLiteral("Arial"), data.height);
    const QVector<MTextLine> lines = mtextLines(raw);
    QStringList cleanLines;
    QVector<double> indent;
    for (int i = 0; i < lines.size(); ++i) {
        cleanLines << lines.at(i).text;
        indent << lines.at(i).indent;
        if (lines.at(i).indent != 0.0)
            qCDebug(dxfLog) << "Line" << i << "Pi value:" << lines.at(i).indent;
    }
    // A text too large is refused before it is outlined; one that fits is counted
    // against the budget as it grows all the same, and its room is made once.
    const bool counted = !m_currentBlock->isDefinition;
    qint64 estimate = 0;
    if ((counted && overBudget()) || !textFits(cleanLines, f.font, &estimate))
        return;
    const QFontMetricsF metrics(f.font);
    const double lineHeight = metrics.height() * f.scale;
    const double advance = factor * lineHeight;
    double W = 0.0;
    for (const QString &l : cleanLines)
        W = std::max(W, metrics.horizontalAdvance(l) * f.scale);
    const double H = cleanLines.size() * advance;
    qCDebug(dxfLog) << "Computed text dimensions - Width:" << W << "Height:" << H;

    const int ap = data.attachmentPoint;
    double x0 = data.insertionPoint.x();
    if (ap == 2 || ap == 5 || ap == 8)
        x0 -= W / 2;
    else if (ap == 3 || ap == 6 || ap == 9)
        x0 -= W;
    double y0 = data.insertionPoint.y();
    if (ap >= 4 && ap <= 6)
        y0 += H / 2;
    else if (ap >= 7 && ap <= 9)
        y0 += H;

    // The lines are outlined by workers, a run of lines each, a wave of runs at a time,
    // and joined here in order.
    constexpr int LinesPerRun = 16;
    using Run = QPair<int, int>;
    auto outline = [&](const Run &run, const QFont &font) {
        QVector<QPainterPath> lines;
        lines.reserve(run.second - run.first);
        for (int i = run.first; i < run.second; ++i) {
            QPainterPath line;
            line.addText(QPointF(0, 0), font, cleanLines.at(i));
            const QPointF at(x0 + indent.value(i), y0 + i * advance);
            mapPathInPlace(line, QTransform(f.scale, 0, 0, f.scale, at.x(), at.y()));
            lines.append(line);
        }
        return lines;
    };
    // A font is not to be shared between threads: each worker's run has one of its own,
    // the same as this one.
    const std::function<QVector<QPainterPath>(const Run &)> outlineInWorker = [&](const Run &run) {
        return outline(run, ScaledFont(f.font.family(), data.height).font);
    };
    const int lineCount = cleanLines.size();
    const int wave = LinesPerRun * qMax(1, QThread::idealThreadCount());
    QPainterPath glyphs;
    for (int waveStart = 0; waveStart < lineCount; waveStart += wave) {
        QVector<Run> runs;
        for (int from = waveStart; from < qMin(lineCount, waveStart + wave); from += LinesPerRun)
            runs.append({from, qMin(qMin(lineCount, from + LinesPerRun), waveStart + wave)});
        const QVector<QVector<QPainterPath>> outlined =
            runs.size() > 1 ? QtConcurrent::blockingMapped<QVector<QVector<QPainterPath>>>(runs, outlineInWorker)
                            : QVector<QVector<QPainterPath>>{outline(runs.first(), f.font)};
        for (const QVector<QPainterPath> &lines : outlined) {
            for (QPainterPath line : lines) {
                if (glyphs.isEmpty() && !line.isEmpty()) {
                    glyphs.swap(line); // the same elements as appending it to the empty path
                    glyphs.reserve(int(qMin(estimate + estimate / 32 + 16, pointBudget + 1)));
                } else {
                    glyphs.addPath(line);
                }
                if (counted && m_pointsUsed + glyphs.elementCount() > pointBudget) {
                    spend(glyphs.elementCount(), 0, QStringLiteral("the drawing's model space"));
                    return;
                }
            }
        }
    }
    if (glyphs.isEmpty()) {
        leftOut(LeftOut::NoText, QStringLiteral("MTEXT"));
        return;
    }
    // upright in y-up coordinates, the highest point at the insertion point's y
    const double top = glyphs.boundingRect().top();
    mapPathInPlace(glyphs, QTransform(1, 0, 0, -1, 0, data.insertionPoint.y() + top));
    appendToCurrent(glyphs);
    m_currentBlock->hasMText = true;
}
