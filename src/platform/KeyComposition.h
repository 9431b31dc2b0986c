#pragma once

// The desktop's key composition (dead keys, the compose key) reads and compiles its table of sequences at the first
// key pressed into a text field, a few milliseconds that the first letter typed waits for. Once installed, the table
// is made in the turn after a field that takes text first has the focus, before anything is typed.
namespace KeyComposition {

void prepareBeforeTyping();

} // namespace KeyComposition
