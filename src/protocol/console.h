// ConsoleProtocol: the first front end of every run. It chooses the protocol
// from the first command ("uci" or "xboard") and hands over to that front end.
#pragma once

#include "protocol/handler.h"
#include "protocol/output.h"

class ConsoleProtocol : public ProtocolHandler {
public:
    ConsoleProtocol(Engine* engine, EngineSettings* settings);
    ~ConsoleProtocol() override = default;

    void attach() override;
    // "uci" / "xboard": switch protocol (this handler is destroyed) and pass
    // the line on; "setvalue ...": ignored; "quit": 0; anything else: logged
    // as an unknown protocol, 0.
    int handleLine(const char* line) override;

    ConsoleOutput output;
};

// Points the Engine's current output at `output` (used by every handler's attach).
void attachEngineOutput(Engine* engine, EngineOutput* output);
