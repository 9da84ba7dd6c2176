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

    Engine* engine;
    EngineSettings* settings;
};
