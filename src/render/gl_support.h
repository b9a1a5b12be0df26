// Whether an OpenGL driver is worth drawing the table with, from the strings
// it reports. Plain C++: the window side reads the strings from a context.
#pragma once

#include <string_view>

namespace qv::render {

// A rasteriser that runs on the processor ("llvmpipe", "softpipe",
// "swrast", in the vendor or the renderer, any letter case): slower than the
// software table renderer.
bool isSoftwareRasteriser(std::string_view vendor, std::string_view renderer);

// The start-up test's verdict: false with no vendor string, a vendor naming
// "microsoft" (any case; its generic driver) or a software rasteriser.
bool hardwareOpenGl(std::string_view vendor, std::string_view renderer);

}  // namespace qv::render
