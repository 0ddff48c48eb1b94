// stb is a header library: its PNG reader and writer are compiled here, into the graphics runtime, so the
// plug-in carries them and needs no shared libstb on the user's machine. Third-party code: built without
// our warnings and sanitizers (see CMakeLists.txt); it is only ever handed the embedded sheets and files
// our own tools write.
#define STBI_ONLY_PNG
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image.h>
#include <stb_image_write.h>
