// The chase camera, the aiming of the track cameras and the free camera's flight.
#include "shell/main/cameras.h"
#include "shell/config.h"
#include "shell/globals.h"
#include "shell/main/program_ops.h"
#include "shell/run_records.h"
#include "shell/main/tick.h"
#include "terrain/field.h"
#include "bike/bike.h"
#include "racing/race.h"
#include "ui/ui.h"
#include "platform/maths.h"
#include <cmath>

// Orbit of the chase camera when the viewed bike is not local, steered by chase_camera_control;
// cameras_reset puts back these same values.
chase_orbit_state chase_orbit = {0.0f, 10.0f, 5.0f};


// State kept between ticks by chase_camera_place and track_camera_control; cameras_reset clears
// it.
static struct {
    float chase_dir[3];     // the last defined chase direction, centre to eye
    float previous_dab;     // the dab sum seen by the last track-camera tick
} g_cameras = {{0, 0, 1}, 0};

// Everything is zeroed first, then chase_dir is set to +z, because a zero direction would put the
// chase eye straight above its centre until chase_direction first finds a defined direction.
void cameras_reset(void)
{
    free_camera = {};
    free_camera.fov = 90.0f;
    free_camera_speed = 0.0f;
    chase_orbit = {0.0f, 10.0f, 5.0f};
    listener_velocity[0] = listener_velocity[1] = listener_velocity[2] = 0.0f;
    g_cameras = {};
    g_cameras.chase_dir[2] = 1.0f;
}

// Into -pi..pi by one turn at most.
static inline float wrap(float a)
{
    // Only one turn is added or taken, so an angle beyond 3 pi stays out of range; an input of 4
    // gives about -2.28.
    if (a > PI_F) return a - 2 * PI_F;
    if (a < -PI_F) return a + 2 * PI_F;
    return a;
}

// Weighted mean of grid heights over a disc: nodes within radius weigh 1, falling linearly to 0
// one cell beyond. With cell 2 and radius 10, a node 11 away weighs (12 - 11) / 2 = 0.5.
float terrain_disc_height(const terrain_field *t, float x, float z, float radius)
{
    const float s = t->cell_size, inv = 1.0f / s;
    const int i0 = (int)std::floor(terrain_safe_cells(x - radius, inv)), i1 = (int)std::ceil(terrain_safe_cells(x + radius, inv));
    const int j0 = (int)std::floor(terrain_safe_cells(z - radius, inv)), j1 = (int)std::ceil(terrain_safe_cells(z + radius, inv));
    double sum = 0, weights = 0;
    // A radius far larger than the terrain adds nothing beyond a grid's worth of rows.
    if ((long)i1 - i0 <= 4L * t->grid_dim && (long)j1 - j0 <= 4L * t->grid_dim)
        for (int j = j0; j <= j1; ++j)
            for (int i = i0; i <= i1; ++i) {
                float dx = (float)i * s - x, dz = (float)j * s - z;
                float d = std::sqrt(dx * dx + dz * dz);
                float w = d < radius ? 1.0f : d < radius + s ? (radius + s - d) / s : 0.0f;
                if (w <= 0) continue;
                sum += (double)w * terrain_height_clamped(t, i, j);
                weights += w;
            }
    // No weights (the range was too wide, or no node was close enough): the clamped height at the
    // range's corner node stands in.
    if (weights <= 0) return terrain_height_clamped(t, i0, j0);
    return (float)(sum / weights);
}

// Without show_rider_numbers the steer and shift sums set the goal rates directly; with it, the
// goals follow the target's bearing and elevation, adding their predicted rate of change one tick
// ahead. A cut snaps the angles and rates to the goals at once; otherwise rates change by at most
// pi * tick per call.
void chase_camera_aim(track_camera *camera, const float *sums, const float target[3], const float velocity[3], int cut)
{
    const float t = (float)tick;
    float yaw = camera->yaw, pitch = camera->pitch, yaw_goal, pitch_goal;
    if (!show_rider_numbers) {
        yaw_goal = sums[CONTROL_STEER] * 3 * PI_F / 8;
        pitch_goal = sums[CONTROL_SHIFT] * PI_F / 4;
    } else {
        float D[3], E[3];
        for (int k = 0; k < 3; ++k) {
            D[k] = target[k] - camera->position[k];
            E[k] = target[k] + velocity[k] * t - camera->position[k];
        }
        const float a = std::atan2(D[0], D[2]);
        // Rate at which the bearing is turning, from where the target will be after one tick; a
        // bearing that moves 0.01 rad in one tick gives 0.01 / tick, clamped to 2 pi rad/s.
        float w = clampf(wrap(std::atan2(E[0], E[2]) - a) / t, -2 * PI_F, 2 * PI_F);
        if (cut) yaw = a;
        float e = wrap(a - yaw);
        // A turning rate opposite to the remaining error would carry the camera away from the
        // target, so it is dropped and only the error steers.
        if ((w > 0 && e < 0) || (w < 0 && e > 0)) w = 0;
        yaw_goal = clampf(e, -PI_F / 2, PI_F / 2) + w;

        const float dh = std::sqrt(D[0] * D[0] + D[2] * D[2]), eh = std::sqrt(E[0] * E[0] + E[2] * E[2]);
        const float b = std::atan2(D[1], dh);
        float q = clampf((std::atan2(E[1], eh) - b) / t, -2 * PI_F, 2 * PI_F);
        if (cut) pitch = b;
        e = b - pitch;
        if ((q > 0 && e < 0) || (q < 0 && e > 0)) q = 0;
        // Unlike yaw, the pitch error is not clamped; it is scaled by pi/4 into a rate.
        pitch_goal = q + PI_F / 4 * e;

        if (cut) {
            camera->yaw_rate = yaw_goal;
            camera->pitch_rate = pitch_goal;
        }
        // The goal fov, in degrees, is twice the angle autofovsize spans at the target's distance:
        // size 10 at distance 10 gives 90. Without a cut the fov closes on it by (2|delta| + 1) *
        // tick per call, never passing the goal.
        if (camera->autofovsize > 0) {
            const float distance = std::sqrt(D[0] * D[0] + D[1] * D[1] + D[2] * D[2]);
            const float goal = std::atan2(camera->autofovsize, distance) * 360 / PI_F;
            if (cut) {
                camera->fov = goal;
            } else {
                const float delta = camera->fov - goal, step = (2 * std::fabs(delta) + 1) * t;
                camera->fov = delta >= 0 ? goal + std::fmax(delta - step, 0.0f) : goal + std::fmin(delta + step, 0.0f);
            }
        }
    }
    // The rate limit applies to both modes, so even manual aiming accelerates at most pi rad/s².
    const float most = PI_F * t;   // pi rad/s^2
    camera->yaw_rate += clampf(yaw_goal - camera->yaw_rate, -most, most);
    camera->pitch_rate += clampf(pitch_goal - camera->pitch_rate, -most, most);
    camera->yaw = wrap(yaw + camera->yaw_rate * t);
    camera->pitch = clampf(pitch + camera->pitch_rate * t, -PI_F / 2, PI_F / 2);
}

// Horizontal direction from the centre to the eye, behind the blend of heading and motion. Below
// 10 ft/s the heading alone counts, from 30 up the motion alone, linearly between; rigid always
// takes the heading. previous is left as it was when the blend has no length.
void chase_direction(const float heading[3], const float velocity[3], int rigid, float previous[3])
{
    float u[2] = {heading[0], heading[2]}, v[2] = {velocity[0], velocity[2]};
    const float speed = std::sqrt(v[0] * v[0] + v[1] * v[1]);
    const float heading_length = std::sqrt(u[0] * u[0] + u[1] * u[1]);
    if (heading_length > 0) {
        u[0] /= heading_length;
        u[1] /= heading_length;
    }
    float r[2] = {u[0], u[1]};
    if (!rigid && speed > 0) {
        // Blended as directions, so that at 20 ft/s the camera sits halfway between them.
        const float k = speed >= 30 ? 1.0f : clampf((speed - 10) * 0.05f, 0, 1);
        r[0] = u[0] + k * (v[0] / speed - u[0]);
        r[1] = u[1] + k * (v[1] / speed - u[1]);
    }
    const float length = std::sqrt(r[0] * r[0] + r[1] * r[1]);
    // No horizontal heading and too slow to follow the motion (or the two cancel): the camera
    // stays where it was rather than taking a direction from nothing.
    if (!(length > 1e-6f)) return;
    previous[0] = -r[0] / length;
    previous[1] = 0;
    previous[2] = -r[1] / length;
}

// Row-major rotation whose columns are right, up and backward, looking from eye at centre.
static void look_at(const float eye[3], const float centre[3], float m[9])
{
    float b[3] = {eye[0] - centre[0], eye[1] - centre[1], eye[2] - centre[2]};
    float bl = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    if (!(bl > 0)) {
        b[0] = 0; b[1] = 0; b[2] = 1; bl = 1;
    }
    for (float &c : b) c /= bl;
    // right = up_world x backward
    float r[3] = {b[2], 0, -b[0]};
    float rl = std::sqrt(r[0] * r[0] + r[2] * r[2]);
    if (rl > 0) {
        r[0] /= rl;
        r[2] /= rl;
    } else {
        r[0] = 1;   // looking straight down or up
    }
    const float u[3] = {b[1] * r[2] - b[2] * r[1], b[2] * r[0] - b[0] * r[2], b[0] * r[1] - b[1] * r[0]};
    for (int row = 0; row < 3; ++row) {
        m[row * 3 + 0] = r[row];
        m[row * 3 + 1] = u[row];
        m[row * 3 + 2] = b[row];
    }
}

// The centre is chase_center taken in the frame body's coordinates. A local rider is followed by
// the blended chase direction at the slider height and distance; otherwise the orbit angle, height
// and distance place the eye. The eye is then kept at least 5 above the terrain averaged over a
// radius of 10 under it.
void chase_camera_place(dBodyID frame, int local, float eye[3], float rotation[9])
{
    const float *cc = g_options.chase_center;
    float h, d, dir[3];
    dVector3 centre_v;
    dBodyGetRelPointPos(frame, cc[0], cc[1], cc[2], centre_v);
    const float centre[3] = {(float)centre_v[0], (float)centre_v[1], (float)centre_v[2]};
    if (local) {
        h = (float)config_sliders[CONFIG_THIRD_PERSON_HEIGHT].value;
        d = (float)config_sliders[CONFIG_THIRD_PERSON_DISTANCE].value;
        const dReal *R = dBodyGetRotation(frame);
        const dReal *V = dBodyGetLinearVel(frame);
        // Third column of the body's rotation, negated: the body's -z axis in world coordinates.
        const float heading[3] = {-(float)R[2], -(float)R[6], -(float)R[10]};
        const float velocity[3] = {(float)V[0], 0, (float)V[2]};
        // The rigid-camera choice's item 1 keeps the camera on the heading alone.
        chase_direction(heading, velocity, config_choices[CONFIG_RIGID_CAMERA].current == 1, g_cameras.chase_dir);
        for (int k = 0; k < 3; ++k) dir[k] = g_cameras.chase_dir[k];
    } else {
        h = chase_orbit.height;
        d = chase_orbit.distance;
        dir[0] = std::sin(chase_orbit.angle);
        dir[1] = 0;
        dir[2] = std::cos(chase_orbit.angle);
    }
    eye[0] = centre[0] + dir[0] * d;
    eye[2] = centre[2] + dir[2] * d;
    eye[1] = centre[1] + h;
    if (const terrain_field *t = terrain_ptr)
        if (t->heights) eye[1] = std::fmax(eye[1], terrain_disc_height(t, eye[0], eye[2], 10) + 5);
    look_at(eye, centre, rotation);
}

void chase_view_draw(bike *viewed)
{
    dBodyID frame = viewed ? bike_get_frame_body(viewed) : nullptr;
    if (!frame) return;
    float eye[3], rotation[9];
    chase_camera_place(frame, viewed_is_local(), eye, rotation);
    // Listener velocity is zero while the scene draws and becomes the frame's velocity only
    // afterwards.
    listener_velocity[0] = listener_velocity[1] = listener_velocity[2] = 0;
    scene_draw(eye, rotation, setting_fov(), NO_RIDER);
    const dReal *v = dBodyGetLinearVel(frame);
    for (int k = 0; k < 3; ++k) listener_velocity[k] = (float)v[k];
    if (!g_options.hidden_hud) hud_draw_telemetry(viewed_slot);
}

// Each call turns the orbit by steer × 2 pi/1024, shortens it by 1/64 (down to 0.25) on throttle
// past half, lengthens it by 1/64 on front brake, and raises it by shift × tick.
void chase_camera_control(const float *sums)
{
    chase_orbit.angle = wrap(chase_orbit.angle + sums[CONTROL_STEER] * 2 * PI_F / 1024);
    if (sums[CONTROL_THROTTLE] > 0.5f) chase_orbit.distance = std::fmax(chase_orbit.distance - 1.0f / 64, 0.25f);
    if (sums[CONTROL_FRONT_BRAKE] > 0.5f) chase_orbit.distance += 1.0f / 64;
    chase_orbit.height += sums[CONTROL_SHIFT] * (float)tick;
}

// Gate indices past the first lap cycle through the list's next gates_per_lap entries. With 3
// first-lap gates and 5 per lap, gate 10 maps to entry 3 + (7 % 5) = 5. A listed gate of 100000 or
// more has 100000 taken off. Any failure gives -1.
int camera_for_gate(int gate_index, int first_lap_gates, int gates_per_lap, const int *lap_list,
                    const int *gate_cameras, int camera_count)
{
    if (!lap_list || !gate_cameras || gate_index < 0) return -1;
    if (first_lap_gates <= 0 && gates_per_lap <= 0) return -1;
    int entry = gate_index;
    if (gate_index >= first_lap_gates) {
        if (gates_per_lap <= 0) return -1;
        entry = first_lap_gates + (gate_index - first_lap_gates) % gates_per_lap;
    }
    // The entry must lie within the list's first_lap_gates + gates_per_lap entries.
    if (entry >= first_lap_gates + gates_per_lap) return -1;
    int gate = lap_list[entry];
    if (gate >= 100000) gate -= 100000;
    // gate_cameras is indexed by gate numbers 0 to 255.
    if (gate < 0 || gate >= 256) return -1;
    const int camera = gate_cameras[gate];
    // The cameras file may map a gate to a camera it never added.
    if (camera < 0 || camera >= camera_count) return -1;
    return camera;
}

void track_camera_control(const float *sums)
{
    const float dab = sums[CONTROL_DAB];
    // Only a rise of dab through 0.5 toggles, so holding the button switches automatic aiming
    // once.
    if (g_cameras.previous_dab < 0.5f && dab >= 0.5f) show_rider_numbers = !show_rider_numbers;
    g_cameras.previous_dab = dab;

    const int count = track_cameras.count;
    bike *b = viewed_bike();
    int cut = 0;
    if (show_rider_numbers && b) {
        int camera = camera_for_gate(bike_get_gate_index(b), race_first_lap_gates(), race_gates_per_lap(),
                                     lap_list, gate_camera, count);
        // A cut happens only between two track cameras: while the free camera is in use (index -1)
        // the gate's camera is not taken up here.
        if (camera != -1 && track_camera_index != -1 && camera != track_camera_index) {
            track_camera_index = camera;
            cut = 1;
        }
    }

    float target[3] = {0, 0, 0}, velocity[3] = {0, 0, 0};
    dBodyID frame = b ? bike_get_frame_body(b) : nullptr;
    if (frame) {
        const dReal *p = dBodyGetPosition(frame), *v = dBodyGetLinearVel(frame);
        for (int k = 0; k < 3; ++k) {
            target[k] = (float)p[k];
            // When paused, velocity is zero so the aim does not lead a still rider.
            velocity[k] = paused ? 0.0f : (float)v[k];
        }
    }
    const bool selected = track_camera_index >= 0 && track_camera_index < count;
    track_camera *camera = selected ? (track_camera *)track_cameras.items + track_camera_index : &free_camera;
    // Without a rider to follow only the manual aiming has something to do.
    if (frame || !show_rider_numbers) chase_camera_aim(camera, sums, target, velocity, selected ? cut : 0);

    const float t = (float)tick;
    // The free camera's flight runs whichever camera is selected. Throttle adds 80 per second up
    // to 100, front brake takes 80 down to -100, and drag takes 60 toward zero, so a held throttle
    // gains a net 20 per second.
    if (sums[CONTROL_THROTTLE] > 0.5f) free_camera_speed = std::fmin(free_camera_speed + 80 * t, 100.0f);
    if (sums[CONTROL_FRONT_BRAKE] > 0.5f) free_camera_speed = std::fmax(free_camera_speed - 80 * t, -100.0f);
    const float drag = 60 * t;
    free_camera_speed = free_camera_speed > 0 ? std::fmax(free_camera_speed - drag, 0.0f)
                                              : std::fmin(free_camera_speed + drag, 0.0f);
    if (std::fabs(free_camera_speed) > 0.0001f) {
        const float step = free_camera_speed * t, cp = std::cos(free_camera.pitch);
        free_camera.position[0] += step * std::sin(free_camera.yaw) * cp;
        free_camera.position[1] += step * std::sin(free_camera.pitch);
        free_camera.position[2] += step * std::cos(free_camera.yaw) * cp;
        if (const terrain_field *field = terrain_ptr)
            if (field->heights) {
                // The free camera is kept at least 2 above the terrain averaged over a radius of
                // 10 beneath it.
                float floor = terrain_disc_height(field, free_camera.position[0], free_camera.position[2], 10) + 2;
                if (free_camera.position[1] < floor) free_camera.position[1] = floor;
            }
    }
    // The free camera's fov follows the setting on every call, so the autofov easing never carries
    // over for it.
    free_camera.fov = setting_fov();
}
