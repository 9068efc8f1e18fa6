#pragma once
// Shared pieces of the SVG and image import tests.
#include "controller/importdispatch_svgimage.h"
#include "leftpanel/graphicstreewidget.h"
#include "model/mv_plotobject.h"
#include "model/mv_qgraphicsscene.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QString>

#include <memory>

namespace svgtest {

// The fixtures folder of the librsvg2-tests package that scripts/install-deps
// unpacks into the test data cache, or empty.
inline QString rsvgFixturesDir()
{
    const QString suffix = QStringLiteral("/librsvg2-tests/usr/libexec/installed-tests/RSVG/fixtures");
    QStringList roots;
    if (qEnvironmentVariableIsSet("VANTREL_TESTDATA_DIR"))
        roots << qEnvironmentVariable("VANTREL_TESTDATA_DIR");
    roots << QDir::homePath() + QStringLiteral("/.cache/vantrel-testdata")
          << QStringLiteral("/var/cache/vantrel-testdata");
    for (const QString &root : roots) {
        if (QFileInfo(root + suffix).isDir())
            return root + suffix;
    }
    return {};
}

// The reader logs every element; tests over many files keep it quiet.
inline void quietDebugOutput(bool quiet)
{
    QLoggingCategory::setFilterRules(quiet ? QStringLiteral("default.debug=false") : QString());
}

// A document scene with its layers tree and the import dispatch working on it.
struct DispatchScene
{
    DispatchScene()
        : scene(new MV_QGraphicsScene(QRectF(-1000, -1000, 2000, 2000)))
        , tree(new GraphicsTreeWidget(scene.get()))
        , dispatch([this] { return scene.get(); }, nullptr, nullptr)
    {
        scene->layersTree = tree.get();
    }
    ~DispatchScene()
    {
        scene.reset();
        tree.reset();
    }
    // Adds the object with its own undo step and selects it.
    void addSelected(MV_PlotObject *object)
    {
        scene->addPlotObject(object);
        scene->selectItems({object});
    }
    QList<MV_PlotObject *> topLevelObjects() const
    {
        QList<MV_PlotObject *> objects;
        for (QGraphicsItem *item : scene->items(Qt::AscendingOrder)) {
            auto *object = dynamic_cast<MV_PlotObject *>(item);
            if (object && !object->parentItem())
                objects << object;
        }
        return objects;
    }

    std::unique_ptr<MV_QGraphicsScene> scene;
    std::unique_ptr<GraphicsTreeWidget> tree;
    SvgImageImportDispatch dispatch;
};

} // namespace svgtest
