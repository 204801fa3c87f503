/*
 * Checks that CSharedText keeps one pooled copy of each distinct text for all its holders and
 * drops that entry when the last holder goes. PoolSize is always read against its value before the
 * test, never as an absolute count. Further tests check string-like reading, moving, and threads
 * making and dropping holders of the same texts at once.
 */
#include "foundation/text/SharedText.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

TEST(SharedText, EqualTextsShareOneEntryThatGoesWithItsLastHolder)
{
    const size_t before = CSharedText::PoolSize();
    {
        const std::string text = "http://example.org/a/long/enough/path/page.html";
        CSharedText a = text;
        CSharedText b(std::string_view{text});
        // Equal c_str pointers show that construction from a std::string and from a string_view
        // reach the same stored copy.
        EXPECT_EQ(a.c_str(), b.c_str()) << "one copy of the text for both holders";
        EXPECT_EQ(CSharedText::PoolSize(), before + 1);
        CSharedText c = a;
        a = "something else";
        EXPECT_EQ(c, text);
        EXPECT_EQ(a, "something else");
        // Two entries now: the URL, still held by b and c, and "something else", held by a.
        EXPECT_EQ(CSharedText::PoolSize(), before + 2);
    }
    EXPECT_EQ(CSharedText::PoolSize(), before) << "the pool holds nothing nobody holds";
}

TEST(SharedText, ReadsLikeAString)
{
    CSharedText empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_STREQ(empty.c_str(), "");
    EXPECT_EQ(empty, "");
    CSharedText text = "text/html";
    const std::string_view asView = text;
    EXPECT_EQ(asView, "text/html");
    EXPECT_EQ(text.str(), "text/html");
    EXPECT_EQ(std::string(text.c_str()), "text/html") << "the text ends with a NUL";
    // '/' follows the four letters of "text", so find returns 4.
    EXPECT_EQ(text.find('/'), 4u);
    EXPECT_TRUE(text.starts_with("text/"));
    EXPECT_EQ(text + "; charset=utf-8", "text/html; charset=utf-8");
    EXPECT_LT(CSharedText("a"), CSharedText("b"));
    text.clear();
    EXPECT_TRUE(text.empty());
    CSharedText moved = CSharedText("x");
    CSharedText target = std::move(moved);
    EXPECT_EQ(target, "x");
    EXPECT_TRUE(moved.empty()); // NOLINT(bugprone-use-after-move): a moved-from holder is empty
}

TEST(SharedText, ThreadsTakingAndDroppingTheSameTextsKeepEveryTextWhole)
{
    // Holders of one text are made and dropped on several threads at once,
    // so an entry's last release races with its next lookup.
    const size_t before = CSharedText::PoolSize();
    std::vector<std::thread> threads;
    // One counter per thread, each written only by its own thread, so the counting needs no lock.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 20000; ++i)
            {
                // i % 7 cycles through seven texts, so all four threads keep landing on the same
                // few entries.
                const std::string text = "shared text number " + std::to_string(i % 7);
                CSharedText held = text;
                CSharedText copy = held;
                // A copy that differs from its source text would mean an entry was freed or reused
                // while still held.
                if (copy != text)
                    ++wrong[static_cast<size_t>(t)];
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
    // Once every thread has joined, no holder is left, so every entry the threads made must be
    // gone.
    EXPECT_EQ(CSharedText::PoolSize(), before);
}
