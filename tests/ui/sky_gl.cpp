// The sky box fills the view above the horizon at every field of view the settings allow, in
// wide, 4:3 and tall windows: no pixel there keeps the colour cleared behind it.
#include <gtest/gtest.h>
#include "graphics/image.h"
#include "graphics/lighting_record.h"
#include "graphics/texture.h"
#include "platform/display.h"
#include "ui/ui.h"
#include "reference_picture.h"
#include <GL/gl.h>
#include <vector>

namespace {

TEST(SkyGl, FillsTheViewAtEveryFieldOfView)
{
    display *d = kubl_gl_window_open("Rutline sky", 640, 480, 0, 8, 16, 0, 0);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(kubl_gl_frame_begin(d), nullptr);
    // One plain face colour: what matters is where the box covers the frame. The upload reads a
    // whole mip chain behind level 0.
    std::vector<unsigned char> red(image_chain_bytes(16, 16, 3));
    for (std::size_t i = 0; i < 16 * 16 * 3; i += 3) red[i] = 255;
    image_build_mips_rgb(red.data(), 16, 16);
    const unsigned face = texture_upload(red.data(), 16, 16, 3);
    ASSERT_NE(face, 0u);
    const lighting_record kept = track_lighting;
    track_lighting.sky_n = track_lighting.sky_e = track_lighting.sky_s = track_lighting.sky_w =
        track_lighting.sky_u = (int)face;
    track_lighting.near_plane = 0.875f;   // the largest a lighting file may ask for
    struct Case { int width, height; float fov; };
    const Case cases[] = {{640, 360, 110}, {640, 360, 170}, {640, 480, 170}, {360, 480, 170}, {640, 360, 10}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.fov);
        set_projection(c.width, c.height, c.fov);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Looking along the horizon. The box has no floor (the ground is drawn there): the
        // upper half of the view, rows bottom to top, is what it covers whole.
        sky_draw();
        const std::vector<unsigned char> rgb = frame_read(c.width, c.height);
        long cleared = 0, covered = 0;
        for (std::size_t i = rgb.size() / 2 + c.width * 3; i < rgb.size(); i += 3) {
            if (rgb[i + 2] > 128) ++cleared;
            if (rgb[i] > 128) ++covered;
        }
        EXPECT_EQ(cleared, 0);
        EXPECT_GT(covered, 0);
    }
    track_lighting = kept;
    texture_delete(face);
    kubl_gl_frame_end(d);
    kubl_gl_window_close(d);
}

}  // namespace
