/*
 * Makes a texture unit active and binds or disables 2D texturing on it; when the driver lacks
 * glActiveTextureARB, both act on whichever unit is already active.
 */
#include "graphics/texture_unit.h"

#include <GL/gl.h>

#include "graphics/glcaps.h"

void texture_unit_select(unsigned unit)
{
    if (gl_ext.glActiveTextureARB) gl_ext.glActiveTextureARB(unit);
}

void texture_unit_bind(unsigned unit, unsigned texture)
{
    texture_unit_select(unit);
    if (texture) {
        glBindTexture(GL_TEXTURE_2D, texture);
        glEnable(GL_TEXTURE_2D);
    } else {
        glDisable(GL_TEXTURE_2D);
    }
}
