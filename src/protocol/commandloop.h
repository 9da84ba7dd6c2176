// The command loop: reads standard input line by line and hands each line to
// the current protocol handler until quitRequested is set.
#pragma once

struct EngineSettings;

// Allocates lineBuffer, makes standard input and output unbuffered, sends the
// banner and runs until quitRequested is set. The end of standard input ends
// the loop like "quit".
void runCommandLoop(EngineSettings& settings);

// Reads one line from standard input into settings.lineBuffer without its
// line feed and without a carriage return before it (GUIs on Windows send
// CR LF). A line that does not fit lineBufferCapacity is read to its end and
// dropped: the buffer is left empty and lineTooLong set. Returns 1 when a
// line was read, 0 at the end of input or on a read error.
int readInputLine(EngineSettings& settings);

// Logs the line in settings.lineBuffer as "<< line" and, unless it is empty,
// passes it to the current handler; sets quitRequested when the handler
// returns 0. A dropped over-long line goes to the handler's rejectLongLine.
void dispatchInputLine(EngineSettings& settings);

// The pollInput of the UCI and XBoard outputs: reads one waiting line and
// dispatches it. At the end of input the handler receives "quit" once, so a
// running search stops and the run ends in order.
void pollInputLine(EngineSettings& settings);
