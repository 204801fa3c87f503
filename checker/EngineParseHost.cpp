// The engine as the page parser sees it: the page parser reaches the link
// table, the statistics, the task and the stop flag through IPageParseHost,
// and this adapter answers with the engine's own calls. The parse stage's
// parses are made here too.

#include "checker/LinkChecker.h"
#include "checker/LinkExtractor.h"
#include "checker/PageParser.h"
#include "transfer/client/PageBody.h"

namespace
{
class CEngineParseHost : public IPageParseHost, public IStopSource
{
public:
    explicit CEngineParseHost(CLinkChecker& engine) : m_engine(engine) {}

    const IStopSource& GetStopSource() const override { return *this; }
    CLinkStats& GetStats() override { return m_engine.Stats(); }
    const CTaskSettings& GetTask() const override { return m_engine.GetTask(); }
    const IPropertySet& GetSettings() const override { return m_engine.GetSettings(); }
    CLinkNode* AppendNode(CLinkNodePtr node) override { return m_engine.AppendNode(std::move(node)); }
    CLinkNodePool& GetNodePool() override { return m_engine.GetNodePool(); }
    void PrepareLink(CLinkNode& node, CEngineLock& lock) override { m_engine.PrepareLink(&node, lock); }
    void PrepareLinks(const std::vector<CLinkNode*>& nodes, CEngineLock& lock) override
    {
        m_engine.PrepareLinks(nodes, lock);
    }
    void UpdateLocalSize(CUrlRecord& record, int64_t size) override { m_engine.UpdateLocalSize(&record, size); }
    bool IsStopRequested() const override { return m_engine.IsStopRequested() != 0; }

private:
    CLinkChecker& m_engine;
};

// A parse for the parse stage: the parser's three steps, with what the read
// found kept between them.
class CEnginePageParse : public CPageParse
{
public:
    explicit CEnginePageParse(CLinkChecker& engine) : m_host(engine), m_parser(m_host) {}

    // Under the engine lock; false when the node is not to be parsed.
    bool Prepare(CLinkNode& node)
    {
        m_read = m_parser.Prepare(node);
        return m_read != nullptr;
    }
    void Read(CEngineLock&) override { CPageParser::Read(*m_read); }
    void Merge(CEngineLock& lock) override { (void)m_parser.Merge(*m_read, lock); }
    void UseBody(std::unique_ptr<CPageBody> body) override { m_read->m_body = std::move(body); }

private:
    CEngineParseHost m_host;
    CPageParser m_parser;
    std::unique_ptr<CPageRead> m_read;
};
} // namespace

void ParseEnginePage(CLinkChecker& engine, CLinkNode& node, CEngineLock& lock)
{
    CEngineParseHost host(engine);
    CPageParser(host).ParsePage(node, lock);
}

std::unique_ptr<CPageParse> PrepareEnginePage(CLinkChecker& engine, CLinkNode& node)
{
    auto parse = std::make_unique<CEnginePageParse>(engine);
    if (!parse->Prepare(node))
        return nullptr;
    return parse;
}
