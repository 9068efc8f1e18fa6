// Text to outline: the filled outline of a text's glyph contours, fast version beside the plain
// one (contours tested against every earlier one, shapes united one after another), for texts of
// 100 to 1,600 characters (the plain one up to 200); and the whole conversion (layout,
// flattening, outline) of the longest.

#include "geometry/pathflattening.h"
#include "textoutline_reference.h"
#include "geometry/textconversion.h"

#include <QFont>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTextDocument>

#include <benchmark/benchmark.h>

#include <map>

namespace {

QString sampleText(int characters)
{
    const QString line = QStringLiteral("Quick brown foxes jump over 1,234 lazy dogs; a @ b % 8 & O? ");
    QString text;
    while (text.size() < characters)
        text += line;
    text.truncate(characters);
    // A paragraph every 60 characters.
    for (int i = 60; i < text.size(); i += 61)
        text.insert(i, QLatin1Char('\n'));
    return text;
}

void prepare(QTextDocument &document, int characters)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    document.setDefaultFont(font);
    document.setPlainText(sampleText(characters));
}

const QList<QPolygonF> &contours(int characters)
{
    static std::map<int, QList<QPolygonF>> cache;
    auto found = cache.find(characters);
    if (found != cache.end())
        return found->second;
    QTextDocument document;
    prepare(document, characters);
    QList<QPolygonF> list;
    for (const QPainterPath &path : textconversion::documentGlyphPaths(&document))
        list << getPolygonsFromPathUnrefined(path);
    return cache.emplace(characters, list).first->second;
}

void BM_TextOutline_Fast(benchmark::State &state)
{
    const QList<QPolygonF> &input = contours(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(textconversion::filledOutline(input));
    state.counters["contours"] = input.size();
}

void BM_TextOutline_Plain(benchmark::State &state)
{
    const QList<QPolygonF> &input = contours(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(textref::filledOutline(input));
    state.counters["contours"] = input.size();
}

// Everything the conversion does for one text object in the GUI thread.
void BM_TextOutline_WholeConversion(benchmark::State &state)
{
    QTextDocument document;
    prepare(document, int(state.range(0)));
    for (auto _ : state) {
        QList<QPolygonF> list;
        for (const QPainterPath &path : textconversion::documentGlyphPaths(&document))
            list << getPolygonsFromPathUnrefined(path);
        benchmark::DoNotOptimize(textconversion::filledOutline(list));
    }
}

} // namespace

BENCHMARK(BM_TextOutline_Fast)->Arg(100)->Arg(200)->Arg(400)->Arg(1600)->Unit(benchmark::kMillisecond);
// The plain union takes minutes beyond a few hundred characters.
BENCHMARK(BM_TextOutline_Plain)->Arg(100)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextOutline_WholeConversion)->Arg(1600)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
