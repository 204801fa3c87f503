#include "checker/PostFileAnswers.h"

#include "checker/ProjectAnswers.h"
#include "foundation/links/UrlParts.h"
#include "platform/core/Text.h"

namespace
{

constexpr const char* kAnswerKind = "PostFile";

// What one answer answers.
std::string Answered(const std::string& projectPath, const std::string& file, const std::string& host)
{
    return projectPath + '\n' + file + '\n' + MakeLower(host);
}

} // namespace

std::string CPostFileAnswers::Question(const std::string& file, const std::string& host)
{
    return "This task sends the file " + file + " to " + host + ". Send it?";
}

bool CPostFileAnswers::Find(const std::string& projectPath, const std::string& file, const std::string& host,
                            bool& known) const
{
    return FindProjectAnswer(m_store, kAnswerKind, Answered(projectPath, file, host), known);
}

bool CPostFileAnswers::Remember(const std::string& projectPath, const std::string& file,
                                const std::string& host, bool send)
{
    return RememberProjectAnswer(m_store, kAnswerKind, Answered(projectPath, file, host), send);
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
