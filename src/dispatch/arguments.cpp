/*
 * Reads typed values out of one request's JSON argument object, turning each mismatch into an
 * error text that names the key and the command. Every reader starts from `find`, which treats
 * null like an absent key. The required readers call their optional counterpart and turn its none
 * into the missing-key text. Type mismatches go through `invalid`, with `describe_json` telling
 * what was found.
 */
#include "dispatch/arguments.hpp"

#include <utility>

namespace tessary::dispatch {

namespace {

std::string quoted(std::string_view key) {
  return "`" + std::string(key) + "`";
}

}  // namespace

// Strings and numbers are shown through `models::dump`, so a string appears in its quoted JSON
// form; arrays and objects are named without their contents.
std::string describe_json(const models::Json& value) {
  switch (value.type()) {
    case models::Json::value_t::null:
      return "null";
    case models::Json::value_t::boolean:
      return value.get<bool>() ? "the boolean true" : "the boolean false";
    case models::Json::value_t::string:
      return "the string " + models::dump(value);
    case models::Json::value_t::number_integer:
    case models::Json::value_t::number_unsigned:
    case models::Json::value_t::number_float:
      return "the number " + models::dump(value);
    case models::Json::value_t::array:
      return "an array";
    case models::Json::value_t::object:
      return "an object";
    default:
      return "an unsupported value";
  }
}

// A null value reads as absent, so `{"limit": null}` gives none to an optional reader and the
// missing-key text to a required one.
const models::Json* Arguments::find(std::string_view key) const {
  auto it = object_.find(key);
  if (it == object_.end() || it->is_null()) {
    return nullptr;
  }
  return &*it;
}

// For key "path" and command "open_vault" this gives: Invalid argument `path` for command
// `open_vault`: the command is missing the required key `path`.
std::string Arguments::missing(std::string_view key) const {
  return "Invalid argument " + quoted(key) + " for command " + quoted(command_) +
         ": the command is missing the required key " + quoted(key);
}

std::string Arguments::invalid(std::string_view key, std::string_view reason) const {
  return "Invalid argument " + quoted(key) + " for command " + quoted(command_) + ": " +
         std::string(reason);
}

ArgResult<std::optional<std::string>> Arguments::optional_string(std::string_view key) const {
  const models::Json* value = find(key);
  if (value == nullptr) {
    return std::nullopt;
  }
  if (!value->is_string()) {
    return tl::unexpected(invalid(key, "expected a string, found " + describe_json(*value)));
  }
  return value->get<std::string>();
}

ArgResult<std::string> Arguments::string(std::string_view key) const {
  // A type error from the optional reader passes through unchanged; only a none becomes the
  // missing-key error.
  auto value = optional_string(key);
  if (!value) {
    return tl::unexpected(std::move(value.error()));
  }
  if (!*value) {
    return tl::unexpected(missing(key));
  }
  return std::move(**value);
}

ArgResult<std::optional<std::uint64_t>> Arguments::optional_unsigned_integer(
    std::string_view key) const {
  const models::Json* value = find(key);
  if (value == nullptr) {
    return std::nullopt;
  }
  // The reader keeps non-negative integers as unsigned and negative ones as signed; a
  // fraction, an exponent form or a number past 64 bits arrives as a float.
  if (!value->is_number_unsigned()) {
    return tl::unexpected(
        invalid(key, "expected a non-negative integer, found " + describe_json(*value)));
  }
  // Cannot overflow: `is_number_unsigned` has already ruled out negatives and values past 64 bits.
  return value->get<std::uint64_t>();
}

ArgResult<std::optional<bool>> Arguments::optional_boolean(std::string_view key) const {
  const models::Json* value = find(key);
  if (value == nullptr) {
    return std::nullopt;
  }
  if (!value->is_boolean()) {
    return tl::unexpected(invalid(key, "expected a boolean, found " + describe_json(*value)));
  }
  return value->get<bool>();
}

ArgResult<std::uint64_t> Arguments::unsigned_integer(std::string_view key) const {
  auto value = optional_unsigned_integer(key);
  if (!value) {
    return tl::unexpected(std::move(value.error()));
  }
  if (!*value) {
    return tl::unexpected(missing(key));
  }
  return **value;
}

ArgResult<std::optional<vault::SortOrder>> Arguments::optional_sort_order(
    std::string_view key) const {
  const models::Json* value = find(key);
  if (value == nullptr) {
    return std::nullopt;
  }
  auto order = vault::sort_order_from_json(*value);
  if (!order) {
    // The sort-order parser's own text becomes the reason, after the key and command prefix.
    return tl::unexpected(invalid(key, order.error()));
  }
  return *order;
}

ArgResult<std::optional<commands::QueryOperator>> Arguments::optional_query_operator(
    std::string_view key) const {
  const models::Json* value = find(key);
  if (value == nullptr) {
    return std::nullopt;
  }
  // Checked here so that a non-string reports what was found, while an unknown string gets
  // `query_operator_from_str`'s own reason.
  if (!value->is_string()) {
    return tl::unexpected(invalid(
        key,
        "expected one of \"exists\", \"equals\", \"contains\", found " + describe_json(*value)));
  }
  auto op = commands::query_operator_from_str(value->get_ref<const std::string&>());
  if (!op) {
    return tl::unexpected(invalid(key, op.error()));
  }
  return *op;
}

}  // namespace tessary::dispatch
