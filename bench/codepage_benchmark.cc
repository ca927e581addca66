// Reversing short texts character by character, as every stream string read
// from or written to a data block is: the walk that noted its pairs in a
// vector and swapped them back after reversing the bytes, beside the
// reversal in place (a byte reversal for ASCII, else a second pass that reads
// the original bytes from the reversed text).
//
// Argument: 0 = ASCII names ("Custom.A_B_7"), 1 = GBK texts (pipe captions),
// 2 = mixed (a GBK word inside an ASCII name). 1,000 texts a run.
#include <algorithm>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/codepage.h"

namespace {

void NotedPairsReverse(std::string& text) {
  std::vector<std::size_t> pairs;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = platform::CharLength(text, pos);
    if (length == 2) pairs.push_back(pos);
    pos += length;
  }
  const std::size_t size = text.size();
  std::reverse(text.begin(), text.end());
  for (std::size_t pos : pairs) std::swap(text[size - 2 - pos], text[size - 1 - pos]);
}

std::vector<std::string> Texts(int kind) {
  const std::string gbk[] = {"\xB9\xDC\xCF\xDF\xC0\xA9\xD5\xB9\xCA\xFD\xBE\xDD\xBC\xAF\xBA\xCF",  // 管线扩展数据集合
                             "\xB9\xDC\xCF\xDF\xBE\xE4\xB1\xFA", "\xC6\xD5\xCD\xA8\xB9\xDC",
                             "\xB9\xDC\xC2\xB7\xBE\xB6"};
  std::vector<std::string> texts;
  for (int i = 0; i < 1000; ++i) {
    const std::string number = std::to_string(i);
    if (kind == 0) texts.push_back("Custom.A_B_" + number);
    if (kind == 1) texts.push_back(gbk[i % 4]);
    if (kind == 2) texts.push_back("Custom." + gbk[i % 4] + "_" + number);
  }
  return texts;
}

template <void (*Reverse)(std::string&)>
void BM_Reverse(benchmark::State& state) {
  std::vector<std::string> texts = Texts(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (std::string& text : texts) Reverse(text);
    benchmark::DoNotOptimize(texts.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(texts.size()));
}

void BM_Reverse_NotedPairs(benchmark::State& state) { BM_Reverse<NotedPairsReverse>(state); }
void BM_Reverse_InPlace(benchmark::State& state) { BM_Reverse<platform::ReverseCharsInPlace>(state); }

}  // namespace

BENCHMARK(BM_Reverse_NotedPairs)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_Reverse_InPlace)->Arg(0)->Arg(1)->Arg(2);

BENCHMARK_MAIN();
