// Two tessary-bridge processes on one vault: the second one's opening is refused while the
// first has the vault open, and the vault it had open stays open; once the first is killed
// outright, with no chance to clean up, the vault opens at once.
#include <gtest/gtest.h>

#include <string>

#include "bridge_process.hpp"
#include "commands/command_harness.hpp"

namespace tessary::testing {
namespace {

TEST(Instances, OneWritesAVaultAndAKilledOneNeverBlocksIt) {
  TempDir vault;
  vault.write("a.md", note_text("Alpha", "first words"));
  TempDir own;
  own.write("o.md", note_text("Own", "other words"));
  BridgeProcess first;
  BridgeProcess second;
  ASSERT_TRUE(first.post("open_vault", {{"path", vault.str()}}).ok());
  ASSERT_TRUE(second.post("open_vault", {{"path", own.str()}}).ok());

  const Reply refused = second.post("open_vault", {{"path", vault.str()}});
  EXPECT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().rfind("Vault in use: " + vault.str(), 0), 0u) << refused.error();
  EXPECT_EQ(second.post("get_vault_info", Json::object()).json()["path"], own.str());

  first.kill_now();
  const Reply opened = second.post("open_vault", {{"path", vault.str()}});
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(opened.json()["noteCount"], 1);
  EXPECT_TRUE(wait_for_indexing(second));
}

}  // namespace
}  // namespace tessary::testing
