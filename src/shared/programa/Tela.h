#pragma once
// Whether the program can show windows at all, asked before a window
// application is created: without a display Qt would stop the program
// with a message about reinstalling it.

namespace tn {

// True when a person can see windows: a display the windowing system can
// reach. Qt's offscreen and minimal platforms count as no display.
bool HaTela();

} // namespace tn
