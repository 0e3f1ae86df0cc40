// Standard input, output and error held open from the very start of the program.
#pragma once

// Opens /dev/null onto each of descriptors 0 to 2 that is closed, leaving open ones as they
// are. A program started with them closed would otherwise get its first files there: the
// display's connection on 2, say, and a warning meant for the terminal written into it.
void holdStandardStreams();
