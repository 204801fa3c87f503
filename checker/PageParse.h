#pragma once
// The seam between the crawl engine and the page link extraction: the
// function the engine calls when a link's content is at hand (a downloaded
// page, a local file or folder, an FTP listing) so that the references found
// in it become new links one level below it.
//
// The engine calls it on its own thread, or on a view's thread for a
// command, with the engine lock held once through `lock`. The parser may
// unlock and lock it again around the parsing itself (the lock is held once,
// so unlocking really releases it); it must hold it again whenever it
// touches the link table, the node or its URL record, and on return. New
// links enter the table through CLinkChecker::AppendNode with the lock held.

#include "platform/core/CriticalSection.h"
#include "transfer/client/PageBody.h"

#include <memory>
#include <mutex>

class CLinkChecker;
class CLinkNode;

// The engine lock as the engine hands it down.
using CEngineLock = std::unique_lock<CCriticalSection>;

using PageParseFunction = void (*)(CLinkChecker& engine, CLinkNode& node, CEngineLock& lock);

// The program's page-parse function: the page link extraction (CPageParser)
// run against the engine.
void ParseEnginePage(CLinkChecker& engine, CLinkNode& node, CEngineLock& lock);

// One page's parse taken apart for the crawl's parse stage (ParseStage.h):
// made under the engine lock, read on a parse thread, merged into the table
// under the lock again by the crawl thread.
class CPageParse
{
public:
    virtual ~CPageParse() = default;
    // Reads the content and collects its links. `lock` is the engine lock,
    // not held on entry nor on return: a read that must touch the table
    // takes it itself.
    virtual void Read(CEngineLock& lock) = 0;
    // With the engine lock held (it may be let go and taken again, as for
    // a parse): puts what the read found into the table.
    virtual void Merge(CEngineLock& lock) = 0;
    // The content as the download kept it in memory, for Read to take
    // instead of its file; a parse that reads no file drops it.
    virtual void UseBody(std::unique_ptr<CPageBody> body) {}
};

// ParseEnginePage taken apart, made under the engine lock: its read never
// takes the lock. Null when the node is not to be parsed.
std::unique_ptr<CPageParse> PrepareEnginePage(CLinkChecker& engine, CLinkNode& node);
