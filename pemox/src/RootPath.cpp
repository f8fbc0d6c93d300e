/*
 * Puts the folder named by the environment in front of absolute paths. AnchorRoot writes a
 * relative folder back to the variable in absolute form, so that later RootedPath calls and child
 * processes keep the same meaning after a change of directory.
 */
#include "RootPath.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

constexpr const char* ROOT_VARIABLE = "ZULD_ROOT";

} // namespace

std::string RootedPath(const std::string& defaultPath)
{
    // secure_getenv: a set-user-id caller must not be pointed at files of
    // the user's choosing.
    const char* root = secure_getenv(ROOT_VARIABLE);
    if (root == nullptr || *root == '\0') {
        return defaultPath;
    }
    std::string path(root);
    // The path appended below starts with '/', so "/srv/" is cut to "/srv"; a lone "/" keeps its
    // character and counts as no prefix.
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    if (path == "/") {
        return defaultPath;
    }
    return path + defaultPath;
}

int AnchorRoot()
{
    const char* root = secure_getenv(ROOT_VARIABLE);
    if (root == nullptr || *root == '\0' || *root == '/') {
        return 0;
    }
    char resolved[PATH_MAX];
    if (realpath(root, resolved) == nullptr) {
        return errno;
    }
    return setenv(ROOT_VARIABLE, resolved, 1) == 0 ? 0 : errno;
}
