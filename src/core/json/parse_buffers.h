#pragma once
// The buffers that parse() keeps for the next answer (see json.cpp): a parser
// and a document each grow to the largest answer they have parsed.
#include <cstddef>

namespace vpos::json {

// Lets go of the kept buffers of answers larger than `answerBytes` (a rare
// large answer need not hold its memory for the rest of the run). The till
// calls it when idle, before handing freed heap back to the system.
void dropLargeParseBuffers(std::size_t answerBytes);

}  // namespace vpos::json
