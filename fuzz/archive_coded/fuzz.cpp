// Reads a level-1 archive made of the input's bytes after its header line: a
// file list and a coded data region. Level 1 has the smallest model tables;
// the larger levels differ in table sizes only.
#include "support/archive_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zelko::fuzz::readArchive("zelko -1\r\n", data, size);
    return 0;
}
