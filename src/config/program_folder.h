// Where the tool keeps its files. A built or unpacked copy works in the folder of its
// executable. An installed copy (its folder holds the install marker) cannot write there: it
// works in a per-user program folder under the user's data home, filled from the installed
// folder with what it lacks at every start, so the user's own files are never overwritten.
#pragma once

#include <string>

namespace config {

// The file the installation lays beside the installed executable.
inline constexpr const char* kInstalledMarker = "velkor-tool.installed";
// The executables' names (the window's and the command line's); installed ones are not copied
// into the per-user folder.
inline constexpr const char* kExecutableName = "velkor-tool";
inline constexpr const char* kCommandLineName = "velkor";
// The per-user program folder's name under the data home.
inline constexpr const char* kUserFolderName = "velkor-tool";

// The user's data home: `xdgDataHome` when it is an absolute path, else `home`/.local/share;
// empty when neither is given (null or empty).
std::string DataHome(const char* xdgDataHome, const char* home);

struct ProgramFolder {
    std::string path;   // where the tool reads and writes; empty when there is none
    std::string error;  // why there is none, for the user (short lines for an alert)
};

// The program folder of an executable in `moduleDir`: `moduleDir` itself, or, when it holds the
// install marker, `dataHome`/velkor-tool, made and filled from `moduleDir` (FillUserFolder).
ProgramFolder ChooseProgramFolder(const std::string& moduleDir, const std::string& dataHome);

// Settles the program folder of this process at its start, before any file of it is used:
// ChooseProgramFolder for the executable's folder and the user's data home (XDG_DATA_HOME,
// HOME), made the folder every later ModuleDirectory() answers. On failure nothing changes
// and `error` says why.
ProgramFolder SettleProgramFolder();

// Copies into `target` (made, with its parents, when missing) every folder and regular file
// of `source` that `target` lacks, except the executables and the marker. Nothing that exists
// in `target` is replaced. Each file arrives whole (copied beside its place, then renamed)
// with the source's permissions plus the owner's write permission; folders get the owner's
// full permissions. False, with the reason in *why, at the first failure.
bool FillUserFolder(const std::string& source, const std::string& target, std::string* why);

}  // namespace config
