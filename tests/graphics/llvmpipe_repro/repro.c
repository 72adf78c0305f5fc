/* Draws one square with a normal-mapped GLSL program under Mesa, then goes back to the fixed
   pipeline. Plain SDL2 and OpenGL 2.1; nothing of the game. */
#define GL_GLEXT_PROTOTYPES 1
#include <SDL.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <stdio.h>
#include <stdlib.h>

/* Reads the whole file into a malloc'd buffer with a terminating zero, so glShaderSource can take
   it without a length. A file that cannot be opened exits with status 2. */
static char *slurp(const char *path)
{
    FILE *f = fopen(path, "rb");
    if (!f) { perror(path); exit(2); }
    fseek(f, 0, SEEK_END); long n = ftell(f); fseek(f, 0, SEEK_SET);
    char *s = malloc(n + 1); fread(s, 1, n, f); s[n] = 0; fclose(f); return s;
}

static GLuint compile(GLenum kind, const char *src)
{
    GLuint s = glCreateShader(kind);
    glShaderSource(s, 1, &src, NULL);
    glCompileShader(s);
    GLint ok = 0; glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    /* A failed compile prints the driver's info log and exits with status 2, so a bad shader is
       not mistaken for a drawing result. */
    if (!ok) { char log[4096]; glGetShaderInfoLog(s, sizeof log, NULL, log); fprintf(stderr, "%s\n", log); exit(2); }
    return s;
}

static GLuint flat_texture(unsigned char r, unsigned char g, unsigned char b)
{
    unsigned char p[3] = {r, g, b};
    GLuint t; glGenTextures(1, &t); glBindTexture(GL_TEXTURE_2D, t);
    /* The default minifying filter samples mipmaps, which a one-level texture lacks, so without
       GL_NEAREST the texture is incomplete. Alignment 1 is set because a row of one RGB texel is 3
       bytes, not 4. */
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, p);
    return t;
}

int main(int argc, char **argv)
{
    if (argc < 3) { fprintf(stderr, "usage: repro VERTEX FRAGMENT\n"); return 2; }
    SDL_Init(SDL_INIT_VIDEO);
    SDL_Window *w = SDL_CreateWindow("repro", 0, 0, 64, 64, SDL_WINDOW_OPENGL);
    SDL_GLContext c = SDL_GL_CreateContext(w);
    if (!c) { fprintf(stderr, "%s\n", SDL_GetError()); return 2; }
    /* Shows which renderer produced the numbers printed below. */
    printf("%s\n", (const char *)glGetString(GL_RENDERER));
    GLuint p = glCreateProgram();
    glAttachShader(p, compile(GL_VERTEX_SHADER, slurp(argv[1])));
    glAttachShader(p, compile(GL_FRAGMENT_SHADER, slurp(argv[2])));
    glLinkProgram(p);
    glUseProgram(p);
    /* The uniforms are set while the program is bound. The program is then unbound, so each round
       starts from the fixed pipeline. */
    glUniform1i(glGetUniformLocation(p, "tex"), 0);
    glUniform1i(glGetUniformLocation(p, "nmap"), 1);
    glUniform1i(glGetUniformLocation(p, "nbones"), 0);
    glUseProgram(0);
    glActiveTexture(GL_TEXTURE0); glBindTexture(GL_TEXTURE_2D, flat_texture(255, 255, 255));
    glActiveTexture(GL_TEXTURE1); glBindTexture(GL_TEXTURE_2D, flat_texture(128, 128, 255));
    glActiveTexture(GL_TEXTURE0);
    glViewport(0, 0, 16, 16);
    glMatrixMode(GL_PROJECTION); glLoadIdentity(); glOrtho(-1, 1, -1, 1, 0.5, 10);
    glMatrixMode(GL_MODELVIEW); glLoadIdentity();
    /* The light is directional (w is 0), along -z in even rounds and +z in odd ones. Each round
       clears, draws through the program, returns to the fixed pipeline and reads the pixel at the
       viewport's centre, so rounds can be compared in pairs. */
    for (int round = 0; round < 4; ++round) {
        const float pos[4] = {0, 0, round % 2 ? 1.0f : -1.0f, 0};
        glLightfv(GL_LIGHT0, GL_POSITION, pos);
        glClear(GL_COLOR_BUFFER_BIT);
        glUseProgram(p);
        glBegin(GL_QUADS);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int k = 0; k < 4; ++k) {
            /* Unit 1 gets the same (1, 0, 0) at every corner. Texture coordinates map corners
               -1..1 to 0..1, and z -2 lies between the near 0.5 and far 10 planes. */
            glMultiTexCoord3f(GL_TEXTURE1, 1, 0, 0);
            glTexCoord2f((corners[k][0] + 1) / 2, (corners[k][1] + 1) / 2);
            glNormal3f(0, 0, 1);
            glVertex3f(corners[k][0], corners[k][1], -2);
        }
        glEnd();
        glUseProgram(0);
        unsigned char rgba[4];
        glReadPixels(8, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        printf("round %d: %d %d %d\n", round, rgba[0], rgba[1], rgba[2]);
    }
    SDL_GL_DeleteContext(c);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}
