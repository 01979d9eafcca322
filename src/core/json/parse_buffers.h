#pragma once
// The buffers that parse() keeps for the next answer (see json.cpp): a parser
// and a document each grow to the largest answer they have parsed.
#include <cstddef>

namespace vpos::json {

// Answers up to this size leave their buffers for the next answer: the map
// data of a busy branch (400 seats: about 430 kB) comes again every few
// seconds. Of the buffers of larger answers (the catalogue: 3000 products are
// 1.4 MB, and its parse holds about fourteen times that) one parser and one
// document are kept until the till is idle.
inline constexpr std::size_t kKeptAnswerBytes = 1024 * 1024;

// Lets go of the buffers of large answers and keeps one parser and one
// document of the others (what the next refresh needs). The till calls it
// when idle, before handing freed heap back to the system.
void trimParseBuffers();

// Readies the buffers that the parse of an answer of `answerBytes` bytes
// takes, while that answer is still arriving: a parser and a document grown
// for it as the parse would grow them, with the part of their buffers that
// such an answer typically fills made present. Run on the thread that reads
// answers, it spares that read most of its page faults (the first answer of
// a kind, and every one that outgrows the kept buffers).
void prepareParse(std::size_t answerBytes);

// Lets go of the table of the texts read on this thread (about 160 kB; see
// json.cpp), unless a read is under way on it. The next read that shares its
// texts (json::SharedTexts) makes a new one.
// The till calls it, when idle, on each thread that reads answers.
void releaseTextTable();

// The answer bytes the kept buffers are sized for, parsers and documents together.
std::size_t keptParseBufferBytes();

// How many parses so far found no kept buffers large enough for their answer
// and grew new ones (freshly mapped memory) for a parser or a document.
std::size_t parseBufferGrowths();

}  // namespace vpos::json
