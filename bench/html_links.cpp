// The link scanner walks the page once: time per byte stays flat as pages grow (the fitted
// complexity should read O(N)). The reference is the page's own UTF-8 decoding, which every scan
// does first.
#include "foundation/internet.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {

QByteArray MakePage(int blocks) {
    QByteArray page;
    for (int i = 0; i < blocks; ++i) {
        const QByteArray n = QByteArray::number(i);
        page += "<p>some text <a href=\"f" + n + ".ico\">x</a> http://h.com/z" + n +
                ".zip <img src=\"a.png\" <a href=\"unclosed\n";
    }
    return page;
}

void BM_ScanHtmlText(benchmark::State& state) {
    const QByteArray page = MakePage(int(state.range(0)));
    for (auto _ : state) {
        QStringList list;
        glint::ScanHtmlText(page, QStringLiteral("http://www.site.com/dir/"), 2, true, true, true, list);
        benchmark::DoNotOptimize(list);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * page.size());
    state.SetComplexityN(page.size());
}
BENCHMARK(BM_ScanHtmlText)->RangeMultiplier(4)->Range(256, 4096)->Complexity();

void BM_DecodeReference(benchmark::State& state) {
    const QByteArray page = MakePage(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(QString::fromUtf8(page));
    state.SetBytesProcessed(int64_t(state.iterations()) * page.size());
}
BENCHMARK(BM_DecodeReference)->RangeMultiplier(4)->Range(256, 4096);

} // namespace
