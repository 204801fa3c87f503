#pragma once
// The user's answers to the questions asked before a task read from a
// project file does what the file alone must not make it do: send a local
// file (PostFileAnswers.h), copy into a folder (DownloadFolderAnswers.h). A
// project file may come from anywhere, so the answers live in a key-value
// store of the program (the registry), never in the project file: no file
// can answer for itself, and the file format stays as it is. Each answer's
// name is a digest of its kind and of what it answers, so that any path or
// address fits the store's names.

#include <functional>
#include <optional>
#include <string>

class IKeyValueStore;

// Asks the user a question: true for yes, false for no, nothing when the
// question was closed without an answer.
using AskUser = std::function<std::optional<bool>(const std::string& question)>;

// The remembered answer of kind ("PostFile") to what: true (yes), false
// (no), or false with known false when nobody answered yet.
bool FindProjectAnswer(IKeyValueStore& store, const std::string& kind, const std::string& what, bool& known);
// Remembers the answer; false when the store refused it.
bool RememberProjectAnswer(IKeyValueStore& store, const std::string& kind, const std::string& what, bool yes);
