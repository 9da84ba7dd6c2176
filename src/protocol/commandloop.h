// The command loop: reads standard input line by line and hands each line to
// the current protocol handler until quitRequested is set.
#pragma once

struct EngineSettings;

// Allocates lineBuffer, takes standard input's line store (starting its
// reader thread) unless settings.input is set already, makes standard output
// unbuffered, sends the banner and runs until quitRequested is set. The end
// of the input ends the loop like "quit".
void runCommandLoop(EngineSettings& settings);

// Takes the next line from settings.input into settings.lineBuffer (waiting
// for it), without its line feed and without a carriage return before it
// (GUIs on Windows send CR LF). A line too long for the buffer is dropped
// whole: lineTooLong is set and the buffer holds its start. Returns 1 when a
// line was taken, 0 at the end of input (a read error ends the input too).
int readInputLine(EngineSettings& settings);

// True when settings.input holds a line or has reached the end of input:
// the inputWaiting of the UCI and XBoard outputs.
bool inputLineWaiting(const EngineSettings& settings);

// Logs the line in settings.lineBuffer as "<< line" and, unless it is empty,
// passes it to the current handler; sets quitRequested when the handler
// returns 0. A dropped over-long line goes to the handler's rejectLongLine.
void dispatchInputLine(EngineSettings& settings);

// The pollInput of the UCI and XBoard outputs: reads one waiting line and
// dispatches it. At the end of input the handler receives "quit" once, so a
// running search stops and the run ends in order.
void pollInputLine(EngineSettings& settings);
