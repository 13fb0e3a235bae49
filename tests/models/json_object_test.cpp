#include <gtest/gtest.h>

#include <string>

#include "models/json.hpp"

namespace tessary::models {
namespace {

// The library's own ordered object, whose answers the indexed one must give byte for byte.
using Reference = nlohmann::ordered_json;

// An object text of `count` keys in a scrambled order, every third key given twice.
std::string object_text(int count) {
  std::string text = "{";
  for (int i = 0; i < count; ++i) {
    const int key = (i * 7919) % count;
    text += "\"k" + std::to_string(key) + "\":" + std::to_string(i) + ",";
    if (key % 3 == 0)
      text += "\"k" + std::to_string(key) + "\":{\"again\":" + std::to_string(i) + "},";
  }
  text += "\"last\":null}";
  return text;
}

TEST(JsonObject, ParsesAndWritesAsTheOrderedObjectDoes) {
  // Sizes on both sides of the point where the index starts.
  for (const int count : {0, 3, 15, 16, 17, 40, 1000}) {
    const std::string text = object_text(count);
    EXPECT_EQ(dump(Json::parse(text)), Reference::parse(text).dump()) << count << " keys";
  }
}

TEST(JsonObject, FindsInsertsAndErasesKeepingOrder) {
  Json json = Json::object();
  Reference reference = Reference::object();
  for (int i = 0; i < 200; ++i) {
    const std::string key = "key" + std::to_string((i * 37) % 101);
    json[key] = i;
    reference[key] = i;
  }
  for (const char* gone : {"key0", "key50", "key100", "missing"}) {
    EXPECT_EQ(json.erase(gone), reference.erase(gone)) << gone;
  }
  json["key50"] = "back";
  reference["key50"] = "back";
  EXPECT_EQ(dump(json), reference.dump());

  EXPECT_EQ(json.at("key37").get<int>(), reference.at("key37").get<int>());
  EXPECT_TRUE(json.contains("key50"));
  EXPECT_FALSE(json.contains("key0"));
  EXPECT_EQ(json.find("key0"), json.end());
  EXPECT_THROW((void)json.at("missing"), Json::out_of_range);

  const Json copy = json;
  EXPECT_EQ(copy, json);
  EXPECT_EQ(copy.at("key50"), "back");
}

}  // namespace
}  // namespace tessary::models
