#pragma once
// A task through a project file's bytes and back, as saving a ".vbb" file
// and opening it again gives it (with what a task read from a file must
// still be allowed: its POST file, its download folder).

#include "checker/TaskSettings.h"
#include "platform/core/Archive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <vector>

inline CTaskSettings ThroughProjectFile(CTaskSettings& task)
{
    CArchive out;
    EXPECT_TRUE(task.Serialize(out));
    const std::vector<uint8_t> bytes = out.Data();
    CTaskSettings read;
    CArchive in{std::span<const uint8_t>(bytes)};
    EXPECT_TRUE(read.Serialize(in));
    return read;
}
