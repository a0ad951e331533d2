// Diverting standard output to standard error for a command whose standard
// output carries only its own result (a member's bytes, a test report): the
// decoders' and the progress counter's messages, printed on standard output
// elsewhere, then land on standard error.
#pragma once

#include <cstdio>

namespace zelko {

class StandardOutputDiversion {
  public:
    // From here on, standard output writes to standard error's file; the
    // original standard output is output(). When no descriptor can be
    // duplicated nothing is diverted and output() is stdout itself.
    StandardOutputDiversion();
    // Puts standard output back.
    ~StandardOutputDiversion();
    StandardOutputDiversion(const StandardOutputDiversion&) = delete;
    StandardOutputDiversion& operator=(const StandardOutputDiversion&) = delete;

    FILE* output() const { return output_; }

    // Flushes output(); false (errno set) when a write to it has failed.
    bool flush();

  private:
    FILE* output_ = stdout;
    int original_ = -1;  // the original standard output, to put back
};

}  // namespace zelko
