// Opening a vault and its background indexing: "open_vault", "complete_vault_indexing" and
// "get_indexing_status".
//
// "open_vault" creates the new `VaultManager` and scans the vault into its database, then
// closes what was open and returns the new vault's summary; an opening that fails changes
// nothing, so the vault that was open stays open. A detached indexing thread then rebuilds the
// vault's full-text index and reports through the events "vault:indexing-status" (payload: an
// IndexingStatus) and "vault:indexing-complete" (payload: null). The interface answers the
// completion event with "complete_vault_indexing", which brings up the commands' search
// service and loads the link graph.
//
// An index that cannot be opened (a disk fault, a bad copy) is moved aside and started
// afresh: it holds nothing that the opening's rebuild does not write again.
//
// One instance writes a vault: the opening takes the vault's lock file before it touches
// anything of it, and a vault open in another instance is refused with "Vault in use: ..."
// while the vault open here stays open. A reopening of the open vault keeps its lock. A
// database that SQLite finds damaged is set aside and rebuilt from the files; that opening's
// answer says so once ("recordsRebuilt").
//
// Openings run one at a time, and each stops and joins the indexing thread of the one before
// it before starting its own, so no opening meets an earlier one's hold on the database or
// the index folder.
//
// Locks: "open_vault" opens and scans with no vault part held, then records the vault path and
// stores its manager (dropping the search service of the vault that was open) in one step, so
// the recorded path and the stored manager always come from the same opening. The indexing
// run is then outermost, then the vault-path part, then vault, then search.
// "complete_vault_indexing" waits for the latest opening's thread to end, then stores its
// service in the same order, after bringing into it the notes changed while the vault was
// indexing (recorded in `unindexed` by the commands that change notes). The indexing thread
// takes no lock of the state; it holds the shared IndexingState and the event sink by
// reference count.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "commands/event_sink.hpp"
#include "commands/vault.hpp"

namespace tessary::commands {

inline constexpr std::string_view kStatusEvent = "vault:indexing-status";
inline constexpr std::string_view kCompleteEvent = "vault:indexing-complete";

// The vault's data folder, its database file and its full-text index folder.
std::filesystem::path data_folder(const std::string& vault_path);
std::filesystem::path database_file(const std::string& vault_path);
std::filesystem::path index_folder(const std::string& vault_path);

// REQUIRES: `events` is not null.
Answer<models::VaultInfo> open_vault(AppState& state, std::shared_ptr<EventSink> events,
                                     const std::string& path);
Answer<void> complete_vault_indexing(AppState& state);
IndexingStatus get_indexing_status(AppState& state);

// Sends "vault:indexing-status" with a snapshot taken now; a failing sink is ignored.
void send_status(EventSink& events, const IndexingState& indexing);

}  // namespace tessary::commands
