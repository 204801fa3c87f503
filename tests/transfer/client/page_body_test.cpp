#include "transfer/client/PageBody.h"

#include "transfer/base/TransferLimits.h"

#include <gtest/gtest.h>

#include <string>

// Kept bodies together hold no more than kMaxKeptPageBodyBytes: a body that
// would go past it is given up whole, and what a body held is counted free
// again when it goes.
TEST(PageBody, KeptBodiesStayWithinTheirBudget)
{
    const int64_t before = CPageBody::HeldBytes();
    const std::string chunk(1024 * 1024, 'x');
    {
        CPageBody first;
        int64_t added = 0;
        while (before + added + int64_t(chunk.size()) <= kMaxKeptPageBodyBytes)
        {
            ASSERT_TRUE(first.Append(chunk.data(), chunk.size()));
            added += int64_t(chunk.size());
        }
        EXPECT_EQ(CPageBody::HeldBytes(), before + added);
        CPageBody second;
        EXPECT_FALSE(second.Append(chunk.data(), chunk.size()));
        EXPECT_TRUE(second.Bytes().empty());
        EXPECT_EQ(CPageBody::HeldBytes(), before + added);
    }
    EXPECT_EQ(CPageBody::HeldBytes(), before);
    CPageBody small;
    EXPECT_TRUE(small.Append("abc", 3));
    EXPECT_EQ(small.Bytes(), "abc");
}
