/*
 * Builds zip archives in memory, records folder trees, has openssl make a throwaway certificate
 * chain and runs loopback servers for downloads. Entries from file(), symlink() and zeros() go
 * through buildZip(), whose bytes can be written to disk or set as the body of a route.
 * HttpsServer and RecordingProxy work by signals, so the thread that owns them must run an event
 * loop, and routes have to be filled before the request arrives. FloodServer instead blocks in its
 * own thread and reports its progress through atomics that another thread may read meanwhile.
 */
#include "libraryfixtures.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QNetworkProxy>
#include <QPointer>
#include <QProcess>
#include <QSslSocket>
#include <QTimer>
#include <QtEndian>

#include <chrono>
#include <memory>
#include <zlib.h>

namespace libtest {

namespace {

// Takes 32 bits so that callers can pass counts and lengths as they are; the upper half is
// dropped. Zip fields are little-endian whatever the byte order of the machine.
void put16(QByteArray &out, quint32 value)
{
    char b[2];
    qToLittleEndian<quint16>(quint16(value), b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 value)
{
    char b[4];
    qToLittleEndian<quint32>(value, b);
    out.append(b, 4);
}

quint32 crcOf(const QByteArray &data)
{
    return quint32(crc32(0L, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
}

} // namespace

ZipEntry file(const QByteArray &name, const QByteArray &data)
{
    ZipEntry e;
    e.name = name;
    e.data = data;
    return e;
}

ZipEntry symlink(const QByteArray &name, const QByteArray &target)
{
    ZipEntry e = file(name, target);
    // Octal 0120000 marks a symbolic link and 0777 its permissions. The link's target is the
    // entry's data, as Unix zip tools store it.
    e.unixMode = 0120777;
    return e;
}

ZipEntry zeros(const QByteArray &name, quint64 size, qint64 declaredSize)
{
    // One mebibyte of zeros deflated with a full flush is a self-contained piece of a raw deflate
    // stream; repeated, it inflates to as many mebibytes, and an empty final block ends it.
    const int piece = 1 << 20;
    const QByteArray block(piece, '\0');
    z_stream z {};
    // Negative window bits give a raw deflate stream without zlib's header and trailer, which is
    // what zip method 8 holds.
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray flushed(piece, '\0'), tail(64, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(block.constData()));
    z.avail_in = uInt(piece);
    z.next_out = reinterpret_cast<Bytef *>(flushed.data());
    z.avail_out = uInt(flushed.size());
    // The full flush ends on a byte boundary and forgets the history, so copies of this output can
    // follow one another. Zeros shrink so far that one call takes in the whole block.
    deflate(&z, Z_FULL_FLUSH);
    flushed.truncate(flushed.size() - int(z.avail_out));
    z.next_out = reinterpret_cast<Bytef *>(tail.data());
    z.avail_out = uInt(tail.size());
    // No input is left here, so this writes only the closing block.
    deflate(&z, Z_FINISH);
    tail.truncate(tail.size() - int(z.avail_out));
    deflateEnd(&z);

    // Only whole mebibytes are made: a size of 2.5 MiB gives two pieces, and the real size below
    // is then 2 MiB.
    const quint64 pieces = size / piece;
    ZipEntry e;
    e.name = name;
    e.deflated = true;
    e.data.reserve(int(pieces * quint64(flushed.size())) + tail.size());
    uLong crc = crc32(0L, reinterpret_cast<const Bytef *>(block.constData()), uInt(piece));
    const uLong pieceCrc = crc;
    // The checksum already covers the first piece, so combining starts with the second.
    // crc32_combine works from the two checksums and the length of the second part, which spares a
    // pass over the inflated data.
    for (quint64 i = 0; i < pieces; ++i) {
        e.data += flushed;
        if (i > 0)
            crc = crc32_combine(crc, pieceCrc, piece);
    }
    e.data += tail;
    e.crc = quint32(crc);
    // A declared size of 0 is written as 0; only a negative one stands for the real size.
    e.size = declaredSize >= 0 ? quint64(declaredSize) : pieces * quint64(piece);
    return e;
}

// Local headers and data go straight to the output while the directory grows beside it and is
// appended at the end, since it lists where each local header begins. Sizes and offsets are plain
// 32-bit fields without the zip64 extension, so larger values keep only their low 32 bits.
QByteArray buildZip(const QList<ZipEntry> &entries)
{
    QByteArray out, directory;
    for (const ZipEntry &e : entries) {
        const quint32 crc = e.deflated ? e.crc : crcOf(e.data);
        const quint32 size = quint32(e.deflated ? e.size : quint64(e.data.size()));
        // Must be read before the local header is appended, because the directory points at the
        // header's first byte.
        const quint32 offset = quint32(out.size());
        const quint32 method = e.deflated ? 8 : 0;
        // The fields that the local header and the directory entry share; the directory's own
        // values where it says otherwise.
        auto shared = [&](QByteArray &to, bool local) {
            // Zero counts as a listed value, so a test can have the directory claim a size of 0.
            // The local header ignores the listed values.
            auto pick = [local](qint64 listed, quint32 value) { return !local && listed >= 0 ? quint32(listed) : value; };
            const bool deferred = local && e.dataDescriptor;
            const QByteArray &name = !local && !e.listedName.isEmpty() ? e.listedName : e.name;
            put16(to, 20);
            put16(to, e.dataDescriptor ? 0x808 : 0x800); // names in UTF-8, maybe a data descriptor
            put16(to, pick(e.listedMethod, method));
            put16(to, 0);
            // A DOS date with day 1 in the low five bits and month 1 above them (1 + 32 = 0x21); a
            // zero day or month would be no valid date.
            put16(to, 0x21);
            // With a data descriptor the local header carries zeros here, while the directory
            // still gives the values.
            put32(to, deferred ? 0 : pick(e.listedCrc, crc));
            put32(to, deferred ? 0 : pick(e.listedCompressedSize, quint32(e.data.size())));
            put32(to, deferred ? 0 : pick(e.listedSize, size));
            put16(to, quint32(name.size()));
            put16(to, 0);
            // The name is returned rather than appended because the directory entry has further
            // fixed fields before it, whereas in the local header it follows at once.
            return name;
        };
        put32(out, 0x04034b50);
        out += shared(out, true);
        out += e.data;
        if (e.dataDescriptor) {
            put32(out, 0x08074b50);
            put32(out, crc);
            put32(out, quint32(e.data.size()));
            put32(out, size);
        }

        put32(directory, 0x02014b50);
        // The 3 in the high byte tells readers to take the upper half of the external attributes
        // as a Unix mode; without it a symlink entry could pass for a plain file.
        put16(directory, (3 << 8) | 20); // made by Unix
        const QByteArray name = shared(directory, false);
        // Comment length, disk number and internal attributes, all zero.
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        // The mode sits in the upper 16 bits of the external attributes: 0100644 becomes
        // 0x81A40000.
        put32(directory, e.unixMode << 16);
        put32(directory, offset);
        directory += name;
    }
    const quint32 directoryAt = quint32(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The count appears twice, for this disk and for the whole archive, which are the same in a
    // single-part zip.
    put16(out, quint32(entries.size()));
    put16(out, quint32(entries.size()));
    put32(out, quint32(directory.size()));
    put32(out, directoryAt);
    put16(out, 0);
    return out;
}

// Creates missing parent folders and replaces an existing file. False when the file cannot be
// opened or takes fewer bytes than given.
bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

QMap<QString, QByteArray> snapshot(const QString &dir)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir base(dir);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        const QString key = base.relativeFilePath(path);
        // A file that cannot be opened is recorded like a folder, with a trailing slash and no
        // content, so it still shows in a comparison. A dangling symlink ends up here too. Links
        // to folders are listed but not entered.
        if (it.fileInfo().isDir() || !f.open(QIODevice::ReadOnly))
            files.insert(key + QLatin1Char('/'), QByteArray());
        else
            files.insert(key, f.readAll());
    }
    return files;
}

TestPki makeTestPki(const QString &dir, const QString &caName)
{
    TestPki pki;
    // Runs openssl inside the target folder, so the file names in the arguments are relative to
    // it. A program that cannot be started also ends in the failure branch, where errorString()
    // tells why.
    auto run = [&](const QStringList &arguments) {
        QProcess p;
        p.setWorkingDirectory(dir);
        p.start(QStringLiteral("openssl"), arguments);
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            pki.error = QString::fromLocal8Bit(p.readAllStandardError()) + p.errorString();
            return false;
        }
        return true;
    };
    const QStringList ecKey{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    // The address is listed as a subjectAltName because clients match the host of baseUrl()
    // against it. This call also creates the folder the runs work in.
    writeFile(dir + "/server.ext", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n"
                                   "keyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\n");
    // The order matters: signing needs the authority's key from the first run and the request from
    // the second. The first failure skips the rest and leaves the certificates null, so isValid()
    // is false.
    const bool ok =
        run(QStringList{"req", "-x509"} + ecKey
            + QStringList{"-keyout", "ca.key", "-out", "ca.crt", "-days", "3650", "-subj", "/CN=" + caName,
                          "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                          "keyUsage=critical,keyCertSign,cRLSign"})
        && run(QStringList{"req"} + ecKey
               + QStringList{"-keyout", "server.key", "-out", "server.csr", "-subj", "/CN=127.0.0.1"})
        && run({"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-set_serial", "2",
                "-days", "3650", "-out", "server.crt", "-extfile", "server.ext"});
    if (!ok)
        return pki;
    auto read = [&](const char *name) {
        QFile f(dir + QLatin1Char('/') + QLatin1String(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    pki.ca = QSslCertificate(read("ca.crt"));
    pki.server = QSslCertificate(read("server.crt"));
    pki.serverKey = QSslKey(read("server.key"), QSsl::Ec);
    return pki;
}

HttpsServer::HttpsServer(const QSslCertificate &certificate, const QSslKey &key)
    : m_certificate(certificate)
    , m_key(key)
{
}

bool HttpsServer::start()
{
    // Port 0 lets the system pick a free port, so baseUrl() is of use only after this succeeded.
    return listen(QHostAddress(QHostAddress::LocalHost), 0);
}

QUrl HttpsServer::baseUrl() const
{
    return QUrl(QStringLiteral("https://127.0.0.1:%1/library").arg(serverPort()));
}

void HttpsServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    socket->setLocalCertificate(m_certificate);
    socket->setPrivateKey(m_key);
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    // Collects the request across readyRead signals, since a header may arrive in several parts;
    // the lambda keeps it alive as long as the connection exists.
    auto request = std::make_shared<QByteArray>();
    connect(socket, &QSslSocket::readyRead, this, [this, socket, request] {
        *request += socket->readAll();
        // A redirect keeps the connection for the next request, as web servers do.
        int end;
        while ((end = request->indexOf("\r\n\r\n")) >= 0) {
            const QByteArray one = request->left(end + 4);
            request->remove(0, end + 4);
            if (!answer(socket, one)) {
                disconnect(socket, &QSslSocket::readyRead, this, nullptr);
                return;
            }
        }
    });
    connect(socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), this,
            [this] { ++handshakeFailures; });
    // Once the deletion has run, the QPointer in a held answer turns null, which release() and the
    // timer check for.
    connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
    socket->startServerEncryption();
}

bool HttpsServer::answer(QSslSocket *socket, const QByteArray &request)
{
    const QList<QByteArray> line = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = line.size() > 1 ? QString::fromLatin1(line.at(1)) : QString();
    requestedPaths.append(path);
    // The key is the request target as sent, with its leading slash and any query, for example
    // "/library/a.zip".
    const Response response = routes.value(path, Response{404, "not here", -1, false});
    if (response.stall)
        return false;
    const bool redirect = response.status / 100 == 3;
    const QByteArray reason = response.status == 200 ? " OK" : redirect ? " Found" : " Not Found";
    QByteArray head = QByteArrayLiteral("HTTP/1.1 ") + QByteArray::number(response.status) + reason
                      + "\r\nContent-Type: application/zip\r\n";
    if (redirect) {
        socket->write(head + "Location: " + response.location + "\r\nContent-Length: 0\r\n\r\n");
        return true;
    }
    head += "Connection: close\r\n";
    if (response.chunked)
        head += "Transfer-Encoding: chunked\r\n";
    else if (!response.endless || response.announcedLength >= 0)
        head += "Content-Length: "
                + QByteArray::number(response.announcedLength >= 0 ? response.announcedLength : response.body.size())
                + "\r\n";
    head += "\r\n";
    if (response.endless) {
        socket->write(head);
        sendWithoutEnd(socket, response.chunked);
        return false;
    }
    const int first = response.firstPart < 0 ? response.body.size() : response.firstPart;
    if (first < response.body.size()) {
        // A held answer's first part comes in two pieces 20 ms apart, as a real server's data
        // comes in pieces: a progress report that keeps only the first piece shows.
        const int early = first / 2;
        // With firstPart 1000, bytes 0 to 499 go out now, the timer sends 500 to 999, and the rest
        // stays in m_held until release().
        socket->write(head + response.body.left(early));
        m_held.append({socket, response.body.mid(early)});
        QPointer<QSslSocket> held(socket);
        // If release() comes before the timer, it sends everything and empties m_held, so the
        // timer finds no entry and nothing goes out twice.
        QTimer::singleShot(20, this, [this, held, due = first - early] {
            for (auto &entry : m_held) {
                if (entry.first && entry.first == held) {
                    entry.first->write(entry.second.left(due));
                    entry.second.remove(0, due);
                }
            }
        });
        return false;
    }
    socket->write(head + response.body);
    // Closes only after the queued data has been written.
    socket->disconnectFromHost();
    return false;
}

void HttpsServer::sendWithoutEnd(QSslSocket *socket, bool chunked)
{
    const QByteArray block(64 * 1024, '\0');
    // A chunk starts with its length in hexadecimal: 65536 bytes are announced as "10000".
    const QByteArray piece = chunked ? QByteArray::number(block.size(), 16) + "\r\n" + block + "\r\n" : block;
    // Keeps a few blocks queued; stops when the client has gone.
    auto refill = [socket, piece] {
        while (socket->state() == QAbstractSocket::ConnectedState && socket->bytesToWrite() < 4 * piece.size())
            socket->write(piece);
    };
    connect(socket, &QSslSocket::encryptedBytesWritten, socket, refill);
    // The signal comes only after something was written, so the first blocks have to be queued by
    // hand.
    refill();
}

void HttpsServer::release()
{
    for (const auto &held : qAsConst(m_held)) {
        if (!held.first)
            continue;
        held.first->write(held.second);
        held.first->disconnectFromHost();
    }
    m_held.clear();
}

RecordingProxy::RecordingProxy()
    : m_before(QNetworkProxy::applicationProxy())
{
    // Listening comes first because the proxy setting needs the port. The previous proxy was
    // stored by the initializer, before it is replaced here.
    listen(QHostAddress(QHostAddress::LocalHost), 0);
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), serverPort()));
}

RecordingProxy::~RecordingProxy()
{
    QNetworkProxy::setApplicationProxy(m_before);
}

void RecordingProxy::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    socket->setSocketDescriptor(descriptor);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
        // Waits for a complete first line; a partial one stays in the socket's buffer until more
        // arrives.
        if (!socket->canReadLine())
            return;
        requests.append(QString::fromLatin1(socket->readLine()).trimmed());
        socket->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        socket->disconnectFromHost();
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

FloodServer::FloodServer(bool chunked)
    : m_chunked(chunked)
{
}

FloodServer::~FloodServer()
{
    // The thread uses this object's members, so it has to end before they go. The loops notice the
    // flag within about 50 ms, but a client that connected and sent no request can hold this up
    // for 10 seconds.
    m_stop = true;
    wait();
}

qint64 FloodServer::nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool FloodServer::start(qint64 mark)
{
    m_mark = mark;
    QThread::start();
    // Waits until run() has tried to listen, so that m_port is settled before it is read here; 0
    // means that listening failed.
    m_listening.acquire();
    return m_port != 0;
}

QUrl FloodServer::url(const QString &path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}

void FloodServer::run()
{
    // Created here so that the listener and its sockets belong to this thread, where the blocking
    // waitFor calls drive them without an event loop.
    QTcpServer listener;
    if (listener.listen(QHostAddress(QHostAddress::LocalHost), 0))
        m_port = listener.serverPort();
    m_listening.release();
    while (m_port && !m_stop) {
        if (!listener.waitForNewConnection(50))
            continue;
        while (QTcpSocket *socket = listener.nextPendingConnection()) {
            // Serves one client at a time; another connection waits until this one ends.
            serve(*socket);
            delete socket;
        }
    }
}

void FloodServer::serve(QTcpSocket &socket)
{
    QByteArray request;
    while (!request.contains("\r\n\r\n") && !m_stop) {
        if (!socket.waitForReadyRead(10000))
            return;
        request += socket.readAll();
    }
    socket.write(QByteArrayLiteral("HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n")
                 + (m_chunked ? "Transfer-Encoding: chunked\r\n\r\n" : "\r\n"));
    const QByteArray block(1024 * 1024, '\0');
    const QByteArray piece = m_chunked ? QByteArray::number(block.size(), 16) + "\r\n" + block + "\r\n" : block;
    while (!m_stop && socket.state() == QAbstractSocket::ConnectedState) {
        socket.write(piece);
        // Only what the client took counts: the next block waits until this one left.
        while (!m_stop && socket.bytesToWrite() > 0 && socket.state() == QAbstractSocket::ConnectedState)
            socket.waitForBytesWritten(50);
        // Bytes left over mean that the client went away or a stop was asked for, so this block is
        // not counted.
        if (socket.bytesToWrite() > 0)
            break;
        m_sent += block.size();
        // Progress moves in whole blocks of 1 MiB without the chunk framing: a mark of 1.5 MiB is
        // noted once the second block has left. The test for a negative time keeps the first
        // passing.
        if (m_sent >= m_mark && m_markPassedAt < 0)
            m_markPassedAt = nowMs();
    }
    // Stays -1 when the destructor ended the sending, so a set time means the connection ended
    // from elsewhere.
    if (!m_stop)
        m_closedAt = nowMs();
}

} // namespace libtest
