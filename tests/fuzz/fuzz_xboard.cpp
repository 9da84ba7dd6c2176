// XBoard dialogue: any sequence of lines into the XBoard handler, every
// search capped at depth 2.
#include "protocol/xboard.h"
#include "protocol_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::runSession<XboardProtocol>(data, size, "xboard", "sd 2", false);
    return 0;
}
