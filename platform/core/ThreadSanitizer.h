#pragma once
// What the program tells ThreadSanitizer about orders it cannot see.
//
// Qt is built without ThreadSanitizer and its locks wait on futexes
// directly, so an object one thread makes and hands to another through Qt
// (a posted event) reads as a race although Qt's queue orders the two. The
// maker announces such an object once it is complete, and every reader
// accepts it before looking at it. Outside ThreadSanitizer builds both do
// nothing.

// TW_THREAD_SANITIZER and the sanitizer interface come with MutexLifetime.h.
#include "platform/core/MutexLifetime.h"

inline void AnnounceHandOff(const void* object)
{
#if defined(TW_THREAD_SANITIZER)
    __tsan_release(const_cast<void*>(object));
#else
    (void)object;
#endif
}

inline void AcceptHandOff(const void* object)
{
#if defined(TW_THREAD_SANITIZER)
    __tsan_acquire(const_cast<void*>(object));
#else
    (void)object;
#endif
}
