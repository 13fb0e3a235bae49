// Test support for the vault manager: a temporary vault folder removed afterwards, file
// helpers, and raw reads of the note database through the manager's own connection. Failures
// of the file system or the database are injected (support/faults.hpp).
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "vault/manager.hpp"

namespace tessary::vault::testing {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tessary-vault-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline void write_file(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  ASSERT_TRUE(out.good()) << path;
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The environment of a manager working through these (see support/faults.hpp).
inline VaultEnv env_of(std::shared_ptr<FileSystem> files, db::StatementHook statements = {}) {
  VaultEnv env;
  env.files = std::move(files);
  env.statements = std::move(statements);
  return env;
}

inline VaultManager open_vault(const fs::path& path, VaultEnv env = {}) {
  auto manager = VaultManager::create(path.string(), std::move(env));
  if (!manager) {
    throw std::runtime_error("cannot open vault: " + manager.error().to_string());
  }
  return std::move(*manager);
}

// One text column of every row of a query of the caller's own.
inline std::vector<std::string> texts(const VaultManager& manager, std::string_view sql) {
  std::vector<std::string> out;
  auto statement = manager.db().prepare(sql);
  if (!statement) {
    throw std::runtime_error(statement.error().message());
  }
  while (true) {
    auto row = statement->step();
    if (!row || !*row) {
      break;
    }
    out.push_back(statement->text(0).value_or("<null>"));
  }
  return out;
}

inline std::multiset<std::string> unresolved_targets(const VaultManager& manager) {
  auto all = texts(manager, "SELECT target_title FROM unresolved_links");
  return {all.begin(), all.end()};
}

// "source title -> target title" for every edge.
inline std::multiset<std::string> edge_titles(const VaultManager& manager) {
  auto all = texts(manager,
                   "SELECT s.title || ' -> ' || t.title FROM edges e JOIN notes s ON "
                   "s.id = e.source_id JOIN notes t ON t.id = e.target_id");
  return {all.begin(), all.end()};
}

inline const models::Note* find_by_path(const std::vector<models::Note>& notes,
                                        std::string_view path) {
  for (const auto& note : notes) {
    if (note.file_path == path) {
      return &note;
    }
  }
  return nullptr;
}

}  // namespace tessary::vault::testing
