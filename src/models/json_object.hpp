// IndexedObject: the member store of a JSON object, as the JSON library's object type. It keeps
// members in insertion order, as the library's own ordered map does, and adds a hash index once
// an object has more than a few members, so that inserting and finding a key costs the same at
// the millionth member as at the first: reading or building an object of n keys is linear in n.
//
// A plain value: copies are deep (the index is copied with the members). Const members never
// change anything, so concurrent readers of one object are safe; writers need external
// synchronisation. Erasing a member rebuilds the index (erasing is rare: nothing erases from
// large objects), so each erase costs time linear in the object's size.
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tessary::models {

template <class Key, class T, class IgnoredLess = std::less<Key>,
          class Allocator = std::allocator<std::pair<const Key, T>>>
class IndexedObject {
  using Container = std::vector<std::pair<const Key, T>>;

 public:
  using key_type = Key;
  using mapped_type = T;
  using value_type = typename Container::value_type;
  using size_type = typename Container::size_type;
  using difference_type = typename Container::difference_type;
  using iterator = typename Container::iterator;
  using const_iterator = typename Container::const_iterator;
  using reference = value_type&;
  using const_reference = const value_type&;
  using key_compare = std::equal_to<>;
  using allocator_type = Allocator;

  IndexedObject() = default;
  explicit IndexedObject(const Allocator&) {}
  template <class It>
  IndexedObject(It first, It last, const Allocator& = Allocator()) {
    insert(first, last);
  }
  IndexedObject(std::initializer_list<value_type> init, const Allocator& = Allocator()) {
    insert(init.begin(), init.end());
  }

  iterator begin() noexcept { return members_.begin(); }
  iterator end() noexcept { return members_.end(); }
  const_iterator begin() const noexcept { return members_.begin(); }
  const_iterator end() const noexcept { return members_.end(); }
  const_iterator cbegin() const noexcept { return members_.cbegin(); }
  const_iterator cend() const noexcept { return members_.cend(); }

  size_type size() const noexcept { return members_.size(); }
  bool empty() const noexcept { return members_.empty(); }
  size_type max_size() const noexcept { return members_.max_size(); }

  void clear() noexcept {
    members_.clear();
    slots_.clear();
  }

  // Appends the member unless the key is present; either way the member under the key.
  template <class KeyType>
  std::pair<iterator, bool> emplace(KeyType&& key, T&& value) {
    const std::string_view name(key);
    if (const std::size_t at = position(name); at != kAbsent) {
      return {members_.begin() + static_cast<difference_type>(at), false};
    }
    members_.emplace_back(std::forward<KeyType>(key), std::move(value));
    index_last();
    return {std::prev(members_.end()), true};
  }

  template <class KeyType>
  T& operator[](KeyType&& key) {
    return emplace(std::forward<KeyType>(key), T{}).first->second;
  }
  template <class KeyType>
  const T& operator[](KeyType&& key) const {
    return at(std::forward<KeyType>(key));
  }

  template <class KeyType>
  T& at(KeyType&& key) {
    const auto it = find(std::forward<KeyType>(key));
    if (it == end())
      throw std::out_of_range("key not found");
    return it->second;
  }
  template <class KeyType>
  const T& at(KeyType&& key) const {
    const auto it = find(std::forward<KeyType>(key));
    if (it == end())
      throw std::out_of_range("key not found");
    return it->second;
  }

  template <class KeyType>
  iterator find(KeyType&& key) {
    const std::size_t at = position(std::string_view(key));
    return at == kAbsent ? end() : members_.begin() + static_cast<difference_type>(at);
  }
  template <class KeyType>
  const_iterator find(KeyType&& key) const {
    const std::size_t at = position(std::string_view(key));
    return at == kAbsent ? end() : members_.begin() + static_cast<difference_type>(at);
  }

  template <class KeyType>
  size_type count(KeyType&& key) const {
    return position(std::string_view(key)) == kAbsent ? 0 : 1;
  }

  template <class KeyType,
            std::enable_if_t<!std::is_convertible_v<KeyType, const_iterator>, int> = 0>
  size_type erase(KeyType&& key) {
    const std::size_t at = position(std::string_view(key));
    if (at == kAbsent)
      return 0;
    erase(members_.begin() + static_cast<difference_type>(at));
    return 1;
  }
  iterator erase(iterator pos) { return erase(pos, std::next(pos)); }
  iterator erase(iterator first, iterator last) {
    if (first == last)
      return first;
    const auto removed = std::distance(first, last);
    const auto offset = std::distance(members_.begin(), first);
    // The members' keys are const, so the vector cannot assign over them: shift by hand.
    for (auto it = first; std::next(it, removed) != members_.end(); ++it) {
      it->~value_type();
      new (&*it) value_type{std::move(*std::next(it, removed))};
    }
    members_.resize(members_.size() - static_cast<size_type>(removed));
    rebuild_index();
    return members_.begin() + offset;
  }

  std::pair<iterator, bool> insert(value_type&& member) {
    return emplace(member.first, std::move(member.second));
  }
  std::pair<iterator, bool> insert(const value_type& member) {
    return emplace(member.first, T(member.second));
  }
  template <
      class InputIt,
      class = std::enable_if_t<std::is_convertible_v<
          typename std::iterator_traits<InputIt>::iterator_category, std::input_iterator_tag>>>
  void insert(InputIt first, InputIt last) {
    for (auto it = first; it != last; ++it)
      insert(*it);
  }

  friend bool operator==(const IndexedObject& a, const IndexedObject& b) {
    return a.members_ == b.members_;
  }
  friend auto operator<=>(const IndexedObject& a, const IndexedObject& b) {
    return a.members_ <=> b.members_;
  }

 private:
  static constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);
  // Up to this many members a scan is cheaper than hashing, and small objects (every record
  // the commands answer) carry no index.
  static constexpr std::size_t kIndexFrom = 16;

  static std::size_t hash(std::string_view key) { return std::hash<std::string_view>{}(key); }

  std::size_t position(std::string_view key) const {
    if (slots_.empty()) {
      for (std::size_t i = 0; i < members_.size(); ++i) {
        if (std::string_view(members_[i].first) == key)
          return i;
      }
      return kAbsent;
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash(key) & mask;; slot = (slot + 1) & mask) {
      const std::size_t held = slots_[slot];
      if (held == 0)
        return kAbsent;
      if (std::string_view(members_[held - 1].first) == key)
        return held - 1;
    }
  }

  // Slots hold a member's position plus one; zero marks an empty slot.
  void place(std::size_t at) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash(members_[at].first) & mask;
    while (slots_[slot] != 0)
      slot = (slot + 1) & mask;
    slots_[slot] = at + 1;
  }

  // At most half the slots are taken, so every probe ends at an empty slot soon.
  void index_last() {
    if (members_.size() <= kIndexFrom)
      return;
    if (members_.size() * 2 > slots_.size()) {
      rebuild_index();
      return;
    }
    place(members_.size() - 1);
  }

  void rebuild_index() {
    slots_.clear();
    if (members_.size() <= kIndexFrom)
      return;
    std::size_t count = 64;
    while (count < members_.size() * 4)
      count *= 2;
    slots_.assign(count, 0);
    for (std::size_t i = 0; i < members_.size(); ++i)
      place(i);
  }

  Container members_;
  std::vector<std::size_t> slots_;
};

}  // namespace tessary::models
