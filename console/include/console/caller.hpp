// Where a program called a frame operation from, for the web page, which marks that
// line of its source: a defaulted last parameter, taken at the caller's line. Only the
// web build has it; elsewhere the operations are declared without it, so that their
// calls, and what the compiler inlines, are those of plain functions.
#pragma once

#if defined(__EMSCRIPTEN__)
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace console {

class Caller {
  public:
#if defined(__cpp_lib_source_location)
    explicit constexpr Caller(std::source_location here = std::source_location::current())
        : line_(here.line()) {}
#else
    // A C++ library without <source_location>: the compiler's own word for it.
    explicit constexpr Caller(unsigned line = __builtin_LINE()) : line_(line) {}
#endif
    constexpr unsigned line() const { return line_; }

  private:
    unsigned line_;
};

} // namespace console

// An operation's parameters, then the caller's.
#define CONSOLE_WITH_CALLER(...) __VA_ARGS__ __VA_OPT__(, ) Caller caller = Caller()
#else
#define CONSOLE_WITH_CALLER(...) __VA_ARGS__
#endif
