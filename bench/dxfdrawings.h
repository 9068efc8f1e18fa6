#pragma once
// Generated DXF drawings shared by the DXF benchmarks: the same files go to our
// reader, to the whole import and to ezdxf.

#include "dxfpairs.h"

#include <QByteArray>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTemporaryDir>

namespace dxfbench {

// A file of that name in one temporary folder for the whole run.
inline QString workFile(const QString &name)
{
    static QTemporaryDir dir;
    return dir.filePath(name);
}

inline QString writeFile(const QString &name, const QByteArray &content)
{
    const QString path = workFile(name);
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(content);
        f.commit();
    }
    return path;
}

inline QByteArray header()
{
    QByteArray out;
    dxfHeaderSection(out, 1000.0, 1000.0);
    return out;
}

inline void beginSection(QByteArray &out, const char *name)
{
    pair(out, 0, "SECTION");
    pair(out, 2, name);
}

inline void endFile(QByteArray &out)
{
    pair(out, 0, "ENDSEC");
    pair(out, 0, "EOF");
}

// A BLOCKS section holding one block with its base point at the origin; `body`
// writes the block's entities.
template <typename Body>
void blocksSection(QByteArray &out, const char *name, Body body)
{
    beginSection(out, "BLOCKS");
    pair(out, 0, "BLOCK");
    pair(out, 8, "0");
    pair(out, 2, name);
    pair(out, 70, "0");
    pair(out, 10, 0.0);
    pair(out, 20, 0.0);
    body();
    pair(out, 0, "ENDBLK");
    pair(out, 8, "0");
    pair(out, 0, "ENDSEC");
}

inline void line(QByteArray &out, double x1, double y1, double x2, double y2)
{
    pair(out, 0, "LINE");
    pair(out, 8, "0");
    pair(out, 10, x1);
    pair(out, 20, y1);
    pair(out, 11, x2);
    pair(out, 21, y2);
}

inline void arc(QByteArray &out, double x, double y, double radius, double startDegrees, double endDegrees)
{
    pair(out, 0, "ARC");
    pair(out, 8, "0");
    pair(out, 10, x);
    pair(out, 20, y);
    pair(out, 40, radius);
    pair(out, 50, startDegrees);
    pair(out, 51, endDegrees);
}

inline void circle(QByteArray &out, double x, double y, double radius)
{
    pair(out, 0, "CIRCLE");
    pair(out, 8, "0");
    pair(out, 10, x);
    pair(out, 20, y);
    pair(out, 40, radius);
}

inline void insert(QByteArray &out, const char *block, double x, double y, double degrees)
{
    pair(out, 0, "INSERT");
    pair(out, 8, "0");
    pair(out, 2, block);
    pair(out, 10, x);
    pair(out, 20, y);
    pair(out, 50, degrees);
}

// An ARC at a random place with random radius and angles, the numbers drawn in file order.
inline void randomArc(QByteArray &out, QRandomGenerator &random)
{
    const double x = random.bounded(1000.0), y = random.bounded(1000.0);
    const double radius = 0.5 + random.bounded(3.0);
    const double start = random.bounded(360.0);
    arc(out, x, y, radius, start, random.bounded(360.0));
}

// LINEs at random places and directions, none touching another.
inline QByteArray scatteredLines(int count)
{
    QRandomGenerator random(7);
    QByteArray out = header();
    beginSection(out, "ENTITIES");
    for (int i = 0; i < count; ++i) {
        const double x = random.bounded(1000.0), y = random.bounded(1000.0);
        line(out, x, y, x + random.bounded(4.0) - 2, y + random.bounded(4.0) - 2);
    }
    endFile(out);
    return out;
}

// ARCs at random places, none touching another.
inline QByteArray scatteredArcs(int count)
{
    QRandomGenerator random(5);
    QByteArray out = header();
    beginSection(out, "ENTITIES");
    for (int i = 0; i < count; ++i)
        randomArc(out, random);
    endFile(out);
    return out;
}

// ARCs, cubic SPLINEs and INSERTs of a small block, in the given proportions.
inline QByteArray mixedDrawing(int arcs, int splines, int inserts)
{
    QRandomGenerator random(11);
    QByteArray out = header();
    blocksSection(out, "PART", [&out] {
        line(out, 0, 0, 4, 0);
        line(out, 4, 0, 4, 3);
        line(out, 4, 3, 0, 3);
        line(out, 0, 3, 0, 0);
        circle(out, 2.0, 1.5, 1.0);
    });
    beginSection(out, "ENTITIES");
    for (int i = 0; i < arcs; ++i)
        randomArc(out, random);
    for (int i = 0; i < splines; ++i) {
        const double x = random.bounded(1000.0), y = random.bounded(1000.0);
        pair(out, 0, "SPLINE");
        pair(out, 100, "AcDbEntity");
        pair(out, 8, "0");
        pair(out, 100, "AcDbSpline"); // ezdxf insists on the subclass markers
        pair(out, 70, "8");
        pair(out, 71, "3");
        pair(out, 72, "10");
        pair(out, 73, "6");
        for (double k : {0, 0, 0, 0, 1, 2, 3, 3, 3, 3})
            pair(out, 40, k);
        for (int c = 0; c < 6; ++c) {
            pair(out, 10, x + c);
            pair(out, 20, y + (c % 2) * 2);
        }
    }
    for (int i = 0; i < inserts; ++i) {
        const double x = random.bounded(1000.0), y = random.bounded(1000.0);
        insert(out, "PART", x, y, random.bounded(360.0));
    }
    endFile(out);
    return out;
}

// One MTEXT of about `bytes` bytes: paragraphs of words with the formatting codes
// CAD programs write (font groups, stacked fractions, symbols); with `only`, one line
// of that character alone.
inline QByteArray bigMText(int bytes, char only = 0)
{
    QByteArray text;
    text.reserve(bytes + 200);
    if (only)
        text.fill(only, bytes);
    for (int i = 0; text.size() < bytes; ++i) {
        text += "{\\fArial|b0|i0|c0|p34;Part " + QByteArray::number(i) + "} cut %%c" + QByteArray::number(i % 50)
            + " \\S1^2; deep, all edges deburred and checked";
        text += i % 4 == 3 ? "\\P" : " ";
    }
    QByteArray out = header();
    beginSection(out, "ENTITIES");
    pair(out, 0, "MTEXT");
    pair(out, 100, "AcDbEntity");
    pair(out, 8, "0");
    pair(out, 100, "AcDbMText");
    pair(out, 10, 0.0);
    pair(out, 20, 1000.0);
    pair(out, 40, 2.5);
    pair(out, 71, "1");
    // chunks of 250 characters in group 3, the last part in group 1
    int at = 0;
    for (; text.size() - at > 250; at += 250)
        pair(out, 3, text.mid(at, 250));
    pair(out, 1, text.mid(at));
    endFile(out);
    return out;
}

// A block of one small circle, and one MINSERT of it in a grid of columns x rows.
inline QByteArray circleGrid(int columns, int rows)
{
    QByteArray out;
    blocksSection(out, "C", [&out] { circle(out, 0, 0, 0.5); });
    beginSection(out, "ENTITIES");
    pair(out, 0, "INSERT");
    pair(out, 8, "0");
    pair(out, 2, "C");
    pair(out, 10, 0.0);
    pair(out, 20, 0.0);
    pair(out, 70, QByteArray::number(columns));
    pair(out, 71, QByteArray::number(rows));
    pair(out, 44, 1.0);
    pair(out, 45, 1.0);
    endFile(out);
    return out;
}

// A block of an arc and a circle, and `count` INSERTs of it at random places.
inline QByteArray manyInserts(int count)
{
    QRandomGenerator random(13);
    QByteArray out = header();
    blocksSection(out, "P", [&out] {
        arc(out, 0, 0, 2, 0, 90);
        circle(out, 0, 0, 1);
    });
    beginSection(out, "ENTITIES");
    for (int i = 0; i < count; ++i)
        insert(out, "P", random.bounded(1000.0), random.bounded(1000.0), 0);
    endFile(out);
    return out;
}

} // namespace dxfbench
