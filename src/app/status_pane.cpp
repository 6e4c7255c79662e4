#include "app/status_pane.h"

#include <algorithm>

namespace hedgerow {

StatusPane::StatusPane(TextBox& box, std::size_t keepLines) : box_(box), keepLines_(keepLines) {}

void StatusPane::clear() {
  box_.setText("");
  lines_ = 0;
}

void StatusPane::append(const std::string& text) {
  box_.appendText(text);
  lines_ += static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  // Trimming re-sets the whole text, so do it rarely: let the pane grow by a
  // quarter beyond the bound, then cut back to the bound.
  if (lines_ <= keepLines_ + keepLines_ / 4) return;
  std::string all = box_.text();
  std::size_t drop = lines_ - keepLines_;
  std::size_t cut = 0;
  while (drop > 0 && cut < all.size()) {
    cut = all.find('\n', cut);
    if (cut == std::string::npos) break;
    ++cut;
    --drop;
  }
  box_.setText(all.substr(std::min(cut, all.size())));
  lines_ = keepLines_;
}

}  // namespace hedgerow
