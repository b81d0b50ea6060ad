#pragma once
// The answers of a bundle's xGPUFilterEntry to the host's calls: shutdown
// (writes nothing), index 0, an index above 0 (refused, info untouched) and
// a negative index (answered as 0, index + 1 written back).

#include <gtest/gtest.h>

#include <cstring>

#include "PrSDKGPUFilter.h"
#include "testhost/GpuHost.h"

inline void ExpectGpuEntryTable(testhost::GpuHost& gpu)
{
    ASSERT_NE(gpu.entry(), nullptr);
    struct Case {
        csSDK_int32 startup, index;
        prSuiteError answer;
        csSDK_int32 indexAfter;
        csSDK_uint32 version;  // of the info record afterwards
    };
    const Case cases[] = {{0, 0, suiteError_NoError, 0, 0xCDCDCDCDu},
                          {1, 0, suiteError_NoError, 0, 2},
                          {1, 1, suiteError_InvalidParms, 1, 0xCDCDCDCDu},
                          {1, -3, suiteError_NoError, -2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "start-up " << c.startup << ", index " << c.index);
        PrGPUFilter filter;
        std::memset(&filter, 0, sizeof(filter));
        PrGPUFilterInfo info;
        std::memset(&info, 0xCD, sizeof(info));
        csSDK_int32 index = c.index;
        EXPECT_EQ(gpu.callEntry(&index, c.startup, &filter, &info), c.answer);
        EXPECT_EQ(index, c.indexAfter);
        EXPECT_EQ(info.outInterfaceVersion, c.version);
        EXPECT_EQ(filter.CreateInstance != nullptr, c.startup != 0);
        EXPECT_EQ(filter.Render != nullptr, c.startup != 0);
    }
}
