// Parsing cost of cartridge listings as the server sends them: it must grow
// with the listing's length and nothing faster.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "ResponseParser.h"

namespace {

std::string cartridgeListing(long count, const char* close = "]")
{
    std::string text = "response task[\"20260105070809120000\"] success";
    for (long i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        text += " text[\"P" + n + "\" \"LTO8\" \"LIBRARY01\" \"SCRATCH\" \"BACKUP\" \"2026-01-05-07.08.09.120000\" " +
                "\"2026-01-04-07.08.09.120000\" \"allocated\" \"" + n +
                "\" \"1\" \"false\" \"2025-01-05-07.08.09.120000\" \"attribute one\" \"\" \"\" \"\" \"\"" + close;
    }
    return text + ";";
}

void BM_ParseCartridgeListing(benchmark::State& state)
{
    const long count = state.range(0);
    const std::string text = cartridgeListing(count);
    std::unique_ptr<zuldCartridge[]> records(new zuldCartridge[static_cast<std::size_t>(count)]);
    ResponseParser parser;
    for (auto _ : state) {
        parser.parse(text.c_str());
        const long filled = parser.parseCartridgeResponse(records.get(), count);
        if (filled != count)
            state.SkipWithError("listing not fully parsed");
        benchmark::DoNotOptimize(records.get());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
    state.SetComplexityN(count);
}

BENCHMARK(BM_ParseCartridgeListing)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

// The reference for the listing: a plain hop from one character that a
// clause reader must look at (quote, bracket, backslash) to the next over
// the same bytes, with nothing done at each. The parser is meant to reach
// at least half of its bytes per second.
void BM_HopSpecialCharacters(benchmark::State& state)
{
    const long count = state.range(0);
    const std::string text = cartridgeListing(count);
    for (auto _ : state) {
        long hops = 0;
        for (const char* p = text.c_str();; ++p) {
            p += std::strcspn(p, "\"'[]\\");
            if (*p == '\0')
                break;
            ++hops;
        }
        benchmark::DoNotOptimize(hops);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
    state.SetComplexityN(count);
}

BENCHMARK(BM_HopSpecialCharacters)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

// A listing whose clauses are never closed nests every clause in the one
// before: each clause end is unknown until the end of the text.
void BM_ParseUnclosedListing(benchmark::State& state)
{
    const long count = state.range(0);
    const std::string text = cartridgeListing(count, "");
    std::unique_ptr<zuldCartridge[]> records(new zuldCartridge[static_cast<std::size_t>(count)]);
    ResponseParser parser;
    for (auto _ : state) {
        parser.parse(text.c_str());
        benchmark::DoNotOptimize(parser.parseCartridgeResponse(records.get(), count));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * count);
    state.SetComplexityN(count);
}

BENCHMARK(BM_ParseUnclosedListing)->Arg(100)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
