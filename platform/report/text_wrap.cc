#include "platform/report/text_wrap.h"

#include <algorithm>
#include <string_view>

#include "eoc/types.h"

namespace eoc::platform {
namespace {

constexpr std::string_view kBlanks = " \t";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

void WrapText(std::string_view text, int width, const FontMeasure& font, int max_lines,
              std::vector<std::string_view>& lines) {
  lines.clear();
  std::size_t pos = 0;
  text = host::TrimRight(text, kBlanks);
  while (pos < text.size() && static_cast<int>(lines.size()) < max_lines) {
    // One line: take words while they fit.
    const std::size_t start = pos;
    std::size_t end = pos;   // end of the text kept on this line
    std::size_t next = pos;  // where the next line starts
    int line_width = 0;
    bool hard_break = false;
    std::size_t i = pos;
    while (i < text.size()) {
      if (IsBreak(text[i])) {
        end = i;
        next = i + 1;
        if (text[i] == '\r' && next < text.size() && text[next] == '\n') ++next;
        hard_break = true;
        break;
      }
      // The next word with the blanks before it.
      std::size_t word_end = i;
      while (word_end < text.size() && IsBlank(text[word_end])) ++word_end;
      while (word_end < text.size() && !IsBlank(text[word_end]) && !IsBreak(text[word_end]))
        ++word_end;
      const int w = font.TextWidth(text.substr(i, word_end - i));
      if (line_width + w > width) break;
      line_width += w;
      end = next = i = word_end;
    }
    if (!hard_break && i < text.size() && end == start) {
      // A word wider than the line: keep as many characters as fit (at least one).
      std::size_t j = start;
      int cw = 0;
      while (j < text.size() && !IsBreak(text[j])) {
        const int w = font.TextWidth(text.substr(j, 1));
        if (cw + w > width && j > start) break;
        cw += w;
        ++j;
      }
      end = next = j;
    }
    std::string_view line = text.substr(start, end - start);
    lines.push_back(host::TrimRight(line, kBlanks));
    pos = next;
    if (!hard_break)
      while (pos < text.size() && IsBlank(text[pos])) ++pos;
  }
}

bool FitText(std::string_view text, int width, const FontMeasure& font, int max_lines,
             std::vector<std::string_view>& lines, std::string& last) {
  WrapText(text, width, font, max_lines, lines);
  if (lines.empty()) return false;
  const std::size_t start = static_cast<std::size_t>(lines.back().data() - text.data());
  const std::size_t end = start + lines.back().size();
  const std::size_t rest = text.find_first_not_of(" \t\r\n", end);
  if (rest == std::string_view::npos) return false;
  // The last line as far as it goes before a line break, then shortened
  // until the ellipsis fits beside it.
  std::string_view line = text.substr(start);
  line = line.substr(0, std::min(line.size(), line.find_first_of("\r\n")));
  const int room = width - font.TextWidth(std::string_view(&kEllipsis, 1));
  while (!line.empty() && font.TextWidth(line) > room) line.remove_suffix(1);
  line = host::TrimRight(line, kBlanks);
  last.assign(line);
  last.push_back(kEllipsis);
  lines.back() = last;
  return true;
}

}  // namespace eoc::platform
