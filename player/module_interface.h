// The four-function interface every plug-in module exports (and the program
// itself, describing its OpenGL device). Modules export the functions with C
// linkage under their plain names; loaders try the decorated names first.
#pragma once

#include "player/plugin_class.h"

namespace vistrada::module_interface {

inline constexpr int kApiVersion = 7;  // major in the high 16 bits, minor in the low 16

using GetApiVersionFn = int (*)();
using GetClassDescCountFn = int (*)();
using GetClassDescFn = PluginClass::ClassDescC* (*)(int index);
using GetDllNameFn = const char* (*)();

inline constexpr const char* kGetApiVersionDecorated = "?get_api_version@@YAHXZ";
inline constexpr const char* kGetClassDescCountDecorated = "?get_classdesc_count@@YAHXZ";
inline constexpr const char* kGetClassDescDecorated = "?get_classdesc@@YAPAVClassDescC@PluginClass@@H@Z";
inline constexpr const char* kGetDllNameDecorated = "?get_dll_name@@YAPADXZ";

inline constexpr const char* kGetApiVersion = "get_api_version";
inline constexpr const char* kGetClassDescCount = "get_classdesc_count";
inline constexpr const char* kGetClassDesc = "get_classdesc";
inline constexpr const char* kGetDllName = "get_dll_name";

}  // namespace vistrada::module_interface

// Declares a module's four exports; a module defines them with this linkage.
#define VISTRADA_MODULE_EXPORT extern "C" __attribute__((visibility("default")))
