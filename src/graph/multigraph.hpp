// Multigraph<N, E>: a directed multigraph whose nodes carry an N and whose edges carry an E.
//
// Node and edge indices are dense 32-bit integers: with n nodes the indices are 0..n-1, and a
// new node or edge takes the next index. Each node keeps a list of its outgoing and a list of
// its incoming edges, threaded through the edges themselves (doubly linked), and each list is
// walked most recently added edge first. Parallel edges and self-loops are allowed; a self-loop
// stands in both lists of its node. Each node also counts the edges in each of its lists, so
// a degree costs no walk. The container rejects nothing.
//
// Removal keeps the indices dense by moving the highest index into the freed one: the moved
// edge keeps its ends, payload and places in the lists; the moved node keeps its edges, which
// are re-pointed at its new index. Any index taken before a removal may be stale after it.
//
// A plain value with no lock: concurrent const use is safe, any change needs exclusive access.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

namespace tessary::graph {

using Index = std::uint32_t;
inline constexpr Index kNoIndex = std::numeric_limits<Index>::max();

enum class Direction : std::uint8_t { Outgoing = 0, Incoming = 1 };

template <typename N, typename E>
class Multigraph {
 private:
  static constexpr std::size_t kOut = 0;
  static constexpr std::size_t kIn = 1;

  // The structure is kept apart from the payloads, so that walks touch only small records.
  struct Heads {
    std::array<Index, 2> first{kNoIndex, kNoIndex};  // newest outgoing / incoming edge
    std::array<Index, 2> count{0, 0};                // edges in the outgoing / incoming list
  };

  struct EdgeLinks {
    std::array<Index, 2> ends;                      // source, target
    std::array<Index, 2> next{kNoIndex, kNoIndex};  // older edge in the source's / target's list
    std::array<Index, 2> prev{kNoIndex, kNoIndex};  // newer edge in the same lists
  };

 public:
  // The edge indices of one node's list, newest first. Stays valid until the graph changes.
  class EdgeRange {
   public:
    class iterator {
     public:
      using iterator_category = std::forward_iterator_tag;
      using value_type = Index;
      using difference_type = std::ptrdiff_t;
      using pointer = const Index*;
      using reference = Index;

      iterator() = default;
      Index operator*() const { return edge_; }
      iterator& operator++() {
        edge_ = (*edges_)[edge_].next[side_];
        return *this;
      }
      iterator operator++(int) {
        iterator old = *this;
        ++*this;
        return old;
      }
      bool operator==(const iterator& other) const { return edge_ == other.edge_; }

     private:
      friend class EdgeRange;
      iterator(const std::vector<EdgeLinks>* edges, std::size_t side, Index edge)
          : edges_(edges), side_(side), edge_(edge) {}
      const std::vector<EdgeLinks>* edges_ = nullptr;
      std::size_t side_ = 0;
      Index edge_ = kNoIndex;
    };

    iterator begin() const { return iterator(edges_, side_, first_); }
    iterator end() const { return iterator(edges_, side_, kNoIndex); }
    bool empty() const { return first_ == kNoIndex; }

   private:
    friend class Multigraph;
    EdgeRange(const std::vector<EdgeLinks>* edges, std::size_t side, Index first)
        : edges_(edges), side_(side), first_(first) {}
    const std::vector<EdgeLinks>* edges_;
    std::size_t side_;
    Index first_;
  };

  std::size_t node_count() const { return node_data_.size(); }
  std::size_t edge_count() const { return edge_data_.size(); }

  // REQUIRES: fewer than kNoIndex nodes.
  Index add_node(N data) {
    node_data_.push_back(std::move(data));
    heads_.push_back(Heads{});
    return static_cast<Index>(node_data_.size() - 1);
  }

  // Adds an edge at the front of the source's outgoing and the target's incoming list.
  // REQUIRES: both nodes exist; fewer than kNoIndex edges.
  Index add_edge(Index source, Index target, E data) {
    const auto index = static_cast<Index>(links_.size());
    EdgeLinks links{{source, target}};
    for (std::size_t side : {kOut, kIn}) {
      Heads& heads = heads_[links.ends[side]];
      Index& head = heads.first[side];
      links.next[side] = head;
      if (head != kNoIndex) {
        links_[head].prev[side] = index;
      }
      head = index;
      ++heads.count[side];
    }
    links_.push_back(links);
    edge_data_.push_back(std::move(data));
    return index;
  }

  // REQUIRES: the edge exists.
  void remove_edge(Index edge) {
    unlink(edge);
    const auto last = static_cast<Index>(links_.size() - 1);
    if (edge != last) {
      links_[edge] = links_[last];
      edge_data_[edge] = std::move(edge_data_[last]);
      relink(edge);
    }
    links_.pop_back();
    edge_data_.pop_back();
  }

  // Removes every edge at the node, then the node itself.
  // REQUIRES: the node exists.
  void remove_node(Index node) {
    for (std::size_t side : {kOut, kIn}) {
      while (heads_[node].first[side] != kNoIndex) {
        remove_edge(heads_[node].first[side]);
      }
    }
    const auto last = static_cast<Index>(node_data_.size() - 1);
    if (node != last) {
      node_data_[node] = std::move(node_data_[last]);
      heads_[node] = heads_[last];
      for (std::size_t side : {kOut, kIn}) {
        for (Index e = heads_[node].first[side]; e != kNoIndex; e = links_[e].next[side]) {
          links_[e].ends[side] = node;
        }
      }
    }
    node_data_.pop_back();
    heads_.pop_back();
  }

  void reserve(std::size_t nodes, std::size_t edges) {
    node_data_.reserve(nodes);
    heads_.reserve(nodes);
    edge_data_.reserve(edges);
    links_.reserve(edges);
  }

  // Removes every edge; the nodes stay.
  void clear_edges() {
    std::fill(heads_.begin(), heads_.end(), Heads{});
    edge_data_.clear();
    links_.clear();
  }

  void clear() {
    node_data_.clear();
    heads_.clear();
    edge_data_.clear();
    links_.clear();
  }

  N& node(Index node) { return node_data_[node]; }
  const N& node(Index node) const { return node_data_[node]; }
  E& edge(Index edge) { return edge_data_[edge]; }
  const E& edge(Index edge) const { return edge_data_[edge]; }
  Index source(Index edge) const { return links_[edge].ends[kOut]; }
  Index target(Index edge) const { return links_[edge].ends[kIn]; }

  EdgeRange edges(Index node, Direction direction) const {
    const auto side = static_cast<std::size_t>(direction);
    return EdgeRange(&links_, side, heads_[node].first[side]);
  }
  // The number of edges in the node's list: a self-loop counts in both lists.
  std::size_t degree(Index node, Direction direction) const {
    return heads_[node].count[static_cast<std::size_t>(direction)];
  }
  EdgeRange outgoing(Index node) const { return edges(node, Direction::Outgoing); }
  EdgeRange incoming(Index node) const { return edges(node, Direction::Incoming); }

 private:
  // Takes the edge out of both of its lists.
  void unlink(Index edge) {
    const EdgeLinks& links = links_[edge];
    for (std::size_t side : {kOut, kIn}) {
      Heads& heads = heads_[links.ends[side]];
      --heads.count[side];
      if (links.prev[side] == kNoIndex) {
        heads.first[side] = links.next[side];
      } else {
        links_[links.prev[side]].next[side] = links.next[side];
      }
      if (links.next[side] != kNoIndex) {
        links_[links.next[side]].prev[side] = links.prev[side];
      }
    }
  }

  // Points the neighbours of an edge just moved to `edge` at its new index.
  void relink(Index edge) {
    const EdgeLinks& links = links_[edge];
    for (std::size_t side : {kOut, kIn}) {
      if (links.prev[side] == kNoIndex) {
        heads_[links.ends[side]].first[side] = edge;
      } else {
        links_[links.prev[side]].next[side] = edge;
      }
      if (links.next[side] != kNoIndex) {
        links_[links.next[side]].prev[side] = edge;
      }
    }
  }

  std::vector<N> node_data_;
  std::vector<Heads> heads_;
  std::vector<E> edge_data_;
  std::vector<EdgeLinks> links_;
};

}  // namespace tessary::graph
