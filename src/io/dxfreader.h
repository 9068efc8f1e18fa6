#ifndef DXFREADER_H
#define DXFREADER_H

#include "io/dxfblock.h"
#include "io/dxfrecords.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QPainterPath>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QTransform>
#include <QVector>

#include <atomic>
#include <initializer_list>

class QFont;

// The model-space blocks of one DXF file as paths in millimetres, y down.
struct DxfImportResult {
    struct Block {
        QString name;
        QList<QPainterPath> paths;
    };
    QList<Block> blocks;
    // What still maps the paths into millimetres, y down, when readFile was asked to
    // leave that to its caller; the identity otherwise.
    QTransform mapping;
    bool ok = false;      // read up to the end-of-file marker
    QString error;        // why not, for the user
    // Read whole, with some entities left out: which and why, for the user once the rest is
    // in (leftOutMessage); empty when nothing was left out, or when `error` says it.
    QString leftOut;
};

// Receives the records of one DXF read and turns them into paths, one block
// record per BLOCK definition and per run of model-space entities. Geometry is
// collected in drawing units with y up; finish() joins open pieces and maps the
// model blocks into millimetres with y down.
class MV_DXF_Reader : public DxfReceiver {
public:
    explicit MV_DXF_Reader(const QString &filePath);
    ~MV_DXF_Reader() override;

    MV_DXF_Reader(const MV_DXF_Reader &) = delete;
    MV_DXF_Reader &operator=(const MV_DXF_Reader &) = delete;

    // Reads the file through dxflib; false with *error set when it could not be
    // read to its end (what was read is kept).
    bool read(QString *error = nullptr);
    // Flushes the pending chain and strip, refines and maps the model blocks (see
    // applyExtentsTransform).
    QTransform finish(bool mapPaths = true);
    // The model blocks in creation order; the caller owns them afterwards.
    QList<DxfBlock *> takeModelBlocks();

    // Reads, finishes and hands over the model blocks as plain paths; with mapPaths
    // false the paths stay in drawing units and the result holds the mapping.
    static DxfImportResult readFile(const QString &fileName, bool mapPaths = true);

    // DxfReceiver
    void addHeader(const DxfHeaderRecord &header) override;
    void addLType(const DxfNamedRecord &data) override;
    void addLayer(const DxfNamedRecord &data) override;
    void addDimStyle(const DxfNamedRecord &data) override;
    void addVport(const DxfNamedRecord &data) override;
    void addTextStyle(const DxfTextStyleRecord &data) override;
    void addAppId(const DxfNamedRecord &data) override;
    void addBlock(const DxfBlockRecord &data) override;
    void setBlock(const DxfNamedRecord &data) override;
    void endBlock() override;
    void addPoint(const DxfPointRecord &data) override;
    void addLine(const DxfLineRecord &data) override;
    void addRay(const DxfLineRecord &data) override;
    void addXline(const DxfLineRecord &data) override;
    void addArc(const DxfArcRecord &data) override;
    void addCircle(const DxfCircleRecord &data) override;
    void addEllipse(const DxfEllipseRecord &data) override;
    void addLWPolyline(const DxfPolylineRecord &data) override;
    void addPolyline(const DxfPolylineRecord &data) override;
    void addSpline(const DxfSplineRecord &data) override;
    void addKnot(const DxfKnotRecord &data) override;
    void addInsert(const DxfInsertRecord &data) override;
    void addTrace(const DxfSolidRecord &data) override;
    void add3dFace(const DxfSolidRecord &data) override;
    void addSolid(const DxfSolidRecord &data) override;
    void addMText(const DxfMTextRecord &data) override;
    void addText(const DxfTextRecord &data) override;
    void addLeftOut(const DxfLeftOutRecord &data) override;

    // The path of an arc that starts a chain of its own (a move to its start and the
    // lines to its points) and the path of a spline, as addArc and addSpline make them;
    // empty for one that adds nothing. Any thread.
    static QPainterPath arcPath(const DxfArcRecord &data);
    static QPainterPath splinePath(const DxfSplineRecord &data);
    // As addArc and addSpline, with that path made beforehand (in another thread; taken
    // from `made` when used); null: it is made here when needed.
    void addArc(const DxfArcRecord &data, QPainterPath *made);
    void addSpline(const DxfSplineRecord &data, QPainterPath *made);
    // Whether the drawing has been refused as too large: paths made beforehand are of
    // no use any more. Any thread.
    bool refused() const { return m_refused.load(std::memory_order_relaxed); }

    DxfBlock *ensureCurrentBlock();
    // Maps the model blocks into millimetres, y down, and gives the mapping; with
    // mapPaths false only the base points are mapped.
    QTransform applyExtentsTransform(bool mapPaths = true);

    static void addBulgeArc(QPainterPath &path, const QPointF &p1, const QPointF &p2, double bulge);
    static QPointF bsplinePoint(double t, int degree, const QVector<QPointF> &controlPoints,
                                const QVector<double> &knots, const QVector<double> &weights, bool useWeights);
    // The lines of an MTEXT string as they are drawn: its formatting codes interpreted
    // or dropped, blanks folded, empty lines dropped; each line with the first-line
    // indent that a paragraph code in it gives. At least one line.
    struct MTextLine {
        QString text;
        double indent = 0.0;
    };
    static QVector<MTextLine> mtextLines(const QString &raw);
    // The same lines joined by line breaks.
    static QString cleanMText(const QString &raw);

    // Points (path elements) and objects (paths, each of which becomes a drawing) one
    // import may make at most; a drawing beyond either is refused. Where block references
    // multiply them, both are counted before anything is made (each copied path an
    // object); the objects of the whole drawing are known once its pieces are joined.
    static constexpr qint64 pointBudget = 20000000;
    static constexpr qint64 objectBudget = 250000;
    bool overBudget() const { return !m_budgetError.isEmpty(); }
    QString budgetError() const { return m_budgetError; }

    // What the user is told when the read brings in nothing: the file's name, that nothing
    // in it could be imported, and why as far as the read knows (`readError`, the source's
    // failure, then what left the entities out).
    QString nothingImportedMessage(const QString &readError) const;
    // What the user is told when the read brings in some entities and leaves others out: how
    // many and of which kinds, then a line for each reason, in the words of
    // nothingImportedMessage. Empty when nothing was left out.
    QString leftOutMessage() const;
    // A line for each reason entities were left out, with their number and kinds.
    QStringList leftOutReasons() const;

    double unitScale() const { return m_unitScale; }
    QPointF extMin() const { return m_extMin; }
    QPointF extMax() const { return m_extMax; }

private:
    // Why an entity was left out; the message of an import that brings in nothing names
    // each reason met, with the kinds of entity it left out.
    enum class LeftOut { TooLarge, NotANumber, NoVertices, SplineDegree, NoCurve, NoAxis, NoText, NoHeight,
                         UnknownBlock, EmptyBlock, NotDrawn, PaperSpace };
    // A file names its kinds of entity itself: a message names this many at most.
    static constexpr int namedKinds = 12;
    struct LeftOutNote {
        LeftOut reason;
        qint64 count = 0;
        QStringList kinds;      // in the order met
        bool moreKinds = false; // than the named ones
        QString detail;         // of the first entity left out for this reason
    };
    void leftOut(LeftOut reason, const QString &kind, const QString &detail = QString());
    // "1 entity (HATCH)", "3 entities (LINE, ARC and others)".
    static QString entitiesNamed(qint64 count, const QStringList &kinds, bool moreKinds);
    // Whether an entity's coordinates (within what a path can hold) and other numbers (finite)
    // can be drawn; when not, the entity is noted as left out.
    bool drawable(const QString &kind, std::initializer_list<double> coordinates,
                  std::initializer_list<double> numbers = {});
    // Counts an entity of the model space; a kind that is drawn gets a model block to go to.
    void meetEntity(bool drawn = true);
    void appendChainToCurrent();
    // Appends a path to the current block; model-space points are counted against the budget.
    void appendToCurrent(const QPainterPath &path);
    // What a reference to a block makes with all its nested references.
    struct Expansion {
        double points = 0;
        double objects = 0;
    };
    // Counts what `what` makes against the budget, or refuses the drawing when it would
    // go beyond it.
    bool spend(double points, double objects, const QString &what);
    void refuse(const QString &what, bool tooManyObjects);
    // Whether a text of these lines in this font fits in what is left of the budget,
    // told before it is outlined, `elements` set to the elements its outlines make.
    // When not, the drawing is refused; a block definition's text is left out of the
    // block instead, and the references to it are refused.
    bool textFits(const QStringList &lines, const QFont &font, qint64 *elements);
    Expansion expansionOf(const QString &blockName);
    static double gridCopies(const DxfInsertRecord &insert);
    void closeSolidStrip();
    void addPolylineCommon(const DxfPolylineRecord &data, const QString &kind);
    // An entity of a kind that is not drawn.
    void notDrawn(const QString &kind);
    // Whether a TEXT or MTEXT has text, a height and an insertion point to draw.
    bool textDrawable(const QString &kind, const QString &text, double height, const QPointF &at);
    void insertBlock(const DxfBlock *block, const QTransform &transform, int depth, QList<QPainterPath> &into);
    void expandPendingInserts();
    bool chainMatches(const QPointF &a, const QPointF &b) const;
    void closeChainIfDone();
    void flattenChain();
    QPointF chainStart() const;

    QString m_fileName;
    QMap<QString, DxfBlock *> m_blockDefinitions;
    // INSERTs met inside a definition, expanded when the definition is inserted
    QMap<QString, QList<DxfInsertRecord>> m_nestedInserts;
    QStringList m_insertChain; // the blocks being expanded, outermost first
    // Model-space references, counted against the budget as they come and
    // expanded only once the whole drawing is known to stay within it: the block
    // they go to, and how many of its paths came before them.
    struct PendingInsert {
        DxfBlock *target;
        int position;
        DxfInsertRecord insert;
    };
    QVector<PendingInsert> m_pendingInserts;
    // Points and objects made so far for the drawing, and why it was refused once it
    // became too large.
    qint64 m_pointsUsed = 0;
    qint64 m_objectsUsed = 0;
    QString m_budgetError;
    std::atomic_bool m_refused{false};
    // What a reference to a block makes with all its nested references, by block name.
    QHash<QString, Expansion> m_expansions;
    QString m_baseName;
    bool m_inBlockDefinition = false;
    QVector<QPointF> m_solidLeft;
    QVector<QPointF> m_solidRight;
    QList<DxfBlock *> m_modelBlocks;
    DxfBlock *m_currentBlock = nullptr;
    // The running chain of lines and arcs: points put in front of it, the first
    // point last, then the path they lead into.
    QVector<QPointF> m_chainFront;
    QPainterPath m_chainPath;
    QPointF m_extMin;
    QPointF m_extMax;
    double m_widthMm = 0.0;
    double m_heightMm = 0.0;
    double m_unitScale = 1.0;
    QMap<QString, DxfTextStyle> m_textStyles;
    qint64 m_modelEntities = 0;
    QVector<LeftOutNote> m_leftOut;
};

#endif // DXFREADER_H
