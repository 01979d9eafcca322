#pragma once
// The C library's heap of the process.
//
// With glibc, a block of 128 kB or more comes straight from the system and
// goes back to it when freed; by default glibc raises that limit to the
// largest block freed so far, and after one large answer or image every later
// one lies in the main heap, where freed room stays with the process. The
// till fixes the limit at start-up (tuneHeap) and, once a screen is gone and
// the till is idle, hands back the free pages inside the heap
// (releaseFreedHeap). Elsewhere (Windows) the system heap does both by
// itself, and these do nothing.
namespace vpos::platform {

// Fixes the size from which blocks come straight from the system. Call once,
// early in main().
void tuneHeap();

// Hands back to the system the free pages of the heap. Takes a few
// milliseconds on a large heap: call it when the till is idle.
void releaseFreedHeap();

// How often releaseFreedHeap() has run in this process.
int heapReleases();

}  // namespace vpos::platform
