#pragma once
// One Tarvelo per user: a second start hands its command line to the running
// instance over a per-user local socket and ends before it shows a window.

#include <QDeadlineTimer>
#include <QDir>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace tarvelo {

// Parameters without the program name, each followed by one blank; after each
// one is appended, if the joined text in upper case contains ".EXE", the
// joined text becomes empty again.
QString joinParameters(const QStringList& parameters);

// The file name the running instance takes from a handed-over text: its first
// 260 characters at most, with blanks and control characters removed at both ends.
QString handOverFileName(const QString& text);

// The joined text as the running instance must read it: that instance has its
// own working folder, so a relative file name is made absolute against
// workingFolder, the folder of this start. Empty and absolute texts stay.
QString handOverText(const QString& joinedText, const QDir& workingFolder);

// File names on Linux are bytes, not text. These carry every byte through a
// QString: valid UTF-8 is decoded as usual, any other byte becomes one of the
// lone surrogates U+DC80..U+DCFF and turns back into that byte.
QString fileNameText(const QByteArray& bytes);
QByteArray fileNameBytes(const QString& text);
// The command line as given (argv[0] first), each argument through fileNameText.
QStringList commandLineArguments(int argc, char** argv);

// The folder for the socket and its start lock. Only a folder of the user's own
// will do: another local user must not be able to put a socket or a lock of his
// in our place and so keep us from finding the running Tarvelo. Takes
// runtimeFolder (XDG_RUNTIME_DIR) if it is a real folder owned by this user with
// no access for others; otherwise fallbackFolder, created with mode 0700 if
// missing and checked the same way. Empty when neither will do.
QString privateInstanceFolder(const QString& runtimeFolder, const QString& fallbackFolder);

class MainInstance : public QObject {
    Q_OBJECT
public:
    // What the running instance reads from one peer at most; a peer that
    // announces more is dropped.
    static constexpr quint32 maxMessageBytes = 64 * 1024;
    static constexpr int maxFileNameLength = 260;

    // A name without a slash lives in the user's private instance folder (see
    // privateInstanceFolder); a name with a slash is the socket's full path.
    // Without a private folder the socket path is empty: no hand-over is tried
    // and listen() fails.
    explicit MainInstance(QString serverName = defaultServerName(), QObject* parent = nullptr);
    ~MainInstance() override;

    static QString defaultServerName(); // per user

    // Where the socket and its start lock live.
    QString socketPath() const;
    QString lockPath() const;

    // Second start: if another instance is listening, hand it joinedText and
    // wait until it has handled it (it replies after loading). True when an
    // instance took it: the caller ends at once without showing a window.
    // When false, the start lock stays held until listen(), so that two
    // programs started together cannot both become the first. timeoutMs bounds
    // the whole hand-over; once the instance has taken the text, the wait for
    // the end of its loading is bounded by loadWaitMs as well (negative: no
    // bound of its own).
    bool handOverToRunningInstance(const QString& joinedText, int timeoutMs = 5000, int loadWaitMs = -1);

    // First start: listen for later starts.
    bool listen();

    bool isListening() const;

signals:
    // Emitted in the first instance for each hand-over, with the text trimmed
    // of leading/trailing blanks and control characters, at most 260
    // characters; an empty text means "only bring the window to the front".
    // Connected directly, the receiver has loaded the file when the emit
    // returns; only then the reply goes back.
    void handOverReceived(const QString& fileName);

private:
    enum class Answer { Taken, NoInstance, NoAnswer };

    Answer sendToRunningInstance(const QString& joinedText, QDeadlineTimer deadline, int loadWaitMs) const;
    bool someoneAcceptsConnections() const;
    void lockForStart(int timeoutMs);
    void releaseStartLock();
    void acceptConnections();
    void readHandOver(QLocalSocket* socket, bool& handled);

    QString m_socketPath;
    QLocalServer* m_server = nullptr;
    std::unique_ptr<QLockFile> m_startLock;
    bool m_runningInstanceGone = false;
};

} // namespace tarvelo
