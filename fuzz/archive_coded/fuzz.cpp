// Reads a level-1 archive made of the input's bytes after its header line: a
// file list and a coded data region. On the tiny tables levels 1 to 3 run
// the same models on the same tables; levels 4 to 9 add the gapped,
// recurrence, word and follower models, which no target reaches.
#include "support/archive_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zelko::fuzz::readArchive("zelko -1\r\n", data, size);
    return 0;
}
