#include "core/line_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvelo {
namespace {

using Lines = std::vector<std::string>;

// Many lines, so the block is reallocated several times while it fills: every
// line must still read back whole, empty lines and a line of many kilobytes
// included, and copies must not share the block with the original.
TEST(LineTable, LinesReadBackThroughGrowthCopiesAndMoves)
{
    Lines lines;
    for (int i = 0; i < 20'000; ++i)
        lines.push_back(i % 7 == 0 ? std::string() : "Q000 G01  X" + std::to_string(i) + "  Y0  Z0");
    lines.push_back(std::string(70'000, 'x'));
    LineTable table;
    for (const std::string& line : lines)
        table.push_back(line);
    table.shrink_to_fit();
    ASSERT_EQ(table.size(), lines.size());
    EXPECT_EQ(table, lines);
    EXPECT_EQ(table[7], "");
    EXPECT_EQ(table[8], "Q000 G01  X8  Y0  Z0");
    EXPECT_EQ(table.back().size(), 70'000u);

    LineTable copy = table;
    EXPECT_NE(copy[1].data(), table[1].data());
    table.push_back("N000 REM");
    EXPECT_EQ(copy, lines); // the copy is untouched by the original growing
    EXPECT_EQ(table.toVector().back(), "N000 REM");

    LineTable moved = std::move(copy);
    EXPECT_EQ(moved, lines);
    copy = moved; // a moved-from table takes a copy again
    EXPECT_EQ(copy, moved);

    EXPECT_TRUE(LineTable().empty());
    EXPECT_EQ(LineTable(), Lines{});
    EXPECT_FALSE(LineView(table) == LineView(lines)); // one line more
}

} // namespace
} // namespace tarvelo
