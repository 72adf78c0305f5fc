// The race views that end in the scene: on board a rider, and the keyframed path, track and free
// cameras.
#include "ui/ground_view.h"
#include "ui/scene.h"
#include "ui/timing_tower.h"
#include "ui/ui.h"
#include "ui/bike_draw.h"
#include "bike/bike.h"
#include "bike/bike_record.h"
#include "graphics/listener.h"
#include "terrain/free_camera.h"
#include "shell/config.h"
#include "shell/globals.h"
#include "shell/pacing.h"
#include "shell/run_records.h"
#include "terrain/track_cameras.h"
#include "terrain/compose.h"
#include "terrain/draw.h"
#include "terrain/terrain_services.h"
#include "racing/race.h"
#include "racing/standings.h"
#include "graphics/glcaps.h"
#include "platform/maths.h"
#include "platform/game_constants.h"
#include <cmath>
#include <cstdio>

int keycam_playback;

// The eye sits in the rider's head as drawn, and never nearer the bars than with the rider at
// his rest point; it looks along the rider body. Pressed forward (a foot down at the gate, a lean
// over the bars) the body sits where the drawn rider is pitched back from, and an eye left there
// looks from over the bars, the grips out of view to either side and the arms behind it.
void onboard_camera(bike *b, float k, float angle_degrees, float eye[3], float rotation[9])
{
    float local[3], p[3], drawn[9];
    onboard_eye_local(k, local);
    rider_drawn_pose(b, p, drawn);
    const dReal *r = dBodyGetRotation(b->bodies[BODY_RIDER]);
    const float a = angle_degrees * PI_F / 180, c = std::cos(a), s = std::sin(a);
    for (int i = 0; i < 3; ++i) {
        eye[i] = p[i] + drawn[i * 3] * local[0] + drawn[i * 3 + 1] * local[1] + drawn[i * 3 + 2] * local[2];
        const float u = (float)r[i * 4 + 1], v = (float)r[i * 4 + 2];
        rotation[i * 3] = (float)r[i * 4];
        rotation[i * 3 + 1] = u * c - v * s;
        rotation[i * 3 + 2] = u * s + v * c;
    }
    dBodyID frame = b->bodies[BODY_FRAME];
    if (!frame) return;
    // Backward is +z on the frame.
    const float rest_z = b->info.rider_position[2] - b->info.frame_position[2] + local[2];
    dVector3 on_frame;
    dBodyGetPosRelPoint(frame, eye[0], eye[1], eye[2], on_frame);
    if (!(on_frame[2] < rest_z)) return;
    dVector3 w;
    dBodyGetRelPointPos(frame, on_frame[0], on_frame[1], rest_z, w);
    for (int i = 0; i < 3; ++i) eye[i] = (float)w[i];
}

void onboard_view_draw(bike *b, int slot)
{
    if (!b || !bike_get_rider_body(b)) return;
    float eye[3], rotation[9];
    onboard_camera(b, (float)config_sliders[CONFIG_FIRST_PERSON_HEIGHT].value,
                   (float)config_sliders[CONFIG_FIRST_PERSON_ANGLE].value, eye, rotation);
    if (g_options.print_orientation || setting_spy()) {
        // Video frames go to standard output; the line must not land among them.
        FILE *out = g_options.record_video ? stderr : stdout;
        fprintf(out, "t=%f p0=%f p1=%f p2=%f x0=%f x1=%f x2=%f z0=%f z1=%f z2=%f\n", tick_count * tick,
                eye[0], eye[1], eye[2], rotation[0], rotation[3], rotation[6], rotation[2], rotation[5],
                rotation[8]);
    }
    const dReal *v = dBodyGetLinearVel(bike_get_rider_body(b));
    for (int k = 0; k < 3; ++k) listener_velocity[k] = (float)v[k];
    scene_draw(eye, rotation, setting_fov(), slot);
}

void keycam_view_draw(void)
{
    float eye[3], rotation[9], fov;
    if (keycam_playback &&
        keyframe_camera((const camera_keyframe *)camera_keyframes.items, camera_keyframes.count, tick_count, eye,
                        rotation, &fov)) {
        listener_velocity[0] = listener_velocity[1] = listener_velocity[2] = 0;
        scene_draw(eye, rotation, fov, -1);
        return;
    }
    const int index = track_camera_index, count = track_cameras.count;
    const bool track = index >= 0 && index < count;
    const track_camera *camera = track ? (const track_camera *)track_cameras.items + index : &free_camera;
    matrix_from_yaw_pitch(camera->pitch, camera->yaw, rotation);
    listener_velocity[0] = listener_velocity[1] = listener_velocity[2] = 0;
    float camera_fov = camera->fov;
    if (!(camera_fov >= 1)) camera_fov = 1;
    if (camera_fov > 179) camera_fov = 179;
    scene_draw(camera->position, rotation, camera_fov, -1);
    if (!track) return;
    static tower_entry entries[TOWER_ENTRIES_MAX];
    const int n = tower_entries_build(entries, TOWER_ENTRIES_MAX);
    // The scene leaves depth testing and face culling on, which would hide the boards' cells.
    overlay_state_begin();
    timing_tower_draw(entries, n, platform_now());
    if (standings_count > 0) {
        int lap;
        const standings_entry &leader = results_final ? results[0] : standings[0];
        const int state = lap_board_state(leader.gates, race_first_lap_gates(), race_gates_per_lap(),
                                          race_laps, &lap);
        lap_board_draw(state, lap);
    }
    overlay_state_end();
}
