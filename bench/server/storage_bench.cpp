// The storage's cost per call, without HTTP, JSON or tokens, over a database that
// lexorra-seed-players filled (its players are numbered, so their ids are known):
//   lexorra-storage-bench DATABASE PLAYERS [benchmark flags]
// bench/storage-bench.sh seeds one and runs this pinned.
#include "storage/Storage.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>

using namespace lx::server;

namespace {

std::string PlayerId(long k) {
    char id[48];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012ld", k);
    return id;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s DATABASE PLAYERS [benchmark flags]\n", argv[0]);
        return 2;
    }
    const std::string url = argv[1];
    const long players = std::atol(argv[2]);
    Storage storage(url, 2);
    storage.Migrate(false);
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<long> anyone(0, players - 1);
    benchmark::RegisterBenchmark("own rank (around, limit 1)", [&](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(storage.AroundOwner("global", PlayerId(anyone(rng)), 1));
    });
    benchmark::RegisterBenchmark("around, limit 9", [&](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(storage.AroundOwner("global", PlayerId(anyone(rng)), 9));
    });
    // One caller: each write is a transaction of its own, so these include a commit each. They run
    // on the writer's thread: real time is the measure.
    std::int64_t best = 1000000;  // above every seeded score: each write a new best
    benchmark::RegisterBenchmark("raise (one caller)", [&](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(storage.WriteRecord("global", PlayerId(anyone(rng)), ++best, 0));
    })->UseRealTime();
    std::uniform_int_distribution<std::int64_t> stars(0, 5000);
    benchmark::RegisterBenchmark("random write (one caller)", [&](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(storage.WriteRecord("global", PlayerId(anyone(rng)), stars(rng), 0));
    })->UseRealTime();
    argc -= 2;
    argv += 2;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
