#pragma once
// Fixtures of the library and download tests: zip archives built byte by byte (so that a test
// can store any name, file type or size a hostile server might send), a local HTTPS server on
// 127.0.0.1 with certificates made by the openssl program, a server that sends without end, a
// proxy that notes where the program tried to go, and a snapshot of a folder tree.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <QMetaType>
#include <QNetworkProxy>
#include <QSemaphore>
#include <QThread>
#include <QUrl>

#include <atomic>

class QSslSocket;
class QTcpSocket;

namespace libtest {

struct ZipEntry {
    QByteArray name;
    QByteArray data;          // stored as is, or already deflated (`deflated`)
    quint32 unixMode = 0100644; // file type and permissions, as a Unix zip tool records them
    bool deflated = false;
    quint32 crc = 0;          // of the uncompressed data, for deflated entries
    quint64 size = 0;         // uncompressed size written into the headers, for deflated entries
    // The local header leaves the checksum and the sizes to a record after the data, as a tool
    // writing to a stream does.
    bool dataDescriptor = false;
    // What the directory says otherwise than the local header, which tells the truth: a name
    // when not empty, a compression method, checksum or size when not negative.
    QByteArray listedName;
    int listedMethod = -1;
    qint64 listedCrc = -1;
    qint64 listedCompressedSize = -1;
    qint64 listedSize = -1;
};

ZipEntry file(const QByteArray &name, const QByteArray &data);
ZipEntry symlink(const QByteArray &name, const QByteArray &target);
// An entry of `size` zero bytes, deflated to about a thousandth of that, whose headers
// declare `declaredSize` (the real size when negative).
ZipEntry zeros(const QByteArray &name, quint64 size, qint64 declaredSize = -1);
QByteArray buildZip(const QList<ZipEntry> &entries);
bool writeFile(const QString &path, const QByteArray &data);

// Every file below `dir` (relative path -> content), folders included as empty entries.
QMap<QString, QByteArray> snapshot(const QString &dir);

// A certificate authority and a server certificate for 127.0.0.1 signed by it.
struct TestPki {
    QSslCertificate ca;
    QSslCertificate server;
    QSslKey serverKey;
    QString error;
    bool isValid() const { return !ca.isNull() && !server.isNull() && !serverKey.isNull(); }
};
TestPki makeTestPki(const QString &dir, const QString &caName);

// An HTTPS server on 127.0.0.1 that answers GET requests from a table of paths.
class HttpsServer : public QTcpServer
{
    Q_OBJECT
public:
    struct Response {
        Response(int status = 200, const QByteArray &body = QByteArray(), int firstPart = -1, bool stall = false)
            : status(status), body(body), firstPart(firstPart), stall(stall)
        {
        }
        int status = 200;
        QByteArray body;
        // Bytes of the body sent at once, in two pieces 20 ms apart; the rest waits for
        // release(). -1 sends all.
        int firstPart = -1;
        // Answer nothing at all.
        bool stall = false;
        // Content-Length announces this instead of the body's size.
        qint64 announcedLength = -1;
        // In place of the body, zero bytes for as long as the client reads them; the reply
        // announces no length unless `announcedLength` is set, or comes in chunks (`chunked`).
        bool endless = false;
        bool chunked = false;
        // The Location header of a redirect (a 3xx status), whose connection stays open.
        QByteArray location;
        Response withLocation(const QByteArray &to) const
        {
            Response r = *this;
            r.location = to;
            return r;
        }
    };

    HttpsServer(const QSslCertificate &certificate, const QSslKey &key);
    bool start();
    QUrl baseUrl() const;
    // Sends what the held answers still owe.
    void release();

    QMap<QString, Response> routes;
    QStringList requestedPaths;
    int handshakeFailures = 0;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    // Answers one request; true when the connection stays open for the next.
    bool answer(QSslSocket *socket, const QByteArray &request);
    void sendWithoutEnd(QSslSocket *socket, bool chunked);

    QSslCertificate m_certificate;
    QSslKey m_key;
    QList<QPair<QPointer<QSslSocket>, QByteArray>> m_held;
};

// A web proxy on 127.0.0.1 that lets nothing through and notes the first line of each request
// ("CONNECT 10.0.0.1:443 HTTP/1.1"). The application's proxy while it lives, it sees every
// connection the program tries to a host other than this machine's loopback address, which Qt
// reaches directly.
class RecordingProxy : public QTcpServer
{
    Q_OBJECT
public:
    RecordingProxy();
    ~RecordingProxy() override;

    QStringList requests;

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    const QNetworkProxy m_before;
};

// An http server on 127.0.0.1 in a thread of its own that answers each request with a body
// without end, zero bytes without a length or in chunks, as fast as the client takes them. It
// counts the body bytes the client took and notes when they first passed a mark and when the
// client closed the connection.
class FloodServer : public QThread
{
public:
    explicit FloodServer(bool chunked);
    // Stops sending and ends the thread.
    ~FloodServer() override;
    // Listens; false when it cannot.
    bool start(qint64 mark);
    // "http://127.0.0.1:<port>" followed by `path`.
    QUrl url(const QString &path) const;

    qint64 sent() const { return m_sent; }
    // Milliseconds of the steady clock (nowMs) when the body passed the mark, and when the client
    // had closed the connection; -1 until then.
    qint64 markPassedAt() const { return m_markPassedAt; }
    qint64 closedAt() const { return m_closedAt; }

    static qint64 nowMs();

protected:
    void run() override;

private:
    void serve(QTcpSocket &socket);

    const bool m_chunked;
    qint64 m_mark = 0;
    quint16 m_port = 0;
    QSemaphore m_listening;
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_sent{0};
    std::atomic<qint64> m_markPassedAt{-1};
    std::atomic<qint64> m_closedAt{-1};
};

} // namespace libtest

Q_DECLARE_METATYPE(libtest::ZipEntry)
