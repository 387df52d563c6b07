/*
 * Tests the conversion of script files between bytes and UTF-8 lines, and the checks and German
 * FileError messages around reading and saving them. decodeScript picks the encoding from a
 * byte-order mark, or Windows-1252 without one, and splits on any line end. encodeScript writes CR
 * LF line ends and reports the encoding it actually used. readScriptFile and writeScriptFile add
 * file-type, size, line-limit and permission checks, and saving goes through writeFileAtomically's
 * temporary file. The on-disk fixture works in a fresh TempFolder and checks after each failure
 * that the old file is intact and no temporary remains. Process-wide settings changed by a test
 * are put back before its checks run.
 */
#include <gtest/gtest.h>

#include "core/atomic_file.h"
#include "core/file_error.h"
#include "core/script_file.h"
#include "temp_folder.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace tarvelo {
namespace {

namespace fs = std::filesystem;

// The byte-order mark comes first, then each UTF-16 code unit split into high and low bytes in the
// chosen order. A character beyond the BMP is already two code units in a u16 literal, so it comes
// out as a surrogate pair.
std::string utf16(std::u16string_view text, bool little)
{
    std::string bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (char16_t c : text) {
        const char hi = static_cast<char>(c >> 8), lo = static_cast<char>(c & 0xFF);
        bytes += little ? lo : hi;
        bytes += little ? hi : lo;
    }
    return bytes;
}

using Lines = std::vector<std::string>;

struct RoundTrip {
    const char* name;
    std::string bytes;
    Lines lines;
    TextEncoding encoding;
    std::string written; // what saving the loaded lines gives
};

TEST(ScriptFile, DecodesAndWritesBackEveryEncodingAndLineEnd)
{
    const std::string bom = "\xEF\xBB\xBF";
    // Cases show that LF, lone CR and CR LF all end a line, and that a missing final line end is
    // added on writing. An empty file has no lines, while a lone CR LF is one empty line. The five
    // bytes Windows-1252 leaves undefined become control characters of the same value, so they
    // write back as the same bytes.
    const RoundTrip cases[] = {
        {"empty file", "", {}, TextEncoding::Windows1252, ""},
        {"one line", "N000 G91\r\n", {"N000 G91"}, TextEncoding::Windows1252, "N000 G91\r\n"},
        {"no final line end", "N000 G91\r\nN001 M03", {"N000 G91", "N001 M03"},
         TextEncoding::Windows1252, "N000 G91\r\nN001 M03\r\n"},
        {"LF, CR and CR LF mixed", "a\nb\rc\r\nd\n", {"a", "b", "c", "d"},
         TextEncoding::Windows1252, "a\r\nb\r\nc\r\nd\r\n"},
        {"empty lines inside", "a\r\n\r\n\nb\r\n", {"a", "", "", "b"},
         TextEncoding::Windows1252, "a\r\n\r\n\r\nb\r\n"},
        {"a line end alone", "\r\n", {""}, TextEncoding::Windows1252, "\r\n"},
        {"CR before CR LF", "x\r\r\n", {"x", ""}, TextEncoding::Windows1252, "x\r\n\r\n"},
        {"Windows-1252 umlauts", "N001 REM \xC4\xD6\xDC\xDF \x80\r\n", {"N001 REM ÄÖÜß €"},
         TextEncoding::Windows1252, "N001 REM \xC4\xD6\xDC\xDF \x80\r\n"},
        {"bytes undefined in Windows-1252", "\x81\x8D\x8F\x90\x9D\r\n",
         {"\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"}, TextEncoding::Windows1252,
         "\x81\x8D\x8F\x90\x9D\r\n"},
        {"UTF-8 with mark", bom + "N000 G91\r\nN001 REM Ä€Ω\r\n", {"N000 G91", "N001 REM Ä€Ω"},
         TextEncoding::Utf8Bom, bom + "N000 G91\r\nN001 REM Ä€Ω\r\n"},
        {"UTF-8 mark alone", bom, {}, TextEncoding::Utf8Bom, bom},
        {"UTF-8 without final line end", bom + "a\nb", {"a", "b"}, TextEncoding::Utf8Bom,
         bom + "a\r\nb\r\n"},
        {"UTF-16 LE", utf16(u"N000 G91\r\nN001 REM Ä€😀\r\n", true), {"N000 G91", "N001 REM Ä€😀"},
         TextEncoding::Utf16LE, utf16(u"N000 G91\r\nN001 REM Ä€😀\r\n", true)},
        {"UTF-16 BE", utf16(u"N000 G91\r\nN001 REM Ä€😀\r\n", false), {"N000 G91", "N001 REM Ä€😀"},
         TextEncoding::Utf16BE, utf16(u"N000 G91\r\nN001 REM Ä€😀\r\n", false)},
        {"UTF-16 LE with LF and no final end", utf16(u"a\nb", true), {"a", "b"},
         TextEncoding::Utf16LE, utf16(u"a\r\nb\r\n", true)},
        {"UTF-16 BE mark alone", utf16(u"", false), {}, TextEncoding::Utf16BE, utf16(u"", false)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is decoded, then the decoded lines are encoded again in the decoded encoding.
        const ScriptText script = decodeScript(c.bytes);
        EXPECT_EQ(script.lines, c.lines);
        EXPECT_EQ(script.encoding, c.encoding);
        // used receives the encoding encodeScript actually wrote, which must equal the one
        // detected.
        TextEncoding used = TextEncoding::Windows1252;
        EXPECT_EQ(encodeScript(script.lines, script.encoding, &used), c.written);
        EXPECT_EQ(used, c.encoding);
    }
}

TEST(ScriptFile, AnyByteFileWithoutMarkSavesBackUnchanged)
{
    // The line holds every byte value except the two line-end characters.
    std::string bytes;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n')
            bytes += static_cast<char>(b);
    bytes += "\r\n";
    // A leading 0x00 keeps the file from starting with a byte-order mark.
    const ScriptText script = decodeScript(bytes);
    ASSERT_EQ(script.lines.size(), 1u);
    EXPECT_EQ(script.encoding, TextEncoding::Windows1252);
    // Windows-1252 decoding followed by encoding reproduces every byte unchanged.
    EXPECT_EQ(encodeScript(script.lines, TextEncoding::Windows1252), bytes);
}

TEST(ScriptFile, CharactersOutsideTheCodePageSwitchToUtf8InsteadOfBeingAltered)
{
    const Lines lines = {"N000 G91", "N001 REM Ωmega ≠ Ä"};
    TextEncoding used = TextEncoding::Windows1252;
    // Omega and not-equal have no Windows-1252 byte, so the whole file is written as UTF-8 with a
    // mark instead of having characters replaced.
    const std::string bytes = encodeScript(lines, TextEncoding::Windows1252, &used);
    EXPECT_EQ(used, TextEncoding::Utf8Bom);
    EXPECT_EQ(bytes, "\xEF\xBB\xBF" "N000 G91\r\nN001 REM Ωmega ≠ Ä\r\n");
    EXPECT_EQ(decodeScript(bytes).lines, lines);

    // Characters the code page has stay in it.
    EXPECT_EQ(encodeScript({"N001 REM Ä€"}, TextEncoding::Windows1252, &used),
              "N001 REM \xC4\x80\r\n");
    // Ä and € do exist in the code page, so the requested encoding is kept and each becomes one
    // byte.
    EXPECT_EQ(used, TextEncoding::Windows1252);
}

TEST(ScriptFile, RefusesLinesThatAreNotUtf8)
{
    // Lines must be valid UTF-8. A lone 0xFF byte or a cut-off sequence throws, whatever the
    // target encoding.
    EXPECT_THROW(encodeScript({"N001 REM \xFF"}, TextEncoding::Windows1252), FileError);
    EXPECT_THROW(encodeScript({"N001 REM \xC3"}, TextEncoding::Utf16LE), FileError);
}

TEST(ScriptFile, LineLimitIsOneThousand)
{
    // The limit is inclusive: 1000 lines pass and 1001 do not.
    EXPECT_TRUE(withinLineLimit(0));
    EXPECT_TRUE(withinLineLimit(1000));
    EXPECT_FALSE(withinLineLimit(1001));
    // The message must name the 1000-line limit and the numbering range N000 bis N999.
    EXPECT_NE(lineLimitMessage().find("h\xC3\xB6" "chstens 1000 Zeilen"), std::string::npos);
    EXPECT_NE(lineLimitMessage().find("N000 bis N999"), std::string::npos);
}

class ScriptFileOnDisk : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // put and get write and read files in binary mode, so CR LF bytes pass unchanged.
    static void put(const std::string& file, const std::string& bytes)
    {
        std::ofstream(file, std::ios::binary) << bytes;
    }
    static std::string get(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The names are sorted, so comparisons do not depend on directory order.
    std::vector<std::string> entries() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // Returns the FileError text, or records a failure if nothing was thrown. Other exception
    // types propagate.
    static std::string messageOf(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const FileError& e) {
            return e.what();
        }
        ADD_FAILURE() << "no FileError";
        return {};
    }
    // root ignores permission bits, so permission cases are skipped or limited when running as
    // root.
    static bool runningAsRoot() { return ::getuid() == 0; }

    test::TempFolder folder_{"tarvelo-script"};
    // dir_ is a reference into folder_ and must stay declared after it, since members are
    // initialised in order.
    const fs::path& dir_ = folder_.path();
};

TEST_F(ScriptFileOnDisk, SavedScriptLoadsBackWithItsEncoding)
{
    const std::string file = path("job.cnc");
    const Lines lines = {"N000 G91", "N001 G01  X10  Y2,5  Z0", "N002 REM Fräsen"};
    // writeScriptFile returns the encoding it wrote, here the requested UTF-16 BE.
    EXPECT_EQ(writeScriptFile(file, lines, TextEncoding::Utf16BE), TextEncoding::Utf16BE);
    const ScriptText back = readScriptFile(file);
    EXPECT_EQ(back.lines, lines);
    EXPECT_EQ(back.encoding, TextEncoding::Utf16BE);

    // ∑ is missing from Windows-1252, so the save switches to UTF-8 with a mark and returns that
    // encoding.
    EXPECT_EQ(writeScriptFile(file, {"N000 G91", "N001 REM ∑"}, TextEncoding::Windows1252),
              TextEncoding::Utf8Bom);
    EXPECT_EQ(readScriptFile(file).encoding, TextEncoding::Utf8Bom);
    // Only the target remains, so no temporary file was left behind.
    EXPECT_EQ(entries(), std::vector<std::string>{"job.cnc"});
}

TEST_F(ScriptFileOnDisk, SaveKeepsPermissionsAndSymbolicLinks)
{
    const std::string file = path("job.cnc");
    put(file, "old\r\n");
    ::chmod(file.c_str(), 0640);
    const std::string link = path("link.cnc");
    ASSERT_EQ(::symlink("job.cnc", link.c_str()), 0);

    // The save goes through the link. The target file receives the content, the link stays a link,
    // and mode 0640 survives.
    writeScriptFile(link, {"N000 G91"}, TextEncoding::Windows1252);

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(get(file), "N000 G91\r\n");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(), (std::vector<std::string>{"job.cnc", "link.cnc"}));
}

TEST_F(ScriptFileOnDisk, FailedSaveLeavesTheOldFileAndNoTemporaryFile)
{
    const std::string file = path("job.cnc");
    const std::string old = "N000 G91\r\nN001 M03\r\n";
    put(file, old);
    const Lines lines(500, "N001 G01  X10  Y2,5  Z0");

    // The write itself fails half-way: a file size limit makes write() return EFBIG.
    rlimit previous {};
    // The old limit is kept so it can be restored right after the failing save.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &previous), 0);
    // Exceeding RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignoring it lets
    // write() fail with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = previous;
    // 500 lines of 25 bytes each make 12500 bytes, far above the 64-byte soft limit, so the write
    // fails part-way.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string message =
        messageOf([&] { writeScriptFile(file, lines, TextEncoding::Windows1252); });
    ::setrlimit(RLIMIT_FSIZE, &previous);
    // The limit and handler are restored before any check, so later writes by gtest and other
    // tests are unaffected.
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_NE(message.find(file), std::string::npos) << message;
    EXPECT_NE(message.find("nicht gespeichert"), std::string::npos) << message;
    // The failure happened in the temporary, so the old content is still there and the temporary
    // is gone.
    EXPECT_EQ(get(file), old);
    EXPECT_EQ(entries(), std::vector<std::string>{"job.cnc"});
}

TEST_F(ScriptFileOnDisk, SaveRefusesAMissingFolderAFolderAndAReadOnlyFolder)
{
    const std::string missing = path("fehlt/job.cnc");
    // A missing parent folder is reported as such.
    EXPECT_NE(messageOf([&] { writeScriptFile(missing, {"N000 G91"}, TextEncoding::Windows1252); })
                  .find("Ordner wurde nicht gefunden"),
              std::string::npos);
    // A folder as target is refused, and nothing is written inside it.
    fs::create_directory(path("ordner.cnc"));
    EXPECT_NE(messageOf([&] {
                  writeScriptFile(path("ordner.cnc"), {"N000 G91"}, TextEncoding::Windows1252);
              }).find("ist ein Ordner"),
              std::string::npos);
    EXPECT_TRUE(fs::is_empty(path("ordner.cnc")));

    if (runningAsRoot())
        GTEST_SKIP() << "root writes into read-only folders";
    const std::string file = path("job.cnc");
    put(file, "alt\r\n");
    // Without write permission on the folder no temporary can be made. The refusal leaves the old
    // file and creates no entry.
    fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_NE(messageOf([&] { writeScriptFile(file, {"N000 G91"}, TextEncoding::Windows1252); })
                  .find("keine Berechtigung"),
              std::string::npos);
    // Full permissions are given back so the checks and TempFolder can clean up.
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_EQ(get(file), "alt\r\n");
    EXPECT_EQ(entries(), (std::vector<std::string>{"job.cnc", "ordner.cnc"}));

    // A write-protected file in a writable folder is refused too, not replaced.
    ::chmod(file.c_str(), 0444);
    // A write-protected file is refused even though the folder would allow replacing it.
    EXPECT_NE(messageOf([&] { writeScriptFile(file, {"N000 G91"}, TextEncoding::Windows1252); })
                  .find("keine Berechtigung"),
              std::string::npos);
    EXPECT_EQ(get(file), "alt\r\n");
    EXPECT_EQ(entries(), (std::vector<std::string>{"job.cnc", "ordner.cnc"}));
}

// The cause in a failed save is what really happened: /proc exists but takes
// no new file, a name beyond the system's limit is too long, and a cause
// without a German text of ours is left out rather than shown in English.
TEST_F(ScriptFileOnDisk, SaveReportsTheRealCauseOrNone)
{
    // /proc exists but takes no new file, so the cause given is that no files can be created
    // there, not that the folder is missing.
    const std::string proc = messageOf([] { writeScriptFile("/proc/teil.cnc", {"N000 G91"}, TextEncoding::Windows1252); });
    EXPECT_NE(proc.find("konnte nicht gespeichert werden: in diesem Ordner k\xC3\xB6nnen keine Dateien angelegt werden."),
              std::string::npos) << proc;
    EXPECT_EQ(proc.find("nicht gefunden"), std::string::npos) << proc;

    // A 304-character name exceeds the file system's name limit, which is reported as too long.
    const std::string longName = messageOf([&] {
        writeScriptFile(path(std::string(300, 'a') + ".cnc"), {"N000 G91"}, TextEncoding::Windows1252);
    });
    EXPECT_NE(longName.find(": der Dateiname ist zu lang."), std::string::npos) << longName;

    EXPECT_EQ(fileErrorReason(EROFS), "der Datentr\xC3\xA4ger ist schreibgesch\xC3\xBCtzt");
    // An errno without a German text gives an empty reason, so the message names no cause.
    EXPECT_EQ(fileErrorReason(EPROTO), "");
}

// A save goes to a plain file only: a FIFO, a socket or a device keeps its node.
TEST_F(ScriptFileOnDisk, SaveRefusesPipesSocketsAndDevices)
{
    ASSERT_EQ(::mkfifo(path("pipe.png").c_str(), 0600), 0);
    // Only regular files are saved. A FIFO is refused and stays a FIFO.
    const std::string fifoMessage = messageOf([&] { writeFileAtomically(path("pipe.png"), "data"); });
    EXPECT_NE(fifoMessage.find("keine gew\xC3\xB6hnliche Datei"), std::string::npos) << fifoMessage;
    EXPECT_TRUE(fs::is_fifo(path("pipe.png")));
    // Through a link, too: the link's target decides.
    ASSERT_EQ(::symlink("pipe.png", path("link.png").c_str()), 0);
    // Through a link the target's type decides, and no temporary is left next to either.
    EXPECT_THROW(writeFileAtomically(path("link.png"), "data"), FileError);
    EXPECT_TRUE(fs::is_fifo(path("pipe.png")));
    EXPECT_EQ(entries(), (std::vector<std::string>{"link.png", "pipe.png"}));

    // A socket the same.
    const std::string socketPath = path("sock.png");
    const int listening = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // sun_path has a fixed size, so the length is checked before strcpy.
    ASSERT_LT(socketPath.size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, socketPath.c_str());
    // Binding creates the socket node the save must refuse.
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    EXPECT_THROW(writeFileAtomically(socketPath, "data"), FileError);
    EXPECT_TRUE(fs::is_socket(socketPath));
    ::close(listening);

    // A device node: made here, never one in /dev, which a faulty save run
    // as root would replace.
    if (!runningAsRoot())
        return;
    const std::string device = path("null.png");
    // mknod for a character device needs root, which the return above ensures. The node is made in
    // the test folder.
    ASSERT_EQ(::mknod(device.c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
    EXPECT_THROW(writeFileAtomically(device, "data"), FileError);
    EXPECT_TRUE(fs::is_character_file(device));
}

// A save killed half-way leaves its temporary; a later save in that folder
// removes it once it is old. Never a user's file that merely looks similar,
// never the temporary of a save still running (locked), and never a young one
// (a save may have created it and not yet locked it).
TEST_F(ScriptFileOnDisk, SaveRemovesOnlyOldUnlockedTemporariesOfOurOwn)
{
    // age sets both the access and modification times to the given number of seconds ago.
    const auto age = [this](const char* name, int seconds) {
        const timespec times[2] = {{::time(nullptr) - seconds, 0}, {::time(nullptr) - seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path(name).c_str(), times, 0), 0);
    };
    // These names differ from the temporaries' form by prefix, length or an extension, and must
    // all survive.
    const std::vector<std::string> users = {".job.cnc.sicher", ".tarvelo.ini.backup", ".job.cnc.Ab12Cd",
                                            ".tarvelo-tmp-abc", ".tarvelo-tmp-Ab12Cd.cnc"};
    for (const std::string& name : users) {
        put(path(name), "user");
        age(name.c_str(), 3600);
    }
    // Old and unlocked, so the save removes this one.
    put(path(".tarvelo-tmp-Stale1"), "half");
    age(".tarvelo-tmp-Stale1", 3600);
    // Only three seconds old, so it is kept.
    put(path(".tarvelo-tmp-Young1"), "racing save, not yet locked");
    age(".tarvelo-tmp-Young1", 3);
    put(path(".tarvelo-tmp-Lockd1"), "running save");
    age(".tarvelo-tmp-Lockd1", 3600);
    // An exclusive flock held here marks this temporary as belonging to a running save.
    const int held = ::open(path(".tarvelo-tmp-Lockd1").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    // The save itself cleans up; the lock is released only after it.
    writeFileAtomically(path("job.cnc"), "N000 G91\r\n");
    ::close(held);

    // Everything but the stale temporary remains, plus the saved file.
    std::vector<std::string> expected = users;
    expected.insert(expected.end(), {".tarvelo-tmp-Lockd1", ".tarvelo-tmp-Young1", "job.cnc"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(get(path("job.cnc")), "N000 G91\r\n");
    EXPECT_EQ(entries(), expected);
}

// The temporary's name does not grow with the target's: a name at the limit of
// the file system saves, one beyond it is refused in German.
TEST_F(ScriptFileOnDisk, LongFileNamesSaveUpToTheLimit)
{
    // 251 characters plus ".cnc" make 255. The temporary's name does not depend on the target's,
    // so the save succeeds.
    const std::string longest = path(std::string(251, 'a') + ".cnc");
    writeScriptFile(longest, {"N000 G91"}, TextEncoding::Windows1252);
    EXPECT_EQ(get(longest), "N000 G91\r\n");

    // 256 characters are refused, leaving neither this file nor a temporary.
    const std::string tooLong = path(std::string(252, 'b') + ".cnc");
    const std::string message =
        messageOf([&] { writeScriptFile(tooLong, {"N000 G91"}, TextEncoding::Windows1252); });
    EXPECT_NE(message.find("der Dateiname ist zu lang"), std::string::npos) << message;
    EXPECT_EQ(entries(), std::vector<std::string>{std::string(251, 'a') + ".cnc"});
}

TEST_F(ScriptFileOnDisk, ReadRefusesWithTheFileNameAndTheReason)
{
    // Cases: an odd byte count after a UTF-16 mark, an unpaired high surrogate, an invalid byte, a
    // sequence cut off at the end, an encoded surrogate and an overlong form. Each message must
    // name the file and its encoding.
    const struct { const char* name; std::string bytes; const char* reason; } cases[] = {
        {"utf16-odd.cnc", std::string("\xFF\xFE" "N\0" "0", 5), "UTF-16 (Little Endian)"},
        {"utf16-surrogate.cnc", std::string("\xFE\xFF\xD8\x00\x00" "A", 6), "UTF-16 (Big Endian)"},
        {"utf8-bad.cnc", "\xEF\xBB\xBF" "N000 G91\r\nN001 REM \xFF\r\n", "UTF-8"},
        {"utf8-cut.cnc", "\xEF\xBB\xBF" "N001 REM \xC3", "UTF-8"},
        {"utf8-surrogate.cnc", "\xEF\xBB\xBF" "N001 REM \xED\xA0\x80\r\n", "UTF-8"},
        {"utf8-overlong.cnc", "\xEF\xBB\xBF" "N001 REM \xC0\xAF\r\n", "UTF-8"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(path(c.name), c.bytes);
        const std::string message = messageOf([&] { readScriptFile(path(c.name)); });
        EXPECT_NE(message.find(path(c.name)), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
    }
    // Missing, a folder, and unreadable without root each have their own German cause.
    EXPECT_NE(messageOf([&] { readScriptFile(path("fehlt.cnc")); }).find("nicht gefunden"),
              std::string::npos);
    EXPECT_NE(messageOf([&] { readScriptFile(dir_.string()); }).find("ist ein Ordner"),
              std::string::npos);
    if (!runningAsRoot()) {
        put(path("geheim.cnc"), "N000 G91\r\n");
        ::chmod(path("geheim.cnc").c_str(), 0);
        EXPECT_NE(messageOf([&] { readScriptFile(path("geheim.cnc")); }).find("keine Berechtigung"),
                  std::string::npos);
    }
}

// A device, a pipe without a writer or a huge file named by mistake must be
// refused at once: neither hang the start nor fill the memory.
TEST_F(ScriptFileOnDisk, ReadRefusesDevicesPipesAndHugeFiles)
{
    // /dev/zero never ends, so it must be refused by type before anything is read.
    EXPECT_NE(messageOf([&] { readScriptFile("/dev/zero"); }).find("keine gew\xC3\xB6hnliche Datei"),
              std::string::npos);
    ASSERT_EQ(::mkfifo(path("pipe.cnc").c_str(), 0600), 0);
    EXPECT_NE(messageOf([&] { readScriptFile(path("pipe.cnc")); }).find("keine gew\xC3\xB6hnliche Datei"),
              std::string::npos);

    {
        // The file is kMaxReadBytes + 1 bytes long, one byte over the read limit.
        std::ofstream big(path("gross.cnc"), std::ios::binary);
        big.seekp(static_cast<std::streamoff>(kMaxReadBytes)); // sparse: costs no disk space
        big.put('\n');
    }
    // Too large is reported with the file's name.
    const std::string message = messageOf([&] { readScriptFile(path("gross.cnc")); });
    EXPECT_NE(message.find("zu gro\xC3\x9F"), std::string::npos) << message;
    EXPECT_NE(message.find(path("gross.cnc")), std::string::npos) << message;
}

TEST_F(ScriptFileOnDisk, ReadAcceptsAThousandLinesAndRefusesMore)
{
    // Exactly 1000 lines load.
    std::string bytes;
    for (int i = 0; i < 1000; ++i)
        bytes += "N000 G91\r\n";
    put(path("voll.cnc"), bytes);
    EXPECT_EQ(readScriptFile(path("voll.cnc")).lines.size(), 1000u);

    // One more line, even without a final line end, makes 1001. The message gives that count and
    // the full limit text.
    put(path("zu-lang.cnc"), bytes + "N1000 M05");
    const std::string message = messageOf([&] { readScriptFile(path("zu-lang.cnc")); });
    EXPECT_NE(message.find(path("zu-lang.cnc")), std::string::npos) << message;
    EXPECT_NE(message.find("1001 Zeilen"), std::string::npos) << message;
    EXPECT_NE(message.find(lineLimitMessage()), std::string::npos) << message;
}

} // namespace
} // namespace tarvelo
