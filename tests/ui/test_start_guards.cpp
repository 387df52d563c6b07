// The start's safeguards: no real port without single-instance protection unless
// the user agrees, and no exception that ends the program.
#include "core/expansion.h"
#include "scripted_prompter.h"
#include "ui/platform/GuardedApplication.h"
#include "ui/platform/InstanceGuard.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace tarvelo {
namespace {

using testing::ScriptedPrompter;
using PortChoice = std::optional<std::string>;
using GoOn = std::optional<PortChoice>;

// portAfterInstanceCheck gets whether the instance guard holds, the chosen port and a prompter.
// The outer optional says whether the start goes on, the inner one which port it uses. With true,
// the port comes back unchanged and no question is asked.
TEST(InstanceGuard, ARealPortOnlyWithAReachableInstanceOrTheUsersWord)
{
    ScriptedPrompter quiet;
    const PortChoice ppdev("ppdev:/dev/parport0");
    EXPECT_EQ(portAfterInstanceCheck(true, ppdev, quiet), GoOn(ppdev));
    // An empty port choice also passes through as an empty inner optional, still without a
    // message.
    EXPECT_EQ(portAfterInstanceCheck(true, std::nullopt, quiet), GoOn(PortChoice()));
    EXPECT_TRUE(quiet.messages.empty());

    ScriptedPrompter yes;
    yes.queue(PromptAnswer::Yes);
    // With false, the user is asked once with Yes and No. Yes keeps the start going but swaps the
    // real port for "sim".
    EXPECT_EQ(portAfterInstanceCheck(false, ppdev, yes), GoOn(PortChoice("sim")));
    ASSERT_EQ(yes.messages.size(), 1u);
    EXPECT_EQ(yes.messages[0].caption, "Tarvelo");
    EXPECT_EQ(yes.messages[0].buttons, PromptButtons::YesNo);
    EXPECT_NE(yes.messages[0].text.find("Ohne Maschine starten"), std::string::npos);

    ScriptedPrompter no;
    no.queue(PromptAnswer::No);
    // No leaves the outer optional empty, so the start stops.
    EXPECT_FALSE(portAfterInstanceCheck(false, std::nullopt, no).has_value());
}

TEST(GuardedApplication, EscapedExceptionsBecomeMessages)
{
    std::vector<std::string> reports;
    const auto report = [&reports](const std::string& text) { reports.push_back(text); };

    // deliverGuarded passes on the callable's result and reports nothing when nothing escapes.
    EXPECT_TRUE(deliverGuarded([] { return true; }, report));
    EXPECT_TRUE(reports.empty());

    // Three thrown values (bad_alloc, a standard exception, and a plain int) each give false and
    // exactly one report.
    EXPECT_FALSE(deliverGuarded([]() -> bool { throw std::bad_alloc(); }, report));
    EXPECT_FALSE(deliverGuarded([]() -> bool { throw std::runtime_error("Zeile kaputt"); }, report));
    EXPECT_FALSE(deliverGuarded([]() -> bool { throw 42; }, report));
    ASSERT_EQ(reports.size(), 3u);
    // Running out of memory is reported by the shared constant. The runtime_error is reported by
    // its own text.
    EXPECT_NE(reports[0].find(kOutOfMemoryMessage), std::string::npos) << reports[0];
    EXPECT_NE(reports[1].find("Zeile kaputt"), std::string::npos) << reports[1];
    // Every report, whatever was thrown, carries the same fixed sentence.
    for (const std::string& text : reports)
        EXPECT_NE(text.find("Tarvelo bleibt ge\xC3\xB6" "ffnet"), std::string::npos) << text;
}

} // namespace
} // namespace tarvelo
