// As common_skin.glsl, turning the tangent (texture coordinate set 1) with the normal.
void skin(float w, float bone, inout vec3 position, inout vec3 n, inout vec3 t)
{
    // A bone number past the table would read outside the uniform arrays.
    int b = int(clamp(bone, 0.0, float(MAX_BONE - 1)));
    position += (bone_r[b] * (gl_Vertex.xyz - bone_c[b]) + bone_t[b]) * w;
    n += (bone_r[b] * gl_Normal) * w;
    t += (bone_r[b] * gl_MultiTexCoord1.xyz) * w;
}
