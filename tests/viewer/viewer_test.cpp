#include <gtest/gtest.h>
TEST(Viewer, Placeholder) {}
