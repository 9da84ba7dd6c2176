// ProtocolHandler: one front end that handles the lines read from the GUI.
#pragma once

class Engine;
struct EngineSettings;

class ProtocolHandler {
public:
    ProtocolHandler(Engine* engineRef, EngineSettings* settingsRef) : engine(engineRef), settings(settingsRef) {}
    virtual ~ProtocolHandler() = default;
    ProtocolHandler(const ProtocolHandler&) = delete;
    ProtocolHandler& operator=(const ProtocolHandler&) = delete;

    // Points the Engine's output at this handler's embedded output and sets
    // that output's references.
    virtual void attach() = 0;
    // Handles one input line (without its line feed). Returns 0 to end the
    // program, anything else to go on.
    virtual int handleLine(const char* line) = 0;
    // An input line too long to read was dropped (already logged); `start`
    // holds its first characters.
    virtual void rejectLongLine(const char* start) { (void)start; }

    // Tells the GUI what became of an option it set (a size or a count
    // that could not be had, a book that could not be loaded). The line
    // goes out as it is unless the protocol has a form for such messages.
    virtual void reportOption(const char* text);
    // The GUI allows pondering, or no longer does.
    virtual void setPonderOption(int on);

    // The strength is limited to the Elo target while this is set (UCI
    // UCI_LimitStrength, the configured UseStrength).
    int strengthLimitWanted = 0;

    Engine* engine;
    EngineSettings* settings;
};
