#include "ui/platform/SingleInstance.h"

#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QStandardPaths>
#include <QTimer>
#include <QtEndian>

#include <memory>
#include <optional>

#include <cerrno>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

// The wire format between two starts of the program:
//   second -> first: 4-byte big-endian length, then that many bytes: the text
//                    as UTF-8, with file-name bytes that are no UTF-8 kept as they are
//   first -> second: "TAKEN\n" as soon as the text is read,
//                    "OK\n" after the receivers of handOverReceived returned.
// "TAKEN" tells the second start that a living instance has the text, so it
// must not open a window of its own even when loading takes longer than its
// time-out (a load error waits for the user in a message box).

namespace tarvelo {

namespace {

constexpr int kHeaderBytes = 4;
constexpr char kTakenLine[] = "TAKEN\n";
constexpr char kDoneLine[] = "OK\n";
// A second start sends at most this many characters: plenty for a path, and
// within maxMessageBytes whatever the UTF-8 length of each character.
constexpr int kMaxSentCharacters = 16 * 1024;
// A peer that connects must finish its message in this time.
constexpr int kPeerMessageTimeoutMs = 10000;
// Lock wait of listen() when no hand-over attempt took the lock before.
constexpr int kListenLockTimeoutMs = 5000;

bool isBlankOrControl(QChar c)
{
    return c.unicode() <= 0x20 || c.category() == QChar::Other_Control;
}

// Effective uid of the process at the other end of a connected Unix socket,
// as the kernel recorded it at connect/listen time.
std::optional<uid_t> peerUid(qintptr descriptor)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0
        || size != sizeof credentials)
        return std::nullopt;
    return credentials.uid;
}

bool peerIsSameUser(qintptr descriptor)
{
    const std::optional<uid_t> uid = peerUid(descriptor);
    return uid && *uid == geteuid();
}

int remainingMs(const QDeadlineTimer& deadline)
{
    return static_cast<int>(qMax<qint64>(0, deadline.remainingTime()));
}

// Reads the complete reply lines; true once "OK" came.
bool readReplies(QLocalSocket& socket, bool& taken)
{
    while (socket.canReadLine()) {
        const QByteArray line = socket.readLine(64).trimmed();
        if (line == "OK")
            return true;
        if (line == "TAKEN")
            taken = true;
    }
    return false;
}

} // namespace

QString fileNameText(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    const auto byteAt = [&bytes](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    qsizetype i = 0;
    while (i < bytes.size()) {
        const unsigned char lead = byteAt(i);
        int length = 0;
        char32_t code = 0;
        char32_t smallest = 0;
        if (lead < 0x80) {
            length = 1;
            code = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1Fu;
            smallest = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0Fu;
            smallest = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07u;
            smallest = 0x10000;
        }
        bool valid = length > 0 && i + length <= bytes.size();
        for (int k = 1; valid && k < length; ++k) {
            const unsigned char next = byteAt(i + k);
            valid = (next & 0xC0u) == 0x80u;
            code = (code << 6) | (next & 0x3Fu);
        }
        valid = valid && code >= smallest && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF);
        if (!valid) {
            text += QChar(static_cast<char16_t>(0xDC00 + lead));
            ++i;
            continue;
        }
        if (code >= 0x10000) {
            text += QChar(QChar::highSurrogate(code));
            text += QChar(QChar::lowSurrogate(code));
        } else {
            text += QChar(static_cast<char16_t>(code));
        }
        i += length;
    }
    return text;
}

QByteArray fileNameBytes(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        if (unit >= 0xDC80 && unit <= 0xDCFF) {
            bytes += static_cast<char>(unit - 0xDC00); // a byte that was no UTF-8
        } else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
                   QChar::isLowSurrogate(text[i + 1].unicode())) {
            bytes += QString(text.data() + i, 2).toUtf8();
            ++i;
        } else {
            bytes += QString(text[i]).toUtf8();
        }
    }
    return bytes;
}

QStringList commandLineArguments(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << fileNameText(QByteArray(argv[i]));
    return arguments;
}

QString privateInstanceFolder(const QString& runtimeFolder, const QString& fallbackFolder)
{
    const auto isPrivate = [](const QByteArray& path) {
        struct stat info {};
        // lstat: a link could point anywhere, also into another user's folder.
        return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
               info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
    };
    if (!runtimeFolder.isEmpty() && isPrivate(fileNameBytes(runtimeFolder)))
        return runtimeFolder;
    if (fallbackFolder.isEmpty())
        return {};
    const QByteArray fallback = fileNameBytes(fallbackFolder);
    QDir().mkpath(QFileInfo(fallbackFolder).path()); // the parent, with the usual rights
    if (::mkdir(fallback.constData(), 0700) != 0 && errno != EEXIST)
        return {};
    return isPrivate(fallback) ? fallbackFolder : QString();
}

QString joinParameters(const QStringList& parameters)
{
    QString joined;
    for (const QString& parameter : parameters) {
        joined += parameter + QLatin1Char(' ');
        if (joined.toUpper().contains(QLatin1String(".EXE")))
            joined.clear();
    }
    return joined;
}

QString handOverFileName(const QString& text)
{
    // At most the first 260 characters are read; the trimming comes after.
    qsizetype begin = 0;
    qsizetype end = qMin<qsizetype>(text.size(), MainInstance::maxFileNameLength);
    while (begin < end && isBlankOrControl(text[begin]))
        ++begin;
    while (end > begin && isBlankOrControl(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

QString handOverText(const QString& joinedText, const QDir& workingFolder)
{
    const QString fileName = handOverFileName(joinedText);
    if (fileName.isEmpty() || QDir::isAbsolutePath(fileName))
        return joinedText;
    return QDir::cleanPath(workingFolder.absoluteFilePath(fileName)) + QLatin1Char(' ');
}

namespace {

QString socketPathFor(const QString& serverName)
{
    if (serverName.contains(QLatin1Char('/')))
        return serverName;
    // Never the shared /tmp: there another user could take the name first.
    const QString runtime = fileNameText(qgetenv("XDG_RUNTIME_DIR"));
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    const QString folder =
        privateInstanceFolder(runtime, cache.isEmpty() ? QString() : cache + QStringLiteral("/tarvelo"));
    if (folder.isEmpty())
        return {};
    const QString path = QDir(folder).filePath(serverName);
    // A socket's path must fit sockaddr_un.
    if (fileNameBytes(path).size() >= static_cast<qsizetype>(sizeof(sockaddr_un::sun_path)))
        return {};
    return path;
}

} // namespace

MainInstance::MainInstance(QString serverName, QObject* parent)
    : QObject(parent), m_socketPath(socketPathFor(serverName))
{
}

MainInstance::~MainInstance() = default;

QString MainInstance::defaultServerName()
{
    return QStringLiteral("tarvelo-%1").arg(geteuid());
}

QString MainInstance::socketPath() const
{
    return m_socketPath;
}

QString MainInstance::lockPath() const
{
    return socketPath().isEmpty() ? QString() : socketPath() + QStringLiteral(".lock");
}

bool MainInstance::isListening() const
{
    return m_server && m_server->isListening();
}

bool MainInstance::handOverToRunningInstance(const QString& joinedText, int timeoutMs, int loadWaitMs)
{
    if (socketPath().isEmpty())
        return false;
    lockForStart(timeoutMs);
    const Answer answer = sendToRunningInstance(joinedText, QDeadlineTimer(qMax(0, timeoutMs)), loadWaitMs);
    if (answer == Answer::Taken) {
        releaseStartLock();
        return true;
    }
    // A socket nobody answers on belongs to a crashed or hung instance:
    // listen() may replace it.
    m_runningInstanceGone = true;
    return false;
}

MainInstance::Answer MainInstance::sendToRunningInstance(const QString& joinedText,
                                                         QDeadlineTimer deadline, int loadWaitMs) const
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(remainingMs(deadline)))
        return Answer::NoInstance;
    if (!peerIsSameUser(socket.socketDescriptor())) {
        qWarning("Tarvelo: Der Socket %s gehört einem anderen Benutzer und wird nicht benutzt.",
                 qPrintable(socketPath()));
        socket.abort();
        return Answer::NoInstance;
    }

    const QByteArray payload = fileNameBytes(joinedText.left(kMaxSentCharacters));
    char header[kHeaderBytes];
    qToBigEndian(static_cast<quint32>(payload.size()), header);
    socket.write(header, kHeaderBytes);
    socket.write(payload);
    while (socket.bytesToWrite() > 0 && !deadline.hasExpired()) {
        if (!socket.waitForBytesWritten(remainingMs(deadline)))
            break;
    }

    bool taken = false;
    bool loadWaitStarted = false;
    for (;;) {
        if (readReplies(socket, taken))
            return Answer::Taken;
        if (taken && !loadWaitStarted && loadWaitMs >= 0) {
            loadWaitStarted = true;
            deadline = qMin(deadline, QDeadlineTimer(loadWaitMs));
        }
        if (deadline.hasExpired() || !socket.waitForReadyRead(remainingMs(deadline)))
            break;
    }
    if (readReplies(socket, taken))
        return Answer::Taken;
    return taken ? Answer::Taken : Answer::NoAnswer;
}

bool MainInstance::someoneAcceptsConnections() const
{
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    const bool connected = socket.waitForConnected(1000);
    socket.abort();
    return connected;
}

bool MainInstance::listen()
{
    if (isListening())
        return true;
    if (socketPath().isEmpty()) {
        qWarning("Tarvelo: Es gibt keinen privaten Ordner für die Verbindung zwischen den Programmstarts.");
        return false;
    }
    if (!m_startLock)
        lockForStart(kListenLockTimeoutMs);
    // Without a hand-over attempt before, never take over a socket that
    // still accepts connections.
    if (!m_runningInstanceGone && someoneAcceptsConnections()) {
        releaseStartLock();
        return false;
    }
    // A socket file left by a crashed instance would make listening fail.
    QLocalServer::removeServer(socketPath());

    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const bool listening = server->listen(socketPath());
    if (listening) {
        connect(server, &QLocalServer::newConnection, this, &MainInstance::acceptConnections);
        m_server = server;
    } else {
        qWarning("Tarvelo: Weitere Programmstarts können nicht übernommen werden (%s): %s",
                 qPrintable(socketPath()), qPrintable(server->errorString()));
        delete server;
    }
    releaseStartLock();
    m_runningInstanceGone = false;
    return listening;
}

void MainInstance::lockForStart(int timeoutMs)
{
    if (m_startLock)
        return;
    auto lock = std::make_unique<QLockFile>(lockPath());
    // The lock is only held between the check and listening; a lock this old
    // or of a dead process is left over.
    lock->setStaleLockTime(30000);
    if (lock->tryLock(qMax(0, timeoutMs)))
        m_startLock = std::move(lock);
}

void MainInstance::releaseStartLock()
{
    m_startLock.reset();
}

void MainInstance::acceptConnections()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!peerIsSameUser(socket->socketDescriptor())) {
            qWarning("Tarvelo: Verbindung eines anderen Benutzers abgewiesen.");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Bounds what a peer can make this process buffer.
        socket->setReadBufferSize(kHeaderBytes + maxMessageBytes);
        auto handled = std::make_shared<bool>(false);
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket, handled] { readHandOver(socket, *handled); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QTimer::singleShot(kPeerMessageTimeoutMs, socket, [socket, handled] {
            if (!*handled)
                socket->abort();
        });
        readHandOver(socket, *handled);
    }
}

void MainInstance::readHandOver(QLocalSocket* socket, bool& handled)
{
    if (handled || socket->bytesAvailable() < kHeaderBytes)
        return;
    const QByteArray header = socket->peek(kHeaderBytes);
    const quint32 length = qFromBigEndian<quint32>(header.constData());
    if (length > maxMessageBytes) {
        qWarning("Tarvelo: Übergabe mit %u Bytes ist zu lang und wurde verworfen.", length);
        socket->abort();
        return;
    }
    if (socket->bytesAvailable() < kHeaderBytes + static_cast<qint64>(length))
        return;
    socket->skip(kHeaderBytes);
    const QString text = fileNameText(socket->read(length));
    handled = true;

    socket->write(kTakenLine);
    socket->flush();
    // The receivers may run an event loop (a message box): the peer can go
    // away and the socket be deleted meanwhile.
    const QPointer<QLocalSocket> alive(socket);
    emit handOverReceived(handOverFileName(text));
    if (!alive)
        return;
    socket->write(kDoneLine);
    socket->flush();
    socket->disconnectFromServer();
}

} // namespace tarvelo
