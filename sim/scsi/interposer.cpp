// LD_PRELOAD interposer: the device files named in ZULD_SCSI_DEVICES are
// answered by the device models, every other call goes on to the C library.
// A served open returns a descriptor of /dev/null, so descriptor numbers
// stay the system's and every call the models do not know behaves sanely.

#include "ServedDevices.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

typedef int (*OpenFunction)(const char*, int, ...);
typedef int (*OpenAtFunction)(int, const char*, int, ...);
typedef int (*CloseFunction)(int);
typedef int (*IoctlFunction)(int, unsigned long, ...);
typedef ssize_t (*ReadFunction)(int, void*, size_t);
typedef int (*FstatFunction)(int, struct stat*);
typedef unsigned int (*SleepFunction)(unsigned int);

// Major number of the Linux sg driver; fstatServed pairs it with the device's node, so /dev/sg4
// shows as device 21:4.
constexpr unsigned int SG_MAJOR = 21;

// RTLD_NEXT looks up the name in the libraries after this one, so the result is the C library's
// function and not the one defined below, which would call itself without end.
template <typename F>
F next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

struct Interposer {
    OpenFunction realOpen = next<OpenFunction>("open");
    CloseFunction realClose = next<CloseFunction>("close");
    IoctlFunction realIoctl = next<IoctlFunction>("ioctl");
    ReadFunction realRead = next<ReadFunction>("read");
    FstatFunction realFstat = next<FstatFunction>("fstat");
    OpenAtFunction realOpenAt = next<OpenAtFunction>("openat");
    SleepFunction realSleep = next<SleepFunction>("sleep");
    // Members are initialised in the order declared, so the real functions above are resolved
    // before the device table is loaded.
    ServedDevices devices = load();
    // Guards the map below and nothing else; the device models run after it is released.
    std::mutex lock;
    // Descriptors handed out for served devices, each pointing to its entry in the table above,
    // which must therefore not be replaced while the process runs. Inside this struct the name
    // open means this map and not the function.
    std::map<int, const ServedDevice*> open;

    static ServedDevices load()
    {
        try {
            return ServedDevices::fromEnvironment();
        } catch (const std::invalid_argument& e) {
            // A malformed table is reported and leaves an empty one, so the host program goes on
            // with its calls passed to the C library.
            std::fprintf(stderr, "scsi model: ZULD_SCSI_DEVICES: %s\n", e.what());
            return ServedDevices({}, 1, ServedDevices::DEFAULT_SG_VERSION);
        }
    }

    const ServedDevice* served(int fd)
    {
        std::lock_guard<std::mutex> guard(lock);
        const auto it = open.find(fd);
        return it != open.end() ? it->second : nullptr;
    }

    // Of the caller's flags only O_CLOEXEC is kept: O_RDONLY or O_NONBLOCK still gives a
    // read-write /dev/null. A failed open returns its error and records nothing.
    int openServed(const ServedDevice& device, int flags)
    {
        const int fd = realOpen("/dev/null", O_RDWR | (flags & O_CLOEXEC));
        if (fd >= 0) {
            std::lock_guard<std::mutex> guard(lock);
            open[fd] = &device;
        }
        return fd;
    }
};

Interposer& interposer()
{
    // Built by the first intercepted call, which may come from another library's start-up code;
    // C++ makes this initialisation safe between threads.
    static Interposer instance;
    return instance;
}

mode_t modeArgument(int flags, va_list arguments)
{
    return (flags & (O_CREAT | O_TMPFILE)) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
}

int openPath(const char* path, int flags, mode_t mode)
{
    Interposer& i = interposer();
    if (const ServedDevice* device = i.devices.find(path)) {
        return i.openServed(*device, flags);
    }
    // The mode is passed even when it is 0, since open ignores it unless a file may be created.
    return i.realOpen(path, flags, mode);
}

int openPathAt(int dirfd, const char* path, int flags, mode_t mode)
{
    Interposer& i = interposer();
    // For an absolute path dirfd has no meaning, so the table can be asked directly. A relative or
    // null path goes to the real openat, even if it would lead to a served device.
    if (path != nullptr && path[0] == '/') {
        if (const ServedDevice* device = i.devices.find(path)) {
            return i.openServed(*device, flags);
        }
    }
    return i.realOpenAt(dirfd, path, flags, mode);
}

int fstatServed(int fd, struct stat* st)
{
    Interposer& i = interposer();
    // The real call fills in the data of /dev/null first; then only the type, permissions and
    // device number are replaced, so a caller that checks for an sg character device finds one.
    const int result = i.realFstat(fd, st);
    if (result == 0) {
        if (const ServedDevice* device = i.served(fd)) {
            st->st_mode = S_IFCHR | 0640;
            st->st_rdev = makedev(SG_MAJOR, device->node);
        }
    }
    return result;
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openPath(path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openPath(path, flags, mode);
}

// glibc's fortified headers can turn a two-argument open into this call, so it has to be caught as
// well; it carries no mode.
int __open_2(const char* path, int flags)
{
    return openPath(path, flags, 0);
}

int __open64_2(const char* path, int flags)
{
    return openPath(path, flags, 0);
}

int openat(int dirfd, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openPathAt(dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = modeArgument(flags, arguments);
    va_end(arguments);
    return openPathAt(dirfd, path, flags, mode);
}

int close(int fd)
{
    Interposer& i = interposer();
    {
        // The entry goes before the descriptor is closed: once closed, the number can be given to
        // an open in another thread, and a later erase would remove that new entry. Erasing a
        // number that is not served does nothing.
        std::lock_guard<std::mutex> guard(i.lock);
        i.open.erase(fd);
    }
    return i.realClose(fd);
}

// The noexcept matches glibc's own declaration, so an exception that left the model here would end
// the process.
int ioctl(int fd, unsigned long request, ...) noexcept
{
    va_list arguments;
    va_start(arguments, request);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    Interposer& i = interposer();
    if (const ServedDevice* device = i.served(fd)) {
        return i.devices.ioctl(*device, request, argument);
    }
    return i.realIoctl(fd, request, argument);
}

ssize_t read(int fd, void* buffer, size_t count)
{
    Interposer& i = interposer();
    if (const ServedDevice* device = i.served(fd)) {
        return i.devices.read(*device, buffer, count);
    }
    return i.realRead(fd, buffer, count);
}

// With ZULD_SCSI_SLEEP_LOG set, a sleep returns at once and appends the
// seconds asked for to that file, so tests of waits that take minutes in
// production run at once and still see every wait.
unsigned int sleep(unsigned int seconds)
{
    // secure_getenv gives null in a process running with raised privileges, which then really
    // sleeps. An empty value counts as unset.
    const char* log = secure_getenv("ZULD_SCSI_SLEEP_LOG");
    if (log == nullptr || log[0] == '\0') {
        return interposer().realSleep(seconds);
    }
    // If the log cannot be opened the wait is still skipped, only without a record.
    if (std::FILE* file = std::fopen(log, "a")) {
        std::fprintf(file, "%u\n", seconds);
        std::fclose(file);
    }
    return 0;
}

int fstat(int fd, struct stat* st) noexcept
{
    return fstatServed(fd, st);
}

int fstat64(int fd, struct stat64* st) noexcept
{
    // The cast relies on both structures having the same layout, as they do on 64-bit Linux.
    return fstatServed(fd, reinterpret_cast<struct stat*>(st));
}

} // extern "C"
