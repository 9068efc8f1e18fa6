#pragma once
// A second infill implementation over plain 3-D points and lines, and spare polygon and
// path routines beside the job geometry. Nothing in the application calls them.

#include <QList>
#include <QPainterPath>
#include <QPolygonF>

#include <array>
#include <vector>

struct Point3D
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

struct Line3D
{
    Point3D start;
    Point3D end;
};

struct Polygon3D
{
    std::vector<Line3D> lines;
    std::vector<Point3D> points;
    double minX = 0.0;
    double maxX = 0.0;
    double minY = 0.0;
    double maxY = 0.0;
    double minZ = 0.0;
    double maxZ = 0.0;
    bool isClosed = false;
    bool isHole = false;
};

class Layer2D
{
public:
    double height = 0.0;
    std::vector<Polygon3D> polygons;
    std::vector<Line3D> infillLines;          // every kept infill segment
    std::array<std::vector<Line3D>, 5> spareLineSets; // never filled
    std::vector<std::vector<Line3D>> infillRows;      // kept segments of each row that kept any
    bool processed = false;
    double scale = 1.0;
    double minX = 0.0;
    double maxX = 0.0;
    double minY = 0.0;
    double maxY = 0.0;

    // The two integers are accepted and not read.
    void infillLayer(int unusedFirst, double spacing, int unusedLast);
    void scanLines(std::vector<Line3D> lines, double spacing, std::pair<double, double> yRange);
};

std::vector<std::vector<Line3D>> computeLayerInfill(const std::vector<Polygon3D> &polygons,
                                                    double spacing);
Polygon3D toPolygon3D(const QPolygonF &polygon);
QList<QPainterPath> getRefinedPolygons(const QList<QPainterPath> &paths);
QPainterPath getRefinedPath(const QPainterPath &path);
bool polygonsSharePoint(const QPolygonF &first, const QPolygonF &second);
void nudgePolygon(QPolygonF &polygon);
void printPoint3DList(const std::vector<Point3D> &points);
void printLine3DList(const std::vector<Line3D> &lines);
