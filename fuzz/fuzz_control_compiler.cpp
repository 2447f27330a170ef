// The control-file compiler on any text: symbol definitions, substitution,
// comments and the compiled copy.
#include <cstdio>
#include <string>

#include "control/control_file_compiler.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fqfuzz::EnterScratchFolder();
    fqfuzz::WriteInput("run.cntrl", data, size);
    std::string compiled;
    try {
        fq::CompileSymbols(fqfuzz::Null(), "run.cntrl", compiled);
    } catch (int) {
    }
    std::remove("run.$$$");
    return 0;
}
