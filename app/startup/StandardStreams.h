#pragma once

// Gives descriptors 0, 1 and 2 to /dev/null when the program was started with any of them
// closed, so that no file opened later takes their place and receives diagnostic lines or
// library warnings meant for the terminal.
void OpenStandardStreams();
