// What a run pays before its first byte: a coding session's tables, made on
// its first decoded byte, at a level below 4 and at level 4 and above; and
// the load of the built-in word list that a text stream names, served from
// memory, beside the load of a file of the same bytes.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "coder/coder.h"
#include "text/dictionary/built_in_dictionary.h"
#include "text/dictionary/dictionary_loader.h"
#include "text/dictionary/dictionary_source.h"
#include "text/dictionary/text_dictionary.h"

namespace zelko {
namespace {

void firstDecodedByte(benchmark::State& state) {
    const int level = int(state.range(0));
    static const unsigned char coded[8] = {0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc, 0xde, 0xf0};
    for (auto _ : state) {
        FILE* archive = fmemopen(const_cast<unsigned char*>(coded), sizeof coded, "rb");
        auto session = std::make_unique<CodingSession>(level);
        ArithmeticCoder coder;
        coder.start(*session, Decoding, archive);
        benchmark::DoNotOptimize(coder.getByte());
        session.reset();
        std::fclose(archive);
    }
}
BENCHMARK(firstDecodedByte)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);

// A directory of its own for the run, removed at the end.
struct BenchDirectory {
    BenchDirectory() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "zelko-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        path = pattern + "/";
    }
    ~BenchDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

// A fresh dictionary loads what a stream naming suffix 1 at pair 0 asks
// for, from directory.
void loadSuffix1(benchmark::State& state, const std::string& directory) {
    const MemoryDictionary builtIn = builtInDictionaryEntry();
    static const unsigned char header[] = {0, 0, 1, '1'};
    for (auto _ : state) {
        auto dictionary = std::make_unique<TextDictionary>();
        dictionary->textOptions = 1221;
        FILE* stream = fmemopen(const_cast<unsigned char*>(header), sizeof header, "rb");
        int32_t headerLength = 0;
        benchmark::DoNotOptimize(
            loadStreamDictionaries(*dictionary, builtIn, stream, directory, headerLength));
        std::fclose(stream);
        benchmark::DoNotOptimize(dictionary->wordCount);
    }
}

void builtInListFromMemory(benchmark::State& state) {
    BenchDirectory empty;
    loadSuffix1(state, empty.path);
}
BENCHMARK(builtInListFromMemory)->Unit(benchmark::kMicrosecond);

void builtInListFromAFile(benchmark::State& state) {
    BenchDirectory copy;
    if (!writeBuiltInDictionary(copy.path + "temp_QORT_dict1.dic"))
        return state.SkipWithError("cannot write the dictionary file");
    loadSuffix1(state, copy.path);
}
BENCHMARK(builtInListFromAFile)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace zelko
