#include "search/query.hpp"

#include <vector>

#include "models/unicode.hpp"
#include "search/analyzer.hpp"

namespace tessary::search {

namespace {

namespace unicode = models::unicode;

// Deeper nesting is refused rather than risking the stack (and FTS5's own depth limit).
constexpr int kMaxDepth = 32;

// `Stray` is a mark with nothing to act on (a sign before a blank, a '*' without a word): it
// is read as no operator and leaves no trace in the expression.
enum class TokenKind { Word, Phrase, LParen, RParen, Plus, Minus, And, Or, Not, Stray, End };

using Fields = std::vector<std::string_view>;

struct Token {
  TokenKind kind = TokenKind::End;
  std::size_t offset = 0;       // byte offset in the query
  std::string_view text;        // the word or the phrase's inside
  bool prefix = false;          // a trailing '*'
  std::optional<Fields> field;  // a `field:` in front of a word, phrase or '('
};

// What is wrong and where, ready for the user.
struct ParseError {
  std::string message;
};

bool is_space_at(std::string_view text, std::size_t pos) {
  return unicode::is_white_space(unicode::next_code_point(text, pos));
}

std::size_t skip_space(std::string_view text, std::size_t pos) {
  while (pos < text.size()) {
    std::size_t next = pos;
    if (!unicode::is_white_space(unicode::next_code_point(text, next)))
      break;
    pos = next;
  }
  return pos;
}

bool has_words(std::string_view text) {
  bool found = false;
  for_each_word(text, [&](const AnalyzedWord&) {
    found = true;
    return false;
  });
  return found;
}

class Parser {
 public:
  Parser(std::string_view query, Fields defaults) : query_(query), defaults_(std::move(defaults)) {}

  tl::expected<std::optional<std::string>, std::string> run() {
    lex();
    auto result = parse_group(defaults_, std::nullopt, 0);
    if (!result)
      return tl::make_unexpected(result.error().message);
    return *result;
  }

 private:
  enum class Occur { Should, Must, MustNot };
  struct Clause {
    Occur occur;
    std::optional<std::string> expression;  // none: matches nothing
  };

  std::string position(std::size_t offset) const {
    return "position " + std::to_string(unicode::char_count(query_.substr(0, offset)) + 1);
  }

  tl::unexpected<ParseError> fail(std::string message) const {
    return tl::make_unexpected(ParseError{std::move(message)});
  }

  // Reads the next token into `current_`. Every text is some token: the lexer never fails.
  void lex() {
    std::size_t pos = skip_space(query_, pos_);
    current_ = Token{};
    current_.offset = pos;
    if (pos >= query_.size()) {
      current_.kind = TokenKind::End;
      pos_ = pos;
      return;
    }
    const char c = query_[pos];
    if (c == '(' || c == ')') {
      current_.kind = c == '(' ? TokenKind::LParen : TokenKind::RParen;
      pos_ = pos + 1;
      return;
    }
    if (c == '+' || c == '-') {
      // A sign belongs to what follows it directly; a lone one, as in "Daily - Plans", is
      // punctuation.
      const bool lone =
          pos + 1 >= query_.size() || is_space_at(query_, pos + 1) || query_[pos + 1] == ')';
      current_.kind = lone ? TokenKind::Stray : c == '+' ? TokenKind::Plus : TokenKind::Minus;
      pos_ = pos + 1;
      return;
    }
    // A field name followed by ':' applies to what comes right after the colon; with nothing
    // there, "title:" is a plain word.
    for (std::string_view column : {kTitleColumn, kContentColumn}) {
      const std::string_view rest = query_.substr(pos);
      if (rest.size() > column.size() && rest.starts_with(column) && rest[column.size()] == ':') {
        const std::size_t after = pos + column.size() + 1;
        if (after < query_.size() && !is_space_at(query_, after) && query_[after] != ')') {
          current_.field = Fields{column};
          pos = after;
        }
        break;
      }
    }
    if (query_[pos] == '(') {
      current_.kind = TokenKind::LParen;
      pos_ = pos + 1;
      return;
    }
    // A quote that is never closed opens no phrase: it is part of the word it begins.
    const std::size_t close = query_[pos] == '"' ? query_.find('"', pos + 1) : std::string::npos;
    if (close != std::string_view::npos) {
      current_.kind = TokenKind::Phrase;
      current_.text = query_.substr(pos + 1, close - pos - 1);
      pos_ = close + 1;
      if (pos_ < query_.size() && query_[pos_] == '*') {
        current_.prefix = true;
        ++pos_;
      }
      return;
    }
    // A bare word runs to white space or a parenthesis; quotes inside it are plain text.
    std::size_t end = pos;
    while (end < query_.size() && query_[end] != '(' && query_[end] != ')' &&
           !is_space_at(query_, end)) {
      unicode::next_code_point(query_, end);
    }
    std::string_view word = query_.substr(pos, end - pos);
    pos_ = end;
    if (!current_.field) {
      if (word == "AND" || word == "OR" || word == "NOT") {
        current_.kind = word == "AND"  ? TokenKind::And
                        : word == "OR" ? TokenKind::Or
                                       : TokenKind::Not;
        return;
      }
    }
    while (word.ends_with('*')) {
      word.remove_suffix(1);
      current_.prefix = true;
    }
    current_.kind = current_.prefix && !has_words(word) ? TokenKind::Stray : TokenKind::Word;
    current_.text = word;
  }

  // A group up to the end of the query, or up to the ')' closing the '(' at `open`.
  tl::expected<std::optional<std::string>, ParseError> parse_group(const Fields& fields,
                                                                   std::optional<std::size_t> open,
                                                                   int depth) {
    if (depth > kMaxDepth)
      return fail("parentheses nested too deeply at " + position(*open));
    // Chains of clauses joined by AND; the chains themselves are joined by OR.
    std::vector<std::vector<Clause>> chains;
    std::optional<Token> pending;  // an AND or OR still waiting for its right side
    while (true) {
      const Token token = current_;
      if (token.kind == TokenKind::End) {
        if (open) {
          return fail("unbalanced parenthesis: '(' at " + position(*open) + " is not closed");
        }
        break;
      }
      if (token.kind == TokenKind::RParen) {
        if (!open) {
          return fail("unbalanced parenthesis: ')' at " + position(token.offset) +
                      " has no matching '('");
        }
        if (chains.empty()) {
          return fail("the parentheses at " + position(*open) + " enclose nothing");
        }
        lex();
        break;
      }
      if (token.kind == TokenKind::Stray) {
        lex();
        continue;
      }
      if (token.kind == TokenKind::And || token.kind == TokenKind::Or) {
        // An operator with nothing on its left is no operator.
        if (!chains.empty() && !pending) {
          pending = token;
        }
        lex();
        continue;
      }
      auto clause = parse_clause(fields, depth);
      if (!clause)
        return tl::make_unexpected(clause.error());
      if (!*clause) {
        continue;
      }
      if (pending && pending->kind == TokenKind::And) {
        chains.back().push_back(std::move(**clause));
      } else {
        chains.push_back({std::move(**clause)});
      }
      pending.reset();
    }
    // An AND or OR left waiting at the end has nothing on its right: no operator.
    std::vector<Clause> clauses;
    for (auto& chain : chains) {
      if (chain.size() == 1) {
        clauses.push_back(std::move(chain.front()));
        continue;
      }
      // Inside an AND chain every plain clause is required.
      for (auto& clause : chain) {
        if (clause.occur == Occur::Should)
          clause.occur = Occur::Must;
      }
      clauses.push_back(Clause{Occur::Should, combine(chain)});
    }
    return combine(clauses);
  }

  // [+|-][NOT] atom. No clause when the sign or NOT has no atom to act on: it is then no
  // operator, and what follows is read on its own.
  tl::expected<std::optional<Clause>, ParseError> parse_clause(const Fields& fields, int depth) {
    Occur occur = Occur::Should;
    if (current_.kind == TokenKind::Plus || current_.kind == TokenKind::Minus) {
      occur = current_.kind == TokenKind::Plus ? Occur::Must : Occur::MustNot;
      lex();
    }
    if (current_.kind == TokenKind::Not) {
      occur = Occur::MustNot;
      lex();
    }
    const Token token = current_;
    switch (token.kind) {
      case TokenKind::Word:
      case TokenKind::Phrase: {
        lex();
        return Clause{occur, leaf(token, token.field ? *token.field : fields)};
      }
      case TokenKind::LParen: {
        lex();
        auto group = parse_group(token.field ? *token.field : fields, token.offset, depth + 1);
        if (!group)
          return tl::make_unexpected(group.error());
        return Clause{occur, std::move(*group)};
      }
      default:
        return std::nullopt;
    }
  }

  // One word or phrase as an FTS5 string, with its column filter and prefix mark.
  static std::optional<std::string> leaf(const Token& token, const Fields& fields) {
    if (!has_words(token.text))
      return std::nullopt;
    std::string out;
    if (fields.size() == 1) {
      out.append(fields.front()).append(" : ");
    }
    out.push_back('"');
    for (char c : token.text) {
      if (c == '"')
        out.push_back('"');
      // FTS5 reads a NUL as the end of the string; a blank splits the words the same way.
      out.push_back(c == '\0' ? ' ' : c);
    }
    out.push_back('"');
    if (token.prefix)
      out.append(" *");
    return out;
  }

  // Required clauses all match (the optional ones then only add to the score, which FTS5
  // cannot express, so they are left out); without any, at least one optional clause
  // matches; excluded clauses must not match. A group with nothing positive matches nothing.
  static std::optional<std::string> combine(const std::vector<Clause>& clauses) {
    std::vector<std::string> musts;
    std::vector<std::string> shoulds;
    std::vector<std::string> nots;
    for (const auto& clause : clauses) {
      switch (clause.occur) {
        case Occur::Must:
          if (!clause.expression)
            return std::nullopt;
          musts.push_back(*clause.expression);
          break;
        case Occur::Should:
          if (clause.expression)
            shoulds.push_back(*clause.expression);
          break;
        case Occur::MustNot:
          if (clause.expression)
            nots.push_back(*clause.expression);
          break;
      }
    }
    const auto join = [](const std::vector<std::string>& parts, std::string_view op) {
      if (parts.size() == 1)
        return parts.front();
      std::string out;
      for (const auto& part : parts) {
        if (!out.empty())
          out.append(" ").append(op).append(" ");
        out.append("(").append(part).append(")");
      }
      return out;
    };
    std::string positive;
    if (!musts.empty()) {
      positive = join(musts, "AND");
    } else if (!shoulds.empty()) {
      positive = join(shoulds, "OR");
    } else {
      return std::nullopt;
    }
    if (nots.empty())
      return positive;
    return "(" + positive + ") NOT (" + join(nots, "OR") + ")";
  }

  std::string_view query_;
  Fields defaults_;
  std::size_t pos_ = 0;
  Token current_;
};

}  // namespace

tl::expected<std::optional<std::string>, std::string> to_fts5_query(
    std::string_view query, std::span<const std::string_view> default_fields) {
  return Parser(query, Fields(default_fields.begin(), default_fields.end())).run();
}

bool is_disjunction(std::string_view expression) {
  std::size_t pos = 0;
  while (pos < expression.size()) {
    const char c = expression[pos];
    if (c == '"') {
      // A phrase; a doubled quote inside stands for one quote.
      for (++pos; pos < expression.size(); ++pos) {
        if (expression[pos] == '"') {
          if (pos + 1 < expression.size() && expression[pos + 1] == '"') {
            ++pos;
          } else {
            break;
          }
        }
      }
      ++pos;
    } else if (c >= 'A' && c <= 'Z') {
      const std::size_t start = pos;
      while (pos < expression.size() && expression[pos] >= 'A' && expression[pos] <= 'Z')
        ++pos;
      const std::string_view word = expression.substr(start, pos - start);
      if (word == "AND" || word == "NOT")
        return false;
    } else {
      ++pos;
    }
  }
  return true;
}

}  // namespace tessary::search
