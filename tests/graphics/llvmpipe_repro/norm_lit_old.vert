#define MAX_BONE 10
// Lit models with a normal map (and with a specular map): as lit, plus the tangent from
// texture coordinate set 1.
// Up to four of the bones weigh on each vertex: texture coordinate set 2 holds the weights, set 3
// the bone numbers; nbones 0 draws the model as it stands.
uniform int nbones;
uniform vec3 bone_c[MAX_BONE];
uniform vec3 bone_t[MAX_BONE];
uniform mat3 bone_r[MAX_BONE];

// What a normal-mapped lit model's vertex stage hands its fragment stage.
varying vec4 diffuse;
varying vec4 ambient;
varying vec3 normal;
varying vec3 tangent;
varying vec3 light;
varying vec3 viewer;

// As common_skin.glsl, turning the tangent (texture coordinate set 1) with the normal.
void skin(float w, float bone, inout vec3 position, inout vec3 n, inout vec3 t)
{
    int b = int(bone);
    position += (bone_r[b] * (gl_Vertex.xyz - bone_c[b]) + bone_t[b]) * w;
    n += (bone_r[b] * gl_Normal) * w;
    t += (bone_r[b] * gl_MultiTexCoord1.xyz) * w;
}

void main()
{
    // Part of main(): as common_skin_position.glsl, with the eye-space tangent as well.
    if (nbones == 0) {
        normal = normalize(gl_NormalMatrix * gl_Normal);
        tangent = normalize(gl_NormalMatrix * gl_MultiTexCoord1.xyz);
        vec4 v = gl_ModelViewMatrix * gl_Vertex;
        viewer = v.xyz / v.w;
        gl_Position = ftransform();
    } else {
        vec3 position = vec3(0.0);
        vec3 n = vec3(0.0);
        vec3 t = vec3(0.0);
        skin(gl_MultiTexCoord2.x, gl_MultiTexCoord3.x, position, n, t);
        skin(gl_MultiTexCoord2.y, gl_MultiTexCoord3.y, position, n, t);
        skin(gl_MultiTexCoord2.z, gl_MultiTexCoord3.z, position, n, t);
        skin(gl_MultiTexCoord2.w, gl_MultiTexCoord3.w, position, n, t);
        viewer = vec3(gl_ModelViewMatrix * vec4(position, 1.0));
        normal = normalize(gl_NormalMatrix * n);
        tangent = normalize(gl_NormalMatrix * t);
        gl_Position = gl_ModelViewProjectionMatrix * vec4(position, 1.0);
    }
    // Part of a lit model's main(): light 0's direction and the material's diffuse and ambient
    // colours under it and the global ambient light.
    light = normalize(vec3(gl_LightSource[0].position));
    diffuse = gl_FrontMaterial.diffuse * gl_LightSource[0].diffuse;
    ambient = gl_FrontMaterial.ambient * gl_LightSource[0].ambient +
              gl_LightModel.ambient * gl_FrontMaterial.ambient;
    ambient.a = min(ambient.a, 1.0);
    gl_TexCoord[0] = gl_MultiTexCoord0;
}
