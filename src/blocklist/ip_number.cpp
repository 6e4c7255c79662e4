#include "blocklist/ip_number.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace hedgerow {
namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

// A whole piece as a decimal number: blanks around it, an optional sign,
// digits with an optional fraction and exponent, nothing else.
std::optional<double> pieceValue(std::string_view piece) {
  while (!piece.empty() && isBlank(piece.front())) piece.remove_prefix(1);
  while (!piece.empty() && isBlank(piece.back())) piece.remove_suffix(1);
  bool negative = false;
  if (!piece.empty() && (piece.front() == '+' || piece.front() == '-')) {
    negative = piece.front() == '-';
    piece.remove_prefix(1);
  }
  if (piece.empty() || !(std::isdigit(static_cast<unsigned char>(piece.front())))) {
    return std::nullopt;
  }
  double value = 0;
  auto [end, error] =
      std::from_chars(piece.data(), piece.data() + piece.size(), value, std::chars_format::general);
  if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

std::optional<IpNumber> parseIpNumber(std::string_view text) {
  double piece[4];
  for (int i = 0; i < 4; ++i) {
    const auto dot = text.find('.');
    if (dot == std::string_view::npos && i < 3) return std::nullopt;
    const auto value = pieceValue(text.substr(0, dot));
    if (!value) return std::nullopt;
    piece[i] = *value;
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  }
  const IpNumber number =
      ((piece[0] * 16777216.0 + piece[1] * 65536.0) + piece[2] * 256.0) + piece[3];
  // Pieces large enough to overflow give infinity or NaN: no number to
  // compare, store or write back, so the text does not convert.
  if (!std::isfinite(number)) return std::nullopt;
  return number;
}

double leadingNumber(std::string_view text) {
  std::string compact;
  compact.reserve(text.size());
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n') compact.push_back(c);
  }
  std::string_view rest = compact;
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  // from_chars takes the longest prefix that forms a number, which is the
  // "up to the first character that cannot continue it" rule.
  double value = 0;
  auto [end, error] =
      std::from_chars(rest.data(), rest.data() + rest.size(), value, std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    return 0;
  }
  if (error != std::errc() || end == rest.data()) return 0;
  if (rest.front() != '.' && !std::isdigit(static_cast<unsigned char>(rest.front()))) return 0;
  return negative ? -value : value;
}

}  // namespace hedgerow
