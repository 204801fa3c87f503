#pragma once
// The packed form of a log text that nobody writes to any more (the log of a
// finished job, kept until the job is removed): a byte naming the model it
// was packed against, then raw deflate with that model as the preset
// dictionary: the lines every transfer log repeats, followed by the text of
// a log packed earlier in this process, so that a crawl's request log of
// some 760 bytes keeps about 90 (235 against the fixed lines alone). The
// manager may hold a hundred thousand finished jobs, and their logs were
// most of their memory. The packed bytes live in memory only, in this
// process; nothing stores or compares them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The packed bytes of text; empty when packing would not make it smaller
// (the caller then keeps the text as it is).
std::string PackLogText(std::string_view text);
// The same bytes in the calling thread's packing room, valid until its next
// packing: for a caller that keeps them in room of its own.
std::string_view PackLogTextInRoom(std::string_view text);
// The text again: `length` bytes, as PackLogText was given. Empty when the
// packed bytes do not give back exactly that many.
std::string UnpackLogText(std::string_view packed, size_t length);

// A log as it is kept while nobody reads or writes it (CLogRegistry::Park):
// its text, packed unless packing would not make it smaller, and the counts
// a reader of the log sees.
struct CPackedLog
{
    // The packed bytes, or the text itself when they are as long as it.
    std::string_view m_bytes;
    size_t m_textLength = 0;
    int m_lineCount = 0;
    int m_droppedCount = 0;
    uint32_t m_changeCount = 0;

    bool IsPacked() const { return m_bytes.size() != m_textLength; }
};
