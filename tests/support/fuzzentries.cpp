#include "fuzzentries.h"

#include "controller/importdispatch_svgimage.h"
#include "io/dxfreader.h"
#include "io/dxfsource.h"
#include "io/plainxmlreader.h"
#include "io/svgparser.h"
#include "io/svgpathdata.h"
#include "machine/machinereplies.h"
#include "model/itemstream.h"
#include "model/mv_imageitem.h"
#include "model/mv_qgraphicsscene.h"
#include "model/picturefile.h"
#include "model/plotproperties.h"
#include "settings/configpanel.h"
#include "settings/configrecords.h"
#include "settings/presets.h"
#include "settings/settingsscrollarea.h"
#include "xmlreadings.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <memory>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VT_FUZZ_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VT_FUZZ_ASAN 1
#endif
#ifdef VT_FUZZ_ASAN
// The sanitizer's allocator hooks; GCC ships no header that declares them.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void *, size_t),
                                                         void (*free_hook)(const volatile void *));
#else
#include <malloc.h>
#endif

namespace fuzzentry {

namespace {

// The input as a file of that name, where the program's readers of settings files find it.
QString asFile(const QString &name, const QByteArray &data)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        qFatal("fuzz: cannot write %s", qPrintable(path));
    return path;
}

bool pagesKept = false;

// A settings page built as the window builds it: one kept for the whole run when the caller
// asked for that, else one for each input.
template <typename Page>
std::shared_ptr<Page> builtPage()
{
    auto build = [] {
        auto page = std::make_shared<Page>();
        page->buildUi();
        return page;
    };
    if (!pagesKept)
        return build();
    static const std::shared_ptr<Page> kept = build();
    return kept;
}

// Fresh memory filled with a byte of the caller's choice, so that two decodes of one picture
// differ where the decoder leaves pixels unwritten, or takes them from a table it has not
// filled. Under the address sanitizer, its hook fills every small block (those of its primary
// allocator, which a zeroing allocation clears after the hook) and the blocks of the sizes a
// picture of the size checked may have in memory; else the C library's allocator fills every
// block it hands out (from its heap: large blocks too).
class FreshMemory
{
public:
    FreshMemory(int fill, const QSize &size)
    {
#ifdef VT_FUZZ_ASAN
        static const int installed = __sanitizer_install_malloc_and_free_hooks(filled, freed);
        if (!installed)
            qFatal("fuzz: the fill of fresh memory cannot be installed");
        int at = 0;
        const qint64 width = qMax(size.width(), 0);
        const qint64 height = qMax(size.height(), 0);
        for (int depth : {1, 8, 16, 24, 32, 64})
            s_sizes[at++] = size_t((width * depth + 31) / 32 * 4 * height);
        s_fill = fill;
#else
        (void)size;
        mallopt(M_MMAP_THRESHOLD, 1 << 30);
        mallopt(M_PERTURB, fill);
#endif
    }
    ~FreshMemory()
    {
#ifdef VT_FUZZ_ASAN
        s_fill = -1;
#else
        mallopt(M_PERTURB, 0);
#endif
    }

private:
#ifdef VT_FUZZ_ASAN
    static void filled(const volatile void *block, size_t size)
    {
        const int fill = s_fill.load();
        if (fill < 0)
            return;
        if (size < SmallBlock) {
            memset(const_cast<void *>(block), fill, size);
            return;
        }
        for (size_t each : s_sizes)
            if (each == size) {
                memset(const_cast<void *>(block), fill, size);
                return;
            }
    }
    static constexpr size_t SmallBlock = 1 << 16;
    static void freed(const volatile void *) {}
    static std::atomic<int> s_fill;
    static size_t s_sizes[6];
#endif
};

#ifdef VT_FUZZ_ASAN
std::atomic<int> FreshMemory::s_fill{-1};
size_t FreshMemory::s_sizes[6] = {};
#endif

} // namespace

void keepPages()
{
    pagesKept = true;
}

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
    {
        // as an object's record in a document
        QDataStream in(data);
        readPlotProperties(in);
    }
    // As the preset list reads a preset file; choosing the preset shows it in the settings
    // panel, from which a save takes it again.
    const PlotPropertiesPtr record = PropertiesFileGroupBox::readPresetFile(asFile(QStringLiteral("fuzz.vtp"), data));
    if (!record)
        return;
    const auto infill = builtPage<InfillPropertiesGroupBox>();
    const auto outline = builtPage<OutlinePropertiesGroupBox>();
    infill->setInfillProperties(record->infill);
    outline->setOutlineProperties(record->outline);
    infill->infillProperties(record->infill);
    outline->outlineProperties(record->outline);
}

void configFile(const QByteArray &data)
{
    // As the configuration page reads its file at start-up and when it opens.
    ConfigProperties config;
    if (!configfiles::readConfig(asFile(QStringLiteral("configProperties.txt"), data), config))
        return;
    const auto page = builtPage<ConfigGroupBox>();
    page->showStoredConfig(config);
    machineModelIndexOfName(config.machineModel);
    page->getCurrentConfigProperties();
}

void advanceConfigFile(const QByteArray &data)
{
    // As the advance configuration window reads its file when it opens.
    AdvanceConfigProperties config;
    if (!configfiles::readAdvanceConfig(asFile(QStringLiteral("advanceConfig.txt"), data), config))
        return;
    const auto page = builtPage<AdvanceConfigGroupBox>();
    page->setAdvConfigProps(config);
    page->getAdvConfigProps();
}

namespace {

void compareXmlReadings(const QByteArray &document)
{
    const xmlreadings::PlainReading plain = xmlreadings::readPlainly(document);
    if (plain.gaveUp && plain.text.isEmpty())
        return; // nothing handed on
    const QString qt = xmlreadings::qtReading(document);
    if (plain.gaveUp ? qt.startsWith(plain.text) : plain.text == qt)
        return;
    std::fprintf(stderr, "The plain XML reader read (%s):\n%s\nQXmlStreamReader read:\n%s\n",
                 plain.gaveUp ? "and gave up" : "to the end", qPrintable(plain.text), qPrintable(qt));
    std::abort();
}

} // namespace

void plainXmlReader(const QByteArray &data)
{
    compareXmlReadings(data);
    if (data.isEmpty() || data.size() > PlainXmlReader::ChunkSize - 8)
        return;
    // Again with a comment put in after the first '>' (or at the start), so that a byte
    // the input picks (by a hash of it) is the first of the reader's second chunk.
    uint hash = 2166136261u;
    for (const char c : data)
        hash = (hash ^ uchar(c)) * 16777619u;
    const int moved = int(hash % uint(data.size()));
    const int firstEnd = data.indexOf('>');
    const int at = firstEnd >= 0 && firstEnd < moved ? firstEnd + 1 : 0;
    QByteArray shifted = data;
    shifted.insert(at, "<!--" + QByteArray(PlainXmlReader::ChunkSize - moved - 7, ' ') + "-->");
    compareXmlReadings(shifted);
}

picturefile::Decoded readPictureInto(int fill, const QByteArray &data)
{
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QSize size = picturefile::readHeader(&buffer).size;
    FreshMemory fresh(fill, size);
    return picturefile::read(&buffer);
}

KeptPicture importPictureInto(int fill, const QByteArray &data)
{
    const QString path = asFile(QStringLiteral("picture"), data);
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QSize size = picturefile::readHeader(&buffer).size;
    KeptPicture kept;
    {
        FreshMemory fresh(fill, size);
        const ImportedImage imported = importImageFile(path);
        if (imported.item)
            kept.grey = imported.item->sourceImage;
        else
            kept.refusal = imported.text;
        kept.outOfMemory = imported.outOfMemory;
        delete imported.item;
    }
    return kept;
}

namespace {

// The first row in which two pictures of one size and format differ; -1 where they are alike.
int differingRow(const QImage &a, const QImage &b)
{
    const size_t used = size_t((qint64(a.width()) * a.depth() + 7) / 8);
    for (int y = 0; y < a.height(); ++y)
        if (memcmp(a.constScanLine(y), b.constScanLine(y), used) != 0)
            return y;
    return -1;
}

} // namespace

void pictureFile(const QByteArray &data)
{
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const picturefile::Header header = picturefile::readHeader(&buffer);
    // Pictures the size check lets through, up to a size that two decodes and their comparison
    // keep within the fuzzer's memory.
    if (picturesize::pixelsOf(header.size) > 16 * 1000 * 1000)
        return;
    const picturefile::Decoded first = readPictureInto(0x5a, data);
    if (first.resized.isValid()) {
        if (first.resized.width() > header.size.width() || first.resized.height() > header.size.height()) {
            fprintf(stderr, "fuzz: a %s picture checked as %d x %d is decoded as %d x %d\n", header.format.constData(),
                    header.size.width(), header.size.height(), first.resized.width(), first.resized.height());
            abort();
        }
        return;
    }
    if (first.isNull())
        return;
    const picturefile::Decoded second = readPictureInto(0xa5, data);
    const QImage a = first.image.convertToFormat(QImage::Format_ARGB32);
    const QImage b = second.image.convertToFormat(QImage::Format_ARGB32);
    if (a.size() != b.size()) {
        fprintf(stderr, "fuzz: a %s picture is read at two sizes\n", header.format.constData());
        abort();
    }
    const int row = differingRow(a, b);
    if (row >= 0) {
        fprintf(stderr, "fuzz: a %s picture of %d x %d read whole has pixels that differ between two reads "
                        "(row %d)\n",
                header.format.constData(), a.width(), a.height(), row);
        abort();
    }
    // The grey picture that Add Images keeps: the decoded picture drawn on white.
    const KeptPicture firstKept = importPictureInto(0x5a, data);
    const KeptPicture secondKept = importPictureInto(0xa5, data);
    // Refused for the memory the process holds at the time: nothing to compare.
    if (firstKept.outOfMemory || secondKept.outOfMemory)
        return;
    if (firstKept.grey.isNull() != secondKept.grey.isNull() || firstKept.refusal != secondKept.refusal) {
        fprintf(stderr, "fuzz: a %s picture is brought in once and refused once: %s\n", header.format.constData(),
                qPrintable(firstKept.refusal + secondKept.refusal));
        abort();
    }
    if (firstKept.grey.isNull())
        return;
    if (firstKept.grey.size() != a.size() || secondKept.grey.size() != a.size()
        || firstKept.grey.format() != QImage::Format_Grayscale8 || secondKept.grey.format() != QImage::Format_Grayscale8) {
        fprintf(stderr, "fuzz: a %s picture of %d x %d is kept at another size, or not grey\n",
                header.format.constData(), a.width(), a.height());
        abort();
    }
    const int greyRow = differingRow(firstKept.grey, secondKept.grey);
    if (greyRow >= 0) {
        fprintf(stderr, "fuzz: a %s picture of %d x %d brought in has grey pixels that differ between two "
                        "imports (row %d)\n",
                header.format.constData(), a.width(), a.height(), greyRow);
        abort();
    }
}

QStringList targetNames()
{
    return {QStringLiteral("document"), QStringLiteral("svgpath"), QStringLiteral("svgfile"), QStringLiteral("dxf"),
            QStringLiteral("replies"), QStringLiteral("preset"), QStringLiteral("config"), QStringLiteral("advanceconfig"),
            QStringLiteral("plainxml"), QStringLiteral("picture")};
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
    if (name == QLatin1String("plainxml"))
        return plainXmlReader;
    if (name == QLatin1String("picture"))
        return pictureFile;
    return nullptr;
}

} // namespace fuzzentry
