#pragma once
// The transfer side a benchmark's crawl engine runs over, as the program
// builds it: the transfer manager over the settings (BenchProgramSettings.h)
// with its data in dataFolder, ticking for its time-outs, the engine's
// transport over it (Transport: CManagerTransport or one that counts), and
// the engine's services. The manager is stopped by Stop, or when this goes.

#include "checker/CrawlTransport.h"
#include "checker/LinkChecker.h"
#include "foundation/properties/PropertySet.h"
#include "transfer/jobs/TransferManager.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

template <typename Transport = CManagerTransport> class CBenchTransferSide
{
public:
    CBenchTransferSide(CPropertySet& settings, const std::string& dataFolder)
        : m_manager(Options(settings, dataFolder)), m_transport(Started(m_manager), m_manager.GetInfoCache())
    {
        m_services.m_transport = &m_transport;
        m_services.m_settings = &settings;
    }
    ~CBenchTransferSide() { Stop(); }
    CBenchTransferSide(const CBenchTransferSide&) = delete;
    CBenchTransferSide& operator=(const CBenchTransferSide&) = delete;

    Transport& GetTransport() { return m_transport; }
    const CLinkCheckerServices& GetServices() const { return m_services; }
    void Stop()
    {
        if (!m_stopped)
            m_manager.Stop();
        m_stopped = true;
    }

private:
    static CTransferManager& Started(CTransferManager& manager)
    {
        manager.Init();
        return manager;
    }
    static CTransferManagerOptions Options(CPropertySet& settings, const std::string& dataFolder)
    {
        CTransferManagerOptions options;
        options.m_services.m_settings = &settings;
        options.m_dataFolder = dataFolder;
        options.m_tick = true;
        return options;
    }

    CTransferManager m_manager;
    Transport m_transport;
    CLinkCheckerServices m_services;
    bool m_stopped = false;
};

// The engine's progress calls wake WaitWhile; make the engine with
// SetProgressCallback(&NotifyBenchProgress, 0).
inline std::mutex& BenchProgressMutex()
{
    static std::mutex mutex;
    return mutex;
}
inline std::condition_variable& BenchProgressChanged()
{
    static std::condition_variable changed;
    return changed;
}
inline void NotifyBenchProgress(std::intptr_t)
{
    std::lock_guard<std::mutex> lock(BenchProgressMutex());
    BenchProgressChanged().notify_all();
}
// Waits while busy() holds (the engine runs, a report job is pending): the
// end of a run makes a progress call; the short time-out covers the moment
// between that call and busy() turning false.
inline void WaitWhile(const std::function<bool()>& busy)
{
    std::unique_lock<std::mutex> lock(BenchProgressMutex());
    while (busy())
        BenchProgressChanged().wait_for(lock, std::chrono::milliseconds(20));
}
