// How the frame asks the compiler to keep a function out of its callers, in each
// compiler's own word for it: Visual Studio warns of attributes it does not know.
#pragma once

// Kept out of line: a call made once per answer or per full buffer.
#if defined(__GNUC__)
#define CONSOLE_OUT_OF_LINE [[gnu::noinline]]
#elif defined(_MSC_VER)
#define CONSOLE_OUT_OF_LINE __declspec(noinline)
#else
#define CONSOLE_OUT_OF_LINE
#endif

// Out of line and rarely run: the paths that call it are laid out away from the loops,
// and the loops keep their registers instead of saving them around it.
#if defined(__GNUC__)
#define CONSOLE_COLD [[gnu::noinline, gnu::cold]]
#else
#define CONSOLE_COLD CONSOLE_OUT_OF_LINE
#endif

// Inlined into every caller that link-time optimisation lets the compiler see, however
// rarely it guesses the call runs: GCC otherwise keeps a line break out of a loop that
// writes on only some of its turns. Only the definition carries it, so that a program
// built without link-time optimisation still calls it; GCC warns there that it might
// not be inlinable, which is so, hence the warning set aside around the definition.
#if defined(__GNUC__)
#define CONSOLE_INTO_CALLERS [[gnu::always_inline]]
#define CONSOLE_INTO_CALLERS_BEGIN                                                                 \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wattributes\"")
#define CONSOLE_INTO_CALLERS_END _Pragma("GCC diagnostic pop")
#else
#define CONSOLE_INTO_CALLERS
#define CONSOLE_INTO_CALLERS_BEGIN
#define CONSOLE_INTO_CALLERS_END
#endif

// Inlined into every caller: a short step on the path of every answer read.
#if defined(__GNUC__)
#define CONSOLE_INLINE [[gnu::always_inline]] inline
#elif defined(_MSC_VER)
#define CONSOLE_INLINE __forceinline
#else
#define CONSOLE_INLINE inline
#endif
