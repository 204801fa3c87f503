#pragma once
// Whole-file reads and writes for tests that set up or check files byte for byte.

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

inline std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteWhole(const std::string& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// Every file below folder (hidden ones included), as paths relative to it,
// sorted: what a copy holds, to compare with what it should hold.
inline std::set<std::string> FilesBelow(const std::string& folder)
{
    std::set<std::string> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    {
        if (it->is_regular_file())
            files.insert(std::filesystem::relative(it->path(), folder).string());
    }
    return files;
}
