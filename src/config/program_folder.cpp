/*
 * Settles where the program's files live. Without the installed marker beside the executable, that
 * is the executable's own folder. With it, the place is a folder under the user's data home,
 * filled from the executable's folder with only what it lacks. SettleProgramFolder reads
 * XDG_DATA_HOME and HOME, and registers the chosen path with platform::SetProgramFolder only when
 * a path was found; otherwise the returned message says why.
 */
#include "config/program_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/paths.h"

namespace fs = std::filesystem;

namespace config {

namespace {

bool Given(const char* value) {
    // A null pointer and an empty text both count as unset.
    return value != nullptr && *value != '\0';
}

bool Fail(std::string* why, const std::string& what, const fs::path& path,
          const std::error_code& ec) {
    // why may be null. The function returns false so callers can return its result directly.
    if (why) *why = what + " " + path.string() + ": " + ec.message();
    return false;
}

// Copies one file beside its place and renames it there, so a file is whole or missing.
bool CopyWhole(const fs::path& from, const fs::path& to, std::string* why) {
    std::error_code ec;
    fs::path part = to;
    // The copy goes to "<to>.copying" first, and the rename below then puts it in place whole.
    part += ".copying";
    fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec);
    if (ec) return Fail(why, "cannot copy", from, ec);
    // Owner write permission is added, so the copy is writable by its owner even when the source
    // was read-only.
    fs::permissions(part, fs::perms::owner_write, fs::perm_options::add, ec);
    if (!ec) fs::rename(part, to, ec);
    // On a failed permission change or rename, the partial copy is removed and the destination is
    // left as it was.
    if (ec) {
        std::error_code ignored;
        fs::remove(part, ignored);
        return Fail(why, "cannot write", to, ec);
    }
    return true;
}

bool MakeFolder(const fs::path& path, std::string* why) {
    std::error_code ec;
    fs::create_directories(path, ec);
    // Read, write and search permissions for the owner are added to the new folder.
    if (!ec) fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ec);
    return ec ? Fail(why, "cannot make the folder", path, ec) : true;
}

}  // namespace

std::string DataHome(const char* xdgDataHome, const char* home) {
    // XDG_DATA_HOME is used only when it is an absolute path; a relative value falls through to
    // HOME. For example, HOME=/home/a gives /home/a/.local/share, and with neither set the result
    // is "".
    if (Given(xdgDataHome) && xdgDataHome[0] == '/') return xdgDataHome;
    if (Given(home)) return std::string(home) + "/.local/share";
    return std::string();
}

ProgramFolder ChooseProgramFolder(const std::string& moduleDir, const std::string& dataHome) {
    std::error_code ec;
    // An error while checking for the marker also counts as not installed, and the module folder
    // is used without copying.
    if (!fs::exists(fs::path(moduleDir) / kInstalledMarker, ec)) return {moduleDir, ""};
    if (dataHome.empty())
        return {"", "No folder for the program's files: neither XDG_DATA_HOME nor HOME is set."};
    const std::string folder = dataHome + "/" + kUserFolderName;
    std::string why;
    if (!FillUserFolder(moduleDir, folder, &why))
        return {"", "The program folder " + folder + "\ncannot be made from " + moduleDir + ":\n" +
                        why};
    return {folder, ""};
}

ProgramFolder SettleProgramFolder() {
    ProgramFolder folder = ChooseProgramFolder(
        platform::ModuleDirectory(), DataHome(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")));
    if (!folder.path.empty()) platform::SetProgramFolder(folder.path);
    return folder;
}

bool FillUserFolder(const std::string& source, const std::string& target, std::string* why) {
    const fs::path from(source), to(target);
    if (!MakeFolder(to, why)) return false;
    std::error_code ec;
    fs::recursive_directory_iterator it(from, ec), end;
    if (ec) return Fail(why, "cannot read the folder", from, ec);
    // An error from increment is caught by the check at the top of the next pass.
    for (; it != end; it.increment(ec)) {
        if (ec) return Fail(why, "cannot read the folder", from, ec);
        const fs::path& path = it->path();
        const std::string name = path.filename().string();
        // Only the top level skips the two executables and the marker; files of the same names in
        // subfolders are copied.
        if (it.depth() == 0 &&
            (name == kExecutableName || name == kCommandLineName || name == kInstalledMarker))
            continue;
        const fs::path dest = to / path.lexically_relative(from);
        // symlink_status does not follow a link, so anything already at dest, including a link,
        // counts as present.
        const fs::file_status have = fs::symlink_status(dest, ec);
        const bool present = !ec && have.type() != fs::file_type::not_found;
        const fs::file_type type = it->symlink_status(ec).type();
        if (ec) return Fail(why, "cannot read", path, ec);
        if (type == fs::file_type::directory) {
            if (!present) {
                if (!MakeFolder(dest, why)) return false;
            } else if (have.type() != fs::file_type::directory) {
                it.disable_recursion_pending();  // the user's own file stands in its place
            }
        } else if (type == fs::file_type::regular && !present) {
            if (!CopyWhole(path, dest, why)) return false;
        }
    }
    return true;
}

}  // namespace config
