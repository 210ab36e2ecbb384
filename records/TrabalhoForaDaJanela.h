#pragma once
// Work that may block for seconds (a connection to a server) run on a thread of its own while
// the window thread goes on dispatching its messages: the windows repaint, signals are read and
// the user's input is taken meanwhile.
//
// Window thread. The work runs on a new thread and must catch its own exceptions; whatever it
// captures it must own (values, shared pointers), since work that overruns the limit is left to
// finish on its own.

#include <functional>

// Returns true when the work finished within limiteMs.
bool ExecutaForaDaJanela(std::function<void()> trabalho, int limiteMs);
