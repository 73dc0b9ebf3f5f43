#include "text/text.h"
#include <gtest/gtest.h>
TEST(TextTest, Placeholder) { EXPECT_EQ(1, 1); }
