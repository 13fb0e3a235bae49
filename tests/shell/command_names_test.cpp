#include "shell/command_names.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "dispatch/command_table.hpp"

namespace tessary::shell {
namespace {

// The window lets the page invoke exactly the commands the table runs: a command missing from
// the window's list could not be called there, one missing from the table would be let through
// only to fail.
TEST(CommandTable, TheWindowAllowsExactlyTheTablesCommands) {
  std::vector<std::string_view> table = dispatch::command_names();
  std::vector<std::string_view> window(kCommandNames.begin(), kCommandNames.end());
  std::sort(table.begin(), table.end());
  std::sort(window.begin(), window.end());
  EXPECT_EQ(window, table);
}

}  // namespace
}  // namespace tessary::shell
