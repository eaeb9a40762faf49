#include "SeededHash.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <unordered_map>

// Under the identity hash every multiple of the bucket count falls into bucket 0; a colour map or
// palette read from a file was walked whole on every look-up that way.
TEST(SeededHash, KeysChosenToShareABucketSpreadOut)
{
    constexpr uint32_t Keys = 20000;
    std::unordered_map<uint32_t, int, SeededHash> map;
    map.reserve(Keys);
    const size_t buckets = map.bucket_count();
    for (uint32_t i = 0; i < Keys; ++i)
        map.emplace(static_cast<uint32_t>(i * buckets), 0);
    ASSERT_EQ(map.bucket_count(), buckets);
    size_t largest = 0;
    for (size_t bucket = 0; bucket < buckets; ++bucket)
        largest = std::max(largest, map.bucket_size(bucket));
    EXPECT_LT(largest, 16u);
}
