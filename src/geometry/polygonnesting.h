#pragma once
// Genetic nesting of parts on a rectangular sheet: the rotation of each part (from a few
// candidates) and, through mutation, the order of placement are searched; each candidate
// solution is placed greedily, scanning the free area of the sheet row by row from its bottom
// edge upward, with integer clipping at 1000 units per millimetre. Free of scenes and widgets.
//
// Draws come from the system-seeded generator unless setSeed gives the object its own.
#include <QHash>
#include <QObject>
#include <QPolygonF>
#include <QRandomGenerator64>
#include <QString>
#include <QVector>

#include <atomic>
#include <cstddef>
#include <memory>

#include <clipper.hpp>

// One part to place: its outline and the contours inside it.
struct PolygonGroup
{
    QPolygonF outer;
    QVector<QPolygonF> holes;
    // |area of the outer| minus the areas of the holes, in mm².
    double area() const;
};

struct NestingIndividual
{
    // The run's groups in placement order; after an evaluation the placed groups only.
    QVector<PolygonGroup> groups;
    // One angle in degrees per group of the run; entry k goes with group k.
    QVector<double> rotations;
    double fitness = 0;
};

struct CachedPlacement
{
    QVector<PolygonGroup> groups;
    double fitness = 0;
    bool valid = false;
};

// Bounds of an integer path (all 0 for an empty path).
struct PathBounds
{
    ClipperLib::cInt minX = 0, minY = 0, maxX = 0, maxY = 0;
    static PathBounds of(const ClipperLib::Path &path);
};

class PolygonNesting : public QObject
{
    Q_OBJECT
public:
    PolygonNesting(QPolygonF bin, QVector<QPolygonF> polygons, int populationSize, int generations,
                   double mutationRate, double spacing);
    ~PolygonNesting() override;

    // Makes the draws repeatable: a generator of the object's own, seeded so.
    void setSeed(quint64 seed);
    // A flag the owner may raise from another thread: the search then stops at the next position
    // it tries and gives no solution.
    void setCancelFlag(const std::atomic_bool *flag) { cancelFlag = flag; }
    bool cancelled() const { return cancelFlag && cancelFlag->load(std::memory_order_relaxed); }
    // Whether the search stopped because the memory budget did not allow what it was about to
    // take: it gives no solution then. Its copies of the parts, the placements it keeps and the
    // clipping of each position it tries are asked for first (ClipControl::withinBudget: the
    // calling thread's control, else the machine's budget).
    bool overBudget() const { return memoryRefused; }
    bool stopped() const { return memoryRefused || cancelled(); }
    // What the clipping library holds at the most while it clips outlines of one point more:
    // its edge, the point's share of the contours made and of the result (measured 140-270
    // bytes, depending on how the library's blocks are reused).
    static constexpr size_t LibraryBytesPerPoint = 256;

    QPolygonF bin;
    QVector<QPolygonF> polygons;
    int populationSize = 0;
    int generations = 0;
    double mutationRate = 0;
    double spacing = 0;
    QHash<quint64, CachedPlacement> evaluationCache;
    const std::atomic_bool *cancelFlag = nullptr;

    // Millimetres to units, rounded half away from zero; points without a 32-bit integer form
    // (NaN, infinite or too far out) are left out.
    static ClipperLib::Path toPath(const QPolygonF &polygon);
    static QPolygonF toPolygon(const ClipperLib::Path &path);

    // Steps of the algorithm.
    QVector<PolygonGroup> buildGroups(const QVector<QPolygonF> &input) const;
    static QVector<PolygonGroup> sortGroupsByArea(QVector<PolygonGroup> groups);
    static QVector<double> candidateRotations(const PolygonGroup &group);
    NestingIndividual createIndividual(const QVector<PolygonGroup> &sortedGroups);
    static quint64 hashIndividual(const NestingIndividual &individual);
    void evaluate(NestingIndividual &individual);
    QVector<PolygonGroup> placeGroups(const QVector<PolygonGroup> &rotatedGroups);
    static ClipperLib::Paths freeSpace(const ClipperLib::Path &binPath, const ClipperLib::Paths &placedPaths);
    bool tryPlaceGroup(const ClipperLib::Path &outer, const ClipperLib::Paths &holes, const PathBounds &gb,
                       ClipperLib::cInt x, ClipperLib::cInt y, ClipperLib::cInt clearance,
                       const ClipperLib::Path &binPath, ClipperLib::Paths &placedPaths,
                       QVector<PolygonGroup> &placedGroups) const;
    double fitness(const QVector<PolygonGroup> &placedGroups) const;
    NestingIndividual tournamentSelect(const QVector<NestingIndividual> &population);
    NestingIndividual crossover(const NestingIndividual &a, const NestingIndividual &b);
    void mutate(NestingIndividual &individual);
    static QVector<QPolygonF> solutionPolygons(const NestingIndividual &individual);

    // Draws: an integer in [0, m) from one 32-bit draw, a real in [0, 1) from one 64-bit draw.
    quint32 uniformInt(quint32 m);
    double uniformReal();

    // The older placement search, which nothing calls.
    struct PlacedPart
    {
        ClipperLib::Path outerPath;
        ClipperLib::Paths holePaths;
        QPolygonF outer;
        QVector<QPolygonF> holes;
    };
    QVector<QPolygonF> placeGroupsAtRandomAngles();
    void placeOnGrid(const QVector<QPolygonF> &input, ClipperLib::Paths &output);
    bool spiralSearch(const ClipperLib::Path &outer, const ClipperLib::Paths &holes,
                      const ClipperLib::Path &region, bool wideStep);
    bool tryPlaceIndexed(const ClipperLib::Path &outer, const ClipperLib::Paths &holes, const ClipperLib::IntPoint &at);
    bool fitsIndexed(const ClipperLib::Path &path);
    static void freeSpacePolygons(const ClipperLib::Path &path, const ClipperLib::Paths &others);
    static QVector<QPolygonF> sortByBoundingBox(QVector<QPolygonF> input);
    static bool centroidInside(const ClipperLib::Path &path, const ClipperLib::Path &other);
    static QPointF centroid(const QPolygonF &polygon);
    static bool containsGroup(const QVector<PolygonGroup> &list, const PolygonGroup &group);
    static double populationDiversity(const QVector<NestingIndividual> &population);
    static void clearFreeSpaceCache();
    static double randomAngle();

public slots:
    void runGA(QVector<QPolygonF> &bestSolution, QVector<double> &fitnessProgress,
               QVector<int> &placementProgress);
    QPolygonF rotatePolygon(QPolygonF polygon, double angle);
    bool isWithinBounds(ClipperLib::Path polygonPath, ClipperLib::Path largePolygonPath);

signals:
    void progressUpdated(int percentage, QString message);
    void nestingCompleted();

private:
    struct QuadNode;
    void clearQuadTree();
    void insertIntoQuadTree(const ClipperLib::Path &path);
    // Asks the memory budget whether the search, holding what it keeps and `held` more of the
    // work under way, may take `bytes` more; false, and the search stops, when it may not or was
    // cancelled.
    bool mayTake(size_t held, size_t bytes);
    bool memoryRefused = false;
    // What the search keeps for the rest of its run: its cached placements.
    size_t keptBytes = 0;
    QRandomGenerator64 *random = nullptr;
    std::unique_ptr<QRandomGenerator64> seeded;
    // State of the older placement search.
    ClipperLib::Path binPath;
    std::unique_ptr<QuadNode> quadRoot;
    int quadEntries = 0;
    ClipperLib::Clipper clipper;
    ClipperLib::ClipperOffset offsetter{2.0, 0.25};
    ClipperLib::Paths indexedPaths;
    ClipperLib::Paths scratchPaths;
};
