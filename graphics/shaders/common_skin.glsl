void skin(float w, float bone, inout vec3 position, inout vec3 n)
{
    // A bone number past the table would read outside the uniform arrays.
    int b = int(clamp(bone, 0.0, float(MAX_BONE - 1)));
    position += (bone_r[b] * (gl_Vertex.xyz - bone_c[b]) + bone_t[b]) * w;
    n += (bone_r[b] * gl_Normal) * w;
}
