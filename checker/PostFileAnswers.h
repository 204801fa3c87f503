#pragma once
// The question asked before a task read from a project file sends a local
// file ("This task sends the file <path> to <host>. Send it?") and the
// user's answers to it. An answer holds for one project file, one POST file
// and one host: when the project file's task is changed to send another
// file, or to another host, the question comes again. The answers live in
// the program's store (ProjectAnswers.h), never in the project file.

#include "checker/ProjectAnswers.h"
#include "checker/TaskSettings.h"

#include <string>

class IKeyValueStore;

// Asks the user the question: true to send, false not to.
using PostFileAsk = AskUser;

class CPostFileAnswers
{
public:
    // The store must outlive this object.
    explicit CPostFileAnswers(IKeyValueStore& store) : m_store(store) {}

    // The question's text.
    static std::string Question(const std::string& file, const std::string& host);

    // The remembered answer: true (send), false (do not), or false with
    // known false when nobody answered yet.
    bool Find(const std::string& projectPath, const std::string& file, const std::string& host,
              bool& known) const;
    // Remembers the answer; false when the store refused it.
    bool Remember(const std::string& projectPath, const std::string& file, const std::string& host, bool send);

    // Settles the leave of a task read from projectPath that asks before
    // sending its POST file (PostFileLeave::kAsk; any other task is left as
    // it is): by the remembered answer, else by ask(question), which is then
    // remembered. An ask that gives no answer (the question closed without
    // one) refuses the file and remembers nothing. A task that sends no
    // file gets leave without a question.
    void Decide(CTaskSettings& task, const std::string& projectPath, const PostFileAsk& ask);

private:
    IKeyValueStore& m_store;
};
