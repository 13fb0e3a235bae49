/*
 * Tests get_statistics on small graphs: node, edge and orphan counts, and average degree. It also
 * checks hub nodes ranked by link count and bridge nodes ranked by how many note pairs they lie
 * between. Fourteen notes are scored exactly. Fifteen and twenty notes are sampled, so those tests
 * only check that a score is a whole number of sample weights.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "graph/engine.hpp"
#include "graph_fixture.hpp"

namespace tessary::graph {
namespace {

using models::NodeCentrality;
using testing::make_engine;
using Ids = std::vector<std::string>;

// Expects each label to be "Title " followed by the id, the titles make_engine's notes carry.
NodeCentrality entry(const std::string& id, double score) {
  return NodeCentrality{id, "Title " + id, score};
}

Ids numbered(int count) {
  Ids ids;
  for (int i = 0; i < count; ++i) {
    ids.push_back("n" + std::to_string(i));
  }
  return ids;
}

Ids chain_links(const Ids& ids) {
  Ids links;
  // Writing i + 1 < size avoids the unsigned underflow of size() - 1 on an empty list; fewer than
  // two ids give no links.
  for (std::size_t i = 0; i + 1 < ids.size(); ++i) {
    links.push_back(ids[i] + ">" + ids[i + 1]);
  }
  return links;
}

TEST(GraphStatistics, EmptyGraph) {
  EXPECT_EQ(GraphEngine::create().get_statistics(), models::GraphStatistics{});
}

TEST(GraphStatistics, ChainHasMiddleAsOnlyBridge) {
  const auto stats = make_engine({"a", "b", "c"}, {"a>b", "b>c"}).get_statistics();
  EXPECT_EQ(stats.node_count, 3u);
  EXPECT_EQ(stats.edge_count, 2u);
  EXPECT_EQ(stats.orphan_count, 0u);
  // Average degree is twice the edge count over the node count: 2 * 2 / 3.
  EXPECT_DOUBLE_EQ(stats.average_degree, 4.0 / 3.0);
  EXPECT_EQ(stats.hub_nodes,
            (std::vector<NodeCentrality>{entry("b", 2), entry("a", 1), entry("c", 1)}));
  // Only the pair a, c has a note between its ends, so b scores 1. The end notes score 0 and are
  // left out.
  EXPECT_EQ(stats.bridge_nodes, (std::vector<NodeCentrality>{entry("b", 1)}));
}

TEST(GraphStatistics, StarCentreLiesOnEveryOtherPair) {
  const auto stats =
      make_engine({"c", "l1", "l2", "l3", "l4"}, {"l1>c", "c>l2", "l3>c", "c>l4"}).get_statistics();
  // The four leaves form six pairs, and each shortest path between two leaves runs through c
  // whatever the edge directions.
  EXPECT_EQ(stats.bridge_nodes, (std::vector<NodeCentrality>{entry("c", 6)}));
  EXPECT_EQ(stats.hub_nodes.front(), entry("c", 4));
}

TEST(GraphStatistics, OrphansAreCountedAndNeverHubs) {
  const auto stats =
      make_engine({"o1", "a", "o2", "b", "c", "o3"}, {"a>b", "b>c"}).get_statistics();
  EXPECT_EQ(stats.orphan_count, 3u);
  EXPECT_EQ(stats.hub_nodes,
            (std::vector<NodeCentrality>{entry("b", 2), entry("a", 1), entry("c", 1)}));
  // Orphans count toward the average: 2 * 2 / 6.
  EXPECT_DOUBLE_EQ(stats.average_degree, 4.0 / 6.0);
}

TEST(GraphStatistics, SelfLoopRaisesDegreeButMakesNoBridge) {
  const auto stats = make_engine({"a", "b"}, {"a>a", "a>b"}).get_statistics();
  // The self-loop adds 2 to a and a>b adds 1.
  EXPECT_EQ(stats.hub_nodes, (std::vector<NodeCentrality>{entry("a", 3), entry("b", 1)}));
  // a and b are adjacent, so no pair has a note between them.
  EXPECT_TRUE(stats.bridge_nodes.empty());
}

TEST(GraphStatistics, FourteenNotesScoreExactly) {
  // In a chain, the note at position k lies inside k * (13 - k) of the pairs.
  const Ids ids = numbered(14);
  const auto stats = make_engine(ids, chain_links(ids)).get_statistics();
  // Traced: n6 scores 6 * 7 = 42, n5 scores 5 * 8 = 40 and n4 scores 4 * 9 = 36. Both lists hold
  // five entries.
  EXPECT_EQ(stats.bridge_nodes,
            (std::vector<NodeCentrality>{entry("n6", 42), entry("n7", 42), entry("n5", 40),
                                         entry("n8", 40), entry("n4", 36)}));
  EXPECT_EQ(stats.hub_nodes.size(), 5u);
  EXPECT_EQ(stats.hub_nodes.front(), entry("n1", 2));  // ties keep node order
}

// Whether `score` is a whole number of `weight`s, between 1 and `most` of them.
::testing::AssertionResult whole_samples(double score, double weight, double most) {
  // Dividing by the weight gives the sample count; the 1e-9 tolerance absorbs rounding from
  // repeated additions.
  const double samples = score / weight;
  if (std::abs(samples - std::round(samples)) > 1e-9 || samples < 1 || samples > most) {
    return ::testing::AssertionFailure() << score << " is not a count of samples of " << weight;
  }
  return ::testing::AssertionSuccess();
}

TEST(GraphStatistics, FifteenNotesAreSampled) {
  // A star: every sampled pair of two leaves passes through the centre, adding 1.05 each.
  Ids ids = numbered(15);
  Ids links;
  for (std::size_t i = 1; i < ids.size(); ++i) {
    links.push_back(ids[0] + ">" + ids[i]);
  }
  const auto stats = make_engine(ids, links).get_statistics();
  ASSERT_EQ(stats.bridge_nodes.size(), 1u);
  EXPECT_EQ(stats.bridge_nodes[0].id, "n0");
  // Fifteen notes make 105 pairs, so each sample weighs 105 / 100 = 1.05.
  EXPECT_TRUE(whole_samples(stats.bridge_nodes[0].score, 1.05, 100));
}

TEST(GraphStatistics, SparseSamplingStopsAfterItsAttempts) {
  // Twenty notes, one chain of three: most attempts find no path, so far fewer than 100
  // samples are found and each still weighs 190 / 100.
  Ids ids = numbered(20);
  // Sampling varies between runs, so the check repeats twenty times. A run may list no bridge if
  // no sample hit the pair n0, n2.
  for (int run = 0; run < 20; ++run) {
    const auto stats = make_engine(ids, {"n0>n1", "n1>n2"}).get_statistics();
    ASSERT_LE(stats.bridge_nodes.size(), 1u);
    if (!stats.bridge_nodes.empty()) {
      EXPECT_EQ(stats.bridge_nodes[0].id, "n1");
      // 190 pairs over 100 gives the 1.9 weight, and n1 is the only note any pair can pass
      // through.
      EXPECT_TRUE(whole_samples(stats.bridge_nodes[0].score, 1.9, 30));
    }
  }
}

}  // namespace
}  // namespace tessary::graph
