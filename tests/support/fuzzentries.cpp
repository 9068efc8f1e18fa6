#include "fuzzentries.h"

#include "io/dxfreader.h"
#include "io/dxfsource.h"
#include "io/svgparser.h"
#include "io/svgpathdata.h"
#include "machine/machinereplies.h"
#include "model/itemstream.h"
#include "model/mv_qgraphicsscene.h"
#include "model/plotproperties.h"
#include "settings/configrecords.h"

#include <QBuffer>
#include <QDataStream>

namespace fuzzentry {

void documentReader(const QByteArray &data)
{
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    in.setVersion(QDataStream::Qt_5_6);
    MV_QGraphicsScene scene(QRectF(-10000, -10000, 20000, 20000));
    in >> &scene;
}

void svgPathData(const QByteArray &data)
{
    parseSvgPathData(QString::fromUtf8(data));
}

void svgFile(const QByteArray &data)
{
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly | QIODevice::Text);
    QString error;
    SVGParser::parseSvgDevice(buffer, error);
}

void dxfFile(const QByteArray &data)
{
    MV_DXF_Reader reader(QStringLiteral("fuzz.dxf"));
    DxfLibSource::readData(data, &reader);
    reader.finish();
    qDeleteAll(reader.takeModelBlocks());
}

void machineReplies(const QByteArray &data)
{
    // The serial link drops line feeds before it cuts the text into replies.
    splitReplies(QString::fromLatin1(data).remove(QLatin1Char('\n')));
}

void presetFile(const QByteArray &data)
{
    QDataStream in(data);
    readPlotProperties(in);
}

void configFile(const QByteArray &data)
{
    QDataStream in(data);
    ConfigProperties config;
    in >> config;
    machineModelIndexOfName(config.machineModel);
}

void advanceConfigFile(const QByteArray &data)
{
    QDataStream in(data);
    AdvanceConfigProperties config;
    in >> config;
}

QStringList targetNames()
{
    return {QStringLiteral("document"), QStringLiteral("svgpath"), QStringLiteral("svgfile"), QStringLiteral("dxf"),
            QStringLiteral("replies"), QStringLiteral("preset"), QStringLiteral("config"), QStringLiteral("advanceconfig")};
}

Entry entryOf(const QString &name)
{
    if (name == QLatin1String("document"))
        return documentReader;
    if (name == QLatin1String("svgpath"))
        return svgPathData;
    if (name == QLatin1String("svgfile"))
        return svgFile;
    if (name == QLatin1String("dxf"))
        return dxfFile;
    if (name == QLatin1String("replies"))
        return machineReplies;
    if (name == QLatin1String("preset"))
        return presetFile;
    if (name == QLatin1String("config"))
        return configFile;
    if (name == QLatin1String("advanceconfig"))
        return advanceConfigFile;
    return nullptr;
}

} // namespace fuzzentry
