/*
 * Parses JSON text into a RawJson tree through nlohmann's event parser. This keeps each object's
 * members as parallel keys and items in source order, with repeated keys kept. Builder holds a
 * stack of pointers to the open containers. Each value event places a node in the innermost one,
 * opening a container pushes it, and closing pops it. Every number is stored as a double. Nesting
 * deeper than RawJson::kMaxDepth, a binary value, or a syntax error stops the parse, and parse
 * reports the reason as text.
 */
#include "models/raw_json.hpp"

#include <nlohmann/json.hpp>

namespace tessary::models {

namespace {

// Builds a RawJson from nlohmann's event parser, keeping a stack of open containers.
class Builder : public nlohmann::json_sax<nlohmann::json> {
 public:
  explicit Builder(RawJson& root) : root_(root) {}

  bool null() override { return add(RawJson{}); }
  bool boolean(bool value) override {
    RawJson node;
    node.kind = RawJson::Kind::Boolean;
    node.boolean = value;
    return add(std::move(node));
  }
  bool number_integer(number_integer_t value) override {
    // Integers become doubles, so values beyond 2^53 lose precision; for example, 9007199254740993
    // is stored as 9007199254740992.
    return number(static_cast<double>(value));
  }
  bool number_unsigned(number_unsigned_t value) override {
    return number(static_cast<double>(value));
  }
  bool number_float(number_float_t value, const string_t&) override { return number(value); }
  bool string(string_t& value) override {
    RawJson node;
    node.kind = RawJson::Kind::String;
    node.string = std::move(value);
    return add(std::move(node));
  }
  // Returning false ends the parse without setting error_, so parse reports "invalid JSON".
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(RawJson::Kind::Object); }
  bool key(string_t& value) override {
    // Keys arrive only inside objects, so the innermost open container is the object itself. Its
    // value follows next, keeping keys[i] paired with items[i].
    stack_.back()->keys.push_back(std::move(value));
    return true;
  }
  bool end_object() override {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return open(RawJson::Kind::Array); }
  bool end_array() override {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t, const std::string&,
                   const nlohmann::detail::exception& ex) override {
    // The message is kept for parse to return, and false stops the parser at once.
    error_ = ex.what();
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  bool number(double value) {
    RawJson node;
    node.kind = RawJson::Kind::Number;
    node.number = value;
    return add(std::move(node));
  }

  // Places a value in the innermost open container; an object's key came just before.
  RawJson* place(RawJson node) {
    if (stack_.empty()) {
      root_ = std::move(node);
      return &root_;
    }
    RawJson& parent = *stack_.back();
    parent.items.push_back(std::move(node));
    return &parent.items.back();
  }

  bool add(RawJson node) {
    place(std::move(node));
    return true;
  }

  bool open(RawJson::Kind kind) {
    // The size is checked before the push, so at most kMaxDepth containers can be open at once.
    if (static_cast<int>(stack_.size()) >= RawJson::kMaxDepth) {
      error_ = "JSON nested too deeply";
      return false;
    }
    RawJson node;
    node.kind = kind;
    stack_.push_back(place(std::move(node)));
    return true;
  }

  RawJson& root_;
  std::vector<RawJson*> stack_;
  std::string error_;
};

}  // namespace

tl::expected<RawJson, std::string> RawJson::parse(std::string_view text) {
  RawJson root;
  Builder builder(root);
  bool ok = false;
  try {
    ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder);
  } catch (const std::exception& ex) {
    return tl::unexpected(std::string(ex.what()));
  }
  if (!ok)
    return tl::unexpected(builder.error().empty() ? "invalid JSON" : builder.error());
  return root;
}

// The article-prefixed words read naturally in the "invalid type: X, expected Y" messages built
// from them.
std::string_view describe(RawJson::Kind kind) {
  switch (kind) {
    case RawJson::Kind::Null:
      return "null";
    case RawJson::Kind::Boolean:
      return "a boolean";
    case RawJson::Kind::Number:
      return "a number";
    case RawJson::Kind::String:
      return "a string";
    case RawJson::Kind::Array:
      return "an array";
    case RawJson::Kind::Object:
      return "an object";
  }
  return "a value";
}

}  // namespace tessary::models
