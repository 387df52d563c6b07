// Single-instance hand-over: the joined command line, and real program starts
// (the probe) talking over the per-user socket.
#include "ui/platform/SingleInstance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <chrono>
#include <cstring>
#include <ostream>
#include <future>
#include <thread>

#include <grp.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using tarvelo::MainInstance;

// Readable failure output; internal so that it meets no other test's printer.
static void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

constexpr int kWaitMs = 20000; // only bounds a failure

// ---------------------------------------------------------------------------
// The texts

struct JoinCase {
    QStringList parameters;
    QString joined;
};

TEST(JoinParameters, EachParameterFollowedByBlankAndExeRestarts)
{
    const JoinCase cases[] = {
        {{}, ""},
        {{"job.cnc"}, "job.cnc "},
        {{"Meine Teile/Platte 1.cnc"}, "Meine Teile/Platte 1.cnc "},
        {{"a.cnc", "b.cnc"}, "a.cnc b.cnc "},
        {{"a.cnc", "x.EXE", "b.cnc"}, "b.cnc "},
        {{"y.exe", "b.cnc", "c d.cnc"}, "b.cnc c d.cnc "},
        {{"a.cnc", "Prog.Exe"}, ""},
        {{"tarvelo.exe"}, ""},
        {{"a.cnc", "/opt/x.exe/b.cnc", "c.cnc"}, "c.cnc "},
        // Only the joined text counts: ".E" + "XE" never meet across the blank,
        // but ".EXE" inside a longer name does.
        {{"a.e", "xe"}, "a.e xe "},
        {{"job.exec.cnc", "z.cnc"}, "z.cnc "},
    };
    for (const JoinCase& c : cases)
        EXPECT_EQ(tarvelo::joinParameters(c.parameters), c.joined) << c.parameters.join('|').toStdString();
}

TEST(HandOverFileName, TrimsBlanksAndControlsAndCutsAt260)
{
    const QString long300 = QString(300, QLatin1Char('a'));
    const struct {
        QString text;
        QString fileName;
    } cases[] = {
        {"", ""},
        {" \t\r\n", ""},
        {"job.cnc ", "job.cnc"},
        {"\x01 /home/x/Platte 1.cnc \x7f\n", "/home/x/Platte 1.cnc"},
        {QString::fromUtf8("Fräser Ä.cnc\u0085"), QString::fromUtf8("Fräser Ä.cnc")},
        {long300, QString(260, QLatin1Char('a'))},
        // The first 260 characters are read, leading blanks included.
        {"     " + long300 + " ", QString(255, QLatin1Char('a'))},
        // A cut that ends on a blank leaves no blank behind.
        {QString(259, QLatin1Char('b')) + " tail", QString(259, QLatin1Char('b'))},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tarvelo::handOverFileName(c.text), c.fileName) << c.text.toStdString();
}

TEST(HandOverText, RelativeFileNameIsMadeAbsoluteForTheRunningInstance)
{
    const QDir here(QStringLiteral("/home/otto/Teile"));
    const struct {
        QString joined;
        QString sent;
    } cases[] = {
        {"", ""},
        {"/home/otto/job.cnc ", "/home/otto/job.cnc "},
        {"job.cnc ", "/home/otto/Teile/job.cnc "},
        {"../Platte 1.cnc ", "/home/otto/Platte 1.cnc "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tarvelo::handOverText(c.joined, here), c.sent) << c.joined.toStdString();
}

// ---------------------------------------------------------------------------
// Real program starts

QString uniqueServerName()
{
    static int counter = 0;
    return QStringLiteral("tarvelo-test-%1-%2").arg(QCoreApplication::applicationPid()).arg(++counter);
}

class MainInstanceProcesses : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_outFile = m_dir.filePath("received.txt");
    }

    void TearDown() override
    {
        for (QProcess* p : {&m_listener, &m_other}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(kWaitMs);
            }
        }
    }

    static void startProbe(QProcess& process, const QStringList& arguments)
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(QStringLiteral(TARVELO_INSTANCE_PROBE), arguments);
    }

    // Waits for the probe's "LISTENING" line; false when it ended instead.
    static bool waitUntilListening(QProcess& process)
    {
        QByteArray seen = process.readAllStandardOutput();
        while (!seen.contains("LISTENING")) {
            if (!process.waitForReadyRead(kWaitMs))
                return false;
            seen += process.readAllStandardOutput();
        }
        return true;
    }

    bool startListener(const QString& name)
    {
        startProbe(m_listener, {"listen", name, m_outFile});
        return waitUntilListening(m_listener);
    }

    // Exit status of a second start, -1 when it crashed or hung.
    static int send(const QString& name, const QStringList& parameters)
    {
        QProcess sender;
        startProbe(sender, QStringList{"send", name} + parameters);
        if (!sender.waitForFinished(kWaitMs) || sender.exitStatus() != QProcess::NormalExit)
            return -1;
        return sender.exitCode();
    }

    // Ends the listener the way the tests intend: by a hand-over of "quit".
    void quitListener(const QString& name)
    {
        EXPECT_EQ(send(name, {"quit"}), 0);
        ASSERT_TRUE(m_listener.waitForFinished(kWaitMs));
        EXPECT_EQ(m_listener.exitCode(), 0);
    }

    QStringList received() const
    {
        QFile file(m_outFile);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
        lines.removeLast(); // after the final newline
        return lines;
    }

    QTemporaryDir m_dir;
    QString m_outFile;
    QProcess m_listener;
    QProcess m_other;
};

TEST_F(MainInstanceProcesses, RunningInstanceTakesEverySecondStart)
{
    const QString name = uniqueServerName();
    ASSERT_TRUE(startListener(name));

    const JoinCase starts[] = {
        {{"/home/otto/Platte 1.cnc"}, "/home/otto/Platte 1.cnc"},
        {{}, ""}, // only brings the window to the front
        {{"a.cnc", "x.EXE", "b.cnc"}, "b.cnc"},
        {{"y.exe", QString::fromUtf8("Fräs teil.cnc")}, QString::fromUtf8("Fräs teil.cnc")},
    };
    QStringList expected;
    for (const JoinCase& start : starts) {
        EXPECT_EQ(send(name, start.parameters), 0) << start.parameters.join('|').toStdString();
        expected << start.joined;
        // The second start ends only after the first has handled the text.
        EXPECT_EQ(received(), expected);
    }
    quitListener(name);
    EXPECT_EQ(received(), expected << "quit");
}

TEST_F(MainInstanceProcesses, NoRunningInstanceLeavesTheSecondStartAlone)
{
    EXPECT_EQ(send(uniqueServerName(), {"a.cnc"}), 3);
}

TEST_F(MainInstanceProcesses, SocketOfACrashedInstanceDoesNotBlockTheNextStart)
{
    const QString name = uniqueServerName();
    ASSERT_TRUE(startListener(name));
    m_listener.kill(); // no clean-up of the socket file
    ASSERT_TRUE(m_listener.waitForFinished(kWaitMs));
    ASSERT_TRUE(QFileInfo::exists(MainInstance(name).socketPath()));

    EXPECT_EQ(send(name, {"a.cnc"}), 3);
    ASSERT_TRUE(startListener(name));
    EXPECT_EQ(send(name, {"b.cnc"}), 0);
    quitListener(name);
    EXPECT_EQ(received(), QStringList({"b.cnc", "quit"}));
}

TEST_F(MainInstanceProcesses, TwoStartsAtTheSameMomentMakeOneInstance)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        QFile::remove(m_outFile);
        const QString name = uniqueServerName();
        startProbe(m_listener, {"start", name, m_outFile, "first.cnc"});
        startProbe(m_other, {"start", name, m_outFile, "second.cnc"});

        // One of them hands over and ends; the other keeps running.
        QDeadlineTimer deadline(kWaitMs);
        while (m_listener.state() != QProcess::NotRunning && m_other.state() != QProcess::NotRunning
               && !deadline.hasExpired()) {
            m_listener.waitForFinished(20);
            m_other.waitForFinished(20);
        }
        ASSERT_FALSE(deadline.hasExpired()) << "both starts kept running";
        const bool firstEnded = m_listener.state() == QProcess::NotRunning;
        QProcess& ended = firstEnded ? m_listener : m_other;
        QProcess& running = firstEnded ? m_other : m_listener;
        EXPECT_EQ(ended.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(ended.exitCode(), 0);
        ASSERT_TRUE(waitUntilListening(running));
        EXPECT_EQ(send(name, {"quit"}), 0);
        ASSERT_TRUE(running.waitForFinished(kWaitMs));
        EXPECT_EQ(running.exitCode(), 0);
        const QString handedOver = firstEnded ? "first.cnc" : "second.cnc";
        EXPECT_EQ(received(), QStringList({handedOver, "quit"}));
    }
}

// Counts the openings of a file by other processes (inotify), to see a start
// that polls a held lock file.
class LockFileReads {
public:
    explicit LockFileReads(const QString& path)
        : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_fd >= 0)
            inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN);
    }
    ~LockFileReads()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LockFileReads(const LockFileReads&) = delete;
    LockFileReads& operator=(const LockFileReads&) = delete;

    // True once count openings were seen; false when timeoutMs passed first.
    bool waitFor(int count, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        int seen = 0;
        while (seen < count) {
            pollfd ready{m_fd, POLLIN, 0};
            if (m_fd < 0 || ::poll(&ready, 1, static_cast<int>(deadline.remainingTime())) <= 0)
                return false;
            alignas(inotify_event) char buffer[4096];
            const ssize_t size = ::read(m_fd, buffer, sizeof buffer);
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_OPEN)
                    ++seen;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return true;
    }

private:
    int m_fd;
};

TEST_F(MainInstanceProcesses, StartWaitsWhileAnotherStartIsBetweenCheckAndListen)
{
    const QString name = uniqueServerName();
    MainInstance first(name);
    ASSERT_FALSE(first.handOverToRunningInstance("first.cnc"));
    QStringList texts;
    QObject::connect(&first, &MainInstance::handOverReceived,
                     [&texts](const QString& text) { texts << text; });

    // The first start holds the start lock: the second must neither listen
    // nor give up meanwhile. A start waiting for the lock reads the lock file
    // on every try to see whether it is stale; its second read shows that it
    // has tried again after the first instead of going on.
    LockFileReads reads(first.lockPath());
    startProbe(m_other, {"start", name, m_outFile, "second.cnc"});
    ASSERT_TRUE(m_other.waitForStarted(kWaitMs));
    ASSERT_TRUE(reads.waitFor(2, kWaitMs)) << "the second start never waited for the lock";
    EXPECT_EQ(m_other.state(), QProcess::Running);
    EXPECT_TRUE(m_other.readAllStandardOutput().isEmpty());

    ASSERT_TRUE(first.listen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_other.state() == QProcess::NotRunning; }, kWaitMs));
    EXPECT_EQ(m_other.exitCode(), 0);
    EXPECT_EQ(texts, QStringList{"second.cnc"});
}

// Runs the child as the user "nobody" (only possible for root).
void becomeNobody()
{
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
        _exit(70);
}

TEST_F(MainInstanceProcesses, PeersOfAnotherUserAreRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the first instance as another user";
    // A directory both users reach, so that root can talk to nobody's socket.
    ASSERT_TRUE(QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7777)));
    const QString path = m_dir.filePath("sock");
    m_listener.setChildProcessModifier(becomeNobody);
    startProbe(m_listener, {"listen", path, m_outFile});
    ASSERT_TRUE(waitUntilListening(m_listener));

    QProcess sameUser;
    sameUser.setChildProcessModifier(becomeNobody);
    startProbe(sameUser, {"send", path, "own.cnc"});
    ASSERT_TRUE(sameUser.waitForFinished(kWaitMs));
    EXPECT_EQ(sameUser.exitCode(), 0) << "a start of the same user must be taken";

    // Root's second start does not talk to another user's instance ...
    EXPECT_EQ(send(path, {"root.cnc"}), 3);

    // ... and the instance drops root's connection unread.
    QLocalSocket intruder;
    intruder.connectToServer(path);
    ASSERT_TRUE(intruder.waitForConnected(kWaitMs));
    const QByteArray payload = "intruder.cnc";
    char header[4];
    qToBigEndian(static_cast<quint32>(payload.size()), header);
    intruder.write(header, 4);
    intruder.write(payload);
    intruder.flush();
    EXPECT_TRUE(QTest::qWaitFor([&] { return intruder.state() == QLocalSocket::UnconnectedState; },
                                kWaitMs));
    EXPECT_TRUE(intruder.readAll().isEmpty());

    QProcess quitter;
    quitter.setChildProcessModifier(becomeNobody);
    startProbe(quitter, {"send", path, "quit"});
    ASSERT_TRUE(quitter.waitForFinished(kWaitMs));
    ASSERT_TRUE(m_listener.waitForFinished(kWaitMs));
    EXPECT_EQ(received(), QStringList({"own.cnc", "quit"}));
}

// ---------------------------------------------------------------------------
// Misbehaving peers, in this process

// A Unix socket that accepts connections into its backlog and nothing more.
int bindRawSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray encoded = QFile::encodeName(path);
    if (fd < 0 || encoded.size() >= static_cast<qsizetype>(sizeof address.sun_path))
        return -1;
    std::memcpy(address.sun_path, encoded.constData(), static_cast<std::size_t>(encoded.size())); // checked above: fits
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Collects the texts the instance hands to the main window.
struct Receiver {
    explicit Receiver(MainInstance& instance)
    {
        QObject::connect(&instance, &MainInstance::handOverReceived,
                         [this](const QString& text) { texts << text; });
    }
    QStringList texts;
};

int sendWhileServing(const QString& name, const QStringList& parameters)
{
    QProcess sender;
    sender.setProcessChannelMode(QProcess::ForwardedChannels);
    sender.start(QStringLiteral(TARVELO_INSTANCE_PROBE), QStringList{"send", name} + parameters);
    if (!QTest::qWaitFor([&] { return sender.state() == QProcess::NotRunning; }, kWaitMs))
        return -1;
    return sender.exitCode();
}

TEST(MainInstancePeers, InstanceThatNeverAnswersCountsAsGone)
{
    const QString name = uniqueServerName();
    MainInstance start(name);
    QFile::remove(start.socketPath());
    const int hung = bindRawSocket(start.socketPath());
    ASSERT_GE(hung, 0);

    EXPECT_FALSE(start.handOverToRunningInstance("a.cnc", 300));
    Receiver receiver(start);
    EXPECT_TRUE(start.listen());
    EXPECT_EQ(sendWhileServing(name, {"b.cnc"}), 0);
    EXPECT_EQ(receiver.texts, QStringList{"b.cnc"});
    ::close(hung);
}

TEST(MainInstancePeers, InstanceThatTookTheTextButIsStillLoadingKeepsIt)
{
    const QString name = uniqueServerName();
    MainInstance start(name);
    QFile::remove(start.socketPath());
    const int busy = bindRawSocket(start.socketPath());
    ASSERT_GE(busy, 0);
    std::promise<void> loaded;
    std::thread first([busy, done = loaded.get_future()] {
        const int connection = ::accept(busy, nullptr, nullptr);
        char buffer[64];
        if (connection >= 0 && ::read(connection, buffer, sizeof buffer) > 0
            && ::write(connection, "TAKEN\n", 6) == 6)
            done.wait_for(std::chrono::seconds(20)); // a message box waits for the user
        ::close(connection);
    });

    // The helper has the whole failure bound to take the text; once it has,
    // the start waits no longer for the end of the loading.
    EXPECT_TRUE(start.handOverToRunningInstance("a.cnc", kWaitMs, 0));
    loaded.set_value();
    first.join();
    ::close(busy);
    QFile::remove(start.socketPath());
}

TEST(MainInstancePeers, OversizedMessageIsDroppedAndTheInstanceServesOn)
{
    const QString name = uniqueServerName();
    MainInstance first(name);
    ASSERT_TRUE(first.listen());
    Receiver receiver(first);

    QLocalSocket flooder;
    flooder.connectToServer(first.socketPath());
    ASSERT_TRUE(flooder.waitForConnected(kWaitMs));
    char header[4];
    qToBigEndian(MainInstance::maxMessageBytes + 1, header);
    flooder.write(header, 4);
    flooder.write(QByteArray(4096, 'x'));
    EXPECT_TRUE(QTest::qWaitFor([&] { return flooder.state() == QLocalSocket::UnconnectedState; },
                                kWaitMs));
    EXPECT_TRUE(receiver.texts.isEmpty());

    EXPECT_EQ(sendWhileServing(name, {"c.cnc"}), 0);
    EXPECT_EQ(receiver.texts, QStringList{"c.cnc"});
}

TEST(MainInstancePeers, ListenDoesNotTakeOverAnAnsweringInstance)
{
    const QString name = uniqueServerName();
    MainInstance first(name);
    ASSERT_TRUE(first.listen());
    MainInstance second(name);
    EXPECT_FALSE(second.listen());
    Receiver receiver(first);
    EXPECT_EQ(sendWhileServing(name, {"d.cnc"}), 0);
    EXPECT_EQ(receiver.texts, QStringList{"d.cnc"});
}

} // namespace

// ---------------------------------------------------------------------------
// File names as bytes, and the folder of the socket

TEST(FileNameBytes, EveryByteSurvivesTheTripThroughText)
{
    const QByteArray cases[] = {
        "plain.cnc", "Fr\xC3\xA4s teil.cnc", "\xE4.cnc", "\xFF\xFE", "cut \xC3",
        "\xED\xA0\x80 surrogate", "\xF0\x9F\x98\x80 four bytes", "\xC0\xAF overlong", "\xF4\x90\x80\x80",
    };
    for (const QByteArray& bytes : cases)
        EXPECT_EQ(tarvelo::fileNameBytes(tarvelo::fileNameText(bytes)), bytes) << bytes.toHex().toStdString();
    // Valid UTF-8 is plain text as before.
    EXPECT_EQ(tarvelo::fileNameText("Fr\xC3\xA4s.cnc"), QString::fromUtf8("Fräs.cnc"));
    EXPECT_EQ(tarvelo::fileNameBytes(QString::fromUtf8("Fräs.cnc")), QByteArray("Fr\xC3\xA4s.cnc"));
}

class PrivateFolderTest : public ::testing::Test {
protected:
    QString folder(const char* name, mode_t mode)
    {
        const QString path = m_base.filePath(name);
        EXPECT_EQ(::mkdir(QFile::encodeName(path).constData(), 0700), 0) << name;
        EXPECT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0) << name;
        return path;
    }
    static int modeOf(const QString& path)
    {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
    }
    QTemporaryDir m_base;
};

TEST_F(PrivateFolderTest, OnlyAFolderOfOurOwnWithoutAccessForOthers)
{
    const QString runtime = folder("runtime", 0700);
    const QString fallback = m_base.filePath("cache/tarvelo");
    EXPECT_EQ(tarvelo::privateInstanceFolder(runtime, fallback), runtime);
    EXPECT_FALSE(QFileInfo::exists(fallback));

    // A runtime folder others may enter, a link or none at all: the fallback,
    // made private.
    const QString link = m_base.filePath("link");
    ASSERT_EQ(::symlink(QFile::encodeName(runtime).constData(), QFile::encodeName(link).constData()), 0);
    for (const QString& bad : {folder("open", 0755), link, QString()}) {
        EXPECT_EQ(tarvelo::privateInstanceFolder(bad, fallback), fallback) << bad.toStdString();
        EXPECT_EQ(modeOf(fallback), 0700);
    }
    // A fallback someone opened up, or a file in its place, is no private folder.
    EXPECT_EQ(tarvelo::privateInstanceFolder(QString(), folder("shared", 0777)), QString());
    QFile file(m_base.filePath("file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(tarvelo::privateInstanceFolder(link, file.fileName()), QString());

    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a folder to another user";
    const QString foreign = folder("foreign", 0700);
    ASSERT_EQ(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
    EXPECT_EQ(tarvelo::privateInstanceFolder(foreign, QString()), QString());
    EXPECT_EQ(tarvelo::privateInstanceFolder(QString(), foreign), QString());
}

TEST_F(PrivateFolderTest, WithoutAPrivateFolderNoHandOverAndNoListening)
{
    // XDG_RUNTIME_DIR open to everyone, and the cache's "tarvelo" taken by a file.
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    const bool hadRuntime = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    const bool hadCache = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder("open", 0777)));
    const QString cache = folder("cache", 0700);
    QFile squatter(cache + "/tarvelo");
    ASSERT_TRUE(squatter.open(QIODevice::WriteOnly));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));

    MainInstance instance(uniqueServerName());
    const QString socketPath = instance.socketPath();
    const bool handedOver = instance.handOverToRunningInstance("a.cnc", 300);
    const bool listening = instance.listen();

    hadRuntime ? qputenv("XDG_RUNTIME_DIR", oldRuntime) : qunsetenv("XDG_RUNTIME_DIR");
    hadCache ? qputenv("XDG_CACHE_HOME", oldCache) : qunsetenv("XDG_CACHE_HOME");
    EXPECT_TRUE(socketPath.isEmpty()) << socketPath.toStdString();
    EXPECT_FALSE(handedOver);
    EXPECT_FALSE(listening);
    EXPECT_TRUE(QDir(m_base.filePath("open")).isEmpty());
}

TEST_F(MainInstanceProcesses, FileNamesThatAreNoUtf8ArriveByteForByte)
{
    const QString name = uniqueServerName();
    ASSERT_TRUE(startListener(name));
    // QProcess would turn the byte into text; the shell passes it as it is.
    QProcess sender;
    sender.setProcessChannelMode(QProcess::ForwardedChannels);
    sender.start(QStringLiteral("/bin/sh"),
                 {"-c", "exec \"$0\" send \"$1\" \"$(printf '/tmp/\\344 Teil.cnc')\"",
                  QStringLiteral(TARVELO_INSTANCE_PROBE), name});
    ASSERT_TRUE(sender.waitForFinished(kWaitMs));
    EXPECT_EQ(sender.exitCode(), 0);
    quitListener(name);
    QFile file(m_outFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("/tmp/\xE4 Teil.cnc\nquit\n"));
}
