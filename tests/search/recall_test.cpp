// Recall of word search in every script: a word found by searching for it must be found in
// every note whose text holds it, as a plain text search finds it, in titles (quick open) and
// contents alike, including in long sentences of scripts written without spaces. (The texts
// of scripts that space their words hold each word only as a whole word.)
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "models/unicode.hpp"
#include "search/service.hpp"

namespace tessary::search {
namespace {

namespace fs = std::filesystem;

struct Script {
  const char* name;
  std::vector<std::string> texts;  // one note each, as title and as content
  std::vector<std::string> words;  // each sought in every text that holds it
};

const std::vector<Script>& scripts() {
  static const std::vector<Script> table = {
      {"Chinese",
       {"压缩", "使用压缩工具。", "解压缩文件", "高压缩率的格式",
        "这个命令可以把很多文件打包并且压缩成一个归档文件以便传输", "文件压缩与归档"},
       {"压缩", "文件", "归档", "压缩工具", "打包并且压缩"}},
      {"Japanese",
       {"ファイルを圧縮します。", "圧縮されたアーカイブを展開する",
        "このコマンドはディレクトリを再帰的に圧縮してアーカイブを作成します", "東京タワー"},
       {"圧縮", "アーカイブ", "ディレクトリ", "タワー", "再帰的に圧縮"}},
      {"Korean",
       {"파일을 압축합니다", "압축 해제", "압축된 아카이브를 만듭니다", "고압축률"},
       {"압축", "아카이브", "파일", "압축률"}},
      {"Thai",
       {"บีบอัดไฟล์", "ไฟล์ที่บีบอัดแล้ว", "คำสั่งนี้ใช้สำหรับบีบอัดไฟล์หลายไฟล์ให้เป็นไฟล์เดียว"},
       {"ไฟล์", "บีบอัด", "คำสั่ง"}},
      {"Lao", {"ຂ້ອຍຮຽນພາສາລາວ", "ພາສາລາວງ່າຍ"}, {"ພາສາ", "ລາວ"}},
      {"Latin",
       {"tar archives", "Compress files with tar", "rustup toolchain list"},
       {"tar", "compress", "files"}},
      {"Cyrillic", {"Сжатие файлов", "сжатие и архивы"}, {"сжатие", "файлов"}},
  };
  return table;
}

TEST(SearchRecall, EveryNoteHoldingAWordIsFound) {
  std::string pattern = (fs::temp_directory_path() / "tessary-recall-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  {
    auto created = SearchService::create(root / "search");
    ASSERT_TRUE(created) << created.error().to_string();
    SearchService& service = *created;
    std::vector<std::string> all;
    for (const Script& script : scripts())
      all.insert(all.end(), script.texts.begin(), script.texts.end());
    for (std::size_t i = 0; i < all.size(); ++i) {
      models::Note note;
      note.id = std::to_string(i);
      note.title = all[i];
      note.content = "Body: " + all[i];
      note.file_path = note.id + ".md";
      ASSERT_TRUE(service.index_note(note));
    }
    ASSERT_TRUE(service.flush());

    for (const Script& script : scripts()) {
      std::size_t expected = 0;
      std::size_t found = 0;
      std::size_t found_by_title = 0;
      for (const std::string& word : script.words) {
        const std::string lowered = models::unicode::to_lower(word);
        std::vector<std::string> holding;
        for (std::size_t i = 0; i < all.size(); ++i) {
          if (models::unicode::to_lower(all[i]).find(lowered) != std::string::npos)
            holding.push_back(std::to_string(i));
        }
        auto hits = service.search(word, 100);
        auto quick = service.quick_search(word, 100);
        ASSERT_TRUE(hits && quick);
        std::vector<std::string> content_hits;
        std::vector<std::string> title_hits;
        for (const NoteSearchResult& hit : *hits)
          content_hits.push_back(hit.note_id);
        for (const NoteSearchResult& hit : *quick)
          title_hits.push_back(hit.note_id);
        for (const std::string& id : holding) {
          const bool by_search = std::count(content_hits.begin(), content_hits.end(), id) > 0;
          const bool by_title = std::count(title_hits.begin(), title_hits.end(), id) > 0;
          found += by_search;
          found_by_title += by_title;
          EXPECT_TRUE(by_search && by_title) << script.name << ": " << word << " in note " << id;
        }
        expected += holding.size();
      }
      std::cout << "recall " << script.name << ": search " << found << "/" << expected
                << ", quick open " << found_by_title << "/" << expected << "\n";
    }
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace tessary::search
