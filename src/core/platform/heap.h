#pragma once
// The C library's heap of the process.
//
// The memory the till needs again and again (the parse buffers of the map's
// answers) it owns and reuses (see "core/json/json.h"). Blocks of a megabyte
// and more (the parse of a rare large answer such as the catalogue, a large
// list's array) come straight from the system and go straight back when freed
// (configureHeap); left to itself, glibc raises that limit to the largest
// block freed so far and keeps such blocks in the heap of the thread that
// made them, so every worker's heap grows to the largest answer it read. What
// the till frees in small blocks (a screen's widgets, the records of an older
// answer) stays in the heap for a while, and once the till is idle the free
// pages go back to the system (releaseFreedHeapWhenQuiet). Elsewhere than
// with glibc (Windows) the system heap hands pages back by itself, and only
// the spare parse buffers are let go.
#include <QObject>

#include <chrono>
#include <cstddef>

namespace vpos::platform {

// Blocks from this size on are mapped from the system on their own.
inline constexpr std::size_t kOwnMappingBytes = 1024 * 1024;

// Makes the pages of a block of kOwnMappingBytes or more present at once, for
// a block that is about to be written from end to end (the records of a
// large list). Such a block is freshly mapped, and each of its pages would
// otherwise fault on its first write: several microseconds apiece, more than
// writing the page takes. Where the system offers huge pages, the block's
// whole 2 MB stretches are made of them (a list of 30 000 products is read
// in half the time). Smaller blocks are left alone.
void prefaultLargeBlock(void* data, std::size_t bytes);

// Makes the whole pages of `bytes` at `data` present (in pages of the usual
// size), for memory that a worker readies ahead of its use: asks the system
// for them and writes to each (what they hold stays). Elsewhere than Linux
// the pages fault on their first write as usual.
void prefaultPages(void* data, std::size_t bytes);

// Sets the heap up as described above. main() calls it first thing, and so do
// the benchmarks that measure the till.
void configureHeap();

// What the start-up of the till takes of the heap of its UI thread, about.
inline constexpr std::size_t kStartUpHeapBytes = 3 * 1024 * 1024;

// Readies the heap of the calling thread (the UI thread, right after
// configureHeap()) for the start-up: it grows at once by kStartUpHeapBytes,
// kept free for the blocks the start-up asks for until releaseFreedHeap(),
// and a worker makes those pages present while the start-up goes on. A page
// that is first written costs a fault, and under a hypervisor a much dearer
// one (up to ten microseconds); the start-up writes thousands. Elsewhere
// than with glibc on Linux, nothing.
void readyHeapForStartUp();

// Makes about `bytes` of the calling thread's heap present and keeps them
// free for the blocks it asks for next, until releaseFreedHeap(): those need
// no fault on their first write. For a thread that waits for work that fills
// its heap (the reader before the first answer). Elsewhere than with glibc
// on Linux, nothing.
void warmThreadHeap(std::size_t bytes);

// How long nothing new must have asked for a release before it runs.
inline constexpr std::chrono::milliseconds kHeapReleaseQuiet{1000};

// Lets go of the parse buffers kept for rare large answers and of the tables
// of texts of the threads that read answers (json::releaseTextTable), and
// hands back to the system the free pages of the heap. The trim itself runs
// on a worker thread (it takes a few milliseconds on a large heap). Runs on
// the UI thread.
void releaseFreedHeap();

// A step that lets go of memory kept only to save work (a decoded picture
// that no page shows any longer): releaseFreedHeap() runs each on the UI
// thread, before the heap is trimmed. A step is added once (again: ignored).
void addReleaseStep(void (*step)());

// Runs releaseFreedHeap() once, kHeapReleaseQuiet after the last of a burst of
// calls (pages dropped in a row, answers read one after the other): the till
// is idle then. `context` is the object whose timer it is (the release does
// not run when it is gone); without one, the application.
void releaseFreedHeapWhenQuiet(QObject* context = nullptr);

// How often releaseFreedHeap() has run in this process.
int heapReleases();

}  // namespace vpos::platform
