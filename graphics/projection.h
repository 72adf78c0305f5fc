// graphics/projection.h — the viewport and perspective frustum every view is drawn in, and the
// view's half-extents at unit distance that 2D overlays and lens flares place themselves by.
#pragma once

// The half-size of the view at unit distance: a 4:3 or narrower window keeps the horizontal
// field of view, a wider one the vertical extent of a 4:3 view.
void view_half_extents(int width, int height, float fov_degrees, float *half_x, float *half_y);
// Viewport, frustum between the track's clipping planes and the view's half-extents at unit
// distance (view_half_x and view_half_y, graphics/overlay.h); leaves the model-view matrix
// selected and at identity.
void set_projection(int width, int height, float fov_degrees);
