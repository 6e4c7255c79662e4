// The block list over the real widgets: refreshing a full table and painting the view,
// against filling a list widget item by item.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListView>
#include <QListWidget>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/main_window_layout.h"
#include "platform/qt/qt_form_view.h"

namespace {

class FullTable : public hedgerow::RowSource {
 public:
  FullTable() {
    for (int i = 0; i < 4097; ++i) {
      rows_.push_back("Profile " + std::to_string(i) + ":10." + std::to_string(i / 256) + "." +
                      std::to_string(i % 256) + ".0-10." + std::to_string(i / 256) + "." +
                      std::to_string(i % 256) + ".255");
    }
  }
  int rowCount() const override { return static_cast<int>(rows_.size()); }
  std::string rowText(int row) const override { return rows_[static_cast<std::size_t>(row)]; }

 private:
  std::vector<std::string> rows_;
};

void BM_List1RefreshAndPaint(benchmark::State& state) {
  hedgerow::QtFormView view(hedgerow::mainWindowLayout());
  view.window().show();
  FullTable table;
  hedgerow::ListBox& list = bindMainWindowControls(view).blockList;
  list.setRowSource(&table);
  auto* real = static_cast<QListView*>(view.widget("blockList"));
  for (auto _ : state) {
    list.refresh();
    benchmark::DoNotOptimize(real->grab());
  }
}
BENCHMARK(BM_List1RefreshAndPaint)->Unit(benchmark::kMillisecond);

// The naive way: one item per row, every text converted up front.
void BM_ListWidgetFillAndPaint(benchmark::State& state) {
  QListWidget widget;
  widget.resize(269, 160);
  widget.show();
  FullTable table;
  for (auto _ : state) {
    widget.clear();
    for (int i = 0; i < table.rowCount(); ++i) {
      widget.addItem(QString::fromStdString(table.rowText(i)));
    }
    benchmark::DoNotOptimize(widget.grab());
  }
}
BENCHMARK(BM_ListWidgetFillAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace

// The application lives exactly as long as the benchmarks: one kept in a
// static would be destroyed among the exit handlers, after parts of Qt it
// needs are gone. Our main takes the place of the benchmark library's.
int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The forms leave their windows to the event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return 0;
}
