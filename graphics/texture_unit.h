// graphics/texture_unit.h — the texture units past the first, as the lit and environment-mapped
// passes use them for normal and specular maps. Without multitexturing both calls act on the
// one unit there is.
#pragma once

// Makes `unit` (GL_TEXTURE0_ARB + n) the active unit.
void texture_unit_select(unsigned unit);

// Binds `texture` on `unit` with 2D texturing enabled there, or disables 2D texturing on it for
// texture 0. Leaves `unit` active.
void texture_unit_bind(unsigned unit, unsigned texture);
