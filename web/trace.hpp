// What the page's statement steps call: the web build compiles each program from a copy
// that web/instrument.py has made, in which every statement step calls step(), every
// condition reports its verdict, and every variable is watched from its declaration to
// the end of its scope. The host hears of each step and of each variable's value as it
// changes: the runtime compares the watched variables at every step.
#pragma once

#include <string_view>

#include "console/console.hpp"

namespace console::trace {

// A variable's value, as the host is given it: an Extended's 64 significant bits do not
// fit in one double, so it is the exact sum of two.
struct Value {
    double high = 0;
    double low = 0;
};

inline Value value_of(Integer value) { return {static_cast<double>(value.value()), 0}; }
inline Value value_of(Single value) { return {value, 0}; }
inline Value value_of(Double value) { return {value, 0}; }
inline Value value_of(bool value) { return {value ? 1.0 : 0.0, 0}; }
inline Value value_of(int value) { return {static_cast<double>(value), 0}; }
inline Value value_of(long value) { return {static_cast<double>(value), 0}; }
inline Value value_of(long long value) { return {static_cast<double>(value), 0}; }
Value value_of(Extended value);
// A text is a constant the page shows from the source.
inline Value value_of(std::string_view) { return {}; }

// A step begins: the values changed since the last one are the last one's doing. Once
// the host keeps no more steps, it hears only of the marked ones: those that call the
// frame, and the returns.
void step(int point);
void mark(int point);
// The condition tested at the step just begun came out so.
bool verdict(bool value);

class Watch {
  public:
    template <class T>
    Watch(int slot, const T &variable)
        : Watch(slot, &variable,
                [](const void *address) { return value_of(*static_cast<const T *>(address)); }) {}
    ~Watch();
    Watch(const Watch &) = delete;
    Watch &operator=(const Watch &) = delete;

  private:
    Watch(int slot, const void *address, Value (*read)(const void *));
    int index_;
};

} // namespace console::trace
