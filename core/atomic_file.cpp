#include "core/atomic_file.h"

#include "core/file_error.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvelo {

namespace {

// A POSIX descriptor that is closed on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now and reports the close error (NFS reports write errors here).
    int closeNow()
    {
        const int result = ::close(fd_);
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// ": reason" for a known cause; nothing where the system's answer has no
// German text of ours, rather than a wrong or an English one.
std::string becauseOf(const std::string& reason)
{
    return reason.empty() ? std::string() : ": " + reason;
}

[[noreturn]] void throwReadError(const std::string& path, int errnoValue)
{
    throw FileError(path, "Die Datei " + quotedFileName(path) + " konnte nicht gelesen werden" +
                              becauseOf(fileErrorReason(errnoValue)) +
                              ". Bitte Dateinamen und Zugriffsrechte pr\xC3\xBC" "fen.");
}

[[noreturn]] void throwWriteError(const std::string& path, const std::string& reason)
{
    throw FileError(path, "Die Datei " + quotedFileName(path) + " konnte nicht gespeichert werden" +
                              becauseOf(reason) +
                              ". Eine bereits vorhandene Datei bleibt unver\xC3\xA4ndert. "
                              "Bitte einen anderen Speicherort w\xC3\xA4hlen.");
}

std::string folderOf(const std::string& path);
std::string resolveLinks(const std::string& path);

bool isFolder(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

[[noreturn]] void throwWriteError(const std::string& path, int errnoValue)
{
    // "Not found" while writing names the folder only when the folder really is
    // missing; a folder that exists but takes no new file (/proc) says so.
    if (errnoValue == ENOENT)
        throwWriteError(path, isFolder(folderOf(resolveLinks(path)))
                                  ? "in diesem Ordner k\xC3\xB6nnen keine Dateien angelegt werden"
                                  : "der Ordner wurde nicht gefunden");
    throwWriteError(path, fileErrorReason(errnoValue));
}

std::string folderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Follows symbolic links to the file they finally name, so the rename replaces
// that file and the links stay links. A dangling link yields its missing target,
// which is then created.
std::string resolveLinks(const std::string& path)
{
    std::string current = path;
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        std::string target(static_cast<std::size_t>(PATH_MAX), '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0)
            return current;
        target.resize(static_cast<std::size_t>(length));
        current = (target.front() == '/') ? target : folderOf(current) + "/" + target;
    }
    return current; // a link loop: the open below reports ELOOP
}

// The permission bits a new file gets: 0666 less the process's umask. The umask
// is read from /proc because umask() can only be read by changing it, which would
// race with any other thread creating files.
mode_t newFileMode()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("Umask:", 0) == 0)
            return static_cast<mode_t>(0666 & ~std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    return 0644;
}

bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Flushes the folder entry of the rename. A failure here cannot undo the rename,
// and the new file is already complete, so it is not reported.
void syncFolder(const std::string& folder)
{
    Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0)
        ::fsync(dir.get());
}

// The temporaries of a save are named ".tarvelo-tmp-" and six characters of
// mkostemp's alphabet: a name no user picks for a file of their own, and short,
// so that a target whose name is near the length limit still gets one.
constexpr std::string_view kTemporaryPrefix = ".tarvelo-tmp-";
constexpr std::size_t kTemporaryRandom = 6;

// A temporary younger than this may belong to a save that has created it and
// not yet locked it; it is left alone even when it can be locked.
constexpr time_t kStaleAfterSeconds = 10 * 60;

bool isOurTemporary(std::string_view entry)
{
    if (entry.size() != kTemporaryPrefix.size() + kTemporaryRandom ||
        entry.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix)
        return false;
    for (const char c : entry.substr(kTemporaryPrefix.size())) {
        const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alphanumeric)
            return false;
    }
    return true;
}

// A save that was killed half-way leaves its temporary behind. Every save holds
// an flock on its temporary from right after creating it until the rename, so
// one that is old and that we can lock belongs to no running save and is
// removed. Only plain files of our own are touched, and nothing that goes wrong
// here stops the save.
void removeStaleTemporaries(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!isOurTemporary(entry->d_name))
            continue;
        const std::string candidate = folder + "/" + entry->d_name;
        Descriptor file(::open(candidate.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat opened {};
        if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
            opened.st_uid != ::geteuid() || now - opened.st_mtime < kStaleAfterSeconds ||
            ::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
            continue;
        // Still the same file under that name (not replaced since it was opened).
        struct stat named {};
        if (::lstat(candidate.c_str(), &named) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino)
            ::unlink(candidate.c_str());
    }
    ::closedir(dir);
}

} // namespace

std::string fileErrorReason(int errnoValue)
{
    // strerror() speaks German only with a German message catalogue installed,
    // so the causes a user can act on are worded here.
    switch (errnoValue) {
    case ENOENT:
        return "nicht gefunden";
    case EACCES:
    case EPERM:
        return "keine Berechtigung";
    case EROFS:
        return "der Datentr\xC3\xA4ger ist schreibgesch\xC3\xBCtzt";
    case EISDIR:
        return "sie ist ein Ordner";
    case ENOTDIR:
        return "ein Teil des Pfades ist kein Ordner";
    case ENAMETOOLONG:
        return "der Dateiname ist zu lang";
    case ELOOP:
        return "zu viele symbolische Verkn\xC3\xBCpfungen im Pfad";
    case ENOSPC:
        return "kein Platz mehr auf dem Datentr\xC3\xA4ger";
    case EDQUOT:
        return "das Speicherkontingent (Quota) ist ersch\xC3\xB6pft";
    case EFBIG:
        return "die Datei wird zu gro\xC3\x9F";
    case EIO:
        return "Ein-/Ausgabefehler des Datentr\xC3\xA4gers";
    case EXDEV:
        return "Datei und Ordner liegen auf verschiedenen Datentr\xC3\xA4gern";
    case EBUSY:
    case ETXTBSY:
        return "die Datei wird gerade benutzt";
    default:
        return {};
    }
}

std::string quotedFileName(const std::string& path)
{
    return "\xE2\x80\x9E" + path + "\xE2\x80\x9C";
}

std::string readWholeFile(const std::string& path) { return readWholeFile(path, kMaxReadBytes); }

std::string readWholeFile(const std::string& path, std::size_t maxBytes)
{
    // O_NONBLOCK so that naming a pipe does not hang the program in open();
    // only plain files are read at all.
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (file.get() < 0)
        throwReadError(path, errno);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        throwReadError(path, errno);
    if (S_ISDIR(info.st_mode))
        throwReadError(path, EISDIR);
    if (!S_ISREG(info.st_mode))
        throw FileError(path, "Die Datei " + quotedFileName(path) +
                                  " konnte nicht gelesen werden: sie ist keine gew\xC3\xB6hnliche Datei "
                                  "(ein Ger\xC3\xA4t oder eine Pipe). Bitte eine Programm- oder "
                                  "Einstellungsdatei w\xC3\xA4hlen.");
    const auto tooLarge = [&path, maxBytes] {
        return FileError(path, "Die Datei " + quotedFileName(path) + " ist mit mehr als " +
                                   std::to_string(maxBytes / (1024 * 1024)) +
                                   " MiB zu gro\xC3\x9F f\xC3\xBCr ein Programm oder eine "
                                   "Einstellungsdatei. Bitte die richtige Datei w\xC3\xA4hlen.");
    };
    if (static_cast<unsigned long long>(info.st_size) > maxBytes)
        throw tooLarge();

    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            throwReadError(path, errno);
        }
        if (got == 0)
            return bytes;
        bytes.append(buffer, static_cast<std::size_t>(got));
        if (bytes.size() > maxBytes) // the file grew while it was read
            throw tooLarge();
    }
}

void writeFileAtomically(const std::string& path, std::string_view bytes)
{
    const std::string target = resolveLinks(path);
    struct stat old {};
    const bool existed = ::stat(target.c_str(), &old) == 0;
    if (existed && S_ISDIR(old.st_mode))
        throwWriteError(path, EISDIR);
    // A rename would put a plain file in the place of a device, a pipe or a socket.
    if (existed && !S_ISREG(old.st_mode))
        throwWriteError(path, "sie ist keine gew\xC3\xB6hnliche Datei (ein Ger\xC3\xA4t, eine Pipe "
                              "oder ein Socket)");
    // The rename below needs only the folder's permission; a file the user has
    // write-protected must be refused as a plain overwrite would be.
    if (existed && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        throwWriteError(path, errno);

    const std::string folder = folderOf(target);
    removeStaleTemporaries(folder);
    std::string temporary = folder + "/" + std::string(kTemporaryPrefix) + "XXXXXX";
    // mkostemp creates with O_CREAT|O_EXCL. The lock follows at once and marks the
    // temporary as in use until the rename; a second descriptor of the same open
    // file keeps the lock past the close that reports write errors. The clean-up
    // above never takes a temporary this young, lock or not.
    Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0)
        throwWriteError(path, errno);
    ::flock(file.get(), LOCK_EX);
    Descriptor lockHolder(::dup(file.get()));

    // From here on every failure removes the temporary file before reporting.
    auto fail = [&](int errnoValue) {
        ::unlink(temporary.c_str());
        throwWriteError(path, errnoValue);
    };
    if (existed && (old.st_uid != ::geteuid() || old.st_gid != ::getegid())) {
        // Keep the owner where we may (root, or a group we belong to); otherwise
        // the file simply becomes ours, as any new file would.
        [[maybe_unused]] const int ignored = ::fchown(file.get(), old.st_uid, old.st_gid);
    }
    // After the chown, which may clear set-id bits.
    const mode_t mode = existed ? (old.st_mode & 07777) : newFileMode();
    if (::fchmod(file.get(), mode) != 0)
        fail(errno);
    if (!writeAll(file.get(), bytes))
        fail(errno);
    if (::fsync(file.get()) != 0)
        fail(errno);
    if (file.closeNow() != 0)
        fail(errno);
    if (::rename(temporary.c_str(), target.c_str()) != 0)
        fail(errno);
    syncFolder(folder);
}

} // namespace tarvelo
