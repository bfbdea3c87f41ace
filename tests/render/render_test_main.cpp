// Rendering tests draw with a real GL context; without a display they use
// SDL's off-screen driver (Mesa's software renderer).
#include <gtest/gtest.h>

#include "platform/gl_window.h"

int main(int argc, char** argv) {
    vistrada::platform::prefer_offscreen_video();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
