#include "checker/PostFileAnswers.h"

#include "foundation/crypto/Md5.h"
#include "foundation/links/UrlParts.h"
#include "foundation/properties/KeyValueStore.h"
#include "foundation/text/HexText.h"
#include "platform/core/Text.h"

namespace
{

// The value name of one answer: a digest of what it answers, so that any
// path or host fits the store's names.
std::string AnswerName(const std::string& projectPath, const std::string& file, const std::string& host)
{
    const std::string key = projectPath + '\n' + file + '\n' + MakeLower(host);
    Md5Context context;
    Md5Init(context);
    (void)Md5Update(context, key.data(), static_cast<uint32_t>(key.size()));
    uint8_t digest[16];
    Md5Final(context, digest);
    return "PostFile-" + HexEncode(digest, sizeof digest, 0, "", "", "");
}

} // namespace

std::string CPostFileAnswers::Question(const std::string& file, const std::string& host)
{
    return "This task sends the file " + file + " to " + host + ". Send it?";
}

bool CPostFileAnswers::Find(const std::string& projectPath, const std::string& file, const std::string& host,
                            bool& known) const
{
    int value = 0;
    known = m_store.GetInt(AnswerName(projectPath, file, host), value);
    return known && value != 0;
}

bool CPostFileAnswers::Remember(const std::string& projectPath, const std::string& file,
                                const std::string& host, bool send)
{
    return m_store.SetInt(AnswerName(projectPath, file, host), send ? 1 : 0);
}

void CPostFileAnswers::Decide(CTaskSettings& task, const std::string& projectPath,
                              const PostFileAsk& ask)
{
    if (task.GetPostFileLeave() != PostFileLeave::kAsk)
        return;
    const std::string file = task.GetPostFilePath();
    if (file.empty())
    {
        task.SetPostFileLeave(PostFileLeave::kGiven);
        return;
    }
    CUrlParts parts;
    std::string path;
    const std::string url = task.GetUrl();
    // The host as the user knows it; an address that does not parse is shown whole.
    const std::string host = ParseUrlToParts(url.c_str(), parts, path, true) ? parts.m_host : url;
    bool known = false;
    bool send = Find(projectPath, file, host, known);
    if (!known)
    {
        // With nobody to ask, or a question closed unanswered (its window
        // closed, the program ending), the file is not sent and no answer is
        // kept: the question comes when someone can answer it.
        const std::optional<bool> answer = ask ? ask(Question(file, host)) : std::nullopt;
        send = answer.value_or(false);
        if (answer)
            (void)Remember(projectPath, file, host, send);
    }
    task.SetPostFileLeave(send ? PostFileLeave::kGiven : PostFileLeave::kRefused);
}
