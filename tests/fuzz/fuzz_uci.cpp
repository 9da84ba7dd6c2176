// UCI dialogue: any sequence of lines into the UCI handler, searches bounded
// by a small node limit.
#include "protocol/uci.h"
#include "protocol_session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::runSession<UciProtocol>(data, size, "uci", "go nodes 400", true);
    return 0;
}
