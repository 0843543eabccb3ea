// What the entry of the web module, which holds every program and runs the one the host
// names, needs from the frame beside a program's operations. Only the web build has it.
#pragma once

#if defined(__EMSCRIPTEN__)
namespace console {

// Says on standard error that the module holds no program of the name the host gave.
void refuse_unknown_program();

} // namespace console
#endif
