// Rich-text parsing: tags are paired first, so only matched, well-formed tags take effect.
#include "platform/render/rich_text.h"

#include "platform/scene/color_parse.h"

namespace zirh {

namespace {

// Turns tagged text into runs of one style in three passes: Tokenise cuts it into text and tag
// tokens, MatchTags pairs opening tags with closing ones, and ParseRichText walks the tokens with
// a colour stack and a bold depth. A tag without a partner goes back into the text as written.
// Tokens hold views into the caller's text and must not outlive it, while the runs hold copies.
enum class TokenKind { Text, OpenColor, CloseColor, OpenBold, CloseBold };

struct Token {
  TokenKind kind;
  std::string_view source;  // as written, shown when the tag is not matched
  Color color;
  bool matched = false;
};

// A tag's colour may be quoted: <color="#ff0000">.
std::optional<Color> TagColor(std::string_view s) {
  // Both ends must carry the same quote mark; the size check leaves a lone quote in place for
  // ParseColor to judge.
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) s = s.substr(1, s.size() - 2);
  return ParseColor(s);
}

// A tag at text[pos] ('<'), or a text token of just the '<' when it is not a tag we know.
Token ReadTag(std::string_view text, size_t pos) {
  size_t end = text.find('>', pos);
  size_t nextOpen = text.find('<', pos + 1);
  // Another opening bracket before the closing one means this one starts no tag, so a stray
  // less-than sign does not swallow a real tag after it.
  if (end == std::string_view::npos || (nextOpen != std::string_view::npos && nextOpen < end))
    return {TokenKind::Text, text.substr(pos, 1), {}};
  std::string_view whole = text.substr(pos, end - pos + 1);
  std::string_view inner = whole.substr(1, whole.size() - 2);
  if (inner == "b") return {TokenKind::OpenBold, whole, {}};
  if (inner == "/b") return {TokenKind::CloseBold, whole, {}};
  if (inner == "/color") return {TokenKind::CloseColor, whole, {}};
  constexpr std::string_view kColor = "color=";
  if (inner.substr(0, kColor.size()) == kColor)
    if (auto c = TagColor(inner.substr(kColor.size()))) return {TokenKind::OpenColor, whole, *c};
  return {TokenKind::Text, text.substr(pos, 1), {}};
}

std::vector<Token> Tokenise(std::string_view text) {
  std::vector<Token> tokens;
  size_t pos = 0, textStart = 0;
  // Emits the text gathered since the last tag; two tags side by side add no empty token between
  // them.
  auto flush = [&](size_t upTo) {
    if (upTo > textStart) tokens.push_back({TokenKind::Text, text.substr(textStart, upTo - textStart), {}});
  };
  while (pos < text.size()) {
    if (text[pos] != '<') { ++pos; continue; }
    Token t = ReadTag(text, pos);
    if (t.kind == TokenKind::Text) { ++pos; continue; }  // stays part of the running text
    flush(pos);
    tokens.push_back(t);
    pos += t.source.size();
    textStart = pos;
  }
  flush(pos);
  return tokens;
}

void MatchTags(std::vector<Token>& tokens) {
  // Indices of opening tags still waiting for a partner. For open bold, open colour, close bold,
  // close colour, the close bold meets the colour and stays text, the colour pair matches, and the
  // open bold is left unmatched.
  std::vector<size_t> open;
  for (size_t i = 0; i < tokens.size(); ++i) {
    TokenKind k = tokens[i].kind;
    if (k == TokenKind::OpenColor || k == TokenKind::OpenBold) {
      open.push_back(i);
    } else if (k == TokenKind::CloseColor || k == TokenKind::CloseBold) {
      TokenKind wants = k == TokenKind::CloseColor ? TokenKind::OpenColor : TokenKind::OpenBold;
      // Only the innermost open tag may close; a crossing close stays text.
      if (!open.empty() && tokens[open.back()].kind == wants) {
        tokens[open.back()].matched = tokens[i].matched = true;
        open.pop_back();
      }
    }
  }
}

}  // namespace

std::vector<TextRun> ParseRichText(std::string_view text) {
  std::vector<Token> tokens = Tokenise(text);
  MatchTags(tokens);
  std::vector<TextRun> runs;
  std::vector<Color> colors;
  // A depth and not a flag, so closing an inner bold tag leaves the outer one in force.
  int bold = 0;
  auto append = [&](std::string_view s) {
    if (s.empty()) return;
    std::optional<Color> c = colors.empty() ? std::nullopt : std::optional<Color>(colors.back());
    // Text in the style of the last run joins it, so an unmatched tag or an empty pair does not
    // split a run.
    if (!runs.empty() && runs.back().color == c && runs.back().bold == (bold > 0)) {
      runs.back().text += s;
      return;
    }
    runs.push_back({std::string(s), c, bold > 0});
  };
  for (auto& t : tokens) {
    if (t.kind == TokenKind::Text || !t.matched) {
      append(t.source);
      continue;
    }
    switch (t.kind) {
      case TokenKind::OpenColor: colors.push_back(t.color); break;
      // Matched tags nest, so the stack cannot be empty here, and the pop brings back the colour
      // outside this one.
      case TokenKind::CloseColor: colors.pop_back(); break;
      case TokenKind::OpenBold: ++bold; break;
      case TokenKind::CloseBold: --bold; break;
      default: break;
    }
  }
  return runs;
}

std::string StripRichText(std::string_view text) {
  std::string out;
  for (auto& r : ParseRichText(text)) out += r.text;
  return out;
}

}  // namespace zirh
