// The pieces in which the sensor reads a text file, written out from its
// rules, for the targets to compare the readers with: the text is the bytes
// before a Ctrl-Z that is the last byte; a piece holds at most `room`
// characters and ends early at a line end, which is a line feed, a carriage
// return before one, or a carriage return that ends the text. Any other byte,
// a zero byte or a lone carriage return included, is a character; the text
// the sensor's readers take from a piece ends at its first zero byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

inline std::vector<std::string> TextPieces(std::string_view file, std::size_t room) {
  if (file.ends_with('\x1a')) file.remove_suffix(1);
  std::vector<std::string> pieces;
  std::size_t at = 0;
  while (at < file.size()) {
    std::string piece;
    while (piece.size() < room && at < file.size()) {
      const char c = file[at++];
      if (c == '\n') break;
      if (c == '\r' && (at == file.size() || file[at] == '\n')) {
        if (at < file.size()) ++at;
        break;
      }
      piece += c;
    }
    pieces.push_back(std::move(piece));
  }
  return pieces;
}

// The pieces as the sensor's readers hold them: each cut at its first zero
// byte.
inline std::vector<std::string> TextLines(std::string_view file, std::size_t room) {
  std::vector<std::string> pieces = TextPieces(file, room);
  for (std::string& piece : pieces) piece = piece.substr(0, piece.find('\0'));
  return pieces;
}
