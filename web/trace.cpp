// The trace runtime of the page's statement steps (web/trace.hpp), reporting to the host
// in the page. A host that does not follow the steps (node's) has no trace, and then the
// steps cost a test of one flag.
#include "trace.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <emscripten.h>

namespace console::trace {

namespace {

// clang-format off
EM_JS(int, host_traces, (), { return Module.host.trace ? 1 : 0; });
// Non-zero once the host keeps no more steps.
EM_JS(int, host_trace_step, (int point), { return Module.host.trace.step(point) ? 1 : 0; });
EM_JS(void, host_verdict, (int verdict), { Module.host.trace.verdict(verdict); });
EM_JS(void, host_value, (int slot, double high, double low),
      { Module.host.trace.value(slot, high, low); });
EM_JS(void, host_leave, (int slot), { Module.host.trace.leave(slot); });
// clang-format on

bool traced() {
    static const bool traces = host_traces() == 1;
    return traces;
}

// The host keeps no more steps: only the marked ones reach it.
bool quiet = false;

struct Watched {
    int slot;
    const void *address;
    Value (*read)(const void *);
    std::uint64_t high;
    std::uint64_t low;
    bool told;
};

// Scopes nest, so the watched variables are a stack. A deeper nesting than any program
// has goes unwatched rather than overflowing it.
std::array<Watched, 64> watched;
int depth = 0;
// Variables whose scope has ended since the last step: the next step is where they
// are gone.
std::array<int, 64> left;
int leaving = 0;

// Compared bit for bit: -0 is not 0 to the page, and a NaN stays itself.
std::uint64_t bits(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

} // namespace

Value value_of(Extended value) {
    const Double high = to_double(value);
    return {high, to_double(value - high)};
}

void step(int point) {
    if (!quiet) {
        mark(point);
    }
}

void mark(int point) {
    if (!traced()) {
        return;
    }
    for (int i = 0; i < depth && i < static_cast<int>(watched.size()); ++i) {
        Watched &each = watched[i];
        const Value value = each.read(each.address);
        const std::uint64_t high = bits(value.high);
        const std::uint64_t low = bits(value.low);
        if (!each.told || high != each.high || low != each.low) {
            each = {each.slot, each.address, each.read, high, low, true};
            host_value(each.slot, value.high, value.low);
        }
    }
    quiet = host_trace_step(point) == 1;
    for (int i = 0; i < leaving; ++i) {
        host_leave(left[i]);
    }
    leaving = 0;
}

bool verdict(bool value) {
    if (traced() && !quiet) {
        host_verdict(value ? 1 : 0);
    }
    return value;
}

namespace {

// Where slot is among the variables gone since the last step told, or leaving.
int pending_leave(int slot) {
    int at = 0;
    while (at < leaving && left[at] != slot) {
        ++at;
    }
    return at;
}

} // namespace

Watch::Watch(int slot, const void *address, Value (*read)(const void *)) : index_(depth++) {
    if (index_ < static_cast<int>(watched.size())) {
        watched[index_] = {slot, address, read, 0, 0, false};
    }
    // Declared again before the host heard that it was gone (a loop's variable between
    // two marked steps): its new value is what the host is to hear.
    const int at = pending_leave(slot);
    if (at < leaving) {
        left[at] = left[--leaving];
    }
}

Watch::~Watch() {
    depth = index_;
    if (index_ < static_cast<int>(watched.size()) && watched[index_].told &&
        pending_leave(watched[index_].slot) == leaving && leaving < static_cast<int>(left.size())) {
        left[leaving++] = watched[index_].slot;
    }
}

} // namespace console::trace
