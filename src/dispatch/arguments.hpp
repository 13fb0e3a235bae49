// Arguments: typed reading of one request's JSON argument object, by key.
//
// Each reader answers the value or the argument error text, which names the key and the
// command: for an absent key (or null where a value is required) that the command misses the
// key, otherwise what the reader expected and what it found. Optional readers treat an absent
// key and null alike, as none. A plain view over the request's JSON; it reads, never changes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tl/expected.hpp>

#include "commands/vault.hpp"
#include "models/json.hpp"
#include "vault/sort_order.hpp"

namespace tessary::dispatch {

template <typename T>
using ArgResult = tl::expected<T, std::string>;

class Arguments {
 public:
  // REQUIRES: `object` is a JSON object and outlives the Arguments.
  Arguments(std::string_view command, const models::Json& object)
      : command_(command), object_(object) {}

  // A JSON string; required.
  ArgResult<std::string> string(std::string_view key) const;
  ArgResult<std::optional<std::string>> optional_string(std::string_view key) const;
  // A JSON number that is a non-negative integer fitting 64 bits; required.
  ArgResult<std::uint64_t> unsigned_integer(std::string_view key) const;
  ArgResult<std::optional<std::uint64_t>> optional_unsigned_integer(std::string_view key) const;
  // A JSON boolean.
  ArgResult<std::optional<bool>> optional_boolean(std::string_view key) const;
  // One of the six sort-order texts.
  ArgResult<std::optional<vault::SortOrder>> optional_sort_order(std::string_view key) const;
  // "exists", "equals" or "contains".
  ArgResult<std::optional<commands::QueryOperator>> optional_query_operator(
      std::string_view key) const;

 private:
  // The value under the key, or none when the key is absent or null.
  const models::Json* find(std::string_view key) const;
  std::string missing(std::string_view key) const;
  std::string invalid(std::string_view key, std::string_view reason) const;

  std::string_view command_;
  const models::Json& object_;
};

// What a JSON value is, for argument errors ("a string", "null", "the number -1", ...).
std::string describe_json(const models::Json& value);

}  // namespace tessary::dispatch
