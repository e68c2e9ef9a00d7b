#pragma once

#include <functional>
#include <string_view>

#include "expr/sysfuncs.h"
#include "render/screenman.h"
#include "vfs/vrmanager.h"

namespace kiso {

// The project's check that a game file can be read; it may ask for the disc that holds the file.
using TFileCheck = std::function<bool(std::string_view name)>;
// The screen manager as it is at the time of the call; nullptr while there is none.
using TScreenAccess = std::function<const TScreenManager*()>;

// The system functions that work on the engine's game files and screen: FileExists and
// LoadTextFile on files, GetDisplayMode on screen. The project and the screen manager are made
// after the functions are registered and go before them, so both are reached through accessors
// asked at every call. files and both accessors must outlive the calls.
void RegisterEngineFunctions(TSysFuncMan& funcs, TVrFileManager& files, TFileCheck ensure_file,
                             TScreenAccess screen);

}  // namespace kiso
