/*
 * Tests how a port is chosen and opened. A choice text is parsed into a kind and a device and
 * printed back in canonical form. Refused texts and ppdev open errors must give German messages
 * that name the input and a remedy. A raw I/O base is taken only when a /proc/ioports listing
 * shows a parallel port starting exactly there. `openPort` is expected to fall back to the
 * simulator with a warning whenever the chosen port cannot be opened. The fixture gives each test
 * its own temporary folder, settings and virtual clock.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/ini_file.h"
#include "core/machine_settings.h"
#include "machine/clock.h"
#include "machine/io_port.h"
#include "machine/port_factory.h"
#include "machine/ppdev_port.h"
#include "machine/simulated_machine.h"
#include "temp_folder.h"

namespace tarvelo {
namespace {

// Substring check used to look for required phrases in messages, so the tests do not depend on the
// exact wording around them.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(PortChoiceTest, AcceptedForms)
{
    struct Case { const char* text; PortChoice expected; const char* canonical; };
    const Case cases[] = {
        {"sim", {PortKind::Simulated, ""}, "sim"},
        {"  sim ", {PortKind::Simulated, ""}, "sim"},
        {"ppdev", {PortKind::Ppdev, "/dev/parport0"}, "ppdev:/dev/parport0"},
        {"ppdev:/dev/parport1", {PortKind::Ppdev, "/dev/parport1"}, "ppdev:/dev/parport1"},
        {"io", {PortKind::IoPorts, ""}, "io"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Bare "ppdev" gets the device /dev/parport0, and surrounding spaces around "sim" are
        // dropped before matching.
        const PortChoice choice = parsePortChoice(c.text);
        EXPECT_EQ(choice, c.expected);
        EXPECT_EQ(portChoiceText(choice), c.canonical);
        // Parsing the canonical text must give the same choice again, e.g. "ppdev" →
        // "ppdev:/dev/parport0" → the same kind and device.
        EXPECT_EQ(parsePortChoice(portChoiceText(choice)), choice);
    }
}

TEST(PortChoiceTest, RefusedFormsSayWhatIsAllowed)
{
    // Covers an empty text, a colon with no device, an unknown kind, a longer word that starts
    // like "sim", a space in place of the colon, and an upper-case "IO", so matching is exact and
    // case-sensitive.
    for (const char* text : {"", "ppdev:", "usb", "simulator", "ppdev /dev/parport0", "IO"}) {
        SCOPED_TRACE(text);
        try {
            parsePortChoice(text);
            ADD_FAILURE() << "accepted";
        } catch (const PortError& e) {
            const std::string message = e.what();
            // The message quotes the refused text between „ and “ and names the allowed
            // ppdev:GERÄT form.
            EXPECT_TRUE(contains(message, "„" + std::string(text) + "“")) << message;
            EXPECT_TRUE(contains(message, "ppdev:GERÄT")) << message;
        }
    }
}

TEST(PpdevMessageTest, EachOpenFailureSaysWhatToDo)
{
    struct Case { int error; const char* part; };
    const Case cases[] = {
        {EACCES, "usermod -aG lp"}, {EPERM, "Gruppe „lp“"}, {ENOENT, "ppdev"},
        {ENOENT, "parport_pc"}, {ENXIO, "modprobe -a parport_pc ppdev"}, {EBUSY, "anderes Programm"},
        {EIO, std::strerror(EIO)},
    };
    for (const Case& c : cases) {
        // Every error number must produce a message that contains the device path together with
        // its own hint.
        const std::string message = ppdevOpenFailure("/dev/parport3", c.error);
        EXPECT_TRUE(contains(message, "/dev/parport3")) << message;
        EXPECT_TRUE(contains(message, c.part)) << message;
    }
}

// /proc/ioports as root sees it: a port on the board and one on a PCI card.
constexpr const char* kIoports = "0000-0cf7 : PCI Bus 0000:00\n"
                                 "  0378-037a : parport0\n"
                                 "  03f8-03ff : serial\n"
                                 "0d00-ffff : PCI Bus 0000:00\n"
                                 "  d000-d0ff : PCI Bus 0000:03\n"
                                 "    d010-d012 : parport1\n";
// ... and as anyone else: every range 0000-0000.
constexpr const char* kHiddenIoports = "0000-0000 : PCI Bus 0000:00\n  0000-0000 : parport0\n";

TEST(IoPortTest, ABaseIsTakenOnlyWhereTheKernelListsAParallelPort)
{
    EXPECT_TRUE(listedAsParallelPort(kIoports, 0x378));
    EXPECT_TRUE(listedAsParallelPort(kIoports, 0xd010)); // a PCI card above 0x400
    EXPECT_FALSE(listedAsParallelPort(kIoports, 0x3f8)); // the serial port
    // 0x377 lies one below the listed range, so the three registers would reach into it without
    // matching its start.
    EXPECT_FALSE(listedAsParallelPort(kIoports, 0x377)); // straddles the start
    EXPECT_FALSE(listedAsParallelPort(kIoports, 0x379)); // its control register lies beyond
    EXPECT_FALSE(listedAsParallelPort(kIoports, 0x278));
    EXPECT_TRUE(showsAddresses(kIoports));
    // When every range reads 0000-0000, no base can be confirmed, so even 0x378 is refused.
    EXPECT_FALSE(showsAddresses(kHiddenIoports));
    EXPECT_FALSE(listedAsParallelPort(kHiddenIoports, 0x378));
}

TEST(IoPortTest, AnUnlistedBaseIsRefusedBeforeAnyAccessIsAsked)
{
#if defined(__x86_64__) || defined(__i386__)
    struct Case {
        const char* address;
        const char* ioports;
        const char* says;
    };
    // 632 is 0x278, which is not listed. 1016 is the serial range, and the message shows it in
    // decimal and hex. 888 with the hidden listing must ask for CAP_SYS_RAWIO.
    for (const Case& c : {Case{"632", kIoports, "keinen Parallelport (/proc/ioports)"},
                          Case{"1016", kIoports, "1016 (0x3F8)"},
                          Case{"888", kHiddenIoports, "CAP_SYS_RAWIO"}}) {
        MachineSettings settings;
        settings.setText(Setting::PortAdresse, c.address);
        try {
            // The lambda supplies the listing in place of the kernel file, so the refusal happens
            // before any port access.
            IoPort port(settings, [&] { return std::string(c.ioports); });
            ADD_FAILURE() << c.address << " taken";
        } catch (const PortError& e) {
            EXPECT_TRUE(contains(e.what(), c.says)) << e.what();
            EXPECT_TRUE(contains(e.what(), c.address)) << e.what();
        }
    }
#else
    GTEST_SKIP() << "raw I/O ports exist only on x86";
#endif
}

class PortFactoryTest : public ::testing::Test {
protected:

    OpenedPort open(const std::string& choice)
    {
        return openPort(choice, settings, clock, SimulatorParameters{});
    }

    test::TempFolder folder{"tarvelo-port"};
    // Declared after `folder` so that it binds to a path that is already initialised; member order
    // matters here.
    const std::filesystem::path& dir = folder.path();
    MachineSettings settings;
    VirtualClock clock;
};

TEST_F(PortFactoryTest, ChoiceComesFromCommandLineThenFileThenDefault)
{
    const std::string path = (dir / "tarvelo.ini").string();
    // The file does not exist yet, so the default "sim" is used.
    EXPECT_EQ(portChoiceText(IniFile(path), std::nullopt), "sim");
    std::ofstream(path) << "[Portadresse]\nLPT=888\n[maschine]\nanschluss = ppdev:/dev/parport1\n";
    EXPECT_EQ(portChoiceText(IniFile(path), std::nullopt), "ppdev:/dev/parport1");
    // A command-line value overrides the file's `anschluss` entry.
    EXPECT_EQ(portChoiceText(IniFile(path), std::string("io")), "io");
}

TEST_F(PortFactoryTest, SimulatorOpensWithoutWarning)
{
    OpenedPort opened = open("sim");
    ASSERT_NE(opened.port, nullptr);
    EXPECT_TRUE(opened.port->isSimulated());
    EXPECT_EQ(opened.port->describe(), "Simulierte Maschine");
    EXPECT_TRUE(opened.warning.empty());
}

TEST_F(PortFactoryTest, UnopenablePpdevFallsBackToTheSimulatorWithAWarning)
{
    const std::string regular = (dir / "kein-port").string();
    std::ofstream(regular) << "x";
    // A missing path and a regular file both fail as ppdev devices.
    for (const std::string& device : {(dir / "fehlt").string(), regular}) {
        SCOPED_TRACE(device);
        OpenedPort opened = open("ppdev:" + device);
        ASSERT_NE(opened.port, nullptr);
        EXPECT_TRUE(opened.port->isSimulated());
        EXPECT_TRUE(contains(opened.warning, device)) << opened.warning;
        EXPECT_TRUE(contains(opened.warning, "simulierten Maschine")) << opened.warning;
        // The fallback is a working machine.
        opened.port->write(888, 0);
        // Status register 889 answers after a write to data register 888, so the fallback serves
        // that register pair.
        EXPECT_EQ(opened.port->read(889), 120);
    }
    std::ifstream in(regular);
    std::string content;
    in >> content;
    // The regular file still holds "x", which shows that the failed open did not write to it.
    EXPECT_EQ(content, "x"); // the file was not written to
}

TEST_F(PortFactoryTest, UnknownChoiceFallsBackToTheSimulatorWithAWarning)
{
    // An unparsable choice gives a warning and a simulator instead of the PortError that
    // `parsePortChoice` throws.
    OpenedPort opened = open("lpt1");
    ASSERT_NE(opened.port, nullptr);
    EXPECT_TRUE(opened.port->isSimulated());
    EXPECT_TRUE(contains(opened.warning, "„lpt1“")) << opened.warning;
    EXPECT_TRUE(contains(opened.warning, "simulierten Maschine")) << opened.warning;
}

} // namespace
} // namespace tarvelo
