// Reads a level-0 archive made of the input's bytes after its header line:
// the file list, the byte 26 and the data region of every filter type.
// Extraction goes into a fresh directory; nothing may escape it or crash.
#include "support/archive_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zelko::fuzz::readArchive("zelko -0\r\n", data, size);
    return 0;
}
