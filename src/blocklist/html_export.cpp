/*
 * Turns the block table into a page of links. blockLinkText maps each entry text to its link form,
 * and then both the link and the text go through htmlEscape before they are placed in the page.
 */
#include "blocklist/html_export.h"

namespace hedgerow {
namespace {

bool needsEscape(unsigned char c) {
  // Escaping "%" itself keeps a literal percent from being read back as the start of an escape.
  return c == '%' || c < 0x20 || c >= 0x7f;
}

void appendEscape(std::string& out, unsigned char c) {
  constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0x0f];
}

}  // namespace

std::string blockLinkText(std::string_view text) {
  std::string link;
  link.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // A leading "/" would read as "qvdat:/..." (not a link), a trailing one
    // is dropped by the reader; a browser strips blanks at the end of a link.
    const bool last = i + 1 == text.size();
    const bool edgeSlash = c == '/' && (i == 0 || last);
    const bool trailingBlank = c == ' ' && last;
    if (c == ':') {
      link += '@';
    } else if (c == '-') {
      link += ':';
    } else if (needsEscape(c) || edgeSlash || trailingBlank) {
      appendEscape(link, c);
    } else {
      link += static_cast<char>(c);
    }
  }
  return link;
}

std::string htmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      // The single quote must become an entity because the link sits in a single-quoted attribute.
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string exportHtml(const BlockTable& table) {
  std::string page;
  // Walks all 4097 slots, including slot 4096, which addEntry never fills.
  for (int i = 0; i < kBlockTableSlots; ++i) {
    const std::string& text = table.slot(i).text;
    if (text.empty()) continue;
    page += "<A HREF='QVDAT:";
    page += htmlEscape(blockLinkText(text));
    page += "'>";
    page += htmlEscape(text);
    page += "</a><BR>";
  }
  return page;
}

}  // namespace hedgerow
