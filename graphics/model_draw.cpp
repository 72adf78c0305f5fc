// Drawing ".km" models. Static meshes are display lists compiled at load; skinned meshes without
// shader programs are posed here from their bind pose, and reflective meshes get environment-map
// coordinates from the view each draw.
#include "graphics/model_draw.h"
#include "graphics/glcaps.h"
#include "graphics/shader.h"
#include "graphics/texture.h"
#include "graphics/render_options.h"
#include "platform/command_line.h"
#include "graphics/lighting_record.h"
#include "graphics/listener.h"
#include "platform/maths.h"
#include <GL/gl.h>
#include <cmath>

namespace {


unsigned gl_list_compile(const km_mesh *mesh)
{
    GLuint list = glGenLists(1);
    if (!list) return 0;
    glNewList(list, GL_COMPILE);
    mesh_draw_arrays(mesh);
    glEndList();
    return list;
}

void gl_list_destroy(unsigned list)
{
    glDeleteLists(list, 1);
}

float distance(const float *a, const float *b)
{
    float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

// Adds the mesh's counts to render_stats before drawing, whichever way it is drawn. A compiled
// display list wins; without one, the novertexarrays option chooses per-vertex calls over client
// arrays.
void mesh_draw(const km_mesh *m)
{
    render_stats.model_vertices += (unsigned)m->vertex_count;
    render_stats.model_triangles += (unsigned)m->triangle_count;
    if (m->display_list) glCallList(m->display_list);
    else if (g_options.novertexarrays) mesh_draw_immediate(m);
    else mesh_draw_arrays(m);
}

// Both passes start here, so the lit and reflective passes of one model draw the same
// level-of-detail variant. The bone arrays go to shader_set_bones even when bone_count is 0.
const km_model *pass_begin(const km_model *model, const float *position, const float *centres,
                           const float *translations, const float *rotations, int bone_count)
{
    const km_model *chosen = model_drawn_variant(model, position);
    shader_set_bones(bone_count, centres, translations, rotations);
    return chosen;
}

} // namespace

const model_list_ops model_gl_lists = {gl_list_compile, gl_list_destroy};
unsigned model_pose_serial;

// Walks the variants in ascending lod_distance and keeps the last one the scaled distance has
// reached. Each variant's reach is lod_distance - bias. A reach of 0 or less is always passed.
// Example with variants at 50 and 100, scale 1, bias 0: distance 70 passes 50, stops at 100 and
// returns the 50 variant; distance 30 stops at 50 and returns the model itself.
const km_model *model_choose_lod(const km_model *model, float distance, float scale, float bias)
{
    const km_model *chosen = model;
    for (const km_mesh *lod = model->lod_next; lod; lod = lod->lod_next) {
        float reach = lod->lod_distance - bias;
        if (reach > 0 && scale * distance < reach) break;
        chosen = lod;
    }
    return chosen;
}

const km_model *model_drawn_variant(const km_model *model, const float *position)
{
    // The distance is measured from the listener position, not from any eye passed to the draw
    // calls.
    return model_choose_lod(model, distance(position, listener), g_render.model_lod_scale, g_render.model_lod_bias);
}

void model_draw_lit_impl(const km_model *model, const float *eye, const float *position, const float *rotation,
                         const float *centres, const float *translations, const float *rotations, int bone_count)
{
    const km_model *chosen = pass_begin(model, position, centres, translations, rotations, bone_count);
    for (const km_mesh *m = chosen; m; m = m->next) {
        // The lit pass stops at the first reflective mesh, so nothing after it in the chain is
        // drawn here.
        if (m->shininess == -1) break;
        float colour[4] = {m->red, m->green, m->blue, m->alpha};
        // An unlit mesh takes its colour only through light 0's ambient term. Global ambient,
        // diffuse and specular are black while it draws.
        const int unlit = m->shininess == -2;
        if (unlit) {
            static const float black[4] = {0, 0, 0, 1};
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
            glLightfv(GL_LIGHT0, GL_AMBIENT, colour);
            glMaterialfv(GL_FRONT, GL_DIFFUSE, black);
            glMaterialfv(GL_FRONT, GL_SPECULAR, black);
            glMaterialf(GL_FRONT, GL_SHININESS, 1);
        } else {
            glMaterialfv(GL_FRONT, GL_SPECULAR, colour);
            // The specular colour is the mesh colour. Shininess is floored at 0.125, so a file
            // value of 0 becomes 0.125.
            glMaterialf(GL_FRONT, GL_SHININESS, m->shininess > 0.125f ? m->shininess : 0.125f);
        }
        // Skinning writes the posed half into the cached mesh, hence the cast away from const.
        // Under shader programs mesh_skin returns at once.
        if (bone_count > 0) mesh_skin((km_mesh *)m, centres, translations, rotations, bone_count);
        mesh_draw(m);
        // Restores the ambient terms from track_lighting and the diffuse to white after an unlit
        // mesh, so the next mesh and later draws see the tracked lighting again.
        if (unlit) {
            const lighting_record &l = track_lighting;
            const float global[4] = {l.global_ambient[0], l.global_ambient[1], l.global_ambient[2], 1};
            const float ambient[4] = {l.ambient[0], l.ambient[1], l.ambient[2], 1};
            static const float white[4] = {1, 1, 1, 1};
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, global);
            glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
            glMaterialfv(GL_FRONT, GL_DIFFUSE, white);
        }
    }
}

void model_draw_colored_impl(const km_model *model, const float *eye, const float *position, const float *rotation,
                             const float *centres, const float *translations, const float *rotations,
                             int bone_count)
{
    const km_model *chosen = pass_begin(model, position, centres, translations, rotations, bone_count);
    for (const km_mesh *m = chosen; m; m = m->next) {
        // Only reflective meshes are drawn in this pass; it is the complement of the lit pass's
        // test.
        if (m->shininess != -1) continue;
        // Texture coordinates are rewritten in the shared mesh on each draw because they depend on
        // where the eye is.
        if (!g_render.use_shader) mesh_env_coords((km_mesh *)m, eye, position, rotation);
        // The colour is premultiplied by alpha and drawn opaque. Red 1 with alpha 0.5 gives 0.5.
        glColor4f(m->alpha * m->red, m->alpha * m->green, m->alpha * m->blue, 1);
        if (bone_count > 0) mesh_skin((km_mesh *)m, centres, translations, rotations, bone_count);
        mesh_draw(m);
    }
}

void model_draw_lit(const km_model *model, const float *eye, const float *position, const float *rotation)
{
    // Null bones and a count of 0 mean mesh_skin is never called.
    model_draw_lit_impl(model, eye, position, rotation, nullptr, nullptr, nullptr, 0);
}

void model_draw_colored(const km_model *model, const float *eye, const float *position, const float *rotation)
{
    model_draw_colored_impl(model, eye, position, rotation, nullptr, nullptr, nullptr, 0);
}

int model_is_env_mapped(const km_mesh *model)
{
    return g_render.reflections && model->reflective;
}

void model_draw_wire(const km_mesh *m)
{
    for (int t = 0; t < m->triangle_count; ++t) {
        const std::int32_t *tri = m->triangles + t * 3;
        glBegin(GL_LINE_LOOP);
        // For a skinned mesh this reads the first half of positions, the last pose written.
        for (int c = 0; c < 3; ++c) glVertex3fv(m->positions + tri[c] * 3);
        glEnd();
    }
}

void mesh_env_coords(km_mesh *m, const float *eye, const float *position, const float *rotation)
{
    const float *R = rotation;
    float to_object[3] = {position[0] - eye[0], position[1] - eye[1], position[2] - eye[2]};
    float d[3];
    // Brings the eye-to-object offset into object space, using the world-to-object form of the
    // rotation.
    for (int j = 0; j < 3; ++j) d[j] = to_object[0] * R[j] + to_object[1] * R[3 + j] + to_object[2] * R[6 + j];
    for (int i = 0; i < m->vertex_count; ++i) {
        const float *p = m->positions + i * 3, *n = m->normals + i * 3;
        // The vertex position as seen from the eye, in object space.
        float v[3] = {p[0] + d[0], p[1] + d[1], p[2] + d[2]};
        float vn = v[0] * n[0] + v[1] * n[1] + v[2] * n[2];
        // Reflects the view direction about the normal; this assumes the stored normal has unit
        // length.
        float r[3] = {v[0] - 2 * vn * n[0], v[1] - 2 * vn * n[1], v[2] - 2 * vn * n[2]};
        float w[3];
        // Returns the reflected direction to world space, so the map is fixed to the world rather
        // than to the object.
        for (int j = 0; j < 3; ++j) w[j] = r[0] * R[3 * j] + r[1] * R[3 * j + 1] + r[2] * R[3 * j + 2];
        normalise3(w);
        // The component is clamped because rounding after normalising can leave it just outside
        // [-1, 1], where acos gives NaN.
        float y = w[1] < -1 ? -1 : w[1] > 1 ? 1 : w[1];
        // The angle from straight up is mapped to a radius from 0 to 0.5. Up is the centre;
        // horizontal is radius 0.25. For example, w = (1, 0, 0) gives coordinates (0.75, 0.5).
        float t = std::acos(y) / (2 * PI_F);
        float h = std::sqrt(w[0] * w[0] + w[2] * w[2]);
        // Straight up or down has no azimuth: take it along x (up is the centre either way).
        float hx = h > 0 ? w[0] / h : 1, hz = h > 0 ? w[2] / h : 0;
        m->texcoords[i * 2] = t * hx + 0.5f;
        m->texcoords[i * 2 + 1] = t * hz + 0.5f;
    }
}

void mesh_skin(km_mesh *m, const float *centres, const float *translations, const float *rotations,
               int bone_count)
{
    if (g_render.use_shader || bone_count != m->bone_count || m->bone_count <= 0) return;
    // With a non-zero serial, a mesh already posed under it keeps its posed half. The serial is
    // stored before posing.
    if (model_pose_serial && m->posed_serial == model_pose_serial) return;
    m->posed_serial = model_pose_serial;
    const int n = m->vertex_count;
    // The bind pose is the second half of each array, n entries past the posed half.
    const float *bind_p = m->positions + n * 3, *bind_n = m->normals + n * 3, *bind_t = m->tangents + n * 3;
    for (int i = 0; i < n; ++i) {
        const float *p = bind_p + i * 3, *nv = bind_n + i * 3, *tv = bind_t + i * 3;
        float P[3] = {0, 0, 0}, N[3] = {0, 0, 0}, T[3] = {0, 0, 0};
        for (int k = 0; k < 4; ++k) {
            float w = m->weights[i * 4 + k];
            // Only positive weights contribute; each vertex has at most four bone influences.
            if (w <= 0) continue;
            int b = m->bone_indices[i * 4 + k];
            const float *R = rotations + b * 9, *c = centres + b * 3, *tr = translations + b * 3;
            float d[3] = {p[0] - c[0], p[1] - c[1], p[2] - c[2]};
            for (int j = 0; j < 3; ++j) {
                // The position is rotated about the bone centre and then translated. Normals and
                // tangents are only rotated.
                P[j] += w * (d[0] * R[j] + d[1] * R[3 + j] + d[2] * R[6 + j] + tr[j]);
                N[j] += w * (nv[0] * R[j] + nv[1] * R[3 + j] + nv[2] * R[6 + j]);
                T[j] += w * (tv[0] * R[j] + tv[1] * R[3 + j] + tv[2] * R[6 + j]);
            }
        }
        // The blend of rotated unit vectors is shorter than unit length. Halving between (1,0,0)
        // and (0,1,0) gives (0.5,0.5,0), which renormalises to about (0.707,0.707,0).
        normalise3(N);
        normalise3(T);
        for (int j = 0; j < 3; ++j) {
            m->positions[i * 3 + j] = P[j];
            m->normals[i * 3 + j] = N[j];
            m->tangents[i * 3 + j] = T[j];
        }
    }
}

void mesh_draw_arrays(const km_mesh *m)
{
    const int shaders = g_render.use_shader;
    const int skinned = m->bone_count > 0;
    glVertexPointer(3, GL_FLOAT, 0, m->positions);
    // This pointer goes to whichever client texture unit is active on entry; unit 0 is expected.
    glTexCoordPointer(2, GL_FLOAT, 0, m->texcoords);
    glNormalPointer(GL_FLOAT, 0, m->normals);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    if (shaders) {
        // Shader programs read tangents from unit 1, and for skinned meshes the weights from unit
        // 2 and the bone indices (as integers) from unit 3.
        gl_ext.glClientActiveTextureARB(GL_TEXTURE1_ARB);
        glTexCoordPointer(3, GL_FLOAT, 0, m->tangents);
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        if (skinned) {
            gl_ext.glClientActiveTextureARB(GL_TEXTURE2_ARB);
            glTexCoordPointer(4, GL_FLOAT, 0, m->weights);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            gl_ext.glClientActiveTextureARB(GL_TEXTURE3_ARB);
            glTexCoordPointer(4, GL_INT, 0, m->bone_indices);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }
    // The int32 indices are read as unsigned. When this runs inside gl_list_compile, the array
    // contents are copied into the list at that moment.
    glDrawElements(GL_TRIANGLES, 3 * m->triangle_count, GL_UNSIGNED_INT, m->triangles);
    if (shaders) {
        // The teardown disables each unit's array in reverse order, because glDisableClientState
        // acts on the active client unit. It ends on unit 0 so the last texture-coordinate disable
        // and later pointer calls hit unit 0.
        if (skinned) {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            gl_ext.glClientActiveTextureARB(GL_TEXTURE2_ARB);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
        gl_ext.glClientActiveTextureARB(GL_TEXTURE1_ARB);
        glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        gl_ext.glClientActiveTextureARB(GL_TEXTURE0_ARB);
    }
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
}

void mesh_draw_immediate(const km_mesh *m)
{
    const int shaders = g_render.use_shader;
    const int skinned = m->bone_count > 0;
    glBegin(GL_TRIANGLES);
    for (int t = 0; t < m->triangle_count * 3; ++t) {
        int v = m->triangles[t];
        // Attributes must be set before glVertex3fv, which emits the vertex with whatever
        // attributes are current.
        if (shaders) {
            gl_ext.glMultiTexCoord3fvARB(GL_TEXTURE1_ARB, m->tangents + v * 3);
            if (skinned) {
                gl_ext.glMultiTexCoord4fvARB(GL_TEXTURE2_ARB, m->weights + v * 4);
                gl_ext.glMultiTexCoord4ivARB(GL_TEXTURE3_ARB, m->bone_indices + v * 4);
            }
        }
        glNormal3fv(m->normals + v * 3);
        glTexCoord2fv(m->texcoords + v * 2);
        glVertex3fv(m->positions + v * 3);
    }
    glEnd();
}
