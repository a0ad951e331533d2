// Codes files as one stream through the arithmetic coder and the real
// predictor at a given level, decodes it back, checks it and reports the
// speed of both directions, the bits per byte, and the process's peak
// memory: allocated (VmPeak) and touched (VmHWM).
//
//     coder_bench LEVEL FILE...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "coder/coder.h"

namespace {

using Clock = std::chrono::steady_clock;

// Exits the program if the file can't be opened. The int loop variable keeps a 0xFF byte distinct
// from EOF.
std::vector<unsigned char> readFile(const char* name) {
    std::vector<unsigned char> bytes;
    FILE* f = std::fopen(name, "rb");
    if (f == nullptr) {
        std::perror(name);
        std::exit(1);
    }
    for (int c; (c = std::getc(f)) != EOF;) bytes.push_back((unsigned char)c);
    std::fclose(f);
    return bytes;
}

// The kernel's figure for one of the process's memory lines, in KB.
long statusKilobytes(const char* field) {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (status == nullptr) return -1;
    char line[256];
    long kb = -1;
    size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        // The colon test stops a longer field name with the same beginning from matching. If no
        // line matches, the result stays -1, which the MB division in main prints as 0.
        if (std::strncmp(line, field, length) == 0 && line[length] == ':')
            kb = std::atol(line + length + 1);
    }
    std::fclose(status);
    return kb;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: coder_bench LEVEL FILE...\n");
        return 1;
    }
    int level = std::atoi(argv[1]);
    // atoi gives 0 for text that isn't a number, so this range check rejects that too.
    if (level < 1 || level > 9) {
        std::fprintf(stderr, "level must be 1..9\n");
        return 1;
    }
    // The files are joined without boundaries, so what the model learns from one carries into the
    // next.
    std::vector<unsigned char> data;
    for (int i = 2; i < argc; ++i) {
        std::vector<unsigned char> file = readFile(argv[i]);
        data.insert(data.end(), file.begin(), file.end());
    }

    FILE* archive = std::tmpfile();
    if (archive == nullptr) {
        std::perror("tmpfile");
        return 1;
    }
    // The clock starts before the session is built, here and for decoding, so both speeds include
    // the setup of the model.
    Clock::time_point start = Clock::now();
    double encodeSeconds = 0;
    {
        // The block destroys this session before the decoder's is made, so the two never add up in
        // the peak memory figures.
        zelko::CodingSession session(level);
        zelko::ArithmeticCoder encoder;
        encoder.start(session, zelko::Encoding, archive);
        for (unsigned char c : data) encoder.putByte(c);
        // Must come before the position is read as the coded size and before the rewind, which a
        // stream needs between writing and reading.
        encoder.finish();
        encodeSeconds = secondsSince(start);
    }
    long codedBytes = std::ftell(archive);

    std::rewind(archive);
    start = Clock::now();
    // Decoding must begin from the same starting state as encoding, hence a new session at the
    // same level.
    zelko::CodingSession session(level);
    zelko::ArithmeticCoder decoder;
    decoder.start(session, zelko::Decoding, archive);
    size_t mismatches = 0;
    // The loop asks for exactly as many bytes as went in, and counts differences instead of
    // stopping so that the timing covers all the data.
    for (unsigned char c : data) mismatches += decoder.getByte() != c;
    double decodeSeconds = secondsSince(start);
    std::fclose(archive);
    // Both are high-water marks of the whole process, so they include the input held in data.
    long allocatedKb = statusKilobytes("VmPeak");
    long touchedKb = statusKilobytes("VmHWM");

    double kb = double(data.size()) / 1024.0;
    // For example, 1024 bytes coded into 512 give 8 * 512 / 1024 = 4 bits per byte; empty input
    // prints 0 to avoid dividing by zero.
    std::printf(
        "level %d: %zu -> %ld bytes, %.3f bits/byte, compress %.1f KB/s, extract %.1f KB/s, "
        "peak %ld MB allocated, %ld MB touched%s\n",
        level, data.size(), codedBytes, data.empty() ? 0.0 : 8.0 * codedBytes / data.size(),
        kb / encodeSeconds, kb / decodeSeconds, allocatedKb / 1024, touchedKb / 1024,
        mismatches ? ", MISMATCH" : "");
    return mismatches ? 1 : 0;
}
