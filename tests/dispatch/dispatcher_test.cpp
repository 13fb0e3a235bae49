// The dispatcher: exact name matching, argument reading before the body, one answer per
// request, bodies that throw, and many clients at once while a vault opens.
#include "dispatch/dispatcher.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "commands/command_harness.hpp"
#include "dispatch/task_runtime.hpp"

namespace tessary::testing {
namespace {

// True when part occurs anywhere in text; std::string::find returns 0 for an empty part, so an
// empty part always counts as mentioned.
bool mentions(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Near misses by case, by a leading or trailing space, by an extra letter, or the empty name all
// fail lookup; the error quotes the name verbatim, so for the empty name it reads "Command  not
// found" with two spaces.
TEST(Dispatcher, MatchesOnlyExactNames) {
  Harness h;
  for (const std::string name :
       {"Get_note", "get_notes", "get_note ", " get_note", "", "GET_NOTE"}) {
    auto answer = h.call(name, {{"id", "x"}});
    ASSERT_FALSE(answer.has_value()) << name;
    EXPECT_EQ(answer.error(), "Command " + name + " not found");
    // has_command is called on the class rather than on h, so whether a name is known does not
    // depend on the harness.
    EXPECT_FALSE(dispatch::Dispatcher::has_command(name));
  }
  EXPECT_TRUE(dispatch::Dispatcher::has_command("get_note"));
}

// One malformed request: the command name, its raw JSON argument text, and the key the error has
// to name.
struct ArgumentCase {
  std::string command;
  std::string args;
  std::string key;  // the key the error must name
};

class ArgumentErrors : public ::testing::TestWithParam<ArgumentCase> {};

TEST_P(ArgumentErrors, AreAnsweredBeforeTheBodyRuns) {
  const ArgumentCase& c = GetParam();
  Harness h;  // no vault: a body that ran would answer "Vault not opened"
  auto answer = h.call_raw(c.command, c.args);
  ASSERT_FALSE(answer.has_value());
  // Both the key and the command must appear in backticks, so a "Vault not opened" answer from a
  // body fails both checks.
  EXPECT_TRUE(mentions(answer.error(), "`" + c.key + "`")) << answer.error();
  EXPECT_TRUE(mentions(answer.error(), "`" + c.command + "`")) << answer.error();
}

// The cases cover a missing key, null, a wrong type, a negative number, a fraction, a number sent
// as a string, and enumerated texts in the wrong case ("Name-Asc", "Equals").
INSTANTIATE_TEST_SUITE_P(
    Cases, ArgumentErrors,
    ::testing::Values(ArgumentCase{"get_note", "{}", "id"},
                      ArgumentCase{"get_note", R"({"id":null})", "id"},
                      ArgumentCase{"get_note", R"({"id":5})", "id"},
                      ArgumentCase{"update_note", "{}", "id"},  // the first in parameter order
                      ArgumentCase{"update_note", R"({"id":"x"})", "content"},
                      ArgumentCase{"get_subgraph", R"({"centerId":"x"})", "depth"},
                      ArgumentCase{"get_subgraph", R"({"centerId":"x","depth":-1})", "depth"},
                      ArgumentCase{"get_subgraph", R"({"centerId":"x","depth":1.5})", "depth"},
                      ArgumentCase{"get_subgraph", R"({"centerId":"x","depth":"2"})", "depth"},
                      ArgumentCase{"search_notes", R"({"query":"q","limit":-3})", "limit"},
                      ArgumentCase{"get_file_tree", R"({"sortOrder":"Name-Asc"})", "sortOrder"},
                      ArgumentCase{"create_note", R"({"title":"t","folder":7})", "folder"},
                      ArgumentCase{"query_notes_by_property", R"({"key":"k","operator":"Equals"})",
                                   "operator"}));

// "Equals" differs from the accepted "equals" only in case, and the refusal must still list all
// three accepted texts.
TEST(Dispatcher, OperatorErrorNamesTheThreeTexts) {
  Harness h;
  auto answer = h.call("query_notes_by_property", {{"key", "k"}, {"operator", "Equals"}});
  ASSERT_FALSE(answer.has_value());
  for (const char* text : {"exists", "equals", "contains"}) {
    EXPECT_TRUE(mentions(answer.error(), text)) << answer.error();
  }
}

TEST(Dispatcher, ArgumentsMustBeAnObject) {
  Harness h;
  // Three are valid JSON but not objects, and one is not JSON at all; each must be refused with
  // the command named.
  for (const std::string args : {"[1]", "null", "\"x\"", "{not json"}) {
    auto answer = h.call_raw("list_notes", args);
    ASSERT_FALSE(answer.has_value()) << args;
    EXPECT_TRUE(mentions(answer.error(), "`list_notes`")) << answer.error();
  }
  // No text at all stands for no arguments.
  EXPECT_EQ(h.call_raw("list_notes", "").error(), "Vault not opened");
}

// run takes a body directly, under the name "boom", without looking it up. The body takes the
// vault lock and the graph write lock and then throws, and the answer wraps what() as "Command
// <name> failed: <what>". The two commands that follow show whether the guards destroyed during
// unwinding freed both locks.
TEST(Dispatcher, ABodyThatThrowsAnswersAnErrorAndReleasesItsLocks) {
  Harness h;
  // Deliberately empty: the context carries no event sink.
  std::shared_ptr<commands::EventSink> no_events;
  dispatch::CommandContext with_sink{h.state(), no_events};
  auto throwing = [](dispatch::CommandContext& c,
                     const dispatch::Arguments&) -> dispatch::CommandResult {
    auto vault = c.state.vault.lock();
    auto graph = c.state.graph.write();
    throw std::runtime_error("unexpected state");
  };
  auto answer = dispatch::Dispatcher::run(throwing, with_sink, "boom", "{}");
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "Command boom failed: unexpected state");
  // Both locks are usable again.
  EXPECT_EQ(h.error("list_notes"), "Vault not opened");
  // An empty nodes array shows that the graph could be read again after the write guard was
  // dropped.
  EXPECT_EQ(h.ok("get_graph_data")["nodes"], Json::array());
}

// Each of the twenty reply callbacks counts and then throws. The synchronous request after them
// must still be answered, and all twenty counts must arrive.
TEST(Dispatcher, AThrowingReplyDoesNotStopTheWorkers) {
  Harness h;
  std::atomic<int> calls{0};
  for (int i = 0; i < 20; ++i) {
    // invoke returns at once; the callback runs later on a worker and receives the result.
    h.backend().invoker().invoke("get_indexing_status", "{}", [&](dispatch::CommandResult) {
      ++calls;
      throw std::runtime_error("reply failed");
    });
  }
  EXPECT_TRUE(h.ok("get_indexing_status").is_object());
  // Every queued request ran before the one answered above or runs on another worker.
  while (calls.load() < 20)
    std::this_thread::yield();
  EXPECT_EQ(calls.load(), 20);
}

// 300 notes, each linking to the next; the last links to "Note 300", which does not exist. Eight
// clients each send 40 requests from the 12-entry mix, chosen by slot modulo 12. Of the 320 slots,
// those at 11, 23, … 311 are open_vault: 26 opens that race the first one.
TEST(Dispatcher, ManyClientsWhileAVaultOpens) {
  TempDir vault;
  for (int i = 0; i < 300; ++i) {
    vault.write(
        "n" + std::to_string(i) + ".md",
        note_text("Note " + std::to_string(i), "body [[Note " + std::to_string(i + 1) + "]]"));
  }
  Harness h;
  const std::vector<std::pair<std::string, Json>> mix = {
      {"list_notes", Json::object()},
      {"get_graph_data", Json::object()},
      {"get_indexing_status", Json::object()},
      {"search_notes", {{"query", "body"}}},
      {"quick_open", {{"query", "Note"}}},
      {"get_note_by_title", {{"title", "Note 3"}}},
      {"create_note", {{"title", "client"}, {"content", "# c\n\n[[Note 1]]\n"}}},
      {"get_neighbors", {{"noteId", "x"}}},
      {"complete_vault_indexing", Json::object()},
      {"get_file_tree", Json::object()},
      {"get_graph_statistics", Json::object()},
      {"open_vault", {{"path", vault.str()}}},
  };
  constexpr int kClients = 8;
  constexpr int kRequests = 40;
  // One counter per request (8 × 40 = 320); every counter must end at exactly 1, which catches a
  // request answered twice or not at all.
  std::vector<std::atomic<int>> answers(kClients * kRequests);
  std::atomic<int> answered{0};
  std::atomic<int> opened{0};
  // Only the callback that brings answered to 320 sets this. A second answer to the same slot
  // pushes that slot's counter past 1 and, through the short circuit, never reaches answered, so
  // set_value is not called twice.
  std::promise<void> all_answered;

  // The first open runs on its own thread, so client requests arrive before it, during it and
  // after it.
  auto first_open = std::async(std::launch::async, [&] {
    return h.call("open_vault", {{"path", vault.str()}});
  });
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      for (int r = 0; r < kRequests; ++r) {
        const int slot = c * kRequests + r;
        const auto& [command, args] = mix[static_cast<std::size_t>(slot) % mix.size()];
        const bool opening = command == "open_vault";
        h.backend().invoker().invoke(command, models::dump(args),
                                     [&, slot, opening](dispatch::CommandResult result) {
                                       if (opening && result)
                                         ++opened;
                                       if (opening && !result)
                                         ADD_FAILURE() << result.error();
                                       if (++answers[static_cast<std::size_t>(slot)] == 1 &&
                                           ++answered == kClients * kRequests) {
                                         all_answered.set_value();
                                       }
                                     });
      }
    });
  }
  for (auto& client : clients)
    client.join();
  ASSERT_TRUE(first_open.get().has_value());
  // kHangGuard bounds the wait; on a timeout the message reports how many distinct requests were
  // answered.
  ASSERT_EQ(all_answered.get_future().wait_for(kHangGuard), std::future_status::ready)
      << answered.load() << " answered";
  for (const auto& count : answers)
    EXPECT_EQ(count.load(), 1);

  // Every opening's thread ends; afterwards the state still answers normally.
  ASSERT_TRUE(h.sink().wait_for_completions(static_cast<std::size_t>(1 + opened.load())));
  EXPECT_TRUE(h.ok("list_notes").is_array());
}

// Two threads, and the first task throws; all 100 increments must still run. The inner scope
// closes before the check so that the destructor has drained the queue.
TEST(TaskRuntime, RunsEveryTaskAndSurvivesOneThatThrows) {
  std::atomic<int> ran{0};
  {
    dispatch::TaskRuntime runtime(2);
    runtime.spawn([] { throw std::runtime_error("task failed"); });
    for (int i = 0; i < 100; ++i)
      runtime.spawn([&] { ++ran; });
  }  // the destructor runs what is still queued
  EXPECT_EQ(ran.load(), 100);
}

}  // namespace
}  // namespace tessary::testing
