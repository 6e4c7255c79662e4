/*
 * Pins the exact HTML that exportHtml writes for a block table: one "<A
 * HREF='QVDAT:link'>entry</a><BR>" piece per stored entry, with no line breaks between pieces.
 * tableOf builds each table through addEntryText and expects every text to be stored. The link
 * part comes from blockLinkText, whose escapes are checked beside the page.
 */
#include "blocklist/html_export.h"

#include <gtest/gtest.h>

namespace hedgerow {
namespace {

BlockTable tableOf(std::initializer_list<const char*> texts) {
  BlockTable table;
  for (const char* text : texts) EXPECT_EQ(addEntryText(table, text), AddResult::Stored) << text;
  return table;
}

TEST(HtmlExportTest, SampleEntriesGiveExactBytes) {
  const std::string evil =
      "<A HREF='QVDAT:Evil Corporation@1.2.3.0:1.2.3.255'>Evil Corporation:1.2.3.0-1.2.3.255"
      "</a><BR>";
  // The 93 bytes are 15 for the tag up to the link, 34 for the link, 2 for "'>", 34 for the entry
  // and 8 for "</a><BR>"; the second entry's 39 bytes bring the page to 132.
  EXPECT_EQ(evil.size(), 93u);
  EXPECT_EQ(exportHtml(tableOf({"Evil Corporation:1.2.3.0-1.2.3.255"})), evil);

  const std::string both = exportHtml(tableOf({"Evil Corporation:1.2.3.0-1.2.3.255", "1.2.3.4"}));
  EXPECT_EQ(both, evil + "<A HREF='QVDAT:1.2.3.4'>1.2.3.4</a><BR>");
  EXPECT_EQ(both.size(), 132u);
  EXPECT_EQ(both.find_first_of("\r\n"), std::string::npos);

  EXPECT_EQ(exportHtml(BlockTable{}), "");
}

TEST(HtmlExportTest, EmptySlotsAreSkippedNotTheEnd) {
  BlockTable table = tableOf({"a:1.1.1.1", "b:2.2.2.2", "c:3.3.3.3"});
  // Slot 1 is emptied and slot 4096 is filled far past the last entry, so the export must skip the
  // gap and keep walking instead of stopping at the first empty slot.
  table.setSlot(1, BlockEntry{});
  table.setSlot(4096, BlockEntry{"z:9.9.9.9", "z", 1, 1});
  EXPECT_EQ(exportHtml(table),
            "<A HREF='QVDAT:a@1.1.1.1'>a:1.1.1.1</a><BR>"
            "<A HREF='QVDAT:c@3.3.3.3'>c:3.3.3.3</a><BR>"
            "<A HREF='QVDAT:z@9.9.9.9'>z:9.9.9.9</a><BR>");
}

TEST(HtmlExportTest, LinkTextAndEscapes) {
  struct Case {
    const char* entry;
    const char* link;   // blockLinkText
    const char* piece;  // the entry's whole piece of the page
  };
  // In the link, a dash becomes a colon and the name's colon an "@". Percent, a leading slash,
  // control and high bytes and the final trailing blank are percent-escaped. The page then
  // HTML-escapes angle brackets, quotes and ampersands in both the link and the label.
  const Case cases[] = {
      {"Acme-West:1.2.3.4", "Acme:West@1.2.3.4",
       "<A HREF='QVDAT:Acme:West@1.2.3.4'>Acme-West:1.2.3.4</a><BR>"},
      {"a@b:1.2.3.4", "a@b@1.2.3.4", "<A HREF='QVDAT:a@b@1.2.3.4'>a@b:1.2.3.4</a><BR>"},
      {"100% Evil:1.2.3.4", "100%25 Evil@1.2.3.4",
       "<A HREF='QVDAT:100%25 Evil@1.2.3.4'>100% Evil:1.2.3.4</a><BR>"},
      {"<script>alert('x&y')</script>:1.2.3.4", "<script>alert('x&y')</script>@1.2.3.4",
       "<A HREF='QVDAT:&lt;script&gt;alert(&#39;x&amp;y&#39;)&lt;/script&gt;@1.2.3.4'>"
       "&lt;script&gt;alert(&#39;x&amp;y&#39;)&lt;/script&gt;:1.2.3.4</a><BR>"},
      {"say \"hi\":1.2.3.4", "say \"hi\"@1.2.3.4",
       "<A HREF='QVDAT:say &quot;hi&quot;@1.2.3.4'>say &quot;hi&quot;:1.2.3.4</a><BR>"},
      {"/net/a:1.2.3.4", "%2Fnet/a@1.2.3.4",
       "<A HREF='QVDAT:%2Fnet/a@1.2.3.4'>/net/a:1.2.3.4</a><BR>"},
      {"tab\there:1.2.3.4", "tab%09here@1.2.3.4",
       "<A HREF='QVDAT:tab%09here@1.2.3.4'>tab\there:1.2.3.4</a><BR>"},
      {"caf\xe9:1.2.3.4", "caf%E9@1.2.3.4",
       "<A HREF='QVDAT:caf%E9@1.2.3.4'>caf\xe9:1.2.3.4</a><BR>"},
      // A browser strips blanks at the end of a link; the last one is escaped.
      {"x:1.2.3.4-1.2.3.9  ", "x@1.2.3.4:1.2.3.9 %20",
       "<A HREF='QVDAT:x@1.2.3.4:1.2.3.9 %20'>x:1.2.3.4-1.2.3.9  </a><BR>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    EXPECT_EQ(blockLinkText(c.entry), c.link);
    EXPECT_EQ(exportHtml(tableOf({c.entry})), c.piece);
  }
}

TEST(HtmlExportTest, ExportingTwiceGivesTheSamePage) {
  const BlockTable table = tableOf({"Evil Corporation:1.2.3.0-1.2.3.255", "1.2.3.4"});
  // Exporting must not change the table, so two calls on one table give equal pages.
  EXPECT_EQ(exportHtml(table), exportHtml(table));
}

}  // namespace
}  // namespace hedgerow
