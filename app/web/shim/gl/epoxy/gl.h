#pragma once
// In the browser the context is always WebGL2, that is OpenGL ES 3.0, and its functions come
// straight from emscripten's GLES 3 header: what the renderer asks the function loader is answered here.
#include <GLES3/gl3.h>

inline bool epoxy_is_desktop_gl() { return false; }
inline int epoxy_gl_version() { return 30; }
