// GL error reports on the debug channel: "<where> <error text>\n".
#pragma once

namespace vistrada {

// Writes a line when glGetError reports an error; nothing otherwise.
void report_gl_error(const char* where);
const char* gl_error_text(unsigned error);

}  // namespace vistrada
