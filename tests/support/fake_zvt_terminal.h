#pragma once
// The tests' card terminal: the ZVT terminal simulator of tools/virtual_terminal
// (a real TCP peer on 127.0.0.1), under the name the tests use.
#include "zvt_terminal_simulator.h"

namespace vpos::test {
using FakeZvtTerminal = ZvtTerminalSimulator;
}  // namespace vpos::test
