/*
 * Measures the formatted text first, then writes it into a string of that size.
 */
#include "base/string_format.h"

#include <cstdarg>
#include <cstdio>

#include "base/class_id.h"

namespace vistrada {

std::string string_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    // vsnprintf uses up its list, so each pass needs its own.
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text;
    // A formatting error (negative length) gives an empty string.
    if (length > 0) {
        text.resize(static_cast<size_t>(length));
        // The + 1 admits the terminator, written over the string's own.
        std::vsnprintf(text.data(), text.size() + 1, format, args);
    }
    va_end(args);
    return text;
}

std::string ClassId::to_string() const { return string_printf("(0x%08x, 0x%08x)", first, second); }

}  // namespace vistrada
