#pragma once
// The C library's heap of the process.
//
// The till keeps the C library's own heap settings. The memory it needs again
// and again (the parse buffers of the large answers) it owns and reuses (see
// "core/json/json.h"); what it frees (a screen's widgets, the records of an
// older answer) stays in the heap for a while, and once the till is idle the
// free pages go back to the system (releaseFreedHeapWhenQuiet). Elsewhere
// than with glibc (Windows) the system heap hands pages back by itself, and
// only the kept parse buffers of rare large answers are let go.
#include <QObject>

#include <chrono>

namespace vpos::platform {

// How long nothing new must have asked for a release before it runs.
inline constexpr std::chrono::milliseconds kHeapReleaseQuiet{1000};

// Lets go of the parse buffers kept for rare large answers and hands back to
// the system the free pages of the heap. The trim itself runs on a worker
// thread (it takes a few milliseconds on a large heap).
void releaseFreedHeap();

// Runs releaseFreedHeap() once, kHeapReleaseQuiet after the last of a burst of
// calls (pages dropped in a row, answers read one after the other): the till
// is idle then. `context` is the object whose timer it is (the release does
// not run when it is gone); without one, the application.
void releaseFreedHeapWhenQuiet(QObject* context = nullptr);

// How often releaseFreedHeap() has run in this process.
int heapReleases();

}  // namespace vpos::platform
