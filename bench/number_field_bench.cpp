// The number path of a conversion, one stored field at a time, beside the
// general clean-up and formatting it stands in for, on amounts as reports
// print them (right-aligned, groups of three, some negative, some blank).
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "common/text_utils.h"
#include "convert/number_text.h"

namespace {

constexpr int fieldLength = 12;
constexpr int slack = 16;

// Fields one after the other, with room to read past the last.
std::vector<char> storedAmounts(int count) {
    std::mt19937 random(12);
    std::vector<char> bytes;
    for (int i = 0; i < count; ++i) {
        std::string whole = std::to_string(random() % (1u << (random() % 24)));
        for (int at = static_cast<int>(whole.size()) - 3; at > 0; at -= 3)
            whole.insert(static_cast<std::size_t>(at), ",");
        std::string text = (random() % 7 == 0 ? "-" : "") + whole + "." + std::to_string(10 + random() % 90);
        text.insert(0, static_cast<std::size_t>(fieldLength) - std::min<std::size_t>(text.size(), fieldLength), ' ');
        bytes.insert(bytes.end(), text.end() - fieldLength, text.end());
    }
    bytes.resize(bytes.size() + slack, ' ');
    return bytes;
}

constexpr int fieldCount = 4096;

template <class Format>
void formatEach(benchmark::State& state, Format format) {
    std::vector<char> fields = storedAmounts(fieldCount);
    char out[255];
    for (auto _ : state)
        for (int i = 0; i < fieldCount; ++i) {
            benchmark::DoNotOptimize(format(fields.data() + i * fieldLength, out));
            benchmark::ClobberMemory();
        }
    state.SetItemsProcessed(state.iterations() * fieldCount);
}

void formatNumberCharsBench(benchmark::State& state) {
    formatEach(state, [](char* text, char* out) { return formatNumberChars(text, fieldLength, 14, 2, out); });
}
void formatNumberFieldBench(benchmark::State& state) {
    formatEach(state, [](char* text, char* out) { return formatNumberField(text, fieldLength, 14, 2, out); });
}
void normaliseNumberCharsBench(benchmark::State& state) {
    formatEach(state, [](char* text, char* out) { return normaliseNumberCharsTo(text, fieldLength, out); });
}
void cleanNumberFieldBench(benchmark::State& state) {
    formatEach(state, [](char* text, char* out) { return cleanNumberField(text, fieldLength, out); });
}

BENCHMARK(formatNumberCharsBench);
BENCHMARK(formatNumberFieldBench);
BENCHMARK(normaliseNumberCharsBench);
BENCHMARK(cleanNumberFieldBench);

}  // namespace

BENCHMARK_MAIN();
