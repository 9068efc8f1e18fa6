// The camera: cutting pictures out of an MJPEG stream (from a local HTTP server), the material
// test against a reference picture, numbered frames and their order for the stitching script.
#include "leftpanel/utilitiespanelcontroller.h"
#include "machine/wifitransfer.h"
#include "machinepanel/cameraframes.h"
#include "machinepanel/mjpegcutter.h"
#include "machinepanel/videocapture.h"
#include "platform/datadir.h"
#include "testregistry.h"
#include "transferfolders.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// A small JPEG picture whose width tells it apart.
QByteArray jpeg(int width, QColor colour = Qt::darkCyan)
{
    // JPEG changes colours slightly but keeps the size, so the tests recognise a picture by its
    // width and not by its pixels.
    QImage image(width, 6, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return bytes;
}

// One part of the stream as a camera sends it: boundary, headers, picture, line end. The text
// around the picture holds no marker bytes, so tests can find the picture in it with indexOf().
QByteArray part(const QByteArray &picture)
{
    return "--frame\r\nContent-Type: image/jpeg\r\nContent-Length: " + QByteArray::number(picture.size())
           + "\r\n\r\n" + picture + "\r\n";
}

// An HTTP server on 127.0.0.1 that answers one request with an MJPEG stream, written in small
// pieces, and then closes.
class MjpegServer
{
public:
    // Port 0 lets the system choose a free port, which url() then reads back. The body is copied
    // into the handlers, so the caller's array need not outlive the constructor.
    explicit MjpegServer(const QByteArray &body)
    {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, body] {
            QTcpSocket *socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, body] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                socket->write("HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=frame\r\n\r\n");
                // Pieces of 97 bytes are smaller than a header and picture together, so a picture
                // is written in several steps and the reader has to join them.
                for (int at = 0; at < body.size(); at += 97) {
                    socket->write(body.mid(at, 97));
                    socket->flush();
                }
                // Closes once the pending bytes are written. The response has no Content-Length,
                // so the closed connection is what tells the client that the stream is over.
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        });
    }
    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/stream.mjpg").arg(server.serverPort())); }

private:
    QTcpServer server;
};

bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestCamera : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> data;

private slots:
    void initTestCase() { QLoggingCategory::setFilterRules(QStringLiteral("default.debug=false")); }
    void cleanupTestCase()
    {
        vt::restoreTransferFolders();
        QLoggingCategory::setFilterRules(QString());
    }
    void init()
    {
        data.reset(new QTemporaryDir);
        vt::useTransferFolders(data->path());
        // The counter is static and would carry on from the previous test, so the frame numbers
        // expected below would not match.
        UtilitiesPanelController::capturedFrameIndex = 1;
    }

    void cutting_data()
    {
        // chunks are handed over one after another, pictures is what must be cut out of them in
        // total, and left is what must remain in the buffer after the last chunk.
        const QByteArray a = jpeg(8), b = jpeg(9), c = jpeg(10);
        const QByteArray stray("\xFF\xD9", 2);
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QList<QByteArray>>("pictures");
        QTest::addColumn<QByteArray>("left");
        // The first 40 bytes of the third part end within its headers, before the picture begins.
        // No start marker has arrived, so nothing of it is to stay in the buffer.
        QTest::newRow("two and a half") << QList<QByteArray>{part(a) + part(b) + part(c).left(40)}
                                        << QList<QByteArray>{a, b} << c.left(40 - part(c).indexOf(c));
        // The first chunk stops one byte short of the picture's end, between FF and D9. Searching
        // each chunk by itself would miss that marker.
        QTest::newRow("marker split between chunks")
            << QList<QByteArray>{part(a).left(part(a).indexOf(a) + a.size() - 1), part(a).mid(part(a).indexOf(a) + a.size() - 1)}
            << QList<QByteArray>{a} << QByteArray();
        // An end marker counts only behind a start marker. Pairing this one with the later start
        // would give a picture of negative length.
        QTest::newRow("stray end marker ahead of the first picture")
            << QList<QByteArray>{"header" + stray + "more" + part(a)} << QList<QByteArray>{a} << QByteArray();
        QTest::newRow("stray end marker between pictures")
            << QList<QByteArray>{part(a) + stray + part(b)} << QList<QByteArray>{a, b} << QByteArray();
        QTest::newRow("bytes without markers are not kept")
            << QList<QByteArray>{QByteArray(5000, 'x')} << QList<QByteArray>{} << QByteArray();
        // A last FF may be the first half of a start marker whose second byte comes with the next
        // chunk, so it is kept while the text ahead of it goes.
        QTest::newRow("a trailing FF is kept") << QList<QByteArray>{QByteArray("abc\xFF")}
                                               << QList<QByteArray>{} << QByteArray("\xFF");
    }
    void cutting()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QList<QByteArray>, pictures);
        QFETCH(QByteArray, left);
        QByteArray buffer;
        QList<QByteArray> cut;
        for (const QByteArray &chunk : chunks) {
            buffer += chunk;
            // takePictures() removes from the buffer what it has dealt with, so the same buffer is
            // carried on to the next chunk.
            cut += mjpeg::takePictures(buffer);
        }
        QCOMPARE(cut, pictures);
        QCOMPARE(buffer, left);
    }

    void bufferIsCapped()
    {
        // A picture that never ends.
        QByteArray buffer = QByteArray("\xFF\xD8", 2) + QByteArray(mjpeg::MaxBufferBytes, 'x');
        // The buffer is two bytes over the limit and holds a start without an end. Nothing can be
        // cut out, so cutting alone would let it grow without bound.
        QVERIFY(mjpeg::takePictures(buffer).isEmpty());
        QVERIFY(mjpeg::capBuffer(buffer));
        QVERIFY(buffer.size() <= mjpeg::MaxBufferBytes);
        // A new picture start near the end keeps that start.
        buffer = QByteArray(mjpeg::MaxBufferBytes, 'x') + QByteArray("\xFF\xD8rest", 6);
        // Six bytes over the limit this time. The x bytes belong to no picture and go, while the
        // start marker and the four bytes behind it stay, so a picture just arriving is not lost.
        QVERIFY(mjpeg::capBuffer(buffer));
        QCOMPARE(buffer, QByteArray("\xFF\xD8rest", 6));
    }

    // Pairs of markers that do not decode are dropped; cutting goes on behind them.
    void undecodablePictureIsDropped()
    {
        VideoCapture capture;
        QSignalSpy frames(&capture, &VideoCapture::newFrame);
        // The buffer is filled by hand and the handler called directly, so no server is needed.
        // The first eight bytes have both markers but no picture between them; the frame of width
        // 11 shows that cutting went on behind them.
        capture.streamBuffer = QByteArray("\xFF\xD8junk\xFF\xD9", 8) + part(jpeg(11));
        capture.onDataReceived();
        QCOMPARE(frames.count(), 1);
        QCOMPARE(frames.first().first().value<QImage>().width(), 11);
    }

    void streamFromALocalServer()
    {
        const int count = 5;
        QByteArray body = QByteArray("\xFF\xD9", 2);  // a stray end marker first
        for (int i = 0; i < count; ++i)
            body += part(jpeg(8 + i));
        MjpegServer server(body);
        VideoCapture capture;
        QSignalSpy frames(&capture, &VideoCapture::newFrame);
        capture.startStream(server.url());
        // streamReply is tested first because it may be null. The macro keeps the event loop
        // running, which the server in this same thread needs as well.
        QTRY_VERIFY_WITH_TIMEOUT(capture.streamReply && capture.streamReply->isFinished(), 10000);
        QCOMPARE(frames.count(), count);
        for (int i = 0; i < count; ++i)
            QCOMPARE(frames.at(i).first().value<QImage>().width(), 8 + i);
        // The line end behind the last picture must be gone too, not just the pictures.
        QVERIFY(capture.streamBuffer.isEmpty());
    }

    void materialTest_data()
    {
        QTest::addColumn<int>("pixels");
        QTest::addColumn<int>("difference");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("verdict");
        // The picture has 10 x 10 = 100 pixels, so the number of changed pixels is also the
        // percentage. The rows pin both limits: 6 % is material and 5 % is not, and a difference
        // of 31 counts while 30 does not, even over half the picture.
        QTest::newRow("6 % differ by 31") << 6 << 31 << QSize(10, 10) << "material";
        QTest::newRow("5 % differ by 31") << 5 << 31 << QSize(10, 10) << "none";
        QTest::newRow("half differ by 30") << 50 << 30 << QSize(10, 10) << "none";
        // A frame of another size cannot be compared pixel by pixel, so no verdict is sent at all,
        // which is not the same as "none".
        QTest::newRow("other size") << 50 << 100 << QSize(10, 11) << "";
    }
    void materialTest()
    {
        QFETCH(int, pixels);
        QFETCH(int, difference);
        QFETCH(QSize, size);
        QFETCH(QString, verdict);
        VideoCapture capture;
        capture.referenceImage = QImage(10, 10, QImage::Format_RGB32);
        capture.referenceImage.fill(QColor(100, 100, 100));
        QImage frame(size, QImage::Format_RGB32);
        frame.fill(QColor(100, 100, 100));
        // Fills the changed pixels row by row: i = 49 lands at column 9, row 4. Green alone
        // changes, for example from 100 to 131.
        for (int i = 0; i < pixels; ++i)
            frame.setPixelColor(i % 10, i / 10, QColor(100, 100 + difference, 100));
        QSignalSpy detected(&capture, &VideoCapture::materialDetected);
        capture.compareWithReference(frame);
        QCOMPARE(detected.count(), int(!verdict.isEmpty()));
        if (!verdict.isEmpty())
            QCOMPARE(detected.first().first().toBool(), verdict == "material");
    }

    void capturedFramesAreNumbered()
    {
        UtilitiesPanelController utilities;
        // No picture has arrived yet, so there is nothing to save and no file may appear.
        utilities.captureFrame();
        QVERIFY(camera::savedFrames().isEmpty());
        utilities.updateVideoLabel(QImage::fromData(jpeg(8)));
        // The same picture is saved three times; each capture must still get a number and a file
        // of its own.
        for (int i = 0; i < 3; ++i)
            utilities.captureFrame();
        QCOMPARE(camera::savedFrames(), (QStringList{camera::framePath(1), camera::framePath(2), camera::framePath(3)}));

        // Opening the camera removes them and starts the numbering again, with one stream only.
        QVERIFY(writeBytes(wifi::hostIdFilePath(), "127.0.0.1"));
        utilities.showCameraPopup();
        QVERIFY(camera::savedFrames().isEmpty());
        VideoCapture *first = utilities.videoCapture;
        QVERIFY(first);
        // Checks just the address that was asked for. Nothing has to answer on port 8080.
        QCOMPARE(first->streamReply->url(), QUrl("http://127.0.0.1:8080/stream.mjpg"));
        utilities.captureFrame();
        // Opening the popup a second time must keep the running capture, yet still clear the
        // frames and set the numbering back to 1.
        utilities.showCameraPopup();
        QCOMPARE(utilities.videoCapture, first);
        QCOMPARE(UtilitiesPanelController::capturedFrameIndex, 1);
        QVERIFY(camera::savedFrames().isEmpty());
        utilities.discardCameraWidget();
        QCOMPARE(utilities.videoCapture, nullptr);
    }

    void framesReachTheStitchingScriptInOrder()
    {
        QTemporaryDir scripts;
        // The second folder replaces the one the scripts are taken from, so the stitchImage.py
        // written below runs in place of the real one.
        vt::useTransferFolders(data->path(), scripts.path());
        const QString record = QDir(data->path()).filePath("stitched.txt");
        // The script writes its arguments to the record, one per line and without its own name, so
        // the test can read the order in which the frames were passed.
        QVERIFY(writeBytes(QDir(scripts.path()).filePath("stitchImage.py"),
                           "import sys\nopen(" + QByteArray("'") + record.toUtf8()
                               + "', 'w').write('\\n'.join(sys.argv[1:]))\n"));

        UtilitiesPanelController utilities;
        utilities.processCapturedFrames();
        // Without frames there is nothing to stitch, and no process may be started.
        QVERIFY(utilities.findChildren<QProcess *>().isEmpty());

        // Saved out of order, and with a 10 among them: sorted as text, 10 would come ahead of 2,
        // so just an order by number gives 1, 2, 10.
        for (int n : {2, 10, 1})
            QVERIFY(QImage(4, 4, QImage::Format_RGB32).save(camera::framePath(n)));
        utilities.processCapturedFrames();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), 20000);
        // The record exists as soon as Python opens it, possibly still empty. Once the process
        // object is gone the script has ended and the text is complete.
        QTRY_VERIFY_WITH_TIMEOUT(utilities.findChildren<QProcess *>().isEmpty(), 20000);
        QFile file(record);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(file.readAll()).split('\n'),
                 (QStringList{camera::framePath(1), camera::framePath(2), camera::framePath(10)}));
    }
};

VT_REGISTER_TEST(TestCamera);
#include "tst_camera.moc"
